// The JSON export turned into items: refusals and their order, and what every kind of entry
// becomes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/base/encoding.h"
#include "vault/transfer/json_export.h"

namespace vorlamen::vault {
namespace {

using platform::testing::FixedClock;
using platform::testing::FixedRandom;

// Milliseconds since the Unix epoch, as are the item times compared with it below. An entry whose
// creation date can't be read gets exactly this value, so a test can tell the clock's fallback
// from a time taken out of the JSON.
constexpr std::int64_t clock_time = 1'750'000'000'000;

// Builds a new clock and a new random source on each call, so nothing carries over from one import
// to the next and the order of the tests or table rows can't change a result.
std::expected<ImportResult, ImportError> import_json(std::string_view text) {
    FixedClock clock(clock_time);
    FixedRandom random({0x11, 0x22});
    return import_exported_json(text, clock, random);
}

// For texts that are expected to be accepted. A refusal is recorded as a failure but doesn't stop
// the calling test, which goes on with an empty result, so callers check the number of items with
// ASSERT before they index into them.
ImportResult imported(std::string_view text) {
    auto result = import_json(text);
    if (!result) {
        ADD_FAILURE() << "refused: " << describe(result.error());
        return {};
    }
    return std::move(*result);
}

// The one item of an export holding `entry` as its only element.
Item one_item(const std::string& entry, const std::string& rest = "") {
    // `rest` lands after the bracket that closes the array, inside the outer object, so it must
    // bring its own leading comma, as the folder list in FoldersBecomeTags does. With `entry` "{}"
    // and no `rest` the text is {"items": [{}]}.
    ImportResult result = imported(R"({"items": [)" + entry + "]" + rest + "}");
    if (result.items.size() != 1) {
        ADD_FAILURE() << "not one item";
        return {};
    }
    return std::move(result.items.front());
}

// Opened in binary mode so the importer sees the file's bytes unchanged on every platform. A file
// that can't be opened records a failure and gives an empty string. The directory macro has to be
// defined by the build.
std::string read_fixture(std::string_view name) {
    std::ifstream in(std::string(VORLAMEN_TRANSFER_DATA_DIR) + "/json/" + std::string(name),
                     std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A custom field copied into plain strings, so that whole lists can be compared with one EXPECT_EQ
// and a mismatch prints readably through PrintTo.
struct FieldRow {
    std::string label;
    std::string value;
    FieldKind kind;
    friend bool operator==(const FieldRow&, const FieldRow&) = default;
};

// Keeps the order of the item's fields. Comparing the result with a list therefore also checks the
// order in which the importer added them, and that it added no others.
std::vector<FieldRow> fields_of(const Item& item) {
    std::vector<FieldRow> rows;
    for (const CustomField& field : item.fields) {
        rows.push_back(
            {std::string(field.label.view()), std::string(field.value.view()), field.kind});
    }
    return rows;
}

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the same
// namespace as FieldRow. Without it a failed comparison would print the rows as raw bytes.
void PrintTo(const FieldRow& row, std::ostream* out) {
    *out << "{" << row.label << ", " << row.value << ", " << field_kind_name(row.kind) << "}";
}

// The digits come out in lower case, so expected values have to be written that way even where the
// input was in capitals.
std::string hex_of(const SecretBytes& bytes) {
    return encode_hex(bytes.span());
}

// The text must first parse and have the export's shape, then the signs of encryption are looked
// at, and the need for `items` comes last. So {"encrypted": true} is Encrypted although it has no
// items, while the same flag beside a repeated `items` key or a `type` given as a string is
// Unrecognized.
TEST(ImportExportedJson, RefusesInTheOrderOfItsChecks) {
    struct Row {
        const char* name;
        std::string text;
        // No value means that the text is accepted and gives no items.
        std::optional<ImportError> error;
    };
    const Row rows[] = {
        {"no items", "{}", ImportError::Unrecognized},
        {"items null", R"({"items": null})", ImportError::Unrecognized},
        {"encrypted", R"({"encrypted": true})", ImportError::Encrypted},
        {"password protected", R"({"passwordProtected": true, "items": []})",
         ImportError::Encrypted},
        {"the key validation marker, even null",
         R"({"items": [], "encKeyValidation_DO_NOT_EDIT": null})", ImportError::Encrypted},
        {"encrypted null is false", R"({"encrypted": null, "items": []})", std::nullopt},
        {"not JSON, whatever it holds", R"({"encrypted": true,)", ImportError::Unrecognized},
        {"a repeated key before the flag", R"({"encrypted": true, "items": [], "items": []})",
         ImportError::Unrecognized},
        {"not the export's shape", R"({"encrypted": true, "items": [{"type": "1"}]})",
         ImportError::Unrecognized},
        {"bytes that are not UTF-8", "{\"items\": [{\"name\": \"\xff\"}]}",
         ImportError::Unrecognized},
        {"a byte-order mark", "\xEF\xBB\xBF{\"items\": []}", ImportError::Unrecognized},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = import_json(row.text);
        if (row.error) {
            // ASSERT rather than EXPECT, because reading error() of a result that holds a value is
            // undefined behaviour. It leaves the whole test, so the rows after a failing one don't
            // run.
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), *row.error);
        } else {
            ASSERT_TRUE(result.has_value());
            EXPECT_TRUE(result->items.empty());
        }
    }
    const ImportResult empty = imported(R"({"items": []})");
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.unsupported_passkeys, 0U);
    EXPECT_EQ(empty.format, ImportFormat::Bitwarden);
}

// Walks one export with an entry of each kind, in file order: login, note, card, identity and SSH
// key. The smaller tests below take the edge cases one at a time.
TEST(ImportExportedJson, TheFixtureOfEveryType) {
    const ImportResult result = imported(read_fixture("bitwarden_all_types.json"));
    // Has to stop the test on a mismatch, since the code below indexes up to items[4].
    ASSERT_EQ(result.items.size(), 5U);
    EXPECT_EQ(result.format, ImportFormat::Bitwarden);
    EXPECT_EQ(result.unsupported_passkeys, 1U) << "the RSA credential";
    // One sum covers three counters that this fixture must leave at zero.
    EXPECT_EQ(result.archived + result.skipped_rows + result.attachments, 0U);

    const Item& login_item = result.items[0];
    EXPECT_EQ(login_item.title, "Example login");
    EXPECT_TRUE(login_item.favorite);
    EXPECT_EQ(login_item.notes, "Shared with the team.");
    ASSERT_EQ(login_item.tags.size(), 1U);
    EXPECT_EQ(login_item.tags[0], "Work");
    EXPECT_EQ(login_item.created_at, 1'704'164'645'678);  // 2024-01-02T03:04:05.678Z
    EXPECT_EQ(login_item.updated_at, 1'706'933'106'789);  // 2024-02-03T04:05:06.789Z
    // Fields keep the order of the export. A boolean becomes text holding "true", as the item has
    // no field kind of its own for it here.
    EXPECT_EQ(fields_of(login_item), (std::vector<FieldRow>{
                                         {"Text field", "plain", FieldKind::Text},
                                         {"Hidden field", "hidden value", FieldKind::Concealed},
                                         {"Flag", "true", FieldKind::Text},
                                     }))
        << "the linked field (type 3) is left out";
    const Login* login = login_item.content.login();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->username, "alice@example.com");
    EXPECT_EQ(login->password, "correct horse battery staple");
    ASSERT_EQ(login->urls.size(), 2U);
    EXPECT_EQ(login->urls[1], "https://second.example.com");
    ASSERT_TRUE(login->totp.has_value());
    EXPECT_EQ(login->totp->digits(), 6);
    ASSERT_EQ(login->passkeys.size(), 1U);
    const Passkey& passkey = login->passkeys[0];
    EXPECT_EQ(passkey.sign_count, 7U);
    EXPECT_EQ(hex_of(passkey.credential_id), "009e604a6e419cd6a010ed980eea3d8a");
    EXPECT_EQ(passkey.user_handle, SecretBytes(as_bytes("user-handle-01")));
    EXPECT_EQ(passkey.rp_id, "login.example.com");
    EXPECT_EQ(passkey.user_display_name, "Alice");
    EXPECT_EQ(passkey.created_at, 1'709'287'200'000);  // 2024-03-01T10:00:00.000Z
    EXPECT_EQ(passkey.private_key.size(), 138U) << "PKCS#8 DER of a P-256 key";

