#pragma once

// The editable form of an item: every value as the user sees and types it, kept as text, plus the
// few choices that are not text. A draft is made from an item or from nothing, edited value by
// value, and built back into an item.
//
// Trimming removes Unicode White_Space at both ends; blank means empty after trimming. Times are
// milliseconds since 1970-01-01 00:00:00 UTC. Every text of a draft may hold a secret: drafts are
// wiped whenever they are discarded, and every failure below names a `FieldId`, never a value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/base/secret.h"
#include "vault/item/custom_field.h"
#include "vault/item/item.h"
#include "vault/item/item_content.h"
#include "vault/item/login.h"
#include "vault/model/card.h"
#include "vault/web/url.h"

namespace vorlamen::vault {

// One text value of a draft. Ids 0 to 30 are stored in the draft's values; 31 to 33 name groups
// of values and occur only in a kind change's `dropped` list. Never renumber: the item form and
// the kind change use the numbers.
enum class FieldId : std::uint8_t {
    Username = 0,
    Password = 1,
    OneTimeCode = 2,
    Notes = 3,
    CardIssuer = 4,
    CardholderName = 5,
    CardNumber = 6,
    Expiry = 7,
    SecurityCode = 8,
    Pin = 9,
    FirstName = 10,
    MiddleName = 11,
    LastName = 12,
    Email = 13,
    Phone = 14,
    Company = 15,
    TaxId = 16,
    AddressLine1 = 17,
    AddressLine2 = 18,
    City = 19,
    Region = 20,
    PostalCode = 21,
    Country = 22,
    LegalName = 23,
    TradeName = 24,
    StateRegistration = 25,
    Host = 26,
    KeyId = 27,
    Secret = 28,
    ExpiresAt = 29,
    Ssid = 30,
    Urls = 31,
    FullName = 32,
    FullAddress = 33,
};
// Ids 0 to 30 hold values.
inline constexpr std::size_t draft_value_count = std::size_t(FieldId::Ssid) + 1;

// How day texts are written and read. 0 is `DayFirst` (31/12/2030); any other value is read as
// `YearFirst` (2030-12-31). A Portuguese locale writes `DayFirst`.
enum class DateStyle : std::uint8_t { DayFirst = 0, YearFirst = 1 };

// What every new draft is given: the region in which phone numbers typed without a country code
// are read (two letters) and the date style.
struct DraftLocale {
    std::string default_region;
    DateStyle date_style = DateStyle::YearFirst;
};

// Why one of the three values that can fail to read does not read. Never renumber.
enum class FieldProblem : std::uint8_t { InvalidTotp = 0, InvalidExpiry = 1, InvalidDate = 2 };

// One custom field row. It has no kind: the kind is worked out on saving, except that
// `concealed` survives both ways.
struct DraftField {
    SecretString label;
    SecretString value;
    bool concealed = false;

    // The field this row saves as, or nothing for a row whose trimmed label is empty and whose
    // value is the empty text. The label is trimmed, the value kept as typed; the kind is
    // `concealed` for a concealed row, else decided on the trimmed value: `text` when it holds
    // White_Space; `email` when it has an "@" that is not its first character, a "." after that
    // "@" and no "://"; `url` when it begins with "https://" or "http://" (exact case); else
    // `text`.
    [[nodiscard]] std::optional<CustomField> to_custom_field() const;

    void zeroize() noexcept;
    friend bool operator==(const DraftField&, const DraftField&) = default;
};

// The values of a draft by `FieldId`, in id order. An id is present exactly when it holds a
// non-empty text; reading an absent id (or a group id above 30) gives the empty text.
class DraftValues {
  public:
    [[nodiscard]] std::string_view get(FieldId id) const noexcept;
    [[nodiscard]] bool has(FieldId id) const noexcept { return !get(id).empty(); }
    // Overwrites the id's old bytes over their whole capacity first, then keeps a non-empty
    // `text` in the same entry; the empty text removes the entry. Group ids change nothing. No
    // trimming.
    void set(FieldId id, std::string_view text);
    // Moves a built text in, wiping the old one; the empty text removes the entry. Group ids
    // drop the text.
    void put(FieldId id, SecretString text) noexcept;
    void zeroize() noexcept;

