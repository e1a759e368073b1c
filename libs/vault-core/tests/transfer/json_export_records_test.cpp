// The records of the JSON export as the reader reads them: what each JSON type, a null and a
// missing key give, and what is refused.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vault/transfer/json_export.h"

namespace vorlamen::vault {
namespace {

using json_export::Export;

// A failed read is reported with its error text and then replaced by an empty Export, so the
// calling test goes on and shows its own failures too. The local variable hides the helper's name
// inside the body.
Export read(const std::string& text) {
    auto read = read_json_export(text);
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().text());
    return read ? std::move(*read) : Export{};
}

// Wraps the entry in the smallest export around it. After a failed read the items are absent, and
// the test for exactly one entry keeps front() from being called on nothing.
json_export::Entry read_entry(const std::string& entry) {
    Export file = read(R"({"items": [)" + entry + "]}");
    if (!file.items || file.items->size() != 1) {
        ADD_FAILURE() << "no entry read";
        return {};
    }
    return std::move(file.items->front());
}

// Gives the keys in stored order, so comparing the result checks both which keys were kept and how
// they are arranged.
std::vector<std::string> keys_of(const JsonObject& object) {
    std::vector<std::string> keys;
    for (const JsonMember& member : object) {
        keys.emplace_back(member.key.view());
    }
    return keys;
}

// `levels` arrays, one inside the other.
std::string nested_arrays(std::size_t levels) {
    // For 3 levels this gives [[[]]].
    return std::string(levels, '[') + std::string(levels, ']');
}

// A missing key and an explicit null give the same default: absent for optional members, empty or
// false for the others. The type is the exception, since a missing one gives 0 while a null one is
// refused, as the Refusals test shows.
TEST(JsonExportRecords, MissingAndNullKeysTakeTheirDefaults) {
    const Export empty = read("{}");
    EXPECT_FALSE(empty.items.has_value());
    EXPECT_TRUE(empty.folders.empty());
    EXPECT_FALSE(empty.encrypted);
    EXPECT_FALSE(empty.password_protected);
    EXPECT_TRUE(empty.extra.empty());

    const Export nulls =
        read(R"({"items": null, "folders": null, "encrypted": null, "passwordProtected": null})");
    EXPECT_FALSE(nulls.items.has_value());
    EXPECT_FALSE(nulls.encrypted);

    // An empty list is present, while a missing or null one is absent, so a caller can tell an
    // export without entries from a text that has no list at all.
    const Export no_items = read(R"({"items": [], "encrypted": true, "passwordProtected": false})");
    ASSERT_TRUE(no_items.items.has_value());
    EXPECT_TRUE(no_items.items->empty());
    EXPECT_TRUE(no_items.encrypted);

    const json_export::Entry entry = read_entry("{}");
    EXPECT_EQ(entry.name, "");
    EXPECT_EQ(entry.notes, "");
    EXPECT_EQ(entry.type, 0);
    EXPECT_FALSE(entry.favorite);
    EXPECT_FALSE(entry.folder_id.has_value());
    EXPECT_FALSE(entry.creation_date.has_value());
    EXPECT_FALSE(entry.revision_date.has_value());
    EXPECT_TRUE(entry.fields.empty());
    EXPECT_FALSE(entry.login || entry.card || entry.identity || entry.ssh_key);

    const json_export::Entry nulled = read_entry(
        R"({"name": null, "folderId": null, "favorite": null, "fields": null, "login": null,
            "card": null, "identity": null, "sshKey": null})");
    EXPECT_EQ(nulled.name, "");
    EXPECT_FALSE(nulled.folder_id.has_value());
    EXPECT_FALSE(nulled.login.has_value());

    const json_export::Entry no_sites = read_entry(R"({"login": {"uris": null}})");
    ASSERT_TRUE(no_sites.login.has_value());
    EXPECT_TRUE(no_sites.login->uris.empty());