    EXPECT_EQ(result.items[1].content.kind(), ContentKind::SecureNote);
    EXPECT_EQ(result.items[1].notes, "Front door: 4711");
    EXPECT_TRUE(result.items[1].fields.empty()) << "secureNote gives no fields";

    const CreditCard* card = result.items[2].content.credit_card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->number, "4111111111111111");
    EXPECT_EQ(card->expiry, (CardExpiry{3, 2027}));
    EXPECT_EQ(card->security_code, "123");

    const Identity* identity = result.items[3].content.identity();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->address.line2, "Flat 2, Back door");
    EXPECT_EQ(identity->tax_id, "000-00-0000");
    // Identity members without a place in Identity are added as custom fields, the passport number
    // concealed and the user name not. The tax number has its own member, so it must not show up
    // here a second time.
    EXPECT_EQ(fields_of(result.items[3]), (std::vector<FieldRow>{
                                              {"username", "alice", FieldKind::Text},
                                              {"passport number", "X1234567", FieldKind::Concealed},
                                          }));

    // An SSH key becomes a secure note whose key parts are custom fields in a fixed order: private
    // key, public key, fingerprint. Only the first one's kind is checked here; the fingerprint's
    // is covered in ObjectsOfOtherKeysBecomeFields.
    const Item& ssh = result.items[4];
    EXPECT_EQ(ssh.content.kind(), ContentKind::SecureNote);
    ASSERT_EQ(ssh.fields.size(), 3U);
    EXPECT_EQ(ssh.fields[0].label, "private key");
    EXPECT_EQ(ssh.fields[0].kind, FieldKind::Concealed);
    EXPECT_EQ(ssh.fields[1].label, "public key");
    EXPECT_EQ(ssh.fields[2].value, "SHA256:Zm9yIHRoZSBmaXh0dXJlcyBvbmx5");
}

