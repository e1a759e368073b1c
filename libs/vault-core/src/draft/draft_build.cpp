/*
 * Turns a filled-in draft into stored content or a whole item. draft_detail::build_content picks a
 * builder by the draft's kind, and each builder copies the form's text into a fresh record,
 * trimming most values. Only logins start from the old record, because passkeys, sign-ins and the
 * password being replaced live there and not in the form text. Builders that parse a value return
 * the FieldId of the one they could not read, and Draft::build_item passes that on before it
 * assembles an item. On success build_item adds id, times, title, notes, tags and custom fields
 * around the content.
 */
#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "draft_internal.h"
#include "platform/log.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft.h"
#include "vault/draft/draft_dates.h"
#include "vault/draft/draft_values.h"
#include "vault/draft/login_history.h"
#include "vault/totp/totp.h"

namespace vorlamen::vault {

namespace {

// Makes an owned copy, since trim returns a view into the draft's own storage.
SecretString trimmed_value(const Draft& draft, FieldId id) {
    return SecretString(trim(draft.value(id)));
}

// The entries of `existing` at the kept positions, in their existing order; the others are
// released (and so wiped) with the old list.
template <typename Record>
std::vector<Record> keep_positions(std::vector<Record>&& existing,
                                   const std::vector<std::uint64_t>& kept) {
    // Marking positions first makes the order of `kept` irrelevant, repeats harmless and positions
    // past the end ignored: with four entries, {2, 0, 2, 9} keeps entries 0 and 2, in that order.
    std::vector<bool> keep(existing.size(), false);
    for (const std::uint64_t position : kept) {
        if (position < existing.size()) {
            keep[static_cast<std::size_t>(position)] = true;
        }
    }
    std::vector<Record> result;
    for (std::size_t i = 0; i < existing.size(); ++i) {
        if (keep[i]) {
            result.push_back(std::move(existing[i]));
        }
    }
    existing.clear();
    return result;
}

// Edits `base` in place so that whatever the draft does not hold survives; without a base it
// starts from an empty login, and the kept positions then match nothing. Fails only on a one-time
// code that cannot be read.
std::expected<ItemContent, FieldId> build_login(const Draft& draft, std::optional<Login> base,
                                                std::int64_t now, bool skip_unreadable) {
    Login login = base ? std::move(*base) : Login{};
    login.username = trimmed_value(draft, FieldId::Username);
    // Passwords are compared and stored untrimmed, as spaces may be part of them. An unchanged
    // password skips replace_password, so saving another field does not count as a password change
    // at `now`.
    if (draft.value(FieldId::Password) != login.password.view()) {
        replace_password(login, SecretString(draft.value(FieldId::Password)), now);
    }

    std::vector<SecretString> urls;
    urls.reserve(draft.urls.size());
    for (const SecretString& row : draft.urls) {
        if (auto url = normalize_url(row.view())) {
            urls.push_back(std::move(*url));
        }
    }
    login.urls = std::move(urls);

    const std::string_view code = trim(draft.value(FieldId::OneTimeCode));
    // Clearing the field removes the stored one-time code. With skip_unreadable the code is
    // dropped even when it could have been read.
    if (code.empty() || skip_unreadable) {
        login.totp.reset();
    } else {
        auto record = read_totp_text(code);
        if (!record) {
            return std::unexpected(FieldId::OneTimeCode);
        }
        login.totp = std::move(*record);
    }

    // The positions refer to the lists as they stand in `base`, so the draft must have been made
    // from that same login.
    login.passkeys = keep_positions(std::move(login.passkeys), draft.kept_passkeys);
    login.sign_ins = keep_positions(std::move(login.sign_ins), draft.kept_sign_ins);
    login.password_recipe = draft.password_recipe;
    return ItemContent(std::move(login));
}

std::expected<ItemContent, FieldId> build_card(const Draft& draft, bool skip_unreadable) {
    CreditCard card;
    card.issuer = trimmed_value(draft, FieldId::CardIssuer);
    card.cardholder_name = to_upper_case(trim(draft.value(FieldId::CardholderName)));
    // Grouping is removed for storage: "4111 1111" becomes "41111111".
    card.number = digits_only(draft.value(FieldId::CardNumber));
    const std::string_view expiry = trim(draft.value(FieldId::Expiry));
    // An empty expiry is valid and leaves the field unset; only text that is present and does not
    // parse is an error.
    if (!expiry.empty() && !skip_unreadable) {
        card.expiry = parse_card_expiry(expiry);
        if (!card.expiry) {
            // The card, with the digits already copied, is wiped as it goes.
            return std::unexpected(FieldId::Expiry);
        }
    }
    card.security_code = trimmed_value(draft, FieldId::SecurityCode);
    card.pin = trimmed_value(draft, FieldId::Pin);
    return ItemContent(std::move(card));
}

// Cannot fail, as no value here is rejected: a phone number that does not parse is kept as typed.
// The avatar is not set here; build_item carries it over from the old item.
ItemContent build_identity(const Draft& draft) {
    Identity identity;
    identity.entity = draft.entity;
    identity.first_name = trimmed_value(draft, FieldId::FirstName);
    identity.middle_name = trimmed_value(draft, FieldId::MiddleName);
    identity.last_name = trimmed_value(draft, FieldId::LastName);
    identity.email = trimmed_value(draft, FieldId::Email);
    identity.phone = phone_for_storage(draft.value(FieldId::Phone), draft.phone_region);
    identity.company = trimmed_value(draft, FieldId::Company);
    identity.tax_id = trimmed_value(draft, FieldId::TaxId);
    identity.address.line1 = trimmed_value(draft, FieldId::AddressLine1);
    identity.address.line2 = trimmed_value(draft, FieldId::AddressLine2);
    identity.address.city = trimmed_value(draft, FieldId::City);
    identity.address.region = trimmed_value(draft, FieldId::Region);
    identity.address.postal_code = trimmed_value(draft, FieldId::PostalCode);
    identity.address.country = trimmed_value(draft, FieldId::Country);
    identity.legal_name = trimmed_value(draft, FieldId::LegalName);
    identity.trade_name = trimmed_value(draft, FieldId::TradeName);
    identity.state_registration = trimmed_value(draft, FieldId::StateRegistration);
    return ItemContent(std::move(identity));
}

std::expected<ItemContent, FieldId> build_api_key(const Draft& draft, bool skip_unreadable) {
    ApiKey key;
    key.key_id = trimmed_value(draft, FieldId::KeyId);
    key.secret = trimmed_value(draft, FieldId::Secret);
    key.host = trimmed_value(draft, FieldId::Host);
    const std::string_view expires = trim(draft.value(FieldId::ExpiresAt));
    if (!expires.empty() && !skip_unreadable) {
        // The text is read in the draft's own date style, so the same digits may name another day,
        // or none, under the other style.
        key.expires_at = parse_day(expires, draft.date_style);
        if (!key.expires_at) {
            return std::unexpected(FieldId::ExpiresAt);
        }
    }
    return ItemContent(std::move(key));
}

ItemContent build_wifi(const Draft& draft) {
    Wifi wifi;
    wifi.ssid = trimmed_value(draft, FieldId::Ssid);
    wifi.security = draft.wifi_security;
    // An open network stores no password, even if the draft still holds one from another security
    // setting. Otherwise the password is kept untrimmed.
    if (wifi.security != WifiSecurity::Open) {
        wifi.password = SecretString(draft.value(FieldId::Password));
    }
    return ItemContent(std::move(wifi));
}

// A random source that stops the process when it fails: an item must never be saved under an id
// drawn from a failed generator.
class UuidRandom final : public platform::RandomSource {
  public:
    explicit UuidRandom(platform::RandomSource& source) noexcept : source_(source) {}

