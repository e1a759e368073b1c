/*
 * Provides a verifier for systems without user verification: availability reports NotAvailable,
 * verify fails with function_not_supported without asking anyone, and all callers share one
 * object, built on the first call.
 */
#include "platform/user_verifier.h"

namespace vorlamen::platform {

namespace {

class NoUserVerifier final : public UserVerifier {
  public:
    UserVerifierAvailability availability(std::chrono::steady_clock::time_point) override {
        return UserVerifierAvailability::NotAvailable;
    }
    std::expected<UserVerification, std::error_code> verify(
        std::string_view, std::chrono::steady_clock::time_point) override {
        return std::unexpected(std::make_error_code(std::errc::function_not_supported));
    }
};

}  // namespace

UserVerifier& no_user_verifier() {
    static NoUserVerifier verifier;
    return verifier;
}

}  // namespace vorlamen::platform