// The entry's type picks the section that is read, and an entry whose section is null still
// becomes an item, so its notes and custom fields survive.
TEST(ImportExportedJson, EntriesWithoutTheirSection) {
    const Item no_login =
        one_item(R"({"type": 1, "login": null, "fields": [{"name": "f", "value": "v"}]})");
    EXPECT_EQ(no_login.content.kind(), ContentKind::SecureNote);
    EXPECT_EQ(fields_of(no_login), (std::vector<FieldRow>{{"f", "v", FieldKind::Text}}));

    // A card entry that also carries a login section. If that section were read, the bad one-time
    // code would add a "TOTP" field and the RSA credential would raise the unsupported count to 1.
    const ImportResult card = imported(R"({"items": [{"type": 3, "card": {"number": "4"},
        "login": {"totp": "not a code", "fido2Credentials": [{"keyAlgorithm": "RSA"}]}}]})");
    ASSERT_EQ(card.items.size(), 1U);
    EXPECT_EQ(card.items[0].content.kind(), ContentKind::CreditCard);
    EXPECT_TRUE(card.items[0].fields.empty()) << "the login section is not read";
    EXPECT_EQ(card.unsupported_passkeys, 0U);

    // Types with no content of their own here, known or not, fall back to a secure note. The login
    // section in the entry must not turn them into a login.
    for (const char* type : {"0", "2", "5", "6", "255"}) {
        SCOPED_TRACE(type);
        const Item note = one_item(std::string(R"({"type": )") + type +
                                   R"(, "login": {"username": "u"}, "notes": "n"})");
        EXPECT_EQ(note.content.kind(), ContentKind::SecureNote);
        EXPECT_EQ(note.notes, "n");
    }
}

// An entry names its folder by id, and the folder's name becomes the item's one tag. Ids are
// compared exactly, without trimming or case folding, and the first folder wins when an id is
// repeated. An id that matches nothing leaves the item untagged instead of refusing the import.
TEST(ImportExportedJson, FoldersBecomeTags) {
    // This list goes with every row, so the folder "f4", which has no name, also shows that such a
    // folder doesn't get the export refused.
    const std::string folders =
        R"(, "folders": [{"id": "f1", "name": "First"}, {"id": "f1", "name": "Second"},
                         {"id": "f2", "name": "   "}, {"id": "F3", "name": "Upper"}, {"id": "f4"}])";
    struct Row {
        const char* name;
        const char* folder_id;
        std::vector<std::string> tags;
    };
    const Row rows[] = {
        {"the first folder of an id", "f1", {"First"}},
        {"a blank name adds no tag", "f2", {}},
        {"ids match with their letter case", "f3", {}},
        {"no such folder", "zz", {}},
        {"ids are not trimmed", " f1", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Item item =
            one_item(std::string(R"({"folderId": ")") + row.folder_id + "\"}", folders);
        std::vector<std::string> tags;
        for (const SecretString& tag : item.tags) {
            tags.emplace_back(tag.view());
        }
        EXPECT_EQ(tags, row.tags);
    }
}