    // On failure platform::fatal ends the process, so the caller only sees success.
    std::expected<void, std::error_code> fill(std::span<std::uint8_t> out) noexcept override {
        auto filled = source_.fill(out);
        if (!filled) {
            platform::fatal("could not retrieve random bytes for uuid", filled.error().message());
        }
        return filled;
    }

  private:
    // Borrowed, so the source must outlive this object; build_item makes the wrapper just for
    // drawing one id.
    platform::RandomSource& source_;
};

// Stays at the maximum instead of adding one, because signed overflow is undefined.
std::int64_t one_after(std::int64_t time) noexcept {
    return time == std::numeric_limits<std::int64_t>::max() ? time : time + 1;
}

}  // namespace

namespace draft_detail {

// `base` and `now` matter only for a login; for other kinds the base is simply discarded.
std::expected<ItemContent, FieldId> build_content(const Draft& draft, std::optional<Login> base,
                                                  std::int64_t now, bool skip_unreadable) {
    switch (draft.kind) {
        case ContentKind::Login:
            return build_login(draft, std::move(base), now, skip_unreadable);
        case ContentKind::SecureNote:
            return ItemContent(SecureNote{});
        case ContentKind::CreditCard:
            return build_card(draft, skip_unreadable);
        case ContentKind::Identity:
            return build_identity(draft);
        case ContentKind::ApiKey:
            return build_api_key(draft, skip_unreadable);
        case ContentKind::Account:
            // The account code is carried whole from the draft, not rebuilt from text fields; a
            // draft without one gives an empty code.
            return ItemContent(draft.account ? *draft.account : AccountCode{});
        case ContentKind::Wifi:
            return build_wifi(draft);
    }
    // A kind byte outside the seven reads as a secure note, as it has no fields of its own.
    return ItemContent(SecureNote{});
}

}  // namespace draft_detail

// Leaves the caller's login untouched by working on a copy. build_item avoids that copy by moving
// the login out of the item it owns.
std::expected<ItemContent, FieldId> Draft::build_content(const Login* existing,
                                                         std::int64_t now) const {
    std::optional<Login> base;
    if (existing != nullptr) {
        base = *existing;
    }
    return draft_detail::build_content(*this, std::move(base), now, false);
}

std::expected<Item, FieldId> Draft::build_item(std::optional<Item> existing,
                                               const platform::Clock& clock,
                                               platform::RandomSource& random) const {
    const std::int64_t now = platform::now_millis(clock);
    std::optional<Login> base;
    // When the old item is of another kind the base stays empty, so a draft changed to a login
    // starts from a blank one.
    if (existing && existing->content.login() != nullptr) {
        base = std::move(*existing->content.login());
    }
    auto content = draft_detail::build_content(*this, std::move(base), now, false);
    if (!content) {
        // `existing` is wiped as it goes out of scope.
        return std::unexpected(content.error());
    }
    // Must run before `existing` is moved into `item` below, and only applies when both old and
    // new content are identities.
    if (Identity* identity = content->identity(); identity != nullptr && existing) {
        if (Identity* old = existing->content.identity(); old != nullptr) {
            identity->avatar = std::move(old->avatar);
        }
    }

    Item item;
    if (existing) {
        item = std::move(*existing);
        // Each save moves the time forward even if the clock went back: with a stored 1000 and a
        // clock at 900 the result is 1001. The id and creation time stay as they were.
        item.updated_at = std::max(now, one_after(item.updated_at));
    } else {
        UuidRandom uuid_random(random);
        item.id = new_item_id(uuid_random);
        item.created_at = now;
        item.updated_at = now;
    }
    item.content = std::move(*content);
    item.title = SecretString(trim(title.view()));
    // Notes keep their surrounding white space, unlike the title.
    item.notes = SecretString(value(FieldId::Notes));

    std::vector<SecretString> kept_tags;
    kept_tags.reserve(tags.size());
    // Holds views into this draft's own tag rows, which stay unchanged while the set is in use.
    std::unordered_set<std::string_view> seen;
    seen.reserve(tags.size());
    for (const SecretString& row : tags) {
        const std::string_view tag = trim(row.view());
        // Tags are compared exactly after trimming, and the first of equals keeps its place: "
        // work", "work" and "" leave one "work".
        if (!tag.empty() && seen.insert(tag).second) {
            kept_tags.emplace_back(tag);
        }
    }
    item.tags = std::move(kept_tags);

    std::vector<CustomField> built_fields;
    built_fields.reserve(fields.size());
    for (const DraftField& row : fields) {
        // Rows that yield no custom field are left out, so the item may have fewer fields than the
        // draft has rows.
        if (auto field = row.to_custom_field()) {
            built_fields.push_back(std::move(*field));
        }
    }
    // The old list is handed over before the new one takes its place; after the assignment there
    // would be nothing left to hand over.
    drop_custom_fields(std::move(item.fields));
    item.fields = std::move(built_fields);
    return item;
}

}  // namespace vorlamen::vault