    friend bool operator==(const DraftValues&, const DraftValues&) = default;

  private:
    std::array<SecretString, draft_value_count> texts_;
};

struct KindChange;

// The editable form of one item. Copies are deep; discarding a draft wipes it first.
struct Draft {
    ContentKind kind = ContentKind::SecureNote;
    // As typed; empty means that the item takes the automatic title.
    SecretString title;
    // A login's URL rows in the user's order. Every operation here that makes a login draft gives
    // it at least one row (possibly empty); other kinds have none.
    std::vector<SecretString> urls;
    std::vector<DraftField> fields;
    std::vector<SecretString> tags;
    // Which of the existing login's passkeys and sign-ins stay on saving: positions into its lists.
    std::vector<std::uint64_t> kept_passkeys;
    std::vector<std::uint64_t> kept_sign_ins;
    // The region the `Phone` value is read and written in.
    std::string phone_region;
    std::string default_region;
    DateStyle date_style = DateStyle::YearFirst;
    std::optional<PasswordRecipe> password_recipe;
    // The whole content of an account item, which is never edited field by field.
    std::optional<AccountCode> account;
    DraftValues values;
    IdentityEntity entity = IdentityEntity::Person;
    std::optional<WifiSecurity> wifi_security;

    Draft() = default;
    Draft(const Draft&) = default;
    Draft(Draft&&) noexcept = default;
    Draft& operator=(const Draft&) = default;
    Draft& operator=(Draft&&) noexcept = default;
    ~Draft() { zeroize(); }

    // --- making drafts ----------------------------------------------------------------------
    // An empty draft of `kind`: a login has one empty URL row; both regions are the locale's.
    [[nodiscard]] static Draft make(ContentKind kind, const DraftLocale& locale);
    // `make`, and when `page` is given with the scheme "http" or "https" and the draft is a
    // login, its first URL row is the page's origin ("https://host[:port]", no path).
    [[nodiscard]] static Draft new_for_page(ContentKind kind, const Url* page,
                                            const DraftLocale& locale);
    // The draft that shows `item`. A title that only repeats the item's subtitle stays empty;
    // card numbers are grouped, cardholder names upper-cased, expiries "MM/YYYY", API key
    // expiries a day text in the locale's style, phones in their display form; every passkey and
    // sign-in position is kept. Any item is accepted (invalid UTF-8 included); it never fails.
    [[nodiscard]] static Draft from_item(const Item& item, const DraftLocale& locale);

    // --- values -----------------------------------------------------------------------------
    [[nodiscard]] std::string_view value(FieldId id) const noexcept { return values.get(id); }
    // See `DraftValues::set`.
    void set(FieldId id, std::string_view text) { values.set(id, text); }

    // --- building ---------------------------------------------------------------------------
    // The content the draft saves as. A login starts from a copy of `existing` when given (its
    // password history grows by `replace_password` at `now`, and only the kept passkeys and
    // sign-ins stay), else from an empty login. Fails with the id of the first value that does
    // not read: OneTimeCode, Expiry or ExpiresAt; then whatever had been built is wiped. The
    // draft is never changed.
    [[nodiscard]] std::expected<ItemContent, FieldId> build_content(const Login* existing,
                                                                    std::int64_t now) const;
    // The item the draft saves as. `existing` is consumed: on success its id, created_at,
    // favorite, archived_at, site_icon (and an identity's avatar) move into the result and
    // updated_at moves forward by at least 1; on failure it is wiped and discarded. A new item
    // gets a new random id and the time of `clock`; when `random` fails the process stops
    // ("could not retrieve random bytes for uuid: "). Fails as `build_content` does.
    [[nodiscard]] std::expected<Item, FieldId> build_item(
        std::optional<Item> existing, const platform::Clock& clock = platform::system_clock(),
        platform::RandomSource& random = platform::system_random()) const;