// Labels are trimmed but values are kept as written, and a blank value drops the field. An unknown
// field type such as 200 is kept as text, while the linked type 3 is left out. A one-time code
// that can't be read isn't lost: its trimmed text becomes a concealed field after the entry's own
// fields.
TEST(ImportExportedJson, CustomFieldsAndOneTimeCodes) {
    const Item item = one_item(R"({"type": 1,
        "fields": [{"name": " Label ", "value": " spaced ", "type": 0},
                   {"name": "hidden", "value": "h", "type": 1},
                   {"name": "bool", "value": "false", "type": 2},
                   {"name": "linked", "value": "x", "type": 3},
                   {"name": "blank", "value": "  ", "type": 0},
                   {"name": "other type", "value": "o", "type": 200}],
        "login": {"totp": "  neither a link nor base32!  "}})");
    EXPECT_EQ(fields_of(item), (std::vector<FieldRow>{
                                   {"Label", " spaced ", FieldKind::Text},
                                   {"hidden", "h", FieldKind::Concealed},
                                   {"bool", "false", FieldKind::Text},
                                   {"other type", "o", FieldKind::Text},
                                   {"TOTP", "neither a link nor base32!", FieldKind::Concealed},
                               }));
    EXPECT_FALSE(item.content.login()->totp.has_value());

    // A bare base32 secret may have lower-case letters, spaces and hyphens, and gets the usual
    // settings of SHA-1, 6 digits and 30 seconds. Without the separators it has 16 characters of 5
    // bits, which is 80 bits or the 10 bytes compared below.
    const Item bare = one_item(R"({"type": 1, "login": {"totp": " jbsw y3dp-ehpk3pxp "}})");
    const auto& totp = bare.content.login()->totp;
    ASSERT_TRUE(totp.has_value());
    EXPECT_EQ(totp->algorithm(), TotpAlgorithm::SHA1);
    EXPECT_EQ(totp->digits(), 6);
    EXPECT_EQ(totp->period(), 30U);
    EXPECT_EQ(hex_of(totp->secret()), "482e311b19f1873d4a09");
    EXPECT_TRUE(bare.fields.empty());

    // The \t is a JSON escape for a tab, so the value is all white space. It counts as no code at
    // all, not as an unreadable one, and so adds no "TOTP" field either.
    const Item blank = one_item(R"({"type": 1, "login": {"totp": " \t "}})");
    EXPECT_TRUE(blank.fields.empty());
    EXPECT_FALSE(blank.content.login()->totp.has_value());
}

TEST(ImportExportedJson, LoginSitesAndTitle) {
    // Five addresses go in and three come out: the blank and the null one are dropped, and the
    // rest are trimmed. The user name and password keep their spaces, since a space can be a real
    // part of either.
    const Item item = one_item(R"({"type": 1, "name": "  ", "login": {"username": " u ",
        "password": " p ", "uris": [{"uri": " example.com/path "}, {"uri": "  "}, {"uri": null},
        {"uri": "https://b.example"}, {"uri": "https://b.example"}]}})");
    const Login* login = item.content.login();
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->urls.size(), 3U) << "blank addresses dropped, duplicates kept";
    EXPECT_EQ(login->urls[0], "example.com/path");
    EXPECT_EQ(login->username, " u ");
    EXPECT_EQ(login->password, " p ");
    // The host is found even though the address has no scheme: "example.com/path" gives
    // "example.com".
    EXPECT_EQ(item.title, "example.com") << "a blank name takes the first site's host";
}

