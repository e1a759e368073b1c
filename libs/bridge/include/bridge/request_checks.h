#pragma once

// The checks every saving request of the extension passes before it touches the vault, and the
// rules that decide how a page's login relates to the stored ones. Each check stops at the first
// value it refuses and answers `invalid_input` with that value's wire name; it logs nothing and
// names no value. Checked inputs keep their texts in wiping buffers.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/app_message.h"
#include "bridge/vault_view.h"
#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/base/secret.h"
#include "vault/item/item.h"
#include "vault/store/shared_item.h"
#include "vault/totp/totp.h"
#include "vault/web/url.h"

namespace vorlamen::bridge {

// Bytes of UTF-8 text, after trimming where the value is trimmed.
inline constexpr std::size_t max_user_name_bytes = 1024;
inline constexpr std::size_t max_password_bytes = 4096;  // and at least 1, untrimmed
inline constexpr std::size_t max_provider_bytes = 100;   // and at least 1
inline constexpr std::size_t max_account_bytes = 1024;
inline constexpr std::size_t min_code_link_bytes = 10;  // "otpauth://"
inline constexpr std::size_t max_code_link_bytes = 4096;
inline constexpr std::size_t max_webauthn_name_bytes = 1024;  // userName, userDisplayName
// Decoded bytes of base64url values, each at least 1.
inline constexpr std::size_t max_credential_ids = 256;
inline constexpr std::size_t max_credential_id_bytes = 1023;
inline constexpr std::size_t max_challenge_bytes = 1024;
inline constexpr std::size_t max_user_id_bytes = 64;

struct LoginInput {
    vault::Url page;
    vault::SecretString user_name;  // trimmed, may be empty
    vault::SecretString password;   // as sent
};

struct SignInInput {
    vault::Url page;
    vault::SecretString provider;  // the display name ("GitHub" for " github ")
    vault::SecretString account;   // trimmed, may be empty
};

struct CodeInput {
    vault::Url page;
    vault::OtpauthEntry entry;  // issuer and account as the link names them
};

struct WebAuthnSite {
    vault::Url page;
    std::string rp_id;   // lower-case ASCII
    std::string origin;  // "https://host[:port]"
};

// How a page's login relates to the stored logins of that page.
struct LoginCheckOutcome {
    struct Known {
        const vault::Item* login = nullptr;
    };
    struct Changed {
        std::vector<const vault::Item*> logins;  // never empty
    };
    struct New {};
    std::variant<Known, Changed, New> value;
};

// url ("url": http or https with a host), then the user name ("username"), then the password
// ("password").
[[nodiscard]] std::expected<LoginInput, BridgeError> check_login_input(
    std::string_view url, std::string_view user_name, const vault::SecretString& password);

// url, then the provider ("provider": its display name 1 to 100 bytes), then the account
// ("account").
[[nodiscard]] std::expected<SignInInput, BridgeError> check_sign_in_input(std::string_view url,
                                                                          std::string_view provider,
                                                                          std::string_view account);

// url, then the link ("link"): trimmed, 10 to 4096 bytes, "otpauth://" in any ASCII case, and
// exactly one one-time code in it.
[[nodiscard]] std::expected<CodeInput, BridgeError> check_code_input(
    std::string_view url, const vault::SecretString& link);

// The page's address by the URL standard ("url"); then a domain host on a secure page, and an
// rp id (lower-cased ASCII, never trimmed) that is the host or a registrable domain the host lies
// in ("rpId"). Without an rp id the host is used.
[[nodiscard]] std::expected<WebAuthnSite, BridgeError> check_webauthn_site(
    std::string_view url, std::optional<std::string_view> rp_id);

// At most `max_credential_ids` strict base64url texts, each of 1 to `max_credential_id_bytes`
// bytes; the count is checked before any decoding. Else "credential".
[[nodiscard]] std::expected<std::vector<std::vector<std::uint8_t>>, BridgeError>
decode_credential_ids(std::span<const std::string> ids);

// A strict base64url text of 1 to `largest` decoded bytes, else `invalid_input` {field}.
[[nodiscard]] std::expected<vault::SecretBytes, BridgeError> decode_base64url_field(
    std::string_view field, std::string_view text, std::size_t largest);

// The stored name, trimmed, and the given one are equal after whole-string lower-casing.
[[nodiscard]] bool same_user_name(std::string_view stored, std::string_view given);

// Known: the first page login with the same password and, when a name was given, the same user
// name. Otherwise, with a name: the page logins without a user name and with the same password,
// else those with the same user name, else New; without a name: every page login, else New.
// Points into `items`.
[[nodiscard]] LoginCheckOutcome check_login_at_site(std::span<const vault::SharedItem> items,
                                                    const LoginInput& input);

// The first page login holding this sign-in (same display name, `vault::same_account`), or none.
[[nodiscard]] const vault::Item* find_sign_in_login(std::span<const vault::SharedItem> items,
                                                    const SignInInput& input);

// Whether the account may change the item: `not_found` for text that is not a UUID (before the
// vault is asked), the no-vault rule, a store failure mapped; an item the server shares for
// viewing only, or whose owner was deleted, is `not_allowed`; one never synchronised is the
// account's own.
[[nodiscard]] std::expected<void, BridgeError> check_item_editable(const VaultView& view,
                                                                   std::string_view id_text);

// The summary of the next login from `cursor` on that the account may change, moving `cursor`
// past it; none when the list ends. Refused logins are skipped silently.
[[nodiscard]] std::optional<ItemSummary> next_editable_summary(
    std::span<const vault::Item* const> logins, std::size_t& cursor, SummaryContext& context);
// At most `count` of those summaries, in order.
[[nodiscard]] std::vector<ItemSummary> editable_summaries(
    std::span<const vault::Item* const> logins, std::size_t count, SummaryContext& context);

// A new login titled `title` with `origin` as its one address, created and updated now, with a
// new random id; everything else empty.
[[nodiscard]] vault::Item new_login_item(std::string_view title, std::string_view origin,
                                         const platform::Clock& clock,
                                         platform::RandomSource& random);

// A new login for the sign-in: user name = the account, the page's origin as its one address,
// the sign-in recorded, created and updated now, a new random id.
[[nodiscard]] vault::Item new_login_for_sign_in(const SignInInput& input,
                                                const platform::Clock& clock,
                                                platform::RandomSource& random);

// Records the sign-in on `item`, which must be a login with an address of the page (else
// `not_found`, the item unchanged); a blank user name takes the account; updated_at moves
// forward.
[[nodiscard]] std::expected<void, BridgeError> add_sign_in_to_login(vault::Item& item,
                                                                    const SignInInput& input,
                                                                    const platform::Clock& clock);

// The login to receive a new passkey: with an id, the editable login usable on the page
// (`check_item_editable`, then `find_item_for_page`, a kind other than login `not_found`);
// without one, the no-vault rule, `locked` for a store that is not unlocked, then a new login
// titled after the rp id without a leading "www.", with the page's origin as its one address.
[[nodiscard]] std::expected<vault::Item, BridgeError> login_for_new_passkey(
    const VaultView& view, const WebAuthnSite& site, std::string_view page_text,
    const std::optional<std::string>& item_id, const platform::Clock& clock,
    platform::RandomSource& random);

// The host as the URL standard writes it, without a leading "www.".
[[nodiscard]] std::string host_title(const vault::Url& url);
// "scheme://host[:port]".
[[nodiscard]] std::string page_origin(const vault::Url& url);

}  // namespace vorlamen::bridge
