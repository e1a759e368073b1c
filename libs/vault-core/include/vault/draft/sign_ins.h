#pragma once

// The sign-in providers of logins: the ten known ones are stored as their lower-case ids
// (`normalize_sign_in_provider`) and shown with the names below. `record_sign_in` records a new
// way of signing in.

#include <array>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/item/login.h"

namespace vorlamen::vault {

// The known providers' ids and their display names, in the same order.
inline constexpr std::array<std::string_view, 10> known_provider_ids{
    "google", "apple", "microsoft", "github", "facebook",
    "amazon", "x",     "discord",   "slack",  "okta"};
inline constexpr std::array<std::string_view, 10> known_provider_names{
    "Google", "Apple", "Microsoft", "GitHub", "Facebook",
    "Amazon", "X",     "Discord",   "Slack",  "Okta"};

// The trimmed text equals a known id, ignoring ASCII case.
[[nodiscard]] bool is_known_provider(std::string_view provider) noexcept;

// The display name of a known provider (same comparison), else the trimmed text.
[[nodiscard]] SecretString provider_display_name(std::string_view provider);

// Two sign-in accounts are the same when either is blank, or when the trimmed texts are equal
// after full Unicode lower-casing.
[[nodiscard]] bool same_account(std::string_view a, std::string_view b);

// The sign-in that fills the login: none while its password is not empty, else the first sign-in
// in stored order whose provider is known. Points into `login`.
[[nodiscard]] const SignIn* primary_sign_in(const Login& login) noexcept;

// Records signing in to `login` through `provider` with `account`: the provider is stored as
// `normalize_sign_in_provider` gives it and the account trimmed. A sign-in with exactly that
// provider and the same account (`same_account`) adds nothing, but a blank stored account takes a
// non-blank new one; otherwise the sign-in is appended. Cannot fail.
void record_sign_in(Login& login, std::string_view provider, std::string_view account);

}  // namespace vorlamen::vault
