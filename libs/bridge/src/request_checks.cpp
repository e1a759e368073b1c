/*
 * Checks the inputs of requests and finds or builds the login item they concern. The input checks
 * trim, bound and parse the texts and stop at the first one that fails, so later functions take a
 * `LoginInput` or `SignInInput` as already normalised. The lookups compare such an input with the
 * logins of the page's site. The functions that build or change an item do not save it; that is
 * left to the caller, while the right to edit is read from the item's server row.
 */
#include "bridge/request_checks.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "bridge/item_summaries.h"
#include "vault/base/ascii.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/base/unicode.h"
#include "vault/draft/item_helpers.h"
#include "vault/draft/sign_ins.h"
#include "vault/item_reader/uuid_text.h"
#include "vault/store/server_rows.h"
#include "vault/web/site_match.h"

namespace vorlamen::bridge {

namespace {

using vault::SecretString;

std::unexpected<BridgeError> refused(std::string_view field) {
    return std::unexpected(BridgeError::invalid_input(std::string(field)));
}

// One matching URL is enough. An item that is not a login gives false, so callers may use
// `content.login()` without a null check once this has returned true.
bool is_login_of_page(const vault::Item& item, const vault::Url& page) {
    const vault::Login* login = item.content.login();
    return login != nullptr && std::ranges::any_of(login->urls, [&](const SecretString& url) {
               return vault::site_match(url.view(), page) != vault::SiteMatch::NoMatch;
           });
}

}  // namespace

vault::Item new_login_item(std::string_view title, std::string_view origin,
                           const platform::Clock& clock, platform::RandomSource& random) {
    vault::Item item;
    item.id = vault::new_item_id(random);
    item.title = SecretString(title);
    vault::Login login;
    login.urls.emplace_back(origin);
    item.content = std::move(login);
    item.created_at = platform::now_millis(clock);
    // Copied rather than read from the clock again, so a new item has two equal times.
    item.updated_at = item.created_at;
    return item;
}

std::string host_title(const vault::Url& url) {
    std::string host = url.host ? vault::serialize_host(*url.host) : std::string();
    if (host.starts_with("www.")) {
        host.erase(0, 4);
    }
    return host;
}

std::string page_origin(const vault::Url& url) {
    return url.origin();
}

std::expected<LoginInput, BridgeError> check_login_input(std::string_view url,
                                                         std::string_view user_name,
                                                         const SecretString& password) {
    auto page = parse_page_url(url);
    if (!page) {
        return std::unexpected(page.error());
    }
    // The limit applies to the trimmed name, which may be empty: `check_login_at_site` has its own
    // rules for a login without a name. The password is not trimmed, as spaces can belong to it,
    // and must not be empty.
    const std::string_view name = vault::trim(user_name);
    if (name.size() > max_user_name_bytes) {
        return refused("username");
    }
    if (password.empty() || password.size() > max_password_bytes) {
        return refused("password");
    }
    return LoginInput{std::move(*page), SecretString(name), password};
}

std::expected<SignInInput, BridgeError> check_sign_in_input(std::string_view url,
                                                            std::string_view provider,
                                                            std::string_view account) {
    auto page = parse_page_url(url);
    if (!page) {
        return std::unexpected(page.error());
    }
    // The provider is stored in its display form, and `find_sign_in_login` relies on that when it
    // compares. The length is checked on this form, not on the text that was given.
    SecretString name = vault::provider_display_name(vault::trim(provider));
    if (name.empty() || name.size() > max_provider_bytes) {
        return refused("provider");
    }
    const std::string_view trimmed = vault::trim(account);
    if (trimmed.size() > max_account_bytes) {
        return refused("account");
    }
    return SignInInput{std::move(*page), std::move(name), SecretString(trimmed)};
}

std::expected<CodeInput, BridgeError> check_code_input(std::string_view url,
                                                       const SecretString& link) {
    auto page = parse_page_url(url);
    if (!page) {
        return std::unexpected(page.error());
    }
    const std::string_view text = vault::trim(link.view());
    if (text.size() < min_code_link_bytes || text.size() > max_code_link_bytes ||
        !vault::equals_ignoring_ascii_case(text.substr(0, min_code_link_bytes), "otpauth://")) {
        return refused("link");
    }
    std::vector<vault::OtpauthEntry> entries = vault::import_otpauth_links(text);
    // A link can yield no entry or several, and `CodeInput` has room for exactly one.
    if (entries.size() != 1) {
        return refused("link");
    }
    return CodeInput{std::move(*page), std::move(entries.front())};
}

std::expected<WebAuthnSite, BridgeError> check_webauthn_site(
    std::string_view url, std::optional<std::string_view> rp_id) {
    auto page = vault::parse_url(url);
    if (!page) {
        return refused("url");
    }
    if (!page->host || page->host->kind != vault::HostKind::Domain ||
        !vault::is_secure_page(*page)) {
        return refused("rpId");
    }
    const std::string& host = page->host->name;
    std::string id(rp_id.value_or(host));
    std::ranges::transform(id, id.begin(), vault::ascii_lower);
    // The id must be the host itself or a parent domain of it. For "login.example.com" (17
    // characters) the id "example.com" (11) fits, as host[5] is a dot; "ample.com" (9) does not,
    // as host[7] is an "x". The length test keeps that index in range, and `registrable_domain`
    // must also accept a parent.
    const bool fits = id == host || (host.size() > id.size() + 1 && host.ends_with(id) &&
                                     host[host.size() - id.size() - 1] == '.' &&
                                     vault::registrable_domain(id).has_value());
    if (!fits) {
        return refused("rpId");
    }
    // Read before the page is moved from: the members of a braced list are initialised from left
    // to right, so a call inside it would see the moved-from page.
    std::string origin = page->origin();
    return WebAuthnSite{std::move(*page), std::move(id), std::move(origin)};
}

// All or nothing: one bad id refuses the whole list, and no partial result is returned. An empty
// list is valid and gives an empty result.
std::expected<std::vector<std::vector<std::uint8_t>>, BridgeError> decode_credential_ids(
    std::span<const std::string> ids) {
    if (ids.size() > max_credential_ids) {
        return refused("credential");
    }
    std::vector<std::vector<std::uint8_t>> decoded;
    decoded.reserve(ids.size());
    for (const std::string& id : ids) {
        // Bounds the text before decoding; the decoded size is checked on its own below.
        if (id.size() > vault::base64url_encoded_length(max_credential_id_bytes)) {
            return refused("credential");
        }
        auto bytes = vault::decode_base64url(id);
        if (!bytes || bytes->empty() || bytes->size() > max_credential_id_bytes) {
            return refused("credential");
        }
        decoded.push_back(std::move(*bytes));
    }
    return decoded;
}

std::expected<vault::SecretBytes, BridgeError> decode_base64url_field(std::string_view field,
                                                                      std::string_view text,
                                                                      std::size_t largest) {
    // Bounded on the text before anything is allocated for it.
    if (text.empty() || text.size() > vault::base64url_encoded_length(largest)) {
        return refused(field);
    }
    auto bytes = vault::decode_base64url_secret(text);
    if (!bytes || bytes->empty() || bytes->size() > largest) {
        return refused(field);
    }
    return std::move(*bytes);
}

// Ignores case, and trims only the stored name. `given` has to be trimmed already: a stored "Alice
// " matches "alice", but a given " alice" does not.
bool same_user_name(std::string_view stored, std::string_view given) {
    const SecretString a = vault::to_lower_case(vault::trim(stored));
    const SecretString b = vault::to_lower_case(given);
    return a.view() == b.view();
}

// Sorts a submitted login into known, changed or new, and the order of the tests decides. The
// search for an exact match goes through all logins first, so one late in the list wins over an
// earlier candidate for a change. The item pointers in the outcome own nothing, so the items must
// outlive it.
LoginCheckOutcome check_login_at_site(std::span<const vault::SharedItem> items,
                                      const LoginInput& input) {
    const std::vector<SiteLogin> logins = logins_for_site(items, input.page);
    const std::string_view name = input.user_name.view();
    const std::string_view password = input.password.view();
    auto login_of = [](const SiteLogin& entry) -> const vault::Login& {
        // Dereferenced without a check; this relies on `logins_for_site` returning only items that
        // hold a login.
        return *entry.item->content.login();
    };
    // Each login's name is compared with the given one at most once, in both passes below.
    const vault::SecretString given =
        name.empty() ? vault::SecretString() : vault::to_lower_case(name);
    std::vector<std::optional<bool>> same_names(logins.size());
    // Fills the cache on demand, so in the first pass a name is lowered only where the password
    // already matches. It is not called when the given name is empty.
    auto same_name = [&](std::size_t at) {
        if (!same_names[at]) {
            const vault::SecretString stored =
                vault::to_lower_case(vault::trim(login_of(logins[at]).username.view()));
            same_names[at] = stored.view() == given.view();
        }
        return *same_names[at];
    };
    for (std::size_t at = 0; at < logins.size(); ++at) {
        const vault::Login& login = login_of(logins[at]);
        if (login.password.view() == password && (name.empty() || same_name(at))) {
            return {LoginCheckOutcome::Known{logins[at].item}};
        }
    }
    auto every = [&](auto keep) {
        std::vector<const vault::Item*> kept;
        for (std::size_t at = 0; at < logins.size(); ++at) {
            if (keep(login_of(logins[at]), at)) {
                kept.push_back(logins[at].item);
            }
        }
        return kept;
    };
    std::vector<const vault::Item*> changed;
    // Without a name, each login of the site could be the one whose password changed. With a name,
    // a login that has this password but no user name comes first, since it only lacks the name.
    // With stored logins alice/p1 and one without a name/p2, a submitted alice/p2 therefore yields
    // the second; only without such a login do those with the same name count.
    if (name.empty()) {
        changed = every([](const vault::Login&, std::size_t) { return true; });
    } else {
        changed = every([&](const vault::Login& login, std::size_t) {
            return login.username.empty() && login.password.view() == password;
        });
        if (changed.empty()) {
            changed = every([&](const vault::Login&, std::size_t at) { return same_name(at); });
        }
    }
    if (changed.empty()) {
        return {LoginCheckOutcome::New{}};
    }
    return {LoginCheckOutcome::Changed{std::move(changed)}};
}

const vault::Item* find_sign_in_login(std::span<const vault::SharedItem> items,
                                      const SignInInput& input) {
    for (const SiteLogin& entry : logins_for_site(items, input.page)) {
        for (const vault::SignIn& sign_in : entry.item->content.login()->sign_ins) {
            // The stored provider is brought to its display form here, while the input got it in
            // `check_sign_in_input`. The first match is returned, and null when there is none.
            if (vault::provider_display_name(sign_in.provider.view()).view() ==
                    input.provider.view() &&
                vault::same_account(sign_in.account.view(), input.account.view())) {
                return entry.item;
            }
        }
    }
    return nullptr;
}

// Success means that nothing forbids the edit, not that the item exists: an id without a server
// row passes too. Callers that need the item have to look it up as well.
std::expected<void, BridgeError> check_item_editable(const VaultView& view,
                                                     std::string_view id_text) {
    const std::optional<vault::ItemId> id = vault::parse_uuid_text(id_text);
    if (!id) {
        return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
    }
    auto store = require_vault(view);
    if (!store) {
        return std::unexpected(store.error());
    }
    auto row = vault::read_server_item(**store, *id);
    if (!row) {
        return std::unexpected(bridge_error_from_vault(row.error()));
    }
    // No server row means there is no permission to restrict the edit.
    if (!row->has_value()) {
        return {};
    }
    const vault::ServerItemRow& server = **row;
    if (server.owner_deleted || server.level == vault::ItemPermission::View) {
        return std::unexpected(BridgeError::of(BridgeErrorCode::NotAllowed));
    }
    return {};
}

std::optional<ItemSummary> next_editable_summary(std::span<const vault::Item* const> logins,
                                                 std::size_t& cursor, SummaryContext& context) {
    while (cursor < logins.size()) {
        // The cursor moves on before the check, so a login that is passed over is not tried again,
        // and the next call continues after the last one returned. Any error from the check, not
        // only a missing permission, passes a login over.
        const vault::Item& login = *logins[cursor++];
        if (check_item_editable(context.view, login.id.to_string())) {
            return summarize_item(login, context);
        }
    }
    return std::nullopt;
}

std::vector<ItemSummary> editable_summaries(std::span<const vault::Item* const> logins,
                                            std::size_t count, SummaryContext& context) {
    std::vector<ItemSummary> summaries;
    std::size_t cursor = 0;
    // Stops as soon as enough summaries are found, so later logins are not checked for nothing.
    // With a read-only login first, two editable ones after it and a count of 1, the cursor stops
    // at 2. The result is shorter than `count` when the logins run out.
    while (summaries.size() < count) {
        std::optional<ItemSummary> next = next_editable_summary(logins, cursor, context);
        if (!next) {
            break;
        }
        summaries.push_back(std::move(*next));
    }
    return summaries;
}

vault::Item new_login_for_sign_in(const SignInInput& input, const platform::Clock& clock,
                                  platform::RandomSource& random) {
    vault::Item item = new_login_item("", page_origin(input.page), clock, random);
    // Never null here, because `new_login_item` has just set the content to a login.
    vault::Login& login = *item.content.login();
    login.username = input.account;
    vault::record_sign_in(login, input.provider.view(), input.account.view());
    return item;
}

std::expected<void, BridgeError> add_sign_in_to_login(vault::Item& item, const SignInInput& input,
                                                      const platform::Clock& clock) {
    // Comes before any change, so a refused item stays as it was, and it also guarantees the login
    // dereferenced below.
    if (!is_login_of_page(item, input.page)) {
        return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
    }
    vault::Login& login = *item.content.login();
    // A user name already present is kept, even if it differs from the account; the account is
    // recorded with the sign-in in either case.
    if (vault::is_blank(login.username.view())) {
        login.username = input.account;
    }
    vault::record_sign_in(login, input.provider.view(), input.account.view());
    vault::touch_item(item, clock);
    return {};
}

// Gives the item that is to receive a passkey: the chosen one if an id is given, otherwise a new
// login for the site. `page_text` matters only in the first case.
std::expected<vault::Item, BridgeError> login_for_new_passkey(
    const VaultView& view, const WebAuthnSite& site, std::string_view page_text,
    const std::optional<std::string>& item_id, const platform::Clock& clock,
    platform::RandomSource& random) {
    if (item_id) {
        // The lookup below must follow, because this check also passes for an id that belongs to
        // no item.
        if (auto editable = check_item_editable(view, *item_id); !editable) {
            return std::unexpected(editable.error());
        }
        auto item = find_item_for_page(view, *item_id, page_text);
        if (item && item->content.login() == nullptr) {
            return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
        }
        return item;
    }
    auto store = require_vault(view);
    if (!store) {
        return std::unexpected(store.error());
    }
    // A new item needs no lookup that would notice a locked vault, so the state is tested here.
    if (!(*store)->is_unlocked()) {
        return std::unexpected(BridgeError::of(BridgeErrorCode::Locked));
    }
    std::string_view title = site.rp_id;
    if (title.starts_with("www.")) {
        title.remove_prefix(4);
    }
    return new_login_item(title, site.origin, clock, random);
}

}  // namespace vorlamen::bridge
