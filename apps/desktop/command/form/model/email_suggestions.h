#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "command/form/model/form_suggestions.h"
#include "vault/base/secret.h"

namespace vorlamen::command::form {

inline constexpr std::size_t max_email_suggestions = 5;

// The form's known addresses, most used first, with their lower-case forms made once per form
// so that a keystroke lowers only what was typed.
class KnownEmails {
  public:
    KnownEmails() = default;
    explicit KnownEmails(std::vector<KnownEmail> entries);

    [[nodiscard]] const std::vector<KnownEmail>& entries() const noexcept { return entries_; }
    [[nodiscard]] const std::vector<vault::SecretString>& lowered() const noexcept {
        return lowered_;
    }

  private:
    std::vector<KnownEmail> entries_;
    std::vector<vault::SecretString> lowered_;
};

// The positions in `known` of the addresses to offer for the typed text of the user name or
// e-mail input: the typed text is trimmed and lower-cased; nothing when it is empty, holds a
// white space character, or already is a known address in any letter case; otherwise the first
// addresses (in `known` order, at most five) whose lower-case form begins with it.
[[nodiscard]] std::vector<std::size_t> matching_emails(const KnownEmails& known,
                                                       std::string_view typed);

}  // namespace vorlamen::command::form
