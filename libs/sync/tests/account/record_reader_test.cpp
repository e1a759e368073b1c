// The reading rules every API record follows, through the records of this library.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/account/account_changes.h"
#include "sync/account/devices.h"
#include "sync/account/sign_in.h"
#include "sync/client/api_client.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"
#include "sync/records/account.h"
#include "vault/base/encoding.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;

// The lower-case form with hyphens, which uuid_text writes. The other spellings of this id in the
// tables must read back to it.
const char* const account_id_text = "6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b";

// Leaves out `name` and `avatarVersion`, the two optional keys. Every call parses a new value, so
// a helper can change its copy without touching another test's.
Json account_value() {
    return Json::parse(R"({
        "id": "6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b",
        "email": "ana@example.test",
        "locale": "pt-BR",
        "kdf": {"salt": "AAECAwQFBgcICQoLDA0ODw", "memoryKib": 19456, "iterations": 2,
                "parallelism": 1},
        "keysetVersion": 3,
        "keyset": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
        "identityEpoch": 1,
        "encryptionPublicKey": "AQID",
        "signingPublicKey": "BAUG",
        "identitySignature": "BwgJ"
    })");
}

// Takes a Json value, not a string, so a row can put null, a number or an array where the record
// expects something else.
std::string with(const char* key, Json value) {
    Json account = account_value();
    account[key] = std::move(value);
    return account.dump();
}

std::string without(const char* key) {
    Json account = account_value();
    account.erase(key);
    return account.dump();
}

// The account's text with `members` written first, before its own keys.
std::string prefixed(const std::string& members) {
    // substr(1) drops the opening brace, so the result is "{", the members, a comma and the
    // account's own keys. It is joined as text because a Json object cannot hold a key twice;
    // `members` must not be empty, or the text would start with "{,".
    return "{" + members + "," + account_value().dump().substr(1);
}