// The fraction of a second is optional, but a date without a time isn't accepted. The creation
// time falls back to the clock, and the update time falls back to the creation time.
TEST(ImportExportedJson, Times) {
    const Item read = one_item(R"({"creationDate": "2024-01-02T03:04:05.678Z",
                                   "revisionDate": "2024-01-02T03:04:06Z"})");
    EXPECT_EQ(read.created_at, 1'704'164'645'678);
    EXPECT_EQ(read.updated_at, 1'704'164'646'000);
    const Item date_only = one_item(R"({"creationDate": "2024-01-02"})");
    EXPECT_EQ(date_only.created_at, clock_time);
    EXPECT_EQ(date_only.updated_at, clock_time);
    const Item created_only = one_item(R"({"creationDate": "2024-01-02T03:04:05Z"})");
    EXPECT_EQ(created_only.updated_at, created_only.created_at);
}

// An entry with one usable credential, its members replaced or added by `changes` (an object).
std::string credential(std::string_view changes) {
    nlohmann::ordered_json member = {
        {"credentialId", "b64.AQID"}, {"keyAlgorithm", "ECDSA"}, {"keyCurve", "P-256"},
        {"keyValue", "AAEC"},         {"rpId", "example.com"},
    };
    const nlohmann::ordered_json changed = nlohmann::ordered_json::parse(changes);
    for (const auto& [key, value] : changed.items()) {
        member[key] = value;
    }
    // The entry's own date is fixed at 1'704'164'645'000 ms because PasskeySignCountsAndTimes
    // expects a credential without a readable date to take it.
    return R"({"type": 1, "creationDate": "2024-01-02T03:04:05Z", "login": {"fido2Credentials": [)" +
           member.dump() + "]}}";
}

// The passkey that one credential gives, or nothing when it is counted as unsupported.
std::optional<Passkey> passkey_of(std::string_view changes) {
    const ImportResult result = imported(R"({"items": [)" + credential(changes) + "]}");
    if (result.items.size() != 1) {
        return std::nullopt;
    }
    const Login* login = result.items[0].content.login();
    // The one credential must be accounted for exactly once, as a passkey or as an unsupported
    // one. This catches a credential that is dropped without being counted, or both kept and
    // counted.
    EXPECT_EQ(login->passkeys.size() + result.unsupported_passkeys, 1U);
    if (login->passkeys.empty()) {
        return std::nullopt;
    }
    // Returned as a copy, since `login` points into `result`, which is destroyed on return.
    return login->passkeys[0];
}