    const Export unnamed_folder = read(R"({"folders": [{"id": "f"}, {"name": null, "id": null}]})");
    ASSERT_EQ(unnamed_folder.folders.size(), 2U);
    EXPECT_EQ(unnamed_folder.folders[0].id, "f");
    EXPECT_EQ(unnamed_folder.folders[0].name, "");
    EXPECT_EQ(unnamed_folder.folders[1].id, "");

    // An empty object still makes a login, with its members at their defaults, whereas null in its
    // place leaves the login absent.
    const json_export::Entry empty_login = read_entry(R"({"login": {}})");
    ASSERT_TRUE(empty_login.login.has_value());
    EXPECT_TRUE(empty_login.login->uris.empty());
    EXPECT_EQ(empty_login.login->username, "");
    EXPECT_EQ(empty_login.login->totp, "");
}

// The texts differ within a record, so a key stored under the wrong member of the same record can
// show up in the checks below.
TEST(JsonExportRecords, ReadsEveryKeyOfTheTable) {
    const json_export::Entry entry = read_entry(R"({
        "name": "N", "notes": "O", "type": 255, "favorite": true, "folderId": "",
        "creationDate": "c", "revisionDate": "r",
        "fields": [{"name": "a", "value": "b", "type": 1}, {}],
        "login": {"uris": [{"uri": "u", "match": 3}, {}], "username": "user", "password": "pw",
                  "totp": "t", "fido2Credentials": [{"credentialId": "id", "keyAlgorithm": "al",
                  "keyCurve": "cu", "keyValue": "kv", "rpId": "rp", "userHandle": "uh",
                  "userName": "un", "userDisplayName": "ud", "counter": {"x": 1},
                  "creationDate": "cd", "keyType": "public-key"}]},
        "card": {"cardholderName": "h", "number": "n", "expMonth": "m", "expYear": "y",
                 "code": "c", "brand": "b"},
        "identity": {"firstName": "f", "licenseNumber": "l", "title": "t"},
        "sshKey": {"privateKey": "p", "publicKey": "q", "keyFingerprint": "k"}})");
    // 255 is the highest type accepted; the Refusals test expects 256 to be out of range.
    EXPECT_EQ(entry.type, 255);
    EXPECT_TRUE(entry.favorite);
    EXPECT_EQ(entry.folder_id, std::optional<SecretString>(SecretString("")))
        << "an empty text is not an absent one";
    EXPECT_EQ(entry.revision_date, std::optional<SecretString>(SecretString("r")));
    ASSERT_EQ(entry.fields.size(), 2U);
    EXPECT_EQ(entry.fields[0].type, 1);
    EXPECT_EQ(entry.fields[1].name, "");
    ASSERT_TRUE(entry.login.has_value());
    ASSERT_EQ(entry.login->uris.size(), 2U) << "an address with another key is still one";
    EXPECT_EQ(entry.login->uris[0].uri, "u");
    ASSERT_EQ(entry.login->fido2_credentials.size(), 1U);
    const json_export::Fido2Credential& credential = entry.login->fido2_credentials[0];
    EXPECT_EQ(credential.key_curve, "cu");
    EXPECT_EQ(credential.user_display_name, std::optional<SecretString>(SecretString("ud")));
    // The counter is held as a JSON value without conversion, so an object is accepted here where
    // a text member would refuse one.
    EXPECT_EQ(credential.counter.type(), JsonValue::Type::Object);
    EXPECT_EQ(entry.card->exp_year, "y");
    EXPECT_EQ(entry.identity->license_number, "l");
    EXPECT_EQ(entry.identity->middle_name, "");
    EXPECT_EQ(entry.ssh_key->key_fingerprint, "k");
    EXPECT_TRUE(entry.extra.empty()) << "keys of nested records are dropped, not kept";
}

