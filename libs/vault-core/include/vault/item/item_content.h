/*
 * Holds the part of an item that differs by kind: one record type per kind and a wrapper,
 * `ItemContent`, that carries exactly one of them. A caller builds the wrapper from a record, then
 * either switches on `kind()` or asks for one record and tests the pointer for null. Enumerator
 * numbers, name tables and the order of the variant's alternatives are tied together, so a change
 * to one has to be made in the others. Comparison goes by value throughout, and wiping clears
 * secrets in place while leaving the kind as it was.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "vault/base/bytes.h"
#include "vault/base/secret.h"
#include "vault/item/login.h"
#include "vault/item/record_keys.h"

namespace vorlamen::vault {

// A card's expiry. A card without one has `CreditCard::expiry` absent, which differs from 0/0.
struct CardExpiry {
    std::uint8_t month = 0;
    // The full year, which is why it needs 16 bits: a typed "08/30" is kept as month 8 and year
    // 2030.
    std::uint16_t year = 0;

    static constexpr std::array<std::string_view, 2> field_keys{"month", "year"};
    friend bool operator==(const CardExpiry&, const CardExpiry&) = default;
};

// Content kind "credit_card".
struct CreditCard {
    SecretString issuer;
    SecretString cardholder_name;
    SecretString number;
    std::optional<CardExpiry> expiry;
    SecretString security_code;
    SecretString pin;

    // Keys stand in the order of the members above. `field_count` is taken from this list, so a
    // seventh key raises it without another edit.
    static constexpr std::array<std::string_view, 6> field_keys{
        "issuer", "cardholder_name", "number", "expiry", "security_code", "pin"};
    static constexpr std::size_t field_count = field_keys.size();
    [[nodiscard]] static constexpr std::size_t field_index(std::string_view key) noexcept {
        return field_index_in(field_keys, key);
    }
    // The same lookup for a key held as bytes. It is not constexpr, so compile-time uses need the
    // text overload.
    [[nodiscard]] static std::size_t field_index(ByteView key) noexcept {
        return field_index_in(field_keys, key);
    }

    // Wipes the five texts and makes expiry absent.
    void zeroize() noexcept;
    friend bool operator==(const CreditCard&, const CreditCard&) = default;
};

// Never renumber.
enum class IdentityEntity : std::uint8_t { Person = 0, Company = 1 };
inline constexpr std::array<std::string_view, 2> identity_entity_names{"person", "company"};
// Stops the build when a name is added or dropped without its enumerator: two names, and Company
// is 1, so 1 + 1.
static_assert(identity_entity_names.size() == std::size_t(IdentityEntity::Company) + 1);
// `entity` must be one of the enumerators, because the table is indexed without a range check. A
// number read from elsewhere has to be checked before it is cast.
[[nodiscard]] constexpr std::string_view identity_entity_name(IdentityEntity entity) noexcept {
    return identity_entity_names[std::to_underlying(entity)];
}

// Nested in `Identity` under the single key "address". Its six keys belong to this list and do not
// appear in the identity's own.
struct Address {
    SecretString line1;
    SecretString line2;
    SecretString city;
    SecretString region;
    SecretString postal_code;
    SecretString country;

    static constexpr std::array<std::string_view, 6> field_keys{"line1",  "line2",       "city",
                                                                "region", "postal_code", "country"};
    static constexpr std::size_t field_count = field_keys.size();
    [[nodiscard]] static constexpr std::size_t field_index(std::string_view key) noexcept {
        return field_index_in(field_keys, key);
    }
    [[nodiscard]] static std::size_t field_index(ByteView key) noexcept {
        return field_index_in(field_keys, key);
    }

    void zeroize() noexcept;
    friend bool operator==(const Address&, const Address&) = default;
};

// Has no wipe of its own: `Identity::zeroize` makes the whole avatar absent instead of emptying
// it.
struct Avatar {
    SecretString media_type;
    SecretBytes data;

    static constexpr std::array<std::string_view, 2> field_keys{"media_type", "data"};
    friend bool operator==(const Avatar&, const Avatar&) = default;
};

// Content kind "identity": a person's or a company's details.
struct Identity {
    // Selects which rows the item is edited in, not which members exist: the person and company
    // texts are all present whatever the value.
    IdentityEntity entity = IdentityEntity::Person;
    SecretString first_name;
    SecretString middle_name;
    SecretString last_name;
    SecretString email;
    SecretString phone;
    SecretString company;
    SecretString tax_id;
    Address address;
    SecretString legal_name;
    SecretString trade_name;
    SecretString state_registration;
    std::optional<Avatar> avatar;

    static constexpr std::array<std::string_view, 13> field_keys{
        "entity",  "first_name", "middle_name", "last_name",  "email",      "phone",
        "company", "tax_id",     "address",     "legal_name", "trade_name", "state_registration",
        "avatar"};
    static constexpr std::size_t field_count = field_keys.size();
    [[nodiscard]] static constexpr std::size_t field_index(std::string_view key) noexcept {
        return field_index_in(field_keys, key);
    }
    [[nodiscard]] static std::size_t field_index(ByteView key) noexcept {
        return field_index_in(field_keys, key);
    }

    // Wipes every text and the address, makes avatar absent; entity stays.
    void zeroize() noexcept;
    friend bool operator==(const Identity&, const Identity&) = default;
};

// Content kind "api_key".
struct ApiKey {
    SecretString key_id;
    SecretString secret;
    SecretString host;
    // Absent means that no expiry is recorded, which is different from a stored 0.
    std::optional<std::int64_t> expires_at;

    static constexpr std::array<std::string_view, 4> field_keys{"key_id", "secret", "host",
                                                                "expires_at"};
    // Wipes the three texts; expires_at stays.
    void zeroize() noexcept;
    friend bool operator==(const ApiKey&, const ApiKey&) = default;
};

// Content kind "account": the account's own Secret Key or a recovery code kept as an item.
struct AccountCode {
    SecretString email;
    SecretString code;

    static constexpr std::array<std::string_view, 2> field_keys{"email", "code"};
    void zeroize() noexcept;
    friend bool operator==(const AccountCode&, const AccountCode&) = default;
};

// Never renumber.
enum class WifiSecurity : std::uint8_t { Wpa2 = 0, Wpa3 = 1, Wep = 2, Open = 3 };
inline constexpr std::array<std::string_view, 4> wifi_security_names{"wpa2", "wpa3", "wep", "open"};
static_assert(wifi_security_names.size() == std::size_t(WifiSecurity::Open) + 1);
[[nodiscard]] constexpr std::string_view wifi_security_name(WifiSecurity security) noexcept {
    return wifi_security_names[std::to_underlying(security)];
}

// Content kind "wifi".
struct Wifi {
    SecretString ssid;
    SecretString password;
    // Absent means that the security is not known. Without the optional, a default value of 0
    // would read as Wpa2.
    std::optional<WifiSecurity> security;

    static constexpr std::array<std::string_view, 3> field_keys{"ssid", "password", "security"};
    // Wipes ssid and password; security stays.
    void zeroize() noexcept;
    friend bool operator==(const Wifi&, const Wifi&) = default;
};

// Content kind "secure_note": no fields, the note is the item's notes.
struct SecureNote {
    // With no members to compare, two notes are always equal; a difference between two secure
    // notes shows only in the other members of `Item`.
    friend bool operator==(const SecureNote&, const SecureNote&) = default;
};

// The content kinds in their fixed order. Never renumber.
enum class ContentKind : std::uint8_t {
    // Each number is also the position of the kind's record in the variant of `ItemContent`, so a
    // new kind goes at the end of both.
    Login = 0,
    SecureNote = 1,
    CreditCard = 2,
    Identity = 3,
    ApiKey = 4,
    Account = 5,
    Wifi = 6,
};
inline constexpr std::array<std::string_view, 7> content_kind_names{
    "login", "secure_note", "credit_card", "identity", "api_key", "account", "wifi"};
static_assert(content_kind_names.size() == std::size_t(ContentKind::Wifi) + 1);
[[nodiscard]] constexpr std::string_view content_kind_name(ContentKind kind) noexcept {
    return content_kind_names[std::to_underlying(kind)];
}

// An item's content: exactly one kind with its record. Copies are deep; the identity record is
// held in its own allocation. The default is an empty secure note.
class ItemContent {
  public:
    ItemContent() noexcept = default;
    // These constructors are implicit, so a record can be assigned straight to an item's content.
    // Records come in by value; passing one with std::move avoids a deep copy of its secrets.
    ItemContent(Login login) : value_(std::move(login)) {}
    ItemContent(SecureNote note) noexcept : value_(note) {}
    ItemContent(CreditCard card) : value_(std::move(card)) {}
    // A variant is as large as its largest alternative, so keeping this record behind a pointer
    // stops its many texts from enlarging every other kind. The price is an allocation, which can
    // throw.
    ItemContent(Identity identity) : value_(std::make_unique<Identity>(std::move(identity))) {}
    ItemContent(ApiKey key) : value_(std::move(key)) {}
    ItemContent(AccountCode account) : value_(std::move(account)) {}
    ItemContent(Wifi wifi) : value_(std::move(wifi)) {}

    // Written by hand because a unique_ptr cannot be copied: the identity record has to be
    // duplicated into a new allocation.
    ItemContent(const ItemContent& other);
    // A moved-from identity still reports kind Identity, but its pointer is null. Assign new
    // content to the source before reading it again.
    ItemContent(ItemContent&& other) noexcept = default;
    ItemContent& operator=(const ItemContent& other);
    ItemContent& operator=(ItemContent&& other) noexcept = default;
    ~ItemContent() = default;

    // Relies on the alternatives following the enum: a card sits at position 2, which is
    // CreditCard.
    ContentKind kind() const noexcept { return static_cast<ContentKind>(value_.index()); }

    // The kind's record, or nullptr for another kind.
    Login* login() noexcept { return std::get_if<Login>(&value_); }
    const Login* login() const noexcept { return std::get_if<Login>(&value_); }
    // The pointer leads into this object, so edits through it change the content in place. It
    // dangles once content of another kind is assigned.
    CreditCard* credit_card() noexcept { return std::get_if<CreditCard>(&value_); }
    const CreditCard* credit_card() const noexcept { return std::get_if<CreditCard>(&value_); }
    // Not a plain get_if like its neighbours, since that would give the address of the unique_ptr
    // and not the record.
    Identity* identity() noexcept;
    const Identity* identity() const noexcept;
    ApiKey* api_key() noexcept { return std::get_if<ApiKey>(&value_); }
    const ApiKey* api_key() const noexcept { return std::get_if<ApiKey>(&value_); }
    AccountCode* account() noexcept { return std::get_if<AccountCode>(&value_); }
    const AccountCode* account() const noexcept { return std::get_if<AccountCode>(&value_); }
    Wifi* wifi() noexcept { return std::get_if<Wifi>(&value_); }
    const Wifi* wifi() const noexcept { return std::get_if<Wifi>(&value_); }

    // Wipes the record's secret values in place; the kind stays.
    void zeroize() noexcept;

    // Cannot be defaulted usefully: comparing the variants directly would compare identity
    // pointers, and a deep copy would then differ from its source.
    friend bool operator==(const ItemContent& a, const ItemContent& b) noexcept;

  private:
    // Alternatives in ContentKind order.
    std::variant<Login, SecureNote, CreditCard, std::unique_ptr<Identity>, ApiKey, AccountCode,
                 Wifi>
        value_{std::in_place_index<1>};
};

}  // namespace vorlamen::vault