// Algorithm and curve are matched without regard to case but not trimmed. A credential id is
// either base64 after the exact prefix "b64." or a UUID. One bad part, even the optional user
// handle, makes the whole credential unsupported.
TEST(ImportExportedJson, PasskeyKindsAndIds) {
    struct Row {
        const char* name;
        std::string members;
        std::optional<std::string> credential_id;  // hex, or unsupported
    };
    // By default "b64.AQID" decodes to the bytes 01 02 03. In "+/8=" the characters stand for 62,
    // 63 and 60, whose first 16 bits are fb ff.
    const Row rows[] = {
        {"upper-case kind", "{}", "010203"},
        {"lower-case kind", R"({"keyAlgorithm": "ecdsa", "keyCurve": "p-256"})", "010203"},
        {"an algorithm with a trailing space", R"({"keyAlgorithm": "ECDSA "})", std::nullopt},
        {"another algorithm", R"({"keyAlgorithm": "RSA"})", std::nullopt},
        {"another curve", R"({"keyCurve": "P-384"})", std::nullopt},
        {"a hyphenated UUID in the order written",
         R"({"credentialId": "00112233-4455-6677-8899-AABBCCDDEEFF"})",
         "00112233445566778899aabbccddeeff"},
        {"a braced UUID", R"({"credentialId": "{00112233-4455-6677-8899-aabbccddeeff}"})",
         "00112233445566778899aabbccddeeff"},
        {"standard base64 with padding", R"({"credentialId": "b64.+/8="})", "fbff"},
        {"the prefix in capitals is no prefix", R"({"credentialId": "B64.AQID"})", std::nullopt},
        {"neither base64 nor a UUID", R"({"credentialId": "not-an-id"})", std::nullopt},
        {"a key that is not base64", R"({"keyValue": "AA AA"})", std::nullopt},
        {"a user handle outside both alphabets", R"({"userHandle": "a*b"})", std::nullopt},
        {"an empty user handle", R"({"userHandle": ""})", "010203"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Passkey> passkey = passkey_of(row.members);
        // Once both sides agree on whether there is a passkey, the expected id can be dereferenced
        // inside the `if` below.
        ASSERT_EQ(passkey.has_value(), row.credential_id.has_value());
        if (passkey) {
            EXPECT_EQ(hex_of(passkey->credential_id), *row.credential_id);
            // No accepted row changes the key, so it is still "AAEC", which decodes to 00 01 02.
            EXPECT_EQ(hex_of(passkey->private_key), "000102");
            EXPECT_TRUE(passkey->user_handle.empty());
            EXPECT_EQ(passkey->rp_id, "example.com");
            EXPECT_EQ(passkey->user_name, "");
        }
    }
}

// A counter may be a JSON number or a string holding one, with spaces around it or one plus sign.
// Whatever can't be read as a whole number from 0 to 4294967295 becomes 0, and the passkey is
// kept.
TEST(ImportExportedJson, PasskeySignCountsAndTimes) {
    struct Row {
        // Raw JSON put in unquoted, so a row chooses between the string "7" and the number 7 by
        // its own quotes.
        const char* counter;
        std::uint32_t sign_count;
    };
    const Row rows[] = {
        {R"("7")", 7},
        {R"(" 7 ")", 7},
        {R"("+7")", 7},
        {"7", 7},
        {"4294967295", 4294967295U},
        {"4294967296", 0},
        {"-1", 0},
        {"2.0", 0},
        {R"("4294967296")", 0},
        {R"("7a")", 0},
        {R"("-7")", 0},
        {"null", 0},
        {"true", 0},
        {"[7]", 0},
        {R"({"n": 7})", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.counter);
        const auto passkey = passkey_of(std::string(R"({"counter": )") + row.counter + "}");
        ASSERT_TRUE(passkey.has_value());
        EXPECT_EQ(passkey->sign_count, row.sign_count);
    }
    EXPECT_EQ(passkey_of(R"({"creationDate": "2024-03-01T10:00:00.000Z"})")->created_at,
              1'709'287'200'000);
    EXPECT_EQ(passkey_of(R"({"creationDate": "yesterday"})")->created_at, 1'704'164'645'000)
        << "the entry's creation time";
    // With no date on the credential or the entry, the passkey's time is 0 and not the clock's,
    // unlike the item's own creation time.
    const Item undated = one_item(R"({"type": 1, "login": {"fido2Credentials": [{
        "credentialId": "b64.AQID", "keyAlgorithm": "ECDSA", "keyCurve": "P-256"}]}})");
    ASSERT_EQ(undated.content.login()->passkeys.size(), 1U);
    EXPECT_EQ(undated.content.login()->passkeys[0].created_at, 0);
    EXPECT_TRUE(undated.content.login()->passkeys[0].private_key.empty())
        << "an empty key decodes to no bytes and is not checked";
}

