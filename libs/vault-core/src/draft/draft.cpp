/*
 * Turns stored items into editable text drafts and answers questions about a draft while it is
 * edited. from_item spreads an item's content over values indexed by FieldId, plus rows for URLs,
 * tags and custom fields; make and new_for_page start an empty draft. Dates are printed with the
 * same date style that the draft keeps, which is what field_status later uses to read them back.
 * Some texts are reshaped for display, so a draft does not always hold the stored text as it was.
 */
#include "vault/draft/draft.h"

#include <cstdio>
#include <functional>
#include <numeric>
#include <utility>

#include "draft_internal.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft_dates.h"
#include "vault/draft/draft_values.h"
#include "vault/model/display_text.h"
#include "vault/totp/totp.h"

namespace vorlamen::vault {

namespace {

// Guards the array behind DraftValues: a FieldId at or above draft_value_count has no text slot.
// Reads of such an id give an empty text and writes are ignored.
bool holds_value(FieldId id) noexcept {
    return static_cast<std::size_t>(id) < draft_value_count;
}

// Moves a built text in; an empty text leaves the id absent.
void put(Draft& draft, FieldId id, SecretString text) {
    draft.values.put(id, std::move(text));
}

// Counts up from zero, so a count of 3 gives 0, 1, 2 and a count of 0 an empty list.
std::vector<std::uint64_t> all_positions(std::size_t count) {
    std::vector<std::uint64_t> positions(count);
    std::iota(positions.begin(), positions.end(), std::uint64_t{0});
    return positions;
}

SecretString expiry_text(const CardExpiry& expiry) {
    char text[16];
    // The month is padded to two digits and the year is written as stored: month 3 of 2027 becomes
    // "03/2027".
    std::snprintf(text, sizeof text, "%02u/%u", static_cast<unsigned>(expiry.month),
                  static_cast<unsigned>(expiry.year));
    SecretString result(text);
    std::fill(std::begin(text), std::end(text), '\0');
    return result;
}

}  // namespace

// --- DraftField -----------------------------------------------------------------------------

std::optional<CustomField> DraftField::to_custom_field() const {
    // The label is trimmed, but the value is kept exactly as typed. Nothing is returned only if
    // both are empty, so a value made of spaces still counts as a field.
    const std::string_view trimmed_label = trim(label.view());
    if (trimmed_label.empty() && value.empty()) {
        return std::nullopt;
    }
    CustomField field{SecretString(trimmed_label), value, FieldKind::Text};
    // Concealment is decided first, so a hidden value stays Concealed even if it looks like an
    // address or a link.
    if (concealed) {
        field.kind = FieldKind::Concealed;
        return field;
    }
    const std::string_view v = trim(value.view());
    // White space inside the trimmed value means it is plain text. The loop steps by whole code
    // points, so white space outside ASCII is found too.
    for (std::size_t at = 0; at < v.size();) {
        const CodePoint point = code_point_at(v, at);
        if (is_white_space(point.value)) {
            return field;
        }
        at += point.length;
    }
    const std::size_t at_sign = v.find('@');
    if (at_sign != std::string_view::npos && at_sign != 0 &&
        v.find('.', at_sign + 1) != std::string_view::npos &&
        v.find("://") == std::string_view::npos) {
        field.kind = FieldKind::Email;
    } else if (v.starts_with("https://") || v.starts_with("http://")) {
        field.kind = FieldKind::Url;
    }
    return field;
}

void DraftField::zeroize() noexcept {
    label.clear();
    value.clear();
    concealed = false;
}

// --- DraftValues ----------------------------------------------------------------------------

std::string_view DraftValues::get(FieldId id) const noexcept {
    // The view points into the stored text, so it must not be used after that id is changed.
    return holds_value(id) ? texts_[static_cast<std::size_t>(id)].view() : std::string_view();
}

void DraftValues::set(FieldId id, std::string_view text) {
    if (!holds_value(id)) {
        return;
    }
    SecretString& entry = texts_[static_cast<std::size_t>(id)];
    // std::less gives a total order even for pointers into unrelated buffers, where the built-in
    // comparison promises no result.
    const std::less<const char*> before;
    // Covers calls such as setting an id to a trimmed view of its own value. Clearing the entry
    // first would destroy the source; the copy lies outside the entry, so the nested call takes
    // the normal path.
    if (!text.empty() && !before(text.data(), entry.data()) &&
        before(text.data(), entry.data() + entry.capacity())) {
        // `text` lies in the entry itself, which is wiped first.
        SecretString copy(text);
        set(id, copy.view());
        return;
    }
    entry.clear();
    if (text.empty()) {
        // An empty text replaces the entry with a fresh one instead of keeping the cleared buffer.
        entry = SecretString();
        return;
    }
    entry.append(text);
}

// Replaces the entry outright, so it needs none of the overlap handling in `set`. An id without a
// slot is ignored.
void DraftValues::put(FieldId id, SecretString text) noexcept {
    if (holds_value(id)) {
        texts_[static_cast<std::size_t>(id)] = std::move(text);
    }
}

void DraftValues::zeroize() noexcept {
    for (SecretString& text : texts_) {
        text = SecretString();
    }
}

// --- making drafts --------------------------------------------------------------------------

Draft Draft::make(ContentKind kind, const DraftLocale& locale) {
    Draft draft;
    draft.kind = kind;
    // A login starts with one empty URL row for the user to fill in; new_for_page relies on this
    // row.
    if (kind == ContentKind::Login) {
        draft.urls.emplace_back();
    }
    // phone_region may later follow the phone number being edited, while default_region keeps the
    // locale's choice.
    draft.phone_region = locale.default_region;
    draft.default_region = locale.default_region;
    draft.date_style = locale.date_style;
    return draft;
}

// `page` may be null. The URL is filled in only for http and https pages, and only if `make` gave
// the draft a URL row, which it does for logins.
Draft Draft::new_for_page(ContentKind kind, const Url* page, const DraftLocale& locale) {
    Draft draft = make(kind, locale);
    if (page != nullptr && (page->scheme == "http" || page->scheme == "https") &&
        !draft.urls.empty()) {
        // Just the page's origin is stored, not its full address.
        draft.urls.front() = SecretString(page->origin());
    }
    return draft;
}

Draft Draft::from_item(const Item& item, const DraftLocale& locale) {
    // `make` without the login's empty URL row; the end of this function adds it back when no URL
    // is stored.
    Draft draft;
    draft.kind = item.content.kind();
    draft.phone_region = locale.default_region;
    draft.default_region = locale.default_region;
    draft.date_style = locale.date_style;

    const SecretString subtitle = item_subtitle(item.content, item.notes.view());
    const std::string_view trimmed_title = trim(item.title.view());
    // A title equal to the automatic subtitle is left out, so it stays automatic. With the title "
    // ana " and the subtitle "ana", the draft's title remains empty.
    if (trimmed_title != subtitle.view()) {
        draft.title = item.title;
    }
    draft.set(FieldId::Notes, item.notes.view());

    switch (item.content.kind()) {
        case ContentKind::Login: {
            const Login& login = *item.content.login();
            draft.set(FieldId::Username, login.username.view());
            draft.set(FieldId::Password, login.password.view());
            if (login.totp) {
                // The otpauth URI needs a label, so an item without a title uses its subtitle.
                const std::string_view label =
                    trimmed_title.empty() ? subtitle.view() : trimmed_title;
                put(draft, FieldId::OneTimeCode, otpauth_uri(*login.totp, label));
            }
            draft.urls = login.urls;
            // Passkeys and sign-ins are not copied into the draft. It holds their positions in the
            // stored lists, at first all of them.
            draft.kept_passkeys = all_positions(login.passkeys.size());
            draft.kept_sign_ins = all_positions(login.sign_ins.size());
            draft.password_recipe = login.password_recipe;
            break;
        }
        case ContentKind::SecureNote:
            break;
        case ContentKind::CreditCard: {
            const CreditCard& card = *item.content.credit_card();
            draft.set(FieldId::CardIssuer, card.issuer.view());
            // Name and number are reshaped for editing, so these two can differ from the stored
            // text without any edit by the user.
            put(draft, FieldId::CardholderName, to_upper_case(trim(card.cardholder_name.view())));
            put(draft, FieldId::CardNumber, group_card_digits(card.number.view()));
            if (card.expiry) {
                put(draft, FieldId::Expiry, expiry_text(*card.expiry));
            }
            draft.set(FieldId::SecurityCode, card.security_code.view());
            draft.set(FieldId::Pin, card.pin.view());
            break;
        }
        case ContentKind::Identity: {
            const Identity& identity = *item.content.identity();
            draft.entity = identity.entity;
            draft.set(FieldId::FirstName, identity.first_name.view());
            draft.set(FieldId::MiddleName, identity.middle_name.view());
            draft.set(FieldId::LastName, identity.last_name.view());
            draft.set(FieldId::Email, identity.email.view());
            draft.set(FieldId::Company, identity.company.view());
            draft.set(FieldId::TaxId, identity.tax_id.view());
            draft.set(FieldId::AddressLine1, identity.address.line1.view());
            draft.set(FieldId::AddressLine2, identity.address.line2.view());
            draft.set(FieldId::City, identity.address.city.view());
            draft.set(FieldId::Region, identity.address.region.view());
            draft.set(FieldId::PostalCode, identity.address.postal_code.view());
            draft.set(FieldId::Country, identity.address.country.view());
            draft.set(FieldId::LegalName, identity.legal_name.view());
            draft.set(FieldId::TradeName, identity.trade_name.view());
            draft.set(FieldId::StateRegistration, identity.state_registration.view());
            if (!vault::is_blank(identity.phone.view())) {
                PhoneDisplay phone =
                    display_phone_number(identity.phone.view(), locale.default_region);
                // The region belongs to the number that is shown and replaces the locale's
                // default. Without a phone number the default stays.
                draft.phone_region = std::move(phone.region);
                put(draft, FieldId::Phone, std::move(phone.text));
            }
            break;
        }
        case ContentKind::ApiKey: {
            const ApiKey& key = *item.content.api_key();
            draft.set(FieldId::Host, key.host.view());
            draft.set(FieldId::KeyId, key.key_id.view());
            draft.set(FieldId::Secret, key.secret.view());
            if (key.expires_at) {
                // Must use the style also stored in draft.date_style, since field_status parses
                // the text with that one.
                draft.set(FieldId::ExpiresAt, format_day(*key.expires_at, locale.date_style));
            }
            break;
        }
        case ContentKind::Account:
            // An account is carried over whole, not split into text values.
            draft.account = *item.content.account();
            break;
        case ContentKind::Wifi: {
            const Wifi& wifi = *item.content.wifi();
            draft.set(FieldId::Ssid, wifi.ssid.view());
            // Shares the Password id with logins; the draft's kind tells which is meant.
            draft.set(FieldId::Password, wifi.password.view());
            draft.wifi_security = wifi.security;
            break;
        }
    }

    draft.fields.reserve(item.fields.size());
    for (const CustomField& field : item.fields) {
        // Only the concealed flag survives from the field's kind. to_custom_field works out Email,
        // Url or Text again from the value.
        draft.fields.push_back(
            DraftField{field.label, field.value, field.kind == FieldKind::Concealed});
    }
    draft.tags = item.tags;
    if (draft.kind == ContentKind::Login && draft.urls.empty()) {
        draft.urls.emplace_back();
    }
    return draft;
}

// --- display texts of the draft ------------------------------------------------------------------

SecretString Draft::automatic_title() const {
    // Tries the draft as it is, then again with the last argument true if that gives no content.
    // The dereference below relies on the second call succeeding. The title comes from
    // item_subtitle, the same source from_item compares stored titles with.
    auto content = draft_detail::build_content(*this, std::nullopt, 0, false);
    if (!content) {
        content = draft_detail::build_content(*this, std::nullopt, 0, true);
    }
    return item_subtitle(*content, value(FieldId::Notes));
}

std::optional<CardBrand> Draft::card_brand() const noexcept {
    // The number is examined only for card drafts; the brand is worked out anew on each call and
    // not stored.
    if (kind != ContentKind::CreditCard) {
        return std::nullopt;
    }
    return detect_card_brand(value(FieldId::CardNumber));
}

std::optional<FieldProblem> Draft::field_status(FieldId id) const {
    // Only these three ids have a format to check. For other ids, and for blank text, no problem
    // is reported.
    if (id != FieldId::OneTimeCode && id != FieldId::Expiry && id != FieldId::ExpiresAt) {
        return std::nullopt;
    }
    const std::string_view text = trim(value(id));
    if (text.empty()) {
        return std::nullopt;
    }
    switch (id) {
        case FieldId::ExpiresAt:
            if (!parse_day(text, date_style)) {
                return FieldProblem::InvalidDate;
            }
            return std::nullopt;
        case FieldId::Expiry:
            if (!parse_card_expiry(text)) {
                return FieldProblem::InvalidExpiry;
            }
            return std::nullopt;
        // Given the check at the top, only OneTimeCode can reach this branch.
        default:
            // A record that reads is wiped as it goes out of scope.
            if (!read_totp_text(text)) {
                return FieldProblem::InvalidTotp;
            }
            return std::nullopt;
    }
}

// Says whether the user has entered anything. A new login is blank despite its empty URL row, but
// a single tag is enough to make a draft not blank. Choices such as entity or wifi_security do not
// count.
bool Draft::is_blank() const noexcept {
    if (!tags.empty() || !vault::is_blank(title.view())) {
        return false;
    }
    for (std::size_t i = 0; i < draft_value_count; ++i) {
        if (!vault::is_blank(value(static_cast<FieldId>(i)))) {
            return false;
        }
    }
    for (const SecretString& url : urls) {
        if (!vault::is_blank(url.view())) {
            return false;
        }
    }
    for (const DraftField& field : fields) {
        // Follows the rule of to_custom_field: a blank label is nothing, but a value of spaces is
        // content.
        if (!vault::is_blank(field.label.view()) || !field.value.empty()) {
            return false;
        }
    }
    return true;
}

void Draft::zeroize() noexcept {
    // Each element's buffer is wiped over its whole capacity as it is released.
    title.clear();
    urls.clear();
    fields.clear();
    tags.clear();
    account.reset();
    values.zeroize();
    entity = IdentityEntity::Person;
}

}  // namespace vorlamen::vault
