/*
 * Turns vault items into what the bridge hands out: list summaries, details, single field values
 * and one-time codes. Summary texts are built as SecretString, cached with a search text and a
 * title order, and copied to plain strings on the way out. SummaryCache rebuilds them when the
 * vault has changed, reusing equal entries, and a generation counter lets a clear take effect
 * while another thread holds the cache. Details name concealed fields without their values, which
 * are fetched one at a time.
 */
#include "bridge/item_summaries.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "sync/keys/key_ring.h"
#include "vault/base/encoding.h"
#include "vault/base/search_fold.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft_dates.h"
#include "vault/draft/draft_values.h"
#include "vault/model/card.h"
#include "vault/model/display_text.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"
#include "vault/totp/totp.h"
#include "vault/web/site_key.h"
#include "vault/web/url.h"

namespace vorlamen::bridge {

namespace {

using vault::SecretString;

SecretString secret(std::string_view text) {
    return SecretString(text);
}

std::string plain(const SecretString& text) {
    return std::string(text.view());
}

// The host a login's address shows: the address parsed, or parsed again behind "https://" when
// it does not parse; the stored text when neither gives a host. A text that names a scheme
// already is not read again ("https://exa mple.com" would read as the host "https").
SecretString address_subtitle(std::string_view address) {
    auto url = vault::parse_url(address);
    if (!url && address.find("://") == std::string_view::npos) {
        std::string retried = "https://";
        retried.append(address);
        url = vault::parse_url(retried);
        std::fill(retried.begin(), retried.end(), '\0');
    }
    if (url && url->host && url->host->kind != vault::HostKind::Empty) {
        return secret(vault::serialize_host(*url->host));
    }
    return secret(address);
}

// Used for both the subtitle and the CardholderName field, so the two show the same spelling.
SecretString holder_name(const vault::CreditCard& card) {
    return vault::to_upper_case(vault::trim(card.cardholder_name.view()));
}

SecretString subtitle_of(const vault::Item& item) {
    const vault::ItemContent& content = item.content;
    switch (content.kind()) {
        case vault::ContentKind::Login: {
            const vault::Login& login = *content.login();
            if (!login.username.empty()) {
                return login.username;
            }
            if (!login.urls.empty()) {
                return address_subtitle(login.urls.front().view());
            }
            return {};
        }
        case vault::ContentKind::CreditCard: {
            const vault::CreditCard& card = *content.credit_card();
            SecretString text = holder_name(card);
            if (auto digits = vault::masked_card_digits(card.number.view())) {
                // The space goes between two parts only: without a name the digits stand alone,
                // and without digits the name does.
                if (!text.empty()) {
                    text.push_back(' ');
                }
                text.append(digits->view());
            }
            return text;
        }
        case vault::ContentKind::Identity:
            return content.identity()->tax_id;
        case vault::ContentKind::ApiKey: {
            const vault::ApiKey& key = *content.api_key();
            // The host says more in a list, so the key id stands in only when the host is empty.
            return key.host.empty() ? key.key_id : key.host;
        }
        default:
            return {};
    }
}

// Unlike the subtitle, this never falls back to an address: without a username it takes the first
// sign-in that names an account, and otherwise stays empty.
SecretString account_of(const vault::Item& item) {
    const vault::Login* login = item.content.login();
    if (login == nullptr) {
        return {};
    }
    if (!login->username.empty()) {
        return login->username;
    }
    for (const vault::SignIn& sign_in : login->sign_ins) {
        if (!sign_in.account.empty()) {
            return sign_in.account;
        }
    }
    return {};
}

std::optional<vault::CardBrand> brand_of(const vault::Item& item) {
    const vault::CreditCard* card = item.content.credit_card();
    if (card == nullptr) {
        return std::nullopt;
    }
    return vault::detect_card_brand(card->number.view());
}

// The type "image/png" with the three bytes of "Man" gives "data:image/png;base64,TWFu".
std::string data_url(std::string_view media_type, std::span<const std::uint8_t> bytes) {
    std::string url = "data:";
    url.append(media_type);
    url.append(";base64,");
    url.append(vault::encode_base64(bytes));
    return url;
}

std::string uuid_text(const vault::IdBytes& id) {
    return vault::ItemId(id).to_string();
}

// Loads the names on the first call and answers later ones from `spaces`, so a list of many items
// reads them once. Needs view.vault to be set. The result refers into `spaces`, or to a static
// empty string for an unknown id, so it must not outlive `spaces`.
const std::string& space_name(const VaultView& view, SpaceNames& spaces, const vault::IdBytes& id) {
    static const std::string none;
    if (!spaces.read) {
        // Set before the load is tried, so a failed load isn't repeated for each item; the names
        // are then empty.
        spaces.read = true;
        if (auto stored = sync::stored_spaces(*view.vault)) {
            for (sync::SpaceEntry& space : stored->spaces) {
                spaces.names.emplace_back(space.id, std::move(space.name));
            }
        }
    }
    for (const auto& [space_id, name] : spaces.names) {
        if (space_id == id) {
            return name;
        }
    }
    return none;
}

FieldFormat format_of(const vault::Item& item, FieldRef ref) {
    switch (ref.field) {
        case BridgeFieldKind::Url:
            return FieldFormat::Url;
        case BridgeFieldKind::Email:
            return FieldFormat::Email;
        case BridgeFieldKind::Address:
            return FieldFormat::Multiline;
        case BridgeFieldKind::ExpiresOn:
            return FieldFormat::Date;
        case BridgeFieldKind::Custom:
            // The index may come from a ref that doesn't belong to this item, so it is checked;
            // out of range reads as Text.
            if (ref.index < item.fields.size()) {
                switch (item.fields[ref.index].kind) {
                    case vault::FieldKind::Url:
                        return FieldFormat::Url;
                    case vault::FieldKind::Email:
                        return FieldFormat::Email;
                    default:
                        break;
                }
            }
            return FieldFormat::Text;
        default:
            return FieldFormat::Text;
    }
}

// An empty text counts as no value, so next_item_field passes over the field and copy_field_value
// answers NotFound.
std::optional<FieldValue> present(SecretString text, bool concealed) {
    if (text.empty()) {
        return std::nullopt;
    }
    return FieldValue{std::move(text), concealed};
}

std::optional<FieldValue> login_value(const vault::Login& login, BridgeField field) {
    switch (field.kind) {
        case BridgeFieldKind::Username:
            return present(login.username, false);
        case BridgeFieldKind::Password:
            return present(login.password, true);
        // item_field_refs doesn't list this kind, so details don't show it as a field. A caller
        // asks for it by index, in the order of the dates in ItemDetail's previous_passwords.
        case BridgeFieldKind::PreviousPassword:
            if (field.index < login.previous_passwords.size()) {
                return present(login.previous_passwords[field.index].password, true);
            }
            return std::nullopt;
        case BridgeFieldKind::Url:
            if (field.index < login.urls.size()) {
                return present(login.urls[field.index], false);
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<FieldValue> card_value(const vault::CreditCard& card, BridgeField field) {
    switch (field.kind) {
        case BridgeFieldKind::CardIssuer:
            return present(card.issuer, false);
        case BridgeFieldKind::CardholderName:
            // The name as the subtitle shows it, in upper case and trimmed, not as it is stored.
            return present(holder_name(card), false);
        case BridgeFieldKind::CardNumber:
            return present(card.number, true);
        case BridgeFieldKind::CardExpiry: {
            if (!card.expiry) {
                return std::nullopt;
            }
            char text[16];
            // March 2027 becomes "03/2027". The returned length leaves out the closing zero, so it
            // is the length of the text.
            const int length =
                std::snprintf(text, sizeof text, "%02u/%u", unsigned{card.expiry->month},
                              unsigned{card.expiry->year});
            return present(secret(std::string_view(text, static_cast<std::size_t>(length))), false);
        }
        case BridgeFieldKind::SecurityCode:
            return present(card.security_code, true);
        case BridgeFieldKind::Pin:
            return present(card.pin, true);
        default:
            return std::nullopt;
    }
}

std::optional<FieldValue> identity_value(const vault::Identity& identity, BridgeField field) {
    switch (field.kind) {
        case BridgeFieldKind::FullName:
        // Both kinds give the same name. item_field_refs lists ContactName for a company and
        // FullName for a person, so the label can differ; TaxId and CompanyId below share one
        // value in the same way.
        case BridgeFieldKind::ContactName:
            return present(vault::identity_display_name(identity), false);
        case BridgeFieldKind::Email:
            return present(identity.email, false);
        case BridgeFieldKind::Phone:
            return present(identity.phone, false);
        case BridgeFieldKind::Company:
            return present(identity.company, false);
        case BridgeFieldKind::TaxId:
        case BridgeFieldKind::CompanyId:
            return present(identity.tax_id, false);
        case BridgeFieldKind::Address:
            return present(vault::address_text(identity.address), false);
        case BridgeFieldKind::LegalName:
            return present(identity.legal_name, false);
        case BridgeFieldKind::TradeName:
            return present(identity.trade_name, false);
        case BridgeFieldKind::StateRegistration:
            return present(identity.state_registration, false);
        default:
            return std::nullopt;
    }
}

std::optional<FieldValue> api_key_value(const vault::ApiKey& key, BridgeField field) {
    switch (field.kind) {
        case BridgeFieldKind::KeyId:
            return present(key.key_id, false);
        case BridgeFieldKind::ApiSecret:
            return present(key.secret, true);
        case BridgeFieldKind::Host:
            return present(key.host, false);
        case BridgeFieldKind::ExpiresOn:
            if (!key.expires_at) {
                return std::nullopt;
            }
            return present(secret(vault::format_day(*key.expires_at, vault::DateStyle::YearFirst)),
                           false);
        default:
            return std::nullopt;
    }
}

// Plain byte compares: summaries hold no concealed value, and an icon's data URL is long.
bool same_text(const SecretString& a, const SecretString& b) noexcept {
    return a.view() == b.view();
}

bool same_texts(std::span<const SecretString> a, std::span<const SecretString> b) noexcept {
    return std::ranges::equal(a, b, same_text);
}

// Covers each member that summarize_texts fills. A member added there must be compared here too,
// or a change to it alone would leave the old entry in the cache.
bool same_summary(const SummaryTexts& a, const SummaryTexts& b) noexcept {
    return a.id == b.id && a.kind == b.kind && a.favorite == b.favorite &&
           a.updated_at == b.updated_at && a.archived_at == b.archived_at &&
           a.card_brand == b.card_brand && same_text(a.title, b.title) &&
           same_text(a.subtitle, b.subtitle) && same_text(a.account, b.account) &&
           same_texts(a.tags, b.tags) && same_texts(a.urls, b.urls) &&
           a.icon.has_value() == b.icon.has_value() && (!a.icon || same_text(*a.icon, *b.icon)) &&
           a.sharing == b.sharing;
}

// The entry of `previous` for `texts`' item when its texts are the same (its search text then is
// too), else none.
CachedSummary* unchanged_entry(CachedSummaries* previous, const SummaryTexts& texts) {
    if (previous == nullptr) {
        return nullptr;
    }
    const auto& positions = previous->positions;
    // The binary search needs `positions` sorted by id, which build_summaries does as its last
    // step.
    const auto found = std::ranges::lower_bound(positions, texts.id, {},
                                                &std::pair<vault::ItemId, std::uint32_t>::first);
    if (found == positions.end() || found->first != texts.id) {
        return nullptr;
    }
    // The pointer leads into `previous`, so that the caller can move the entry out instead of
    // copying it.
    CachedSummary& entry = previous->entries[found->second];
    return same_summary(entry.texts, texts) ? &entry : nullptr;
}

}  // namespace

// Builds the texts from the item, without looking at context.cached. The thumbnailer, the icons
// and the vault may each be null, and the part that needs them is then left out.
SummaryTexts summarize_texts(const vault::Item& item, SummaryContext& context) {
    SummaryTexts texts;
    texts.id = item.id;
    texts.kind = bridge_item_kind(item.content.kind());
    texts.title = vault::display_title(item);
    texts.subtitle = subtitle_of(item);
    texts.account = account_of(item);
    texts.favorite = item.favorite;
    texts.tags = item.tags;
    if (const vault::Login* login = item.content.login()) {
        texts.urls = login->urls;
    }
    // An identity shows its avatar or no icon at all. Site icons aren't tried for it, since they
    // are found through a login's addresses.
    if (const vault::Identity* identity = item.content.identity()) {
        if (identity->avatar && context.thumbnailer != nullptr) {
            if (auto url = context.thumbnailer->thumbnail_data_url(
                    identity->avatar->media_type.view(), identity->avatar->data.span())) {
                texts.icon = secret(*url);
                // secret() has taken the text by now, so the plain copy of the picture is
                // overwritten.
                std::fill(url->begin(), url->end(), '\0');
            }
        }
    } else if (context.icons != nullptr) {
        if (auto url = item_icon_data_url(item, *context.icons)) {
            texts.icon = secret(*url);
        }
    }
    texts.card_brand = brand_of(item);
    texts.updated_at = item.updated_at;
    texts.archived_at = item.archived_at;
    if (context.view.vault != nullptr) {
        // A failed read leaves `sharing` empty and the summary is still made, so one bad row
        // doesn't cost the whole list. item_detail_of returns the same failure as an error.
        if (auto sharing = item_sharing(context.view, item.id, context.spaces)) {
            texts.sharing = std::move(*sharing);
        }
    }
    return texts;
}

// Copies and never moves, because the texts may belong to the cache and serve later requests.
ItemSummary to_item_summary(const SummaryTexts& texts) {
    ItemSummary summary;
    summary.id = texts.id.to_string();
    summary.kind = texts.kind;
    summary.title = plain(texts.title);
    summary.subtitle = plain(texts.subtitle);
    summary.account = plain(texts.account);
    summary.favorite = texts.favorite;
    summary.tags.reserve(texts.tags.size());
    for (const SecretString& tag : texts.tags) {
        summary.tags.push_back(plain(tag));
    }
    summary.urls.reserve(texts.urls.size());
    for (const SecretString& url : texts.urls) {
        summary.urls.push_back(plain(url));
    }
    if (texts.icon) {
        summary.icon = plain(*texts.icon);
    }
    summary.card_brand = texts.card_brand;
    summary.updated_at = texts.updated_at;
    summary.archived_at = texts.archived_at;
    summary.sharing = texts.sharing;
    return summary;
}

// A cached entry is used as it stands, without being compared with `item`, so context.cached must
// be current. An id that isn't in the cache is summarised from the item.
ItemSummary summarize_item(const vault::Item& item, SummaryContext& context) {
    if (context.cached != nullptr) {
        const auto& positions = context.cached->positions;
        const auto found = std::ranges::lower_bound(
            positions, item.id, {}, &std::pair<vault::ItemId, std::uint32_t>::first);
        if (found != positions.end() && found->first == item.id) {
            return to_item_summary(context.cached->entries[found->second].texts);
        }
    }
    return to_item_summary(summarize_texts(item, context));
}

std::vector<ItemSummary> summarize_first(std::span<const vault::Item* const> items,
                                         std::size_t count, SummaryContext& context) {
    std::vector<ItemSummary> summaries;
    for (const vault::Item* item : items) {
        // Tested before the item is summarised, so a count of 0 does no work and a count above the
        // number of items returns them all.
        if (summaries.size() == count) {
            break;
        }
        summaries.push_back(summarize_item(*item, context));
    }
    return summaries;
}

// Gives the context no cached summaries, so the result shows `item` as passed and not an entry
// made before it was saved.
std::expected<ItemSummary, BridgeError> summarize_saved(const VaultView& view,
                                                        const vault::Item& item,
                                                        AvatarThumbnailer& thumbnailer) {
    auto store = require_vault(view);
    if (!store) {
        return std::unexpected(store.error());
    }
    auto icons = vault::list_site_icons(**store);
    if (!icons) {
        return std::unexpected(bridge_error_from_vault(icons.error()));
    }
    // The context points at `icons` and the thumbnailer, so both must outlive it.
    SummaryContext context{view, &*icons, &thumbnailer, {}};
    return summarize_item(item, context);
}

// Lists the fields an item can have, filled or not, in the order in which details show them,
// custom fields last. A login with two addresses and one custom field gives Username, Password,
// Url 0, Url 1, Custom 0. Dropping the empty ones is left to next_item_field.
std::vector<FieldRef> item_field_refs(const vault::Item& item) {
    using K = BridgeFieldKind;
    std::vector<FieldRef> refs;
    auto add = [&](std::initializer_list<K> kinds) {
        for (const K kind : kinds) {
            refs.push_back({kind, 0});
        }
    };
    switch (item.content.kind()) {
        case vault::ContentKind::Login: {
            add({K::Username, K::Password});
            const auto count = item.content.login()->urls.size();
            for (std::size_t i = 0; i < count; ++i) {
                refs.push_back({K::Url, static_cast<std::uint32_t>(i)});
            }
            break;
        }
        case vault::ContentKind::CreditCard:
            add({K::CardIssuer, K::CardholderName, K::CardNumber, K::CardExpiry, K::SecurityCode,
                 K::Pin});
            break;
        case vault::ContentKind::Identity:
            // The two kinds of identity show different fields from the same record: the tax id,
            // for one, is listed as CompanyId here and as TaxId below.
            if (item.content.identity()->entity == vault::IdentityEntity::Company) {
                add({K::LegalName, K::TradeName, K::CompanyId, K::StateRegistration, K::ContactName,
                     K::Email, K::Phone, K::Address});
            } else {
                add({K::FullName, K::Email, K::Phone, K::Company, K::TaxId, K::Address});
            }
            break;
        case vault::ContentKind::ApiKey:
            add({K::KeyId, K::ApiSecret, K::Host, K::ExpiresOn});
            break;
        default:
            break;
    }
    for (std::size_t i = 0; i < item.fields.size(); ++i) {
        refs.push_back({K::Custom, static_cast<std::uint32_t>(i)});
    }
    return refs;
}

// The one lookup behind both details and copying. A field that doesn't belong to the item's kind,
// such as CardNumber on a login, gives nothing, as does an empty value or an index out of range.
std::optional<FieldValue> field_value(const vault::Item& item, BridgeField field) {
    if (field.kind == BridgeFieldKind::Custom) {
        // The index can come straight from a caller through copy_field_value, so it is checked
        // before it is used.
        if (field.index >= item.fields.size()) {
            return std::nullopt;
        }
        const vault::CustomField& custom = item.fields[field.index];
        return present(custom.value, custom.kind == vault::FieldKind::Concealed);
    }
    const vault::ItemContent& content = item.content;
    switch (content.kind()) {
        case vault::ContentKind::Login:
            return login_value(*content.login(), field);
        case vault::ContentKind::CreditCard:
            return card_value(*content.credit_card(), field);
        case vault::ContentKind::Identity:
            return identity_value(*content.identity(), field);
        case vault::ContentKind::ApiKey:
            return api_key_value(*content.api_key(), field);
        default:
            return std::nullopt;
    }
}

// Returns the next field that has a value, or nothing at the end of `refs`. The caller keeps
// `position` between calls, starting at 0, which lets it take the fields one by one.
std::optional<ItemField> next_item_field(std::span<const FieldRef> refs, std::size_t& position,
                                         const vault::Item& item) {
    while (position < refs.size()) {
        // Moved on before the value is looked at, so neither a skipped nor a returned ref is
        // visited again.
        const FieldRef ref = refs[position++];
        std::optional<FieldValue> value = field_value(item, {ref.field, ref.index});
        if (!value) {
            continue;
        }
        ItemField field;
        field.key = {ref.field, ref.index};
        if (ref.field == BridgeFieldKind::Custom) {
            // The index is in range here, since field_value has found a value under it.
            field.label = plain(item.fields[ref.index].label);
        }
        field.concealed = value->concealed;
        // A concealed field goes out with its key, label and flag but an empty value, so the
        // receiver can offer to copy it without having it.
        if (!value->concealed) {
            field.value = std::move(value->text);
        }
        field.format = format_of(item, ref);
        return field;  // a concealed value is wiped here, with `value`
    }
    return std::nullopt;
}

std::optional<std::string> item_icon_data_url(const vault::Item& item,
                                              const std::map<std::string, vault::SiteIcon>& icons) {
    const vault::Login* login = item.content.login();
    if (login == nullptr) {
        return std::nullopt;
    }
    const std::optional<std::string> site = vault::site_key(login->urls);
    // The item's own icon wins only while its site is still that of the login's addresses. After a
    // move from one site to another the old icon is passed over and the shared icons are searched.
    if (item.site_icon && site && item.site_icon->site == *site) {
        return data_url(item.site_icon->media_type, item.site_icon->data);
    }
    if (!site) {
        return std::nullopt;
    }
    const auto found = icons.find(*site);
    if (found == icons.end()) {
        return std::nullopt;
    }
    return data_url(found->second.media_type, found->second.data);
}

// An empty result means there is no sharing to show: the item has no server row, or it is the
// account's own and nobody else has access. Errors are kept apart from that.
std::expected<std::optional<ItemSharing>, BridgeError> item_sharing(const VaultView& view,
                                                                    const vault::ItemId& id,
                                                                    SpaceNames& spaces) {
    auto store = require_vault(view);
    if (!store) {
        return std::unexpected(store.error());
    }
    auto row = vault::read_server_item(**store, id);
    if (!row) {
        return std::unexpected(bridge_error_from_vault(row.error()));
    }
    if (!row->has_value()) {
        return std::nullopt;
    }
    const vault::ServerItemRow& server = **row;
    ItemSharing sharing;
    // The level is carried over by its number, so both enums must give each level the same value.
    sharing.level = static_cast<ItemPermission>(std::to_underlying(server.level));
    sharing.owner_deleted = server.owner_deleted;
    sharing.people = server.access_count;
    // Handled before the comparison with the account, as the id is that of a space here and not of
    // a person. An item in a space is reported whatever its access count.
    if (server.owner.kind == vault::ItemOwner::Kind::Space) {
        sharing.space =
            SpaceRef{uuid_text(server.owner.id), space_name(view, spaces, server.owner.id)};
        return sharing;
    }
    if (server.owner.id == (*store)->account().id) {
        // An own item is reported from an access count of 2 upwards; with 0 or 1 there is nobody
        // else to show.
        if (server.access_count < 2) {
            return std::nullopt;
        }
        return sharing;
    }
    auto contact = vault::read_contact(**store, server.owner.id);
    if (!contact) {
        return std::unexpected(bridge_error_from_vault(contact.error()));
    }
    // An owner who isn't among the contacts isn't an error; the address is left empty.
    sharing.owner = contact->has_value() ? (*contact)->email : std::string();
    return sharing;
}

// Gathers everything the detail view needs, failing as a whole if the vault, the icons or the
// sharing can't be read. Concealed values are left out by next_item_field.
std::expected<ItemDetail, BridgeError> item_detail_of(const VaultView& view,
                                                      const vault::Item& item) {
    auto store = require_vault(view);
    if (!store) {
        return std::unexpected(store.error());
    }
    auto icons = vault::list_site_icons(**store);
    if (!icons) {
        return std::unexpected(bridge_error_from_vault(icons.error()));
    }
    ItemDetail detail;
    const std::vector<FieldRef> refs = item_field_refs(item);
    std::size_t position = 0;
    while (auto field = next_item_field(refs, position, item)) {
        detail.fields.push_back(std::move(*field));
    }
    if (const vault::Identity* identity = item.content.identity()) {
        if (identity->avatar) {
            detail.avatar =
                data_url(identity->avatar->media_type.view(), identity->avatar->data.span());
        }
    }
    detail.icon = item_icon_data_url(item, *icons);
    detail.notes = item.notes;
    if (const vault::Login* login = item.content.login()) {
        // Only the presence of a one-time code and the dates of earlier passwords go out. The code
        // comes from current_code_of_item, the passwords from copy_field_value.
        detail.has_totp = login->totp.has_value();
        for (const vault::Passkey& passkey : login->passkeys) {
            detail.passkeys.push_back({vault::encode_base64url(passkey.credential_id.span()),
                                       plain(passkey.rp_id), plain(passkey.user_name),
                                       passkey.created_at});
        }
        for (const vault::PreviousPassword& previous : login->previous_passwords) {
            detail.previous_passwords.push_back(previous.replaced_at);
        }
    }
    detail.id = item.id.to_string();
    detail.kind = bridge_item_kind(item.content.kind());
    detail.title = plain(vault::display_title(item));
    detail.favorite = item.favorite;
    for (const SecretString& tag : item.tags) {
        detail.tags.push_back(plain(tag));
    }
    detail.card_brand = brand_of(item);
    detail.created_at = item.created_at;
    detail.updated_at = item.updated_at;
    detail.archived_at = item.archived_at;
    SpaceNames spaces;
    auto sharing = item_sharing(view, item.id, spaces);
    if (!sharing) {
        return std::unexpected(sharing.error());
    }
    detail.sharing = std::move(*sharing);
    return detail;
}

std::expected<ItemDetail, BridgeError> item_detail(const VaultView& view,
                                                   std::string_view id_text) {
    auto item = find_bridge_item(view, id_text);
    if (!item) {
        return std::unexpected(item.error());
    }
    return item_detail_of(view, *item);
}

// Returns concealed values too, with the flag set, unlike item_detail. It reads the item from the
// vault on each call, not from the cached summaries.
std::expected<FieldValue, BridgeError> copy_field_value(const VaultView& view,
                                                        std::string_view id_text,
                                                        BridgeField field) {
    auto item = find_bridge_item(view, id_text);
    if (!item) {
        return std::unexpected(item.error());
    }
    auto value = field_value(*item, field);
    if (!value) {
        // One answer for an empty field, an index out of range and a field that the item's kind
        // doesn't have.
        return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
    }
    return std::move(*value);
}

std::expected<SecretString, BridgeError> current_code_of_item(const VaultView& view,
                                                              std::string_view id_text,
                                                              const platform::Clock& clock) {
    auto item = find_bridge_item(view, id_text);
    if (!item) {
        return std::unexpected(item.error());
    }
    const vault::Login* login = item->content.login();
    if (login == nullptr || !login->totp) {
        return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
    }
    return vault::current_code(*login->totp, clock).code;
}

// Builds the summaries, search texts and sort orders of all listed items. Entries of `previous`
// that are still right are moved out of it, so the caller must drop `previous` afterwards, whether
// the build succeeds or not. `previous` may be null.
std::expected<CachedSummaries, BridgeError> build_summaries(const VaultView& view,
                                                            AvatarThumbnailer& thumbnailer,
                                                            CachedSummaries* previous) {
    auto store = require_vault(view);
    if (!store) {
        return std::unexpected(store.error());
    }
    CachedSummaries built;
    built.store = *store;
    built.account_id = (*store)->account().id;
    // Taken before the rows are read. A change during the build then moves the vault's count on
    // from this value and the next `fresh` builds again; taken afterwards, it could mark old rows
    // as current.
    built.change_count = (*store)->change_count();
    // One snapshot for every read of the rebuild: the icons, the items and each item's server
    // row agree, and the database is locked once rather than once per statement.
    auto snapshot = (*store)->read_transaction();
    if (!snapshot) {
        return std::unexpected(bridge_error_from_vault(snapshot.error()));
    }
    auto icons = vault::list_site_icons(**store);
    if (!icons) {
        return std::unexpected(bridge_error_from_vault(icons.error()));
    }
    auto items = list_bridge_items(view);
    if (!items) {
        return std::unexpected(items.error());
    }
    SummaryContext context{view, &*icons, &thumbnailer, {}};
    built.entries.reserve(items->size());
    built.positions.reserve(items->size());
    for (const vault::SharedItem& item : *items) {
        SummaryTexts made = summarize_texts(*item, context);
        // The texts are made anew for each item, since only comparing them shows a change in an
        // icon or in sharing. What an equal entry saves is folding its search text again.
        if (CachedSummary* kept = unchanged_entry(previous, made)) {
            // The position is the index that the entry is about to get, so this must come before
            // the push.
            built.positions.emplace_back(made.id, static_cast<std::uint32_t>(built.entries.size()));
            built.entries.push_back(std::move(*kept));
            continue;
        }
        CachedSummary entry{std::move(made), {}};
        SecretString& search = entry.search_text;
        const SummaryTexts& texts = entry.texts;
        // Sized once for the texts and their separators (folding keeps ASCII lengths), so the
        // buffer is not regrown, copied and wiped once per appended text.
        std::size_t length = texts.title.size() + 1 + texts.subtitle.size();
        for (const SecretString& tag : texts.tags) {
            length += 1 + tag.size();
        }
        for (const SecretString& url : texts.urls) {
            length += 1 + url.size();
        }
        // Title "Bank", subtitle "ana" and tag "home" give 4 + 1 + 3 + 1 + 4 = 13, the length of
        // "bank ana home".
        search.reserve(length);
        vault::fold_for_search_into(texts.title.view(), search);
        // The separators keep a search word from matching across the end of one text and the start
        // of the next.
        search.push_back(' ');
        vault::fold_for_search_into(texts.subtitle.view(), search);
        for (const SecretString& tag : texts.tags) {
            search.push_back(' ');
            vault::fold_for_search_into(tag.view(), search);
        }
        for (const SecretString& url : texts.urls) {
            search.push_back(' ');
            vault::fold_for_search_into(url.view(), search);
        }
        // `texts` refers into `entry`, so its id is read before the entry is moved away.
        built.positions.emplace_back(texts.id, static_cast<std::uint32_t>(built.entries.size()));
        built.entries.push_back(std::move(entry));
    }
    // The lower-cased titles one after another in one wiping buffer, each ending at its offset.
    std::size_t key_bytes = 0;
    for (const CachedSummary& entry : built.entries) {
        key_bytes += entry.texts.title.size();
    }
    SecretString keys;
    keys.reserve(key_bytes);
    std::vector<std::size_t> key_ends;
    key_ends.reserve(built.entries.size());
    for (const CachedSummary& entry : built.entries) {
        vault::append_lower_case(entry.texts.title.view(), keys);
        key_ends.push_back(keys.size());
    }
    // Sorting these indexes leaves the entries where they are, so the indexes in `positions` stay
    // right.
    built.title_order.resize(built.entries.size());
    std::iota(built.title_order.begin(), built.title_order.end(), std::uint32_t{0});
    // Taken once all titles are appended, since an append could move the buffer under the view.
    const std::string_view all_keys = keys.view();
    // Cuts one title out of the joined buffer. "Ab", "C" and an empty title give "abc" with ends
    // 2, 3 and 3, so key(1) is one byte from offset 2, "c", and key(2) is empty.
    auto key = [&](std::uint32_t position) {
        const std::size_t begin = position == 0 ? 0 : key_ends[position - 1];
        return all_keys.substr(begin, key_ends[position] - begin);
    };
    // Equal titles keep the order of the listing. Keys compare byte by byte, so in UTF-8 "élan"
    // comes after "zoo".
    std::stable_sort(built.title_order.begin(), built.title_order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    // Ties keep store order, so a repeated id finds its first entry, as the listing has it.
    std::stable_sort(built.positions.begin(), built.positions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return built;
}

// Releases the summaries and drops them if a `clear` came while they were held. The first check is
// made under the lock, as cached_ may be touched only there.
SummaryCache::Held::~Held() {
    if (cache_ == nullptr) {
        return;
    }
    const std::uint64_t generation = cache_->cached_generation_;
    cache_->drop_if_left(generation);
    lock_.unlock();
    // A `clear` that came after the check above and found the lock taken left the drop to us.
    if (cache_->generation_.load() != generation) {
        // Not waiting is enough: whoever has the lock now is a `clear`, which drops the summaries,
        // a `fresh`, which compares the generations itself, or another holder, which checks when
        // it lets go.
        std::unique_lock again(cache_->mutex_, std::try_to_lock);
        if (again.owns_lock()) {
            cache_->drop_if_left(generation);
        }
    }
}

// Call with mutex_ held. `generation` is the one the summaries were built under, so a difference
// means that a `clear` has come since.
void SummaryCache::drop_if_left(std::uint64_t generation) noexcept {
    if (cached_ && generation_.load() != generation) {
        cached_.reset();
    }
}

// Returns the current summaries together with the lock that guards them, so they can't change
// while the Held lives. Let go of it before calling `fresh` again on the same thread, and soon,
// since other callers wait for it.
std::expected<SummaryCache::Held, BridgeError> SummaryCache::fresh(const VaultView& view,
                                                                   AvatarThumbnailer& thumbnailer) {
    auto store = require_vault(view);
    if (!store) {
        return std::unexpected(store.error());
    }
    std::unique_lock lock(mutex_);
    // Read before the build. A `clear` during the build raises the counter, so the result, stored
    // under the old number, is dropped when its Held goes.
    const std::uint64_t generation = generation_.load();
    if (!(*store)->is_unlocked()) {
        // A locked vault must not leave its summaries in memory, even if nobody has called
        // `clear`.
        cached_.reset();
        return std::unexpected(BridgeError::of(BridgeErrorCode::Locked));
    }
    // All four must match: no `clear` since the build, the same store, the same account and no
    // change to the data.
    if (cached_ && cached_generation_ == generation && cached_->store == *store &&
        cached_->account_id == (*store)->account().id &&
        cached_->change_count == (*store)->change_count()) {
        return Held(*this, std::move(lock), *cached_);
    }
    // Older summaries of the same vault and slot lend their unchanged entries to the rebuild;
    // what is left of them goes with `previous`.
    std::optional<CachedSummaries> previous;
    // The change count is left out here on purpose, as a differing count is the reason to rebuild.
    // A cleared cache or another vault lends nothing.
    if (cached_ && cached_generation_ == generation && cached_->store == *store &&
        cached_->account_id == (*store)->account().id) {
        previous = std::move(cached_);
    }
    // Needed after the move as well: a moved-from optional still counts as filled, and if the
    // build failed, the emptied summaries would stay behind as if they were cached.
    cached_.reset();
    auto built = build_summaries(view, thumbnailer, previous ? &*previous : nullptr);
    if (!built) {
        return std::unexpected(built.error());
    }
    cached_ = std::move(*built);
    cached_generation_ = generation;
    return Held(*this, std::move(lock), *cached_);
}

// Never waits for a holder. If the lock is taken, the raised counter alone makes the summaries
// stale, and the holder drops them when it lets go.
void SummaryCache::clear() noexcept {
    // Raised before the lock is tried. The other way round, a holder could let go between the two
    // steps, see no change and leave the summaries in place.
    generation_.fetch_add(1);
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock()) {
        cached_.reset();
    }
}

}  // namespace vorlamen::bridge