// The count runs across the whole import: two in the first entry and one in the second give 3.
TEST(ImportExportedJson, UnsupportedPasskeysAddUp) {
    const std::string rsa = R"({"keyAlgorithm": "RSA"})";
    const ImportResult result = imported(R"({"items": [
        {"type": 1, "login": {"fido2Credentials": [)" +
                                         rsa + "," + rsa + R"(]}},
        {"type": 1, "login": {"fido2Credentials": [)" +
                                         rsa + "]}}]}");
    EXPECT_EQ(result.unsupported_passkeys, 3U);
}

// The year is judged by its value, not its number of digits: below 100 it gains 2000, so "27" and
// "0027" both give 2027, while "100" stays 100. Numbers that are too large are refused, not cut
// down: 65536 reduced to 16 bits would be 0 and read as the year 2000.
TEST(ImportExportedJson, CardExpiry) {
    struct Row {
        const char* month;
        const char* year;
        std::optional<CardExpiry> expiry;
    };
    const Row rows[] = {
        {"3", "27", CardExpiry{3, 2027}},   {" 03 ", "27", CardExpiry{3, 2027}},
        {"3", "2027", CardExpiry{3, 2027}}, {"+12", "0027", CardExpiry{12, 2027}},
        {"1", "100", CardExpiry{1, 100}},   {"1", "00", CardExpiry{1, 2000}},
        {"0", "27", std::nullopt},          {"13", "27", std::nullopt},
        {"March", "27", std::nullopt},      {"3", "", std::nullopt},
        {"", "27", std::nullopt},           {"3", "65536", std::nullopt},
        {"256", "27", std::nullopt},        {"-3", "27", std::nullopt},
        {"3", "2 027", std::nullopt},       {"++3", "27", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.month) + "/" + row.year);
        const Item item = one_item(std::string(R"({"type": 3, "card": {"expMonth": ")") +
                                   row.month + R"(", "expYear": ")" + row.year + "\"}}");
        // A bad month or year only leaves the expiry empty; the item must still be a card.
        ASSERT_NE(item.content.credit_card(), nullptr);
        EXPECT_EQ(item.content.credit_card()->expiry, row.expiry);
    }
}

// The second and third address lines share line2, joined by ", " with their own spaces kept. The
// entry's custom fields come before those made from identity members, and an empty member such as
// the passport number adds none.
TEST(ImportExportedJson, Identity) {
    const Item item = one_item(R"({"type": 4, "fields": [{"name": "own", "value": "o"}],
        "identity": {"firstName": "A", "lastName": "L", "address1": " 1 Road ",
                     "address2": " 2nd ", "address3": "Back", "state": "SP",
                     "username": "al", "passportNumber": "", "licenseNumber": "L-1"}})");
    const Identity* identity = item.content.identity();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->entity, IdentityEntity::Person);
    EXPECT_EQ(identity->address.line1, " 1 Road ");
    EXPECT_EQ(identity->address.line2, " 2nd , Back") << "joined untrimmed";
    EXPECT_EQ(identity->address.region, "SP");
    EXPECT_FALSE(identity->avatar.has_value());
    EXPECT_EQ(fields_of(item), (std::vector<FieldRow>{
                                   {"own", "o", FieldKind::Text},
                                   {"username", "al", FieldKind::Text},
                                   {"license number", "L-1", FieldKind::Concealed},
                               }));

    // A blank second line is skipped before joining; otherwise line2 would begin with spaces and a
    // comma.
    const Item third_only =
        one_item(R"({"type": 4, "identity": {"address2": "  ", "address3": "Back"}})");
    EXPECT_EQ(third_only.content.identity()->address.line2, "Back");
}

// The SSH key's fields come first, then those of the other objects. Strings and numbers become
// fields, while booleans, nulls, lists, nested objects and blank strings don't, and neither do the
// secureNote section or an array at entry level. The key decides whether a value is concealed. A
// repeated key such as "zip" is tolerated here and its last value wins, unlike a repeated `items`.
TEST(ImportExportedJson, ObjectsOfOtherKeysBecomeFields) {
    const Item item = one_item(R"({"type": 5,
        "sshKey": {"privateKey": "k", "publicKey": "", "keyFingerprint": "fp"},
        "wifi": {"ssid": "Home", "password": "pw", "channel": 6},
        "secureNote": {"type": 0, "note": "never"},
        "array of objects": [{"a": "b"}],
        "Another": {"Spinner": "s", "ratio": 1.5, "whole": 2.0, "below": -3, "flag": true,
                    "none": null, "list": ["x"], "inner": {"a": "b"}, "blank": " ",
                    " label ": "v", "SECRET_NAME": "q", "zip": "z", "zip": "last"}})");
    // Byte order explains the sequence: " label " starts with a space and sorts before its
    // trimming, capitals come before lower case, and "SECRET_NAME" precedes "Spinner" because "E"
    // is below "p".
    EXPECT_EQ(fields_of(item), (std::vector<FieldRow>{
                                   {"private key", "k", FieldKind::Concealed},
                                   {"fingerprint", "fp", FieldKind::Text},
                                   // "Another" sorts before "wifi"; its keys by their bytes.
                                   {"label", "v", FieldKind::Text},
                                   {"SECRET_NAME", "q", FieldKind::Concealed},
                                   {"Spinner", "s", FieldKind::Concealed},
                                   {"below", "-3", FieldKind::Text},
                                   {"ratio", "1.5", FieldKind::Text},
                                   {"whole", "2.0", FieldKind::Text},
                                   {"zip", "last", FieldKind::Text},
                                   {"channel", "6", FieldKind::Text},
                                   {"password", "pw", FieldKind::Concealed},
                                   {"ssid", "Home", FieldKind::Text},
                               }));
}