// The reader sets no type for the counter, so an odd value there must not fail the whole file. A
// missing key gives a JSON null.
TEST(JsonExportRecords, CounterKeepsAnyValue) {
    for (const char* counter : {"7", "\"7\"", "null", "{}", "[1]", "-1", "2.5", "true"}) {
        SCOPED_TRACE(counter);
        const json_export::Entry entry = read_entry(
            std::string(R"({"login": {"fido2Credentials": [{"counter": )") + counter + "}]}}");
        ASSERT_TRUE(entry.login.has_value());
        EXPECT_EQ(entry.login->fido2_credentials.size(), 1U);
    }
    const json_export::Entry missing = read_entry(R"({"login": {"fido2Credentials": [{}]}})");
    EXPECT_TRUE(missing.login->fido2_credentials[0].counter.is_null());
}

TEST(JsonExportRecords, OtherKeysOfExportAndEntryAreKeptInOrder) {
    // The known key "name" goes to its member, while the four others land in extra in the order of
    // the text, the null value included.
    const json_export::Entry entry =
        read_entry(R"({"d": 1, "name": "x", "b": [true], "secureNote": {"type": 0}, "a": null})");
    EXPECT_EQ(keys_of(entry.extra), (std::vector<std::string>{"d", "b", "secureNote", "a"}));

    // A repeated unknown key is no error: the last value wins and the first position stays, so k,
    // j, k gives k, j with k holding "second". By contrast, the Refusals test expects a repeated
    // "name" or "items" to fail.
    const json_export::Entry repeated = read_entry(R"({"k": 1, "j": 2, "k": "second"})");
    EXPECT_EQ(keys_of(repeated.extra), (std::vector<std::string>{"k", "j"}));
    ASSERT_EQ(repeated.extra[0].value.type(), JsonValue::Type::String);
    EXPECT_EQ(repeated.extra[0].value.as_string(), "second");

    // Past the few keys looked up one by one, repeated keys are found through the index.
    std::string many = "{";
    // The keys k0 to k39 are followed by new values for k3 and k39, so the result must still hold
    // 40 members, with positions 3 and 39 changed. The comma left by the last step joins the
    // loop's text to those two.
    for (int i = 0; i < 40; ++i) {
        many += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    }
    many += R"("k3": "again", "k39": "last"})";
    const json_export::Entry indexed = read_entry(many);
    ASSERT_EQ(indexed.extra.size(), 40U);
    EXPECT_EQ(indexed.extra[3].value.as_string(), "again");
    EXPECT_EQ(indexed.extra[39].value.as_string(), "last");

    const Export file = read(R"({"encKeyValidation_DO_NOT_EDIT": null, "items": [], "x": {}})");
    EXPECT_EQ(keys_of(file.extra), (std::vector<std::string>{"encKeyValidation_DO_NOT_EDIT", "x"}));
}

TEST(JsonExportRecords, AcceptsTheDeepestNestingAndTrailingWhiteSpace) {
    // The export is level 1, "items" 2, the entry 3, a value under its key from 4; a login's
    // from 5.
    read(R"({"items": [{"other": )" + nested_arrays(124) + "}]}");
    // The deepest level allowed is 127. Under an entry's key 124 arrays fill levels 4 to 127, and
    // under a login's key 123 arrays fill 5 to 127; one more in either place is refused. The read
    // helper makes the check, so the results are dropped.
    read(R"({"items": [{"login": {"other": )" + nested_arrays(123) + "}}]}");
    read("{} \t\r\n");
}

