/*
 * Recognizes known sign-in providers, compares accounts, picks the sign-in that stands for a login
 * without a password, and records new sign-ins without repeating a matching one. One lookup gives
 * a position that is used in both the id list and the name list, so the two must keep the same
 * order.
 */
#include "vault/draft/sign_ins.h"

#include "vault/base/ascii.h"
#include "vault/base/unicode.h"
#include "vault/item_reader/stored_content.h"

namespace vorlamen::vault {

namespace {

// The position of the known provider `provider` names, or the list's length.
std::size_t known_provider_index(std::string_view provider) noexcept {
    const std::string_view trimmed = trim(provider);
    for (std::size_t i = 0; i < known_provider_ids.size(); ++i) {
        if (equals_ignoring_ascii_case(trimmed, known_provider_ids[i])) {
            return i;
        }
    }
    return known_provider_ids.size();
}

}  // namespace

bool is_known_provider(std::string_view provider) noexcept {
    return known_provider_index(provider) < known_provider_ids.size();
}

SecretString provider_display_name(std::string_view provider) {
    const std::size_t index = known_provider_index(provider);
    if (index < known_provider_names.size()) {
        return SecretString(known_provider_names[index]);
    }
    return SecretString(trim(provider));
}

bool same_account(std::string_view a, std::string_view b) {
    const std::string_view left = trim(a);
    const std::string_view right = trim(b);
    // A blank account matches any other, so the relation is not transitive: "" matches both "ann"
    // and "bob", which do not match each other.
    if (left.empty() || right.empty() || left == right) {
        return true;
    }
    return to_lower_case(left) == to_lower_case(right).view();
}

// The result points into login.sign_ins and is invalidated when that list changes. A login with a
// password gives null.
const SignIn* primary_sign_in(const Login& login) noexcept {
    if (!login.password.empty()) {
        return nullptr;
    }
    for (const SignIn& sign_in : login.sign_ins) {
        if (is_known_provider(sign_in.provider.view())) {
            return &sign_in;
        }
    }
    return nullptr;
}

void record_sign_in(Login& login, std::string_view provider, std::string_view account) {
    SecretString normalized = normalize_sign_in_provider(provider);
    const std::string_view trimmed_account = trim(account);
    for (SignIn& existing : login.sign_ins) {
        if (existing.provider == normalized.view() &&
            same_account(existing.account.view(), trimmed_account)) {
            // A stored blank account takes the first name that arrives; a later blank one matches
            // and changes nothing.
            if (is_blank(existing.account.view()) && !trimmed_account.empty()) {
                existing.account = SecretString(trimmed_account);
            }
            return;
        }
    }
    login.sign_ins.push_back(SignIn{std::move(normalized), SecretString(trimmed_account)});
}

}  // namespace vorlamen::vault
