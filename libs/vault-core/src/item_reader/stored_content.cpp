/*
 * Turns stored content, as the record readers leave it, into the item content the vault works
 * with. A `StoredKind` number serves as enumerator, as position in `stored_kind_names` and as
 * alternative index of the `StoredContent` variant, so the three orders must change together. Only
 * a stored sign-in ends up as another kind: it becomes a login.
 */
#include "vault/item_reader/stored_content.h"

#include <array>
#include <string>
#include <utility>

#include "machine.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::vault {
namespace {

// Each provider's display name differs from its id only in letter case, so one comparison that
// ignores ASCII case covers the id and the display name.
constexpr std::array<std::string_view, 10> provider_ids{
    "google", "apple", "microsoft", "github", "facebook",
    "amazon", "x",     "discord",   "slack",  "okta"};

}  // namespace

// Matches exactly, letter case included, and the position of the match is the kind. Any other name
// gives an error built from the whole list of names.
std::expected<StoredKind, ReadError> read_content_kind(std::string_view name) {
    for (std::size_t i = 0; i < stored_kind_names.size(); ++i) {
        if (stored_kind_names[i].size() == name.size() && stored_kind_names[i] == name) {
            return static_cast<StoredKind>(i);
        }
    }
    return std::unexpected(
        reader::unlisted_name_error("kind", stored_kind_names.data(), stored_kind_names.size()));
}

// Surrounding white space goes first, so " GitHub " gives "github". A provider outside the list
// keeps its own spelling, merely trimmed.
SecretString normalize_sign_in_provider(std::string_view provider) {
    const std::string_view trimmed = trim(provider);
    for (const std::string_view id : provider_ids) {
        if (equals_ignoring_ascii_case(trimmed, id)) {
            return SecretString(id);
        }
    }
    return SecretString(trimmed);
}

ItemContent from_stored(StoredContent&& stored) {
    // Each `std::get` index below must equal its enumerator's number, or the call throws
    // `std::bad_variant_access`.
    switch (static_cast<StoredKind>(stored.index())) {
        case StoredKind::Login:
            return ItemContent(std::move(std::get<0>(stored)));
        case StoredKind::SecureNote:
            return ItemContent(SecureNote{});
        case StoredKind::CreditCard:
            return ItemContent(std::move(std::get<2>(stored)));
        case StoredKind::Identity:
            return ItemContent(std::move(std::get<3>(stored)));
        case StoredKind::ApiKey:
            return ItemContent(std::move(std::get<4>(stored)));
        case StoredKind::SignIn: {
            StoredSignIn& sign_in = std::get<5>(stored);
            Login login;
            // The account name is needed twice, so the username is built from its view before the
            // move below gives the account away.
            login.username = SecretString(sign_in.account.view());
            login.urls = std::move(sign_in.urls);
            login.sign_ins.push_back(SignIn{normalize_sign_in_provider(sign_in.provider.view()),
                                            std::move(sign_in.account)});
            return ItemContent(std::move(login));
        }
        case StoredKind::Account:
            return ItemContent(std::move(std::get<6>(stored)));
        case StoredKind::Wifi:
            return ItemContent(std::move(std::get<7>(stored)));
    }
    return ItemContent();
}

ReadError totp_parameter_error(TotpParameterFailure failure) {
    return ReadError{ReadErrorKind::ValueCheck, std::string(totp_parameter_failure_text(failure)),
                     std::nullopt, std::nullopt};
}

}  // namespace vorlamen::vault
