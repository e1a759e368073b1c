#pragma once

// The system's check that the person at the computer is the account's owner (a fingerprint, a
// face, the session password), for passkey requests. Linux has none that a desktop program can
// use without an action installed by root, so the program's verifier answers "not available"
// and the bridge asks in its own dialog instead.

#include <chrono>
#include <expected>
#include <string_view>
#include <system_error>

namespace vorlamen::platform {

enum class UserVerifierAvailability { Available, NotAvailable };

// How a verification ended.
enum class UserVerification { Verified, Cancelled, LockedOut, Failed };

class UserVerifier {
  public:
    virtual ~UserVerifier() = default;
    // Whether a verification can be asked for; a verifier that cannot tell by `deadline` answers
    // NotAvailable.
    [[nodiscard]] virtual UserVerifierAvailability availability(
        std::chrono::steady_clock::time_point deadline) = 0;
    // Asks the person with `prompt`; gives up by `deadline` (Cancelled). The system's error when
    // the verifier itself fails.
    [[nodiscard]] virtual std::expected<UserVerification, std::error_code> verify(
        std::string_view prompt, std::chrono::steady_clock::time_point deadline) = 0;
};

// The program's verifier on Linux: always NotAvailable; `verify` fails with
// `std::errc::function_not_supported`.
[[nodiscard]] UserVerifier& no_user_verifier();

}  // namespace vorlamen::platform