// Either key gives the same field. A non-empty keyFingerprint wins wherever it stands in the
// object, and an empty one gives way to fingerprint. A value of the wrong type refuses the whole
// import, as the last check shows.
TEST(ImportExportedJson, SshFingerprintUnderEitherName) {
    struct Row {
        const char* name;
        const char* keys;
        const char* fingerprint;  // nullptr: no fingerprint field
    };
    const Row rows[] = {
        {"keyFingerprint", R"("keyFingerprint": "SHA256:a")", "SHA256:a"},
        {"fingerprint", R"("fingerprint": "SHA256:b")", "SHA256:b"},
        {"both, keyFingerprint first", R"("keyFingerprint": "SHA256:a", "fingerprint": "SHA256:b")",
         "SHA256:a"},
        {"both, fingerprint first", R"("fingerprint": "SHA256:b", "keyFingerprint": "SHA256:a")",
         "SHA256:a"},
        {"an empty keyFingerprint", R"("keyFingerprint": "", "fingerprint": "SHA256:b")",
         "SHA256:b"},
        {"a null fingerprint", R"("fingerprint": null)", nullptr},
        {"neither", R"("publicKey": "p")", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Item item = one_item(std::string(R"({"type": 5, "sshKey": {"privateKey": "k", )") +
                                   row.keys + "}}");
        // Stays without a value when no field has the label, which keeps "no field" apart from a
        // field with an empty value.
        std::optional<std::string> got;
        for (const CustomField& field : item.fields) {
            if (field.label == std::string_view("fingerprint")) {
                got = std::string(field.value.view());
            }
        }
        EXPECT_EQ(got,
                  row.fingerprint ? std::optional<std::string>(row.fingerprint) : std::nullopt);
    }
    // The name is read as a string like every other key.
    EXPECT_FALSE(import_json(R"({"items": [{"sshKey": {"fingerprint": 1}}]})").has_value());
}

TEST(SortedEntries, ByKeyBytesWithTheLastOfARepeatedKey) {
    auto parsed = parse_json_value(R"({"b": 1, "ab": 2, "a": 3, "\u00e9": 4, "B": 5, "a": 6})");
    ASSERT_TRUE(parsed.has_value());
    std::vector<std::string> order;
    // The entries are pointers to the parsed members, so `parsed` has to outlive the loop.
    for (const JsonMember* member : sorted_entries(parsed->as_object())) {
        order.push_back(std::string(member->key.view()) + "=" +
                        std::to_string(member->value.as_unsigned()));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"B=5", "a=6", "ab=2", "b=1", "\u00e9=4"}));
    EXPECT_TRUE(sorted_entries(JsonObject{}).empty());
}

// Both alphabets are accepted, white space is trimmed at the ends only, including a no-break
// space, and "=" is dropped wherever it stands. Empty text succeeds with no bytes, which is a
// different result from a failure.
TEST(DecodeLenientBase64, StandardAndUrlSafeWithOrWithoutPadding) {
    struct Row {
        const char* name;
        std::string_view text;
        std::optional<std::string> hex;
    };
    // "AQIDB" fails because its fifth character leaves 6 bits, too few for a byte. "AQJ" holds 18
    // bits for 2 bytes, and the 2 left over are 01; they must be zero, as they are in "AQI".
    const Row rows[] = {
        {"empty", "", ""},
        {"only white space", " \n", ""},
        {"url-safe", "-_8", "fbff"},
        {"standard with padding", "+/8=", "fbff"},
        {"trimmed", " AQID\u00a0", "010203"},
        {"padding anywhere is dropped", "AQ=ID", "010203"},
        {"white space inside", "AQ ID", std::nullopt},
        {"a length no bytes encode to", "AQIDB", std::nullopt},
        {"a character outside both alphabets", "AQ*D", std::nullopt},
        {"non-zero unused bits", "AQJ", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<SecretBytes> bytes = decode_lenient_base64(row.text);
        ASSERT_EQ(bytes.has_value(), row.hex.has_value());
        if (bytes) {
            EXPECT_EQ(hex_of(*bytes), *row.hex);
        }
    }
}

}  // namespace
}  // namespace vorlamen::vault