std::string nested_arrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(AccountJsonReader, ReadsTheRecord) {
    // dump(2) indents the text, so white space between the tokens is read as well.
    auto account = read_account_json(account_value().dump(2));
    ASSERT_TRUE(account) << account.error().text();
    EXPECT_EQ(uuid_text(account->id), account_id_text);
    EXPECT_EQ(account->email, "ana@example.test");
    EXPECT_EQ(account->locale, "pt-BR");
    EXPECT_EQ(vault::encode_hex(account->kdf.salt), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(account->kdf.memory_kib, 19456u);
    EXPECT_EQ(account->keyset_version, 3u);
    // Four base64url characters carry three bytes, so the 32 characters of `keyset` make 24 bytes.
    // The 22 characters of the salt make 16 without a pad.
    EXPECT_EQ(account->keyset.size(), 24u);
    EXPECT_EQ(vault::encode_hex(account->encryption_public_key), "010203");
    EXPECT_FALSE(account->name);
    EXPECT_FALSE(account->avatar_version);
}

TEST(AccountJsonReader, AcceptsWhatTheRulesAllow) {
    struct Row {
        const char* name;
        std::string text;
        // Empty both for a missing key and for null, since the reader gives the same result for
        // the two.
        std::optional<std::string> profile_name;
        std::optional<std::uint64_t> avatar_version;
    };
    // The array form of kdf lists salt, memoryKib, iterations and parallelism; 4294967295 is the
    // largest value of 32 bits. In the last row the account object is itself a level, so
    // max_json_depth - 1 arrays inside it reach the limit exactly, and the refusal table goes one
    // array further.
    const std::vector<Row> rows = {
        {"profile null", prefixed(R"("name":null,"avatarVersion":null)"), std::nullopt,
         std::nullopt},
        {"profile set", prefixed(R"("name":"Ana","avatarVersion":0)"), "Ana", 0},
        {"unknown keys of every kind",
         prefixed(R"("x":{"a":[1,{"b":null}]},"y":[true,"s",1.5,-2],"z":null)"), std::nullopt,
         std::nullopt},
        {"an unknown key twice", prefixed(R"("x":1,"x":2)"), std::nullopt, std::nullopt},
        {"upper-case id", with("id", "6F1C3A2E-8B4D-4E5F-9A0B-1C2D3E4F5A6B"), std::nullopt,
         std::nullopt},
        {"id of 32 digits", with("id", "6f1c3a2e8b4d4e5f9a0b1c2d3e4f5a6b"), std::nullopt,
         std::nullopt},
        {"id in braces", with("id", "{6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b}"), std::nullopt,
         std::nullopt},
        {"id as a URN", with("id", "urn:uuid:6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b"), std::nullopt,
         std::nullopt},
        {"largest 64-bit counter", with("keysetVersion", 18446744073709551615u), std::nullopt,
         std::nullopt},
        {"kdf with an extra key",
         with("kdf", Json::parse(R"({"salt":"","memoryKib":1,"iterations":1,"parallelism":1,
                                     "pepper":"x"})")),
         std::nullopt, std::nullopt},
        {"kdf in the array form", with("kdf", Json::parse(R"(["", 4294967295, 1, 1])")),
         std::nullopt, std::nullopt},
        {"white space around", " \t\r\n" + account_value().dump() + " \n", std::nullopt,
         std::nullopt},
        {"127 levels", prefixed(R"("x":)" + nested_arrays(vault::max_json_depth - 1)), std::nullopt,
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto account = read_account_json(row.text);
        ASSERT_TRUE(account) << account.error().text();
        // Upper case, missing hyphens, braces and the URN prefix all have to give the same id.
        EXPECT_EQ(uuid_text(account->id), account_id_text);
        EXPECT_EQ(account->name, row.profile_name);
        EXPECT_EQ(account->avatar_version, row.avatar_version);
    }
}

TEST(AccountJsonReader, RefusesWhatTheRulesRefuse) {
    using vault::ReadErrorKind;
    struct Row {
        const char* name;
        std::string text;
        ReadErrorKind kind;
    };
    // -1 for a required counter and 4294967296 for a 32-bit parameter are OutOfRange, while 1.5
    // and 18446744073709551616 are WrongType, as is -1 for the optional avatar version. The
    // identityEpoch row also repeats a key of the account, but the first bad value ends the
    // reading before the repeat is met. A second value of null still counts as a repeat. The NUL
    // row gives its length, since the string would otherwise end at the NUL.
    const std::vector<Row> rows = {
        {"no locale", without("locale"), ReadErrorKind::MissingField},
        {"locale null", with("locale", nullptr), ReadErrorKind::WrongType},
        {"email twice", prefixed(R"("email":"b@example.test")"), ReadErrorKind::DuplicateField},
        {"name twice", prefixed(R"("name":"a","name":"b")"), ReadErrorKind::DuplicateField},
        {"avatar version twice", prefixed(R"("avatarVersion":1,"avatarVersion":null)"),
         ReadErrorKind::DuplicateField},
        {"name of another type", prefixed(R"("name":5)"), ReadErrorKind::WrongType},
        {"negative avatar version", prefixed(R"("avatarVersion":-1)"), ReadErrorKind::WrongType},
        {"negative counter", with("keysetVersion", -1), ReadErrorKind::OutOfRange},
        {"fractional counter", with("keysetVersion", 1.5), ReadErrorKind::WrongType},
        {"counter as text", with("keysetVersion", "1"), ReadErrorKind::WrongType},
        {"counter past 64 bits", prefixed(R"("identityEpoch":18446744073709551616)"),
         ReadErrorKind::WrongType},
        {"32-bit parameter past its range", with("kdf", Json::parse(R"(["", 4294967296, 1, 1])")),
         ReadErrorKind::OutOfRange},
        {"kdf without parallelism",
         with("kdf", Json::parse(R"({"salt":"","memoryKib":1,"iterations":1})")),
         ReadErrorKind::MissingField},
        {"kdf array of three", with("kdf", Json::parse(R"(["", 1, 1])")),
         ReadErrorKind::WrongLength},
        {"bytes with a pad", with("keyset", "AQI="), ReadErrorKind::BadTextForm},
        {"bytes with +", with("keyset", "+/8"), ReadErrorKind::BadTextForm},
        {"bytes with white space", with("keyset", "AQ I"), ReadErrorKind::BadTextForm},
        {"bytes as a number", with("keyset", 5), ReadErrorKind::WrongType},
        {"id not a UUID", with("id", "6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6"),
         ReadErrorKind::BadTextForm},
        {"id with the URN prefix and no hyphens",
         with("id", "urn:uuid:6f1c3a2e8b4d4e5f9a0b1c2d3e4f5a6b"), ReadErrorKind::BadTextForm},
        {"the array form", R"(["6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b"])",
         ReadErrorKind::WrongShape},
        {"a string", R"("account")", ReadErrorKind::WrongType},
        {"null", "null", ReadErrorKind::WrongType},
        {"empty", "", ReadErrorKind::SyntaxError},
        {"text after the object", account_value().dump() + " x", ReadErrorKind::TrailingText},
        {"a second object", account_value().dump() + "{}", ReadErrorKind::TrailingText},
        {"text after a NUL byte", account_value().dump() + std::string("\0x", 2),
         ReadErrorKind::TrailingText},
        {"a byte order mark", "\xEF\xBB\xBF" + account_value().dump(), ReadErrorKind::SyntaxError},
        {"cut short", account_value().dump().substr(0, 40), ReadErrorKind::SyntaxError},
        {"128 levels", prefixed(R"("x":)" + nested_arrays(vault::max_json_depth)),
         ReadErrorKind::TooDeep},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto account = read_account_json(row.text);
        ASSERT_FALSE(account);
        EXPECT_EQ(account.error().kind, row.kind) << account.error().text();
        // Holds for every row, even for text that is no JSON at all: the message starts by naming
        // the record being read.
        EXPECT_TRUE(account.error().message.starts_with("struct ")) << account.error().message;
    }
}

TEST(ProfileReader, ReadsTheObjectAndAtMostTwoValues) {
    struct Row {
        const char* text;
        // Empty means the text must be refused, which differs from Profile{}, an accepted profile
        // with nothing set.
        std::optional<Profile> expected;
    };
    // The array form may stop early: [] sets nothing and ["Ana"] sets the name alone. A third
    // value is refused, though an unknown key in the object form is ignored.
    const std::vector<Row> rows = {
        {"{}", Profile{}},
        {R"({"name":"Ana","avatarVersion":4,"other":[]})", Profile{"Ana", 4}},
        {R"({"name":null,"avatarVersion":null})", Profile{}},
        {"[]", Profile{}},
        {R"(["Ana"])", Profile{"Ana", std::nullopt}},
        {R"([null, 7])", Profile{std::nullopt, 7}},
        {R"(["Ana", 7, 8])", std::nullopt},
        {R"({"name":"a","name":"b"})", std::nullopt},
        {R"({"name":5})", std::nullopt},
        {R"({"avatarVersion":"5"})", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto profile = read_profile(row.text);
        // Both sides must agree before the values are compared; after this, a profile that was
        // read means `expected` holds one too.
        ASSERT_EQ(profile.has_value(), row.expected.has_value());
        if (profile) {
            EXPECT_EQ(*profile, *row.expected);
        }
    }
}

// `members` is empty or starts with a comma. `current` is left out on purpose of the fixed part,
// so a row that does not add it yields a device that must be refused.
std::string device(const char* members) {
    return std::string(R"({"id":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9","name":"laptop",)") +
           R"("platform":"linux","createdAt":"2024-01-01T00:00:00Z")" + members + "}";
}

TEST(DevicesReader, ReadsDevicesAndRefusesOneBadDevice) {
    struct Row {
        const char* name;
        std::string text;
        bool read;
    };
    // In the object form the four optional keys may be missing. In the array form a value is known
    // by its place, so all nine must be there with null for the absent ones, and eight are
    // refused. One bad device refuses the whole list, not just itself.
    const std::vector<Row> rows = {
        {"without the optional four", R"({"devices":[)" + device(R"(,"current":true)") + "]}",
         true},
        {"the optional four null",
         R"({"devices":[)" +
             device(R"(,"lastSeenAt":null,"osVersion":null,"lastIp":null,)"
                    R"("lastLocation":null,"current":false)") +
             "]}",
         true},
        {"nine values",
         R"({"devices":[["0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9","laptop","linux","t",)"
         R"(null,null,null,null,true]]})",
         true},
        {"the array form of the list", R"([[)" + device(R"(,"current":true)") + "]]", true},
        {"empty list", R"({"devices":[]})", true},
        {"eight values",
         R"({"devices":[["0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9","laptop","linux","t",)"
         R"(null,null,null,null]]})",
         false},
        {"current null", R"({"devices":[)" + device(R"(,"current":null)") + "]}", false},
        {"current missing", R"({"devices":[)" + device("") + "]}", false},
        {"current as text", R"({"devices":[)" + device(R"(,"current":"true")") + "]}", false},
        {"one good, one bad",
         R"({"devices":[)" + device(R"(,"current":true)") + "," + device("") + "]}", false},
        {"a device that is not a record", R"({"devices":[1]})", false},
        {"no list", R"({})", false},
        {"list of another type", R"({"devices":{}})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto devices = read_devices_json(row.text);
        EXPECT_EQ(devices.has_value(), row.read) << (devices ? "" : devices.error().text());
    }

    auto listed = read_devices_json(R"({"devices":[)" +
                                    device(R"(,"lastIp":"127.0.0.1","current":true)") + "]}");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->devices.size(), 1u);
    const DeviceInfo& one = listed->devices[0];
    EXPECT_EQ(uuid_text(one.id), "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9");
    EXPECT_EQ(one.created_at, "2024-01-01T00:00:00Z");
    EXPECT_EQ(one.last_ip, "127.0.0.1");
    EXPECT_FALSE(one.last_seen_at);
    EXPECT_TRUE(one.current);
}

TEST(SignInRecords, EveryKeyRequiredAndNotNull) {
    EXPECT_TRUE(read_session_json(R"({"token":"t","expiresAt":"2024-01-01T00:00:00Z"})"));
    EXPECT_FALSE(read_session_json(R"({"token":"t","expiresAt":null})"));
    EXPECT_FALSE(read_session_json(R"({"token":"t"})"));
    // The array form follows the order of the keys, token first. The time is kept as text: "2024"
    // here and "e" below are read without being checked as dates.
    EXPECT_TRUE(read_session_json(R"(["t","2024"])"));
    // The kdf is fine, but "x" is no UUID; the next line has the same shape with a real id and is
    // read.
    EXPECT_FALSE(read_prelogin_json(R"({"accountId":"x","kdf":[ "", 1, 1, 1 ]})"));
    EXPECT_TRUE(read_prelogin_json(std::string(R"({"accountId":")") + account_id_text +
                                   R"(","kdf":["",1,1,1]})"));

    const std::string session = R"({"token":"secret","expiresAt":"e"})";
    auto signed_in = read_signed_in_json(R"({"session":)" + session + R"(,"account":)" +
                                         account_value().dump() + "}");
    ASSERT_TRUE(signed_in) << signed_in.error().text();
    EXPECT_EQ(signed_in->session.token, std::string_view("secret"));
    EXPECT_EQ(signed_in->account.email, "ana@example.test");
    // The account inside keeps its own rule: never the array form.
    EXPECT_FALSE(read_signed_in_json(R"({"session":)" + session + R"(,"account":[]})"));
    EXPECT_FALSE(read_signed_in_json(R"({"session":)" + session + "}"));
}

TEST(GenericValues, ARepeatedKeyKeepsItsPlaceAndTheLaterValue) {
    const std::string text = prefixed(R"("email":"first@example.test","name":"first")") + R"( )";
    const std::string repeated = text.substr(0, text.rfind('}')) + R"(,"name":"later"})";
    // The text reader sees both occurrences and refuses them, while parse_api_json accepts the
    // same text.
    EXPECT_FALSE(read_account_json(repeated));
    auto value = parse_api_json(repeated);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->begin().key(), "email");
    EXPECT_EQ((*value)["email"], "ana@example.test");
    EXPECT_EQ((*value)["name"], "later");
    // By now the value holds every key once, so nothing is left that shows the repeats, and the
    // same record spec reads it.
    auto account = detail::read_record<AccountJson>(*value, detail::account_json_spec);
    ASSERT_TRUE(account) << account.error().text();
    EXPECT_EQ(account->email, "ana@example.test");
    EXPECT_EQ(account->name, "later");
    // The value path applies every other rule of the text path.
    Json wrong = account_value();
    wrong["keysetVersion"] = -1;
    EXPECT_FALSE(detail::read_record<AccountJson>(wrong, detail::account_json_spec));
    EXPECT_FALSE(detail::read_record<AccountJson>(Json::array(), detail::account_json_spec));
}

TEST(GenericValues, DepthIsBoundedWithoutRecursion) {
    EXPECT_TRUE(parse_api_json(nested_arrays(vault::max_json_depth)));
    // One array more than the limit is TooDeep, where exactly max_json_depth arrays are still
    // read.
    auto deep = parse_api_json(nested_arrays(vault::max_json_depth + 1));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().kind, vault::ReadErrorKind::TooDeep);
    // Far past the limit the reader stops at it rather than descending.
    EXPECT_FALSE(parse_api_json(nested_arrays(100000)));
    // The value of an unknown key is not kept, but its depth counts all the same.
    EXPECT_FALSE(read_account_json(prefixed(R"("x":)" + nested_arrays(100000))));
    EXPECT_FALSE(parse_api_json("[1] 2"));
    EXPECT_TRUE(parse_api_json(" null\t"));
}

TEST(GenericValues, SingleValueConversions) {
    struct Row {
        Json value;
        std::string bytes;  // hex, or "-" when refused
    };
    // YWI carries 18 bits for the two bytes 6162 and its two spare bits are zero. YWJ has a spare
    // bit set, so it is refused and the same bytes have no second spelling. A lone Y has 6 bits,
    // too few for a byte. The empty text is valid and gives no bytes.
    const std::vector<Row> rows = {
        {"YWI", "6162"}, {"-_8", "fbff"}, {"", ""}, {"YWI=", "-"},  {"+/8", "-"},
        {"YWJ", "-"},    {"Y", "-"},      {7, "-"}, {nullptr, "-"}, {Json::array({"YWI"}), "-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value.dump());
        auto bytes = read_base64_bytes(row.value);
        EXPECT_EQ(bytes ? vault::encode_hex(*bytes) : "-", row.bytes);
    }
    // Reading takes upper case without hyphens, and writing gives the lower-case form with them.
    EXPECT_EQ(uuid_text(*read_uuid_value("0A1B2C3D4E5F40718293A4B5C6D7E8F9")),
              "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9");
    EXPECT_FALSE(read_uuid_value(7));
    EXPECT_FALSE(read_uuid_value("0a1b2c3d"));
    // The written form uses - and _ and no pad, which is the one form that read_base64_bytes
    // accepts above.
    EXPECT_EQ(base64_json_value(vault::Bytes{0xFB, 0xFF}), "-_8");
    EXPECT_EQ(uuid_json_value(*read_uuid_value("{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}")),
              "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9");
}

}  // namespace
}  // namespace vorlamen::sync