    // --- display texts of the draft ------------------------------------------------------------
    // The subtitle the item would get from its content and notes; values that do not read are
    // left out for it, so it never fails.
    [[nodiscard]] SecretString automatic_title() const;
    // The brand of a credit-card draft's number; none for every other kind.
    [[nodiscard]] std::optional<CardBrand> card_brand() const noexcept;
    // For OneTimeCode, Expiry and ExpiresAt with a non-blank value that does not read, its
    // problem; none for any other id or value.
    [[nodiscard]] std::optional<FieldProblem> field_status(FieldId id) const;
    // The title, every value and every URL row are blank, every custom field has a blank label
    // and an empty value, and there is no tag row.
    [[nodiscard]] bool is_blank() const noexcept;

    // --- kind change and bulk edit ------------------------------------------------------------
    // This draft as a draft of `new_kind`, with the ids of its non-empty values that the new kind
    // has no place for, in the order of this kind's values. Title, notes, custom fields and tags
    // always come along; user names, secrets, sites and names move where the new kind has a place.
    // The draft is unchanged.
    [[nodiscard]] KindChange convert_kind(ContentKind new_kind) const;
    // One draft showing only what every draft of `drafts` shares: their kind (secure note when
    // they differ), and the values, URL rows, custom fields and tags all of them hold, in the
    // first draft's order. Nothing for an empty list.
    [[nodiscard]] static std::optional<Draft> merge_for_bulk_edit(std::span<const Draft> drafts);
    // Applies to this draft (an item's own draft) what the user changed in `edited` compared with
    // `merged`, the draft first shown: changed values, choices, rows and tags replace or extend
    // this draft's, values the user did not touch keep this draft's own text, and shared rows
    // the user removed go.
    void apply_bulk_edit(const Draft& edited, const Draft& merged);

    // Overwrites with zeros and empties the title, URL rows, custom fields, tags, the account and
    // every value; entity becomes person and the account absent. Regions, date style, kept
    // positions and the recipe hold no secret and stay. Cannot fail.
    void zeroize() noexcept;

    friend bool operator==(const Draft&, const Draft&) = default;
};

// A value's role when it moves between kinds. Never renumber.
enum class FieldRole : std::uint8_t {
    AccountName = 0,
    Secret = 1,
    SiteAddress = 2,
    PersonName = 3,
    None = 255,
};

// The result of `Draft::convert_kind`.
struct KindChange {
    Draft draft;
    std::vector<FieldId> dropped;
};

// Some pair of neighbouring drafts holds different texts for `id` (absent reads as empty); false
// for fewer than two drafts.
[[nodiscard]] bool values_differ(std::span<const Draft> drafts, FieldId id) noexcept;

// Whether an item keeps its custom field `row` in a bulk save: true when `row` equals a row of
// `edited` (label, value and concealed flag), else false when it equals a row of `shown`, else
// true. `edited` are the bulk draft's rows after editing, `shown` those first shown.
[[nodiscard]] bool keep_custom_field(std::span<const DraftField> edited,
                                     std::span<const DraftField> shown,
                                     const DraftField& row) noexcept;

// The bulk save of the items selected for a bulk edit: for each item, its own draft (made with
// `locale`) takes what the user changed in `edited` compared with `merged` and is built over the
// item. Every item is built before any is returned: the result is every built item, in order, or
// the first failing `FieldId` and nothing else (the items given are then wiped). The caller saves
// the result in one store transaction.
[[nodiscard]] std::expected<std::vector<Item>, FieldId> build_bulk_items(
    std::vector<Item> items, const Draft& edited, const Draft& merged, const DraftLocale& locale,
    const platform::Clock& clock = platform::system_clock());

}  // namespace vorlamen::vault
