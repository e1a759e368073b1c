/*
 * Builds fixed vault items with hard-coded values and loads the golden files they are compared
 * with. Small helpers turn literals into secret strings, bytes and ids; each sample starts from
 * base_item and fills in its content and the fields it wants to exercise. sample_items pairs each
 * golden name with the function that builds its item, and read_golden fetches the expected bytes.
 * The values are tied to the golden files, so a change to one needs the same change in the other.
 */
#pragma once

// The items behind the hand-written golden files in data/golden/: `<name>.full.json` and
// `<name>.shared.json` hold the two forms of `sample_item(<name>)`. The JSON was written by hand
// from the item JSON member tables; its base64url values were computed with Python 3's
// base64.urlsafe_b64encode with the "=" padding removed.

#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/base/encoding.h"
#include "vault/item/item.h"

namespace vorlamen::vault::testing {

inline SecretString text(std::string_view value) {
    return SecretString(value);
}

inline SecretBytes secret_bytes(std::initializer_list<std::uint8_t> bytes) {
    return SecretBytes(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

// The view of a string literal ends at its first NUL, so bytes that include zero need the braced
// overload above.
inline SecretBytes secret_bytes(std::string_view raw) {
    return SecretBytes(as_bytes(raw));
}

// Consecutive values from `first`: byte_range(0xA0, 32) gives 0xA0 to 0xBF. The cast makes the
// count wrap to 0x00 after 0xFF.
inline SecretBytes byte_range(std::uint8_t first, std::size_t count) {
    SecretBytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

// An id from its 36-character text; the samples hold only well-formed ones.
inline ItemId id_from_text(std::string_view text) {
    // Dropping the four hyphens leaves the 32 hex digits that the decoder takes.
    std::string hex;
    for (const char c : text) {
        if (c != '-') {
            hex.push_back(c);
        }
    }
    std::array<std::uint8_t, item_id_bytes> bytes{};
    (void)decode_hex_into(hex, bytes);
    return ItemId(bytes);
}

inline std::vector<SecretString> texts(std::initializer_list<std::string_view> values) {
    std::vector<SecretString> out;
    for (const auto value : values) {
        out.emplace_back(value);
    }
    return out;
}

// The result of make is dereferenced unchecked, so callers must pass only arguments that make
// accepts.
inline TotpRecord totp(SecretBytes secret, TotpAlgorithm algorithm, std::uint8_t digits,
                       std::uint32_t period) {
    return *TotpRecord::make(std::move(secret), algorithm, digits, period);
}

// Leaves the content and all other fields as a new Item has them; a sample that sets nothing more
// depends on those defaults.
inline Item base_item(std::string_view id, std::string_view title) {
    Item item;
    item.id = id_from_text(id);
    item.title = text(title);
    return item;
}

inline Item sample_login() {
    // The title mixes a two-byte and a three-byte UTF-8 character with a quote, which JSON must
    // escape, and a slash, which it need not.
    Item item = base_item("3f2a0c9e-5b1d-4e6f-8a7b-9c0d1e2f3a4b", "Café € \"work\"/home");
    Login login;
    login.username = text("ana@example.com");
    // The literal is split because a hex escape takes every hex digit that follows: in "\x01back"
    // it would swallow "bac" too.
    login.password = text(
        "tab\there\x01"
        "back\\slash");
    login.urls = texts({"https://mail.example.com/login", "https://example.com"});
    // Away from the common SHA-1, 6 digits and 30 seconds, so a value replaced by one of those
    // shows up.
    login.totp = totp(secret_bytes("12345678901234567890"), TotpAlgorithm::SHA256, 8, 60);
    Passkey passkey;
    passkey.credential_id = byte_range(0x00, 16);
    passkey.rp_id = text("example.com");
    passkey.user_handle = secret_bytes("user-1");
    passkey.user_name = text("ana");
    passkey.user_display_name = text("Ana Lima");
    passkey.private_key = byte_range(0xA0, 32);
    passkey.sign_count = 7;
    passkey.created_at = 1700000000000;
    login.passkeys.push_back(std::move(passkey));
    login.sign_ins.push_back(SignIn{text("github"), text("ana-lima")});
    login.previous_passwords.push_back(PreviousPassword{text("old-1"), 1690000000000});
    // The flags alternate, so swapping two neighbours changes the result.
    login.password_recipe =
        PasswordRecipe{PasswordStyle::EasyToType, 24, true, false, true, false, true, "O0l1"};
    item.content = std::move(login);
    item.notes = text("first line\nsecond line");
    item.tags = texts({"work", "mail"});
    item.favorite = true;
    item.fields.push_back(CustomField{text("PIN hint"), text("blue"), FieldKind::Concealed});
    item.fields.push_back(
        CustomField{text("Recovery"), text("https://example.com/r"), FieldKind::Url});
    item.created_at = 1600000000000;
    // The last three digits are not zero, so rounding to a multiple of 1000 would be seen.
    item.updated_at = 1700000000123;
    return item;
}

inline Item sample_login_archived_icon() {
    Item item = base_item("0f1e2d3c-4b5a-4678-8796-a5b4c3d2e1f0", "Example");
    Login login;
    login.username = text("ana");
    login.password = text("hunter2");
    login.urls = texts({"https://example.com"});
    // A recipe that is present but holds only defaults, unlike a login with no recipe set.
    login.password_recipe = PasswordRecipe{};
    item.content = std::move(login);
    item.favorite = true;
    item.created_at = 1600000000000;
    item.updated_at = 1700000000000;
    item.archived_at = 1710000000000;
    // All members of the icon are given here; sample_credit_card leaves the last three empty.
    item.site_icon =
        SiteIcon{"example.com", "image/png",   {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A},
                 "favicon.png", 1705000000000, 3};
    return item;
}

inline Item sample_login_minimal() {
    Item item = base_item("00000000-0000-4000-8000-000000000001", "");
    item.content = Login{};
    return item;
}

// Pushes values to their limits: the highest id that still has version digit 4 and a valid variant
// digit, the ends of the integer ranges, and entries that exist but are empty.
inline Item sample_login_extremes() {
    Item item = base_item("ffffffff-ffff-4fff-bfff-ffffffffffff", "x");
    Login login;
    // One empty string, which must stay distinct from an empty list.
    login.urls = texts({""});
    // These three bytes split into the 6-bit values 62, 63, 63, 62, which base64url writes as
    // "-__-" and plain base64 as "+//+", so the wrong alphabet is caught.
    login.totp = totp(secret_bytes({0xFB, 0xFF, 0xFE}), TotpAlgorithm::SHA512, 6, 600);
    Passkey passkey;
    passkey.sign_count = 4294967295u;
    // The magnitude of INT64_MIN is one more than INT64_MAX, so its digits cannot be read as a
    // positive int64 and then negated.
    passkey.created_at = INT64_MIN;
    login.passkeys.push_back(std::move(passkey));
    login.sign_ins.push_back(SignIn{});
    login.previous_passwords.push_back(PreviousPassword{text(""), INT64_MAX});
    // UINT64_MAX does not fit a double exactly; going through one would round it to 2^64. The text
    // at the end is a quote and a backslash, both escaped in JSON.
    login.password_recipe = PasswordRecipe{
        PasswordStyle::Random, UINT64_MAX, false, false, false, false, false, "\"\\"};
    item.content = std::move(login);
    item.tags = texts({""});
    item.fields.push_back(CustomField{});
    item.created_at = INT64_MIN;
    item.updated_at = INT64_MAX;
    return item;
}

inline Item sample_secure_note() {
    Item item = base_item("11111111-2222-4333-8444-555555555555", "Home");
    item.content = SecureNote{};
    item.notes = text("Door code: 4711\r\nAlarm: \"off\"\\on\b\f\x1f");
    item.tags = texts({"home", "/etc"});
    item.favorite = true;
    item.fields.push_back(CustomField{text("Email"), text("a@b.example"), FieldKind::Email});
    item.fields.push_back(CustomField{text("Plain"), text(""), FieldKind::Text});
    // A negative time, 86400000 before zero, and then zero itself, which is a real value and not a
    // missing one.
    item.created_at = -86400000;
    item.updated_at = 0;
    item.archived_at = 1700000000000;
    return item;
}

// Never sets its content, so this sample changes if a new Item starts with a different one.
inline Item sample_secure_note_bare() {
    return base_item("00000000-0000-4000-8000-000000000000", "");
}

inline Item sample_credit_card() {
    Item item = base_item("22222222-3333-4444-9555-666666666666", "Visa");
    // The number keeps its spaces, and the one-digit month shows whether a zero is put in front of
    // it.
    item.content = CreditCard{text("Banco Azul"),  text("ANA LIMA"), text("4111 1111 1111 1111"),
                              CardExpiry{9, 2027}, text("123"),      text("0000")};
    item.tags = texts({"finance"});
    item.created_at = 1600000000000;
    item.updated_at = 1600000000001;
    item.site_icon =
        SiteIcon{"bancoazul.example", "image/svg+xml", {'<', 's', 'v', 'g', '/', '>'}, {}, {}, {}};
    return item;
}

// Used for the two edge cases of the expiry: none at all, and a present one of {0, 0}. The two
// must not be confused.
inline Item card_with_expiry(std::string_view id, std::optional<CardExpiry> expiry) {
    Item item = base_item(id, "");
    CreditCard card;
    card.number = text("5500 0000 0000 0004");
    card.expiry = expiry;
    item.content = std::move(card);
    item.created_at = 1;
    item.updated_at = 2;
    return item;
}

inline Item sample_identity() {
    Item item = base_item("33333333-4444-4555-a666-777777777777", "ACME");
    Identity identity;
    identity.entity = IdentityEntity::Company;
    identity.first_name = text("Ana");
    identity.middle_name = text("B.");
    identity.last_name = text("Lima");
    identity.email = text("ana@acme.example");
    identity.phone = text("+55 11 91234-5678");
    identity.company = text("ACME Ltda.");
    identity.tax_id = text("12.345.678/0001-90");
    identity.address =
        Address{text("Rua das Flores, 100"), text("Sala 5"), text("São Paulo"), text("SP"),
                text("01000-000"),           text("BR")};
    identity.legal_name = text("ACME Comércio Ltda.");
    identity.trade_name = text("ACME");
    identity.state_registration = text("123.456.789.110");
    // The four bytes are "_9j_4A" in base64url: the last one fills two characters, and the two "="
    // of padding are left out.
    identity.avatar = Avatar{text("image/jpeg"), secret_bytes({0xFF, 0xD8, 0xFF, 0xE0})};
    item.content = std::move(identity);
    item.created_at = 1600000000000;
    item.updated_at = 1600000000000;
    return item;
}

// Leaves the entity at its default and sets only two names, so the rest of the identity is empty.
inline Item sample_identity_person() {
    Item item = base_item("33333333-4444-4555-a666-777777777778", "Me");
    Identity identity;
    identity.first_name = text("Ana");
    identity.last_name = text("Lima");
    item.content = std::move(identity);
    item.created_at = 5;
    item.updated_at = 6;
    return item;
}

inline Item sample_api_key() {
    Item item = base_item("44444444-5555-4666-b777-888888888888", "Deploy key");
    item.content =
        ApiKey{text("AKIA-TEST"), text("s3cr3t/+="), text("api.example.com"), 1800000000000};
    item.notes = text("rotate yearly");
    item.tags = texts({"ops"});
    item.fields.push_back(CustomField{text("scope"), text("deploy"), FieldKind::Text});
    item.created_at = 1600000000000;
    item.updated_at = 1650000000000;
    return item;
}

inline Item sample_api_key_no_expiry() {
    Item item = base_item("44444444-5555-4666-b777-888888888889", "");
    // The empty braces leave the expiry unset, next to two texts that are present but empty.
    item.content = ApiKey{text(""), text("s"), text(""), {}};
    return item;
}

inline Item sample_account() {
    Item item = base_item("55555555-6666-4777-8888-999999999999", "My account");
    item.content =
        AccountCode{text("ana@example.com"), text("V1-ABCDEF-GHJKMN-PQRSTV-WXYZ01-23456")};
    item.created_at = 1600000000000;
    item.updated_at = 1600000000000;
    return item;
}

// `security` may be nullopt, as in the open network row, which also has an empty password.
inline Item sample_wifi(std::string_view id, std::string_view title, std::string_view ssid,
                        std::string_view password, std::optional<WifiSecurity> security) {
    Item item = base_item(id, title);
    item.content = Wifi{text(ssid), text(password), security};
    item.created_at = 1600000000000;
    item.updated_at = 1600000000000;
    return item;
}

// `name` is only a view, so it must point at text that outlives the table, such as a literal.
// `make` builds a new item on each call, so a test may change its own without affecting another.
struct SampleItem {
    std::string_view name;
    std::function<Item()> make;
};

// Every golden sample, one row per file pair.
inline const std::vector<SampleItem>& sample_items() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A new row needs both of its golden files.
    static const std::vector<SampleItem> samples = {
        {"login", sample_login},
        {"login_archived_icon", sample_login_archived_icon},
        {"login_minimal", sample_login_minimal},
        {"login_extremes", sample_login_extremes},
        {"secure_note", sample_secure_note},
        {"secure_note_bare", sample_secure_note_bare},
        {"credit_card", sample_credit_card},
        {"credit_card_no_expiry",
         [] { return card_with_expiry("22222222-3333-4444-9555-666666666667", std::nullopt); }},
        {"credit_card_zero_expiry",
         [] {
             return card_with_expiry("22222222-3333-4444-9555-666666666668", CardExpiry{0, 0});
         }},
        {"identity", sample_identity},
        {"identity_person", sample_identity_person},
        {"api_key", sample_api_key},
        {"api_key_no_expiry", sample_api_key_no_expiry},
        {"account", sample_account},
        {"wifi",
         [] {
             return sample_wifi("66666666-7777-4888-9999-aaaaaaaaaaaa", "Casa", "Casa 5G",
                                "wifi pass", WifiSecurity::Wpa3);
         }},
        {"wifi_open",
         [] {
             return sample_wifi("66666666-7777-4888-9999-aaaaaaaaaaab", "Cafe", "Cafe", "",
                                std::nullopt);
         }},
    };
    return samples;
}

// The bytes of a golden file; `dir` is the golden directory.
inline std::string read_golden(const std::string& dir, std::string_view file) {
    // Binary mode keeps line endings as stored, so the comparison is byte for byte. A file that
    // cannot be opened gives an empty string rather than an error.
    std::ifstream in(dir + "/" + std::string(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vorlamen::vault::testing
