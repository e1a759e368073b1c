// One zipped-export entry turned into an item.

#include <limits>
#include <utility>

#include "vault/base/ascii.h"
#include "vault/base/unicode.h"
#include "vault/draft/sign_ins.h"
#include "vault/totp/totp.h"
#include "vault/transfer/zipped_export.h"
#include "vault/transfer/zipped_export_fields.h"

namespace vorlamen::vault {
namespace {

using namespace zipped_export;
using Kind = FieldValue::Kind;

// The ceiling at which `millis_of` stops.
constexpr std::int64_t max_time = std::numeric_limits<std::int64_t>::max();

// One custom field between reading and placing. `label` and `id` are views into the entry and its
// sections, so the entry must outlive it; `value` is its own. The label is for display, while most
// category functions choose by `id`.
struct Collected {
    std::string_view label;
    std::string_view id;
    FieldValue value;
};

// `referenced` points into the index and is null when the strings named a provider without
// referring to an indexed entry.
struct FoundSignIn {
    std::string_view provider;
    const IndexedEntry* referenced = nullptr;
};

// Zero and negative times count as not set. Dividing the limit instead of multiplying the input
// avoids overflow: 1700000000 gives 1700000000000, and anything above 9223372036854775 gives
// `max_time`.
std::optional<std::int64_t> millis_of(std::int64_t seconds) noexcept {
    if (seconds <= 0) {
        return std::nullopt;
    }
    return seconds > max_time / 1000 ? max_time : seconds * 1000;
}

// Decides two things in `map_export_entry`: whether sign-in fields are looked for, and whether
// `make_login` builds the content.
bool is_login_category(std::string_view code) noexcept {
    return code == "001" || code == "005";
}

// Concealed text counts as text, so a field marked as guarded still finds its place in a card, an
// identity or the like.
bool is_text(const FieldValue& value) noexcept {
    return value.kind == Kind::Text || value.kind == Kind::Concealed;
}

// A field that says how the account signs in, when its strings name a provider or refer to an
// entry whose sites do.
std::optional<FoundSignIn> sign_in_of(const JsonValue& value, const EntryIndex& index) {
    const std::vector<SecretString> strings = collect_json_strings(value);
    FoundSignIn found;
    for (const SecretString& text : strings) {
        // The first string that matches an entry's uuid is kept as the reference. The search goes
        // on to the provider either way, as the reference is also needed for its username.
        if (const auto entry = index.find(std::string(text.view())); entry != index.end()) {
            found.referenced = &entry->second;
            break;
        }
    }
    // A provider named in the strings comes before one derived from the referenced entry's sites.
    // The result then still carries the reference, if there was one.
    for (const SecretString& text : strings) {
        if (const auto provider = detect_sign_in_provider(text.view())) {
            found.provider = *provider;
            return found;
        }
    }
    if (found.referenced != nullptr) {
        // The sites are tried in order, and one without a usable host is passed over.
        for (const SecretString& url : found.referenced->site_urls) {
            const auto host = draft_site_host(url.view());
            if (!host) {
                continue;
            }
            if (const auto provider = detect_sign_in_provider(*host)) {
                found.provider = *provider;
                return found;
            }
        }
    }
    // A reference alone is not enough: without a provider the result is empty, and the caller
    // keeps the field as an ordinary one.
    return std::nullopt;
}

// Falls back from the field's title to the section's title and then to the field's id; blank ones
// are skipped. A field without a title in a section "Security" is labelled "Security". The view
// lives as long as the section and the field do.
std::string_view label_of(const Section& section, const Field& field) {
    if (!is_blank(field.title.view())) {
        return field.title.view();
    }
    if (!is_blank(section.title.view())) {
        return section.title.view();
    }
    if (!is_blank(field.id.view())) {
        return field.id.view();
    }
    return {};
}

// "P" marks a value to be hidden; other types become plain text.
FieldKind login_field_kind(const LoginField& field) noexcept {
    return field.field_type == std::string_view("P") ? FieldKind::Concealed : FieldKind::Text;
}

// Fills the login from three sources in order of precedence: the entry's own password, its login
// fields, then the collected custom fields. A username or password already filled is not replaced,
// and later candidates become extra fields in `draft`.
Login make_login(const Entry& entry, std::vector<Collected>& collected,
                 const std::optional<FoundSignIn>& sign_in, ImportDraft& draft) {
    Login login;
    login.urls = entry_site_urls(entry.overview);
    if (entry.details.password) {
        login.password = *entry.details.password;
    }
    for (const std::optional<LoginField>& field : entry.details.login_fields) {
        if (!field) {
            continue;
        }
        const bool username =
            field->designation && *field->designation == std::string_view("username");
        const bool password =
            field->designation && *field->designation == std::string_view("password");
        // The test is on emptiness, so an empty username field does not block a later one. A
        // second designated username falls through to the last branch and is kept as a field.
        if (username && login.username.empty()) {
            login.username = field->value;
        } else if (password && login.password.empty()) {
            // Takes effect only if the entry's own password was missing or empty.
            login.password = field->value;
        } else if (field->field_type != std::string_view("C")) {
            add_field(draft, field->name.view(), field->value.view(), login_field_kind(*field));
        }
    }
    for (Collected& field : collected) {
        const FieldValue& value = field.value;
        // Both label and kind must fit: a plain text field called "Password" stays an extra field.
        if (value.kind == Kind::Concealed && equals_ignoring_ascii_case(field.label, "password") &&
            login.password.empty()) {
            login.password = value.text;
        } else if (value.kind == Kind::Totp && !login.totp) {
            // Text that does not read as a one-time-code record is kept as a concealed field, so
            // the user does not lose it. `login.totp` stays empty then, and a later such field may
            // still fill it.
            if (auto record = read_totp_text(value.text.view())) {
                login.totp = std::move(*record);
            } else {
                add_field(draft, field.label, value.text.view(), FieldKind::Concealed);
            }
        } else if (value.kind == Kind::Text &&
                   equals_ignoring_ascii_case(field.label, "username") && login.username.empty()) {
            login.username = value.text;
        } else {
            add_field_value(value, draft, field.label);
        }
    }
    // Comes last because it needs the final username. If the referenced entry has the username
    // "ann", that is the account recorded; the login takes "ann" as well if its own username is
    // empty, but keeps "bob" if it had that. Without a username there, the login's own is the
    // account.
    if (sign_in) {
        SecretString account;
        if (sign_in->referenced != nullptr && !sign_in->referenced->username.empty()) {
            account = sign_in->referenced->username;
        } else {
            account = login.username;
        }
        if (login.username.empty()) {
            login.username = account;
        }
        record_sign_in(login, sign_in->provider, account.view());
    }
    return login;
}

// Fields are matched by id together with kind. A known id with an unexpected kind, such as an
// "expiry" that is not a month and year, is added to `draft` under its label.
CreditCard make_card(std::vector<Collected>& collected, ImportDraft& draft) {
    CreditCard card;
    for (Collected& field : collected) {
        const FieldValue& value = field.value;
        const std::string_view id = field.id;
        if (id == "ccnum" && is_text(value)) {
            card.number = value.text;
        } else if (id == "cardholder" && is_text(value)) {
            card.cardholder_name = value.text;
        } else if (id == "cvv" && is_text(value)) {
            card.security_code = value.text;
        } else if (id == "pin" && is_text(value)) {
            card.pin = value.text;
        } else if (id == "bank" && is_text(value)) {
            card.issuer = value.text;
        } else if (id == "expiry" && value.kind == Kind::MonthYear) {
            // The "type" field is the one left out of both the card and the extra fields.
            card.expiry = CardExpiry{value.month, value.year};
        } else if (id != "type") {
            add_field_value(value, draft, field.label);
        }
    }
    return card;
}

// Tells `make_identity` whether an address was already taken, so that a second one is not merged
// into the first.
bool address_is_empty(const Address& address) noexcept {
    return address.line1.empty() && address.line2.empty() && address.city.empty() &&
           address.region.empty() && address.postal_code.empty() && address.country.empty();
}

// Email, phone and address have one place each, which the first non-empty value takes; further
// ones become extra fields.
Identity make_identity(std::vector<Collected>& collected, ImportDraft& draft) {
    Identity identity;
    identity.entity = IdentityEntity::Person;
    for (Collected& field : collected) {
        const FieldValue& value = field.value;
        const std::string_view id = field.id;
        if (id == "firstname" && is_text(value)) {
            identity.first_name = value.text;
        } else if (id == "initial" && is_text(value)) {
            identity.middle_name = value.text;
        } else if (id == "lastname" && is_text(value)) {
            identity.last_name = value.text;
        } else if (id == "company" && is_text(value)) {
            identity.company = value.text;
        } else if (id == "email" && (is_text(value) || value.kind == Kind::Email) &&
                   identity.email.empty()) {
            // An email may be classified as text or as its own kind; the content is in `text` in
            // both cases.
            identity.email = value.text;
        } else if ((id == "defphone" || id == "busphone" || id == "cellphone" ||
                    id == "homephone") &&
                   is_text(value) && identity.phone.empty()) {
            // The four phone ids compete in the order of the entry's fields, not in the order
            // listed here. With "cellphone" before "defphone", the cell number is the phone and
            // the other one becomes an extra field.
            identity.phone = value.text;
        } else if (id == "address" && value.kind == Kind::Address &&
                   address_is_empty(identity.address)) {
            identity.address.line1 = value.street;
            identity.address.city = value.city;
            identity.address.region = value.state;
            identity.address.postal_code = value.zip;
            identity.address.country = value.country;
        } else {
            add_field_value(value, draft, field.label);
        }
    }
    return identity;
}

// Unlike the card and identity, this one can also match by label, for fields that have no id.
ApiKey make_api_key(std::vector<Collected>& collected, ImportDraft& draft) {
    ApiKey key;
    for (Collected& field : collected) {
        const FieldValue& value = field.value;
        // The id is compared as it stands, while a label is lowered first, so a field without an
        // id titled "Hostname" still matches "hostname".
        const SecretString name =
            field.id.empty() ? to_lower_case(field.label) : SecretString(field.id);
        if (name == std::string_view("credential") && is_text(value)) {
            key.secret = value.text;
        } else if (name == std::string_view("username") && is_text(value)) {
            key.key_id = value.text;
        } else if (name == std::string_view("hostname") &&
                   (is_text(value) || value.kind == Kind::Url)) {
            // A host may come as text or as a URL and is stored as written, without taking the
            // host part out.
            key.host = value.text;
        } else if (name == std::string_view("expires") && value.kind == Kind::Date) {
            key.expires_at = value.date;
        } else {
            add_field_value(value, draft, field.label);
        }
    }
    return key;
}

std::optional<WifiSecurity> wifi_security_of(std::string_view text) {
    const std::string lower = ascii_lowered(text);
    // The order of the tests matters, since "wpa3" also contains "wpa". "WPA2/WPA3" gives Wpa3,
    // and plain "WPA" gives Wpa2.
    if (lower.find("wpa3") != std::string::npos) {
        return WifiSecurity::Wpa3;
    }
    if (lower.find("wpa") != std::string::npos) {
        return WifiSecurity::Wpa2;
    }
    if (lower.find("wep") != std::string::npos) {
        return WifiSecurity::Wep;
    }
    // Compared as a whole, unlike the names above, so a longer text that merely contains "none" is
    // not taken for an open network.
    if (lower == "none") {
        return WifiSecurity::Open;
    }
    return std::nullopt;
}

Wifi make_wifi(std::vector<Collected>& collected, ImportDraft& draft) {
    Wifi wifi;
    for (Collected& field : collected) {
        const FieldValue& value = field.value;
        const std::string_view id = field.id;
        if (id == "network_name" && is_text(value)) {
            wifi.ssid = value.text;
        } else if (id == "wireless_password" && is_text(value)) {
            wifi.password = value.text;
        } else if (id == "wireless_security" && value.kind == Kind::Text) {
            // Takes plain text only; a concealed value goes to the extra fields.
            wifi.security = wifi_security_of(value.text.view());
        } else {
            add_field_value(value, draft, field.label);
        }
    }
    return wifi;
}

// For categories without a content type of their own. `draft.content` is left as it was, and
// passwords, sites and fields are added one by one as labelled fields.
void fill_note(const Entry& entry, std::vector<Collected>& collected, ImportDraft& draft) {
    for (const std::optional<LoginField>& field : entry.details.login_fields) {
        if (field) {
            add_field(draft, field->name.view(), field->value.view(), login_field_kind(*field));
        }
    }
    // Given the fixed label "password" and concealed, as this value has no name of its own in the
    // entry.
    if (entry.details.password) {
        add_field(draft, "password", entry.details.password->view(), FieldKind::Concealed);
    }
    for (const SecretString& url : entry_site_urls(entry.overview)) {
        add_field(draft, "URL", url.view(), FieldKind::Url);
    }
    for (Collected& field : collected) {
        add_field_value(field.value, draft, field.label);
    }
}

}  // namespace

// Lets `sign_in_of` look up an entry by its uuid. The index holds only a username and the sites,
// with its own key strings.
void zipped_export::index_entries(std::span<const Vault* const> vaults, EntryIndex& index) {
    for (const Vault* vault : vaults) {
        for (const std::optional<Entry>& entry : vault->items) {
            // An entry without a uuid cannot be referred to, so it is left out.
            if (!entry || entry->uuid.empty()) {
                continue;
            }
            IndexedEntry indexed;
            for (const std::optional<LoginField>& field : entry->details.login_fields) {
                if (field && field->designation &&
                    *field->designation == std::string_view("username")) {
                    // The first field designated as username decides, even if it is blank;
                    // `make_login` then falls back to the login's own username.
                    indexed.username = SecretString(trim(field->value.view()));
                    break;
                }
            }
            indexed.site_urls = entry_site_urls(entry->overview);
            // If two entries share a uuid, the one read later replaces the earlier.
            index.insert_or_assign(std::string(entry->uuid.view()), std::move(indexed));
        }
    }
}

// Works in two steps: the sections' fields are first gathered and classified without regard to the
// category, then one function per category places them. What that function cannot place it adds to
// `draft`, which is why it gets the draft as well as returning the content.
Item map_export_entry(const Entry& entry, std::optional<std::string_view> vault_name,
                      const EntryIndex& index, const platform::Clock& clock,
                      platform::RandomSource& random) {
    ImportDraft draft;
    draft.title = SecretString(trim(entry.overview.title.view()));
    draft.notes = entry.details.notes_plain;
    draft.favorite = entry.fav_index > 0;
    for (const SecretString& tag : entry.overview.tags) {
        add_tag(draft, tag.view());
    }
    // Present only when the caller has more than one vault to tell apart.
    if (vault_name) {
        add_tag(draft, *vault_name);
    }
    draft.created = millis_of(entry.created_at);
    draft.updated = millis_of(entry.updated_at);

    const std::string_view category = entry.category_uuid.view();
    const bool login = is_login_category(category);
    std::optional<FoundSignIn> sign_in;
    std::vector<Collected> collected;
    for (const std::optional<Section>& section : entry.details.sections) {
        if (!section) {
            continue;
        }
        for (const std::optional<Field>& field : section->fields) {
            if (!field) {
                continue;
            }
            // A field's value is an object whose first member matters: its key names the kind and
            // its value holds the content. It may be empty, hence the null checks below.
            const JsonMember* first = field->value.empty() ? nullptr : &field->value.front();
            // Only the first sign-in that resolves is used. The label is looked for in the value's
            // key, the title and the id, since any of them may carry it.
            if (login && !sign_in && first != nullptr &&
                (is_sign_in_with_label(first->key.view()) ||
                 is_sign_in_with_label(field->title.view()) ||
                 is_sign_in_with_label(field->id.view()))) {
                sign_in = sign_in_of(first->value, index);
                if (sign_in) {
                    // The field has become the sign-in and must not appear again as an extra
                    // field. If no provider was found, it carries on below as an ordinary field.
                    continue;
                }
            }
            // A field without a value is still collected, with a default `FieldValue`.
            Collected item{label_of(*section, *field), field->id.view(), {}};
            if (first != nullptr) {
                item.value = classify_field_value(first->key.view(), first->value);
            }
            // This must happen before the fields are placed: it lets a guarded text labelled
            // "password" become the login's password, and keeps a guarded "username" out of the
            // username.
            if (item.value.kind == Kind::Text && field->guarded) {
                item.value.kind = Kind::Concealed;
            }
            collected.push_back(std::move(item));
        }
    }

    // The whole field list must be complete by now, as the sign-in may come from the last section.
    if (login) {
        draft.content = make_login(entry, collected, sign_in, draft);
    } else if (category == "002") {
        draft.content = make_card(collected, draft);
    } else if (category == "004") {
        draft.content = make_identity(collected, draft);
    } else if (category == "112") {
        draft.content = make_api_key(collected, draft);
    } else if (category == "109") {
        draft.content = make_wifi(collected, draft);
    } else {
        fill_note(entry, collected, draft);
    }
    return finish_draft(std::move(draft), clock, random);
}

}  // namespace vorlamen::vault