// A number not written as a plain integer, such as 1.0 or 1e0, has the wrong type, whereas the
// integers -1 and 256 are out of range. A known key given twice is refused even if its first value
// was null. In the depth rows, 125 arrays from level 4 and 124 from level 5 both end at 128.
TEST(JsonExportRecords, Refusals) {
    struct Row {
        const char* name;
        std::string text;
        ReadErrorKind kind;
    };
    const Row rows[] = {
        {"type as a string", R"({"items": [{"type": "1"}]})", ReadErrorKind::WrongType},
        {"type with a fraction", R"({"items": [{"type": 1.0}]})", ReadErrorKind::WrongType},
        {"type below 0", R"({"items": [{"type": -1}]})", ReadErrorKind::OutOfRange},
        {"type above 255", R"({"items": [{"type": 256}]})", ReadErrorKind::OutOfRange},
        {"type null", R"({"items": [{"type": null}]})", ReadErrorKind::WrongType},
        {"type with an exponent", R"({"items": [{"type": 1e0}]})", ReadErrorKind::WrongType},
        {"a field's type null", R"({"items": [{"fields": [{"type": null}]}]})",
         ReadErrorKind::WrongType},
        {"favorite 1", R"({"items": [{"favorite": 1}]})", ReadErrorKind::WrongType},
        {"encrypted as a text", R"({"encrypted": "true"})", ReadErrorKind::WrongType},
        {"a number for a text", R"({"items": [{"card": {"expMonth": 12}}]})",
         ReadErrorKind::WrongType},
        {"an optional text as an object", R"({"items": [{"folderId": {}}]})",
         ReadErrorKind::WrongType},
        {"name twice", R"({"items": [{"name": "a", "name": "b"}]})", ReadErrorKind::DuplicateField},
        {"items twice", R"({"items": [], "items": []})", ReadErrorKind::DuplicateField},
        {"a null address key twice",
         R"({"items": [{"login": {"uris": [{"uri": null, "uri": ""}]}}]})",
         ReadErrorKind::DuplicateField},
        {"an item null", R"({"items": [null]})", ReadErrorKind::WrongType},
        {"an item as an array", R"({"items": [[]]})", ReadErrorKind::WrongType},
        {"items as an object", R"({"items": {}})", ReadErrorKind::WrongType},
        {"a folder as a text", R"({"folders": ["Work"]})", ReadErrorKind::WrongType},
        {"a custom field null", R"({"items": [{"fields": [null]}]})", ReadErrorKind::WrongType},
        {"a login written as an array", R"({"items": [{"type": 1, "login": ["u", "p"]}]})",
         ReadErrorKind::WrongType},
        {"a credential written as an array",
         R"({"items": [{"login": {"fido2Credentials": [[]]}}]})", ReadErrorKind::WrongType},
        {"a section as a text", R"({"items": [{"sshKey": "k"}]})", ReadErrorKind::WrongType},
        {"the export as an array", "[]", ReadErrorKind::WrongType},
        {"a second value", R"({"items": []} {})", ReadErrorKind::TrailingText},
        {"a character after the object", R"({"items": []} x)", ReadErrorKind::TrailingText},
        {"an entry's value opened at level 128",
         R"({"items": [{"other": )" + nested_arrays(125) + "}]}", ReadErrorKind::TooDeep},
        {"a skipped value opened at level 128",
         R"({"items": [{"login": {"other": )" + nested_arrays(124) + "}}]}",
         ReadErrorKind::TooDeep},
        {"a byte-order mark", "\xEF\xBB\xBF{}", ReadErrorKind::SyntaxError},
        {"a text that is not UTF-8", "{\"items\": [{\"name\": \"caf\xE9\"}]}",
         ReadErrorKind::SyntaxError},
        {"nothing", "", ReadErrorKind::SyntaxError},
        {"cut short", R"({"items": [)", ReadErrorKind::SyntaxError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = read_json_export(row.text);
        // The test stops at a text that was accepted, because there is no error to read in that
        // case.
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, row.kind) << read.error().text();
    }
}

// The word hunter2 plays a secret in a place of the wrong type: as a type, inside a card number
// and as a favourite flag. In the last text it is also an unknown key, so such a key must not
// appear in the message either.
TEST(JsonExportRecords, MessagesNameKeysNeverValues) {
    for (const char* text : {R"({"items": [{"type": "hunter2"}]})",
                             R"({"items": [{"card": {"number": ["hunter2"]}}]})",
                             R"({"hunter2": 1, "items": [{"favorite": "hunter2"}]})"}) {
        const auto read = read_json_export(text);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().text().find("hunter2"), std::string::npos) << read.error().text();
    }
    // The message names the key, the record and the accepted range, which is enough to find the
    // fault without quoting the text.
    EXPECT_EQ(read_json_export(R"({"items": [{"type": "1"}]})").error().message,
              "\"type\" of Entry: expected an integer from 0 to 255");
}

}  // namespace
}  // namespace vorlamen::vault
