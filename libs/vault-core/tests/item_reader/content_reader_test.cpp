// The content envelope and the kind readers.

#include <gtest/gtest.h>

#include <string>

#include "reader_test_support.h"
#include "vault/item_reader/item_reader.h"

namespace vorlamen::vault {
namespace {

using testing::content_of;
using testing::item_with_content;
using testing::read_both;

// Reads `content` as an item's content on both paths.
std::expected<Item, ReadError> read_content(std::string_view content) {
    return read_both(item_with_content(content));
}

// The content is an owned string because many rows build theirs at run time with content_of, and
// the temporaries would be gone before the rows are read.
struct FailureRow {
    const char* name;
    std::string content;
    ReadErrorKind kind;
};

// A row that is read successfully ends the helper at once, since error() may not be called on it,
// and the rows after it are not tried. A wrong error kind is only noted, with the error's debug
// text, and the loop goes on.
void expect_content_failures(const std::vector<FailureRow>& rows) {
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto item = read_content(row.content);
        ASSERT_FALSE(item.has_value());
        EXPECT_EQ(item.error().kind, row.kind) << item.error().debug();
    }
}

// Fields that come before the kind must still reach the login reader, so "username" may not be
// dropped or judged until the kind is known. Both orders have to give equal items.
TEST(ContentEnvelope, KindMayStandAnywhere) {
    auto first = read_content(R"({"kind":"login","username":"u","password":"p"})");
    auto last = read_content(R"({"username":"u","password":"p","kind":"login"})");
    ASSERT_TRUE(first.has_value() && last.has_value());
    EXPECT_TRUE(*first == *last);
    EXPECT_EQ(first->content.login()->password.view(), "p");
}

TEST(ContentEnvelope, Refuses) {
    // Kind names match exactly, so "Login" is unlisted and the key "Kind" does not count as a kind
    // at all. In list form the first value is the kind: "[]" lacks it, while "[1]" has one of the
    // wrong type. The last two rows show that the kind is judged before any field, as the bad
    // password is not what gets reported.
    expect_content_failures({
        {"kind with a capital", R"({"kind":"Wifi"})", ReadErrorKind::UnlistedName},
        {"kind Login", R"({"kind":"Login"})", ReadErrorKind::UnlistedName},
        {"kind note", R"({"kind":"note"})", ReadErrorKind::UnlistedName},
        {"kind a number", R"({"kind":7})", ReadErrorKind::WrongType},
        {"kind null", R"({"kind":null})", ReadErrorKind::WrongType},
        {"empty object", "{}", ReadErrorKind::MissingField},
        {"Kind is another key", R"({"Kind":"login"})", ReadErrorKind::MissingField},
        {"empty list", "[]", ReadErrorKind::MissingField},
        {"list starting with a number", "[1]", ReadErrorKind::WrongType},
        {"note list with more", R"(["secure_note",1])", ReadErrorKind::WrongLength},
        {"content null", "null", ReadErrorKind::WrongType},
        {"content a string", R"("login")", ReadErrorKind::WrongType},
        {"content true", "true", ReadErrorKind::WrongType},
        {"unlisted kind before a bad field", R"({"kind":"x","password":5})",
         ReadErrorKind::UnlistedName},
        {"missing kind before a bad field", R"({"password":5})", ReadErrorKind::MissingField},
    });
    auto message = read_content(R"({"kind":"note"})");
    ASSERT_FALSE(message.has_value());
    // The two literals join into one string, so the message must list all eight stored names in
    // exactly this order and punctuation, with "sign_in" among them.
    EXPECT_NE(message.error().message.find(
                  R"("login", "secure_note", "credit_card", "identity", "api_key", "sign_in", )"
                  R"("account", "wifi")"),
              std::string::npos)
        << message.error().message;

    // A second kind is refused even when it repeats the same value, and a later kind does not
    // override the first. These texts go through read_item_json alone, not through both paths.
    for (const std::string& content :
         {std::string(R"({"kind":"login","kind":"login"})"),
          std::string(R"({"kind":"wifi","ssid":"a","kind":"login"})")}) {
        auto twice = read_item_json(item_with_content(content));
        ASSERT_FALSE(twice.has_value());
        EXPECT_EQ(twice.error().kind, ReadErrorKind::DuplicateField);
    }
}

TEST(ContentEnvelope, SecureNotesDropTheirEntries) {
    // In object form a note ignores all its other entries, nested ones and a numeric password
    // included. The list form passes only with the kind alone, since an extra value is a
    // WrongLength error.
    for (const std::string& content :
         {std::string(R"({"kind":"secure_note","text":"x","o":{"a":[1]},"l":[1,2],"password":5})"),
          std::string(R"(["secure_note"])")}) {
        SCOPED_TRACE(content);
        auto item = read_content(content);
        ASSERT_TRUE(item.has_value()) << item.error().debug();
        EXPECT_EQ(item->content.kind(), ContentKind::SecureNote);
    }
}

// A stored sign-in turns into a login whose single sign-in entry holds the provider and account.
// The account also becomes the username, the URLs carry over, and the rest stays empty.
TEST(ContentEnvelope, SignInBecomesALogin) {
    struct Row {
        const char* name;
        std::string provider;
        std::string_view expected;
    };
    const Row rows[] = {
        {"display name with spaces", " GitHub ", "github"},
        {"capitals with spaces", " GOOGLE ", "google"},
        {"unicode white space", "\u3000Okta\u00a0", "okta"},
        {"single letter", "X", "x"},
        {"unknown provider", "  Mastodon ", "Mastodon"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The provider is pasted into the JSON without escaping, so a row must not contain quotes
        // or backslashes.
        auto item = read_content(content_of(
            "sign_in", R"("provider":")" + row.provider + R"(","account":"A","urls":["u"])"));
        ASSERT_TRUE(item.has_value()) << item.error().debug();
        const Login* login = item->content.login();
        // Stops here if the content was not turned into a login, because the lines below go
        // through this pointer.
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->username.view(), "A");
        EXPECT_TRUE(login->password.empty());
        ASSERT_EQ(login->urls.size(), 1U);
        EXPECT_EQ(login->urls[0].view(), "u");
        ASSERT_EQ(login->sign_ins.size(), 1U);
        EXPECT_EQ(login->sign_ins[0].provider.view(), row.expected);
        EXPECT_EQ(login->sign_ins[0].account.view(), "A");
        EXPECT_FALSE(login->totp.has_value());
        EXPECT_TRUE(login->passkeys.empty());
        EXPECT_TRUE(login->previous_passwords.empty());
        EXPECT_FALSE(login->password_recipe.has_value());
    }
    // With no values at all, there is still one sign-in entry with an empty provider, not an empty
    // list.
    auto bare = read_content(R"(["sign_in"])");
    ASSERT_TRUE(bare.has_value());
    ASSERT_EQ(bare->content.login()->sign_ins.size(), 1U);
    EXPECT_TRUE(bare->content.login()->sign_ins[0].provider.empty());
}

// No field of these six kinds is required: with only the kind given, the result equals a
// default-constructed record. The identity case uses the list form to show that the same holds
// there.
TEST(KindReaders, EachKindAloneTakesItsDefaults) {
    auto login = read_content(content_of("login"));
    ASSERT_TRUE(login.has_value());
    EXPECT_TRUE(*login->content.login() == Login{});

    auto card = read_content(content_of("credit_card"));
    ASSERT_TRUE(card.has_value());
    EXPECT_TRUE(*card->content.credit_card() == CreditCard{});

    auto identity = read_content(R"(["identity"])");
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(*identity->content.identity() == Identity{});
    // States the default entity outright, because the comparison above would still pass if the
    // default itself changed.
    EXPECT_EQ(identity->content.identity()->entity, IdentityEntity::Person);

    auto key = read_content(content_of("api_key"));
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(*key->content.api_key() == ApiKey{});

    auto account = read_content(content_of("account"));
    ASSERT_TRUE(account.has_value());
    EXPECT_TRUE(*account->content.account() == AccountCode{});

    auto wifi = read_content(content_of("wifi"));
    ASSERT_TRUE(wifi.has_value());
    EXPECT_TRUE(*wifi->content.wifi() == Wifi{});
}

TEST(KindReaders, ReadValuesAndTheListForm) {
    // In list form the values after the kind fill the fields in their declared order, and a
    // shorter list leaves the remaining fields at their defaults.
    auto login = read_content(R"(["login","u","p"])");
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->content.login()->username.view(), "u");
    EXPECT_EQ(login->content.login()->password.view(), "p");

    // URLs keep their order, repeats and empty strings, so all three stay. "Username" and "url"
    // are not field names and are ignored without an error, which leaves the username empty.
    auto urls =
        read_content(content_of("login", R"("urls":["a","","a"],"Username":"x","url":"y")"));
    ASSERT_TRUE(urls.has_value());
    ASSERT_EQ(urls->content.login()->urls.size(), 3U);
    EXPECT_EQ(urls->content.login()->urls[2].view(), "a");
    EXPECT_TRUE(urls->content.login()->username.empty());

    // Null means absent for optional fields only. The same null for the password or the URLs is
    // refused as a wrong type in the next test.
    auto nulls = read_content(content_of("login", R"("totp":null,"password_recipe":null)"));
    ASSERT_TRUE(nulls.has_value());
    EXPECT_FALSE(nulls->content.login()->totp.has_value());

    auto wifi = read_content(R"(["wifi","net","pw","wpa3"])");
    ASSERT_TRUE(wifi.has_value());
    EXPECT_EQ(wifi->content.wifi()->ssid.view(), "net");
    EXPECT_EQ(wifi->content.wifi()->security, WifiSecurity::Wpa3);
    // Leaving out the trailing security value gives no security, which is different from
    // WifiSecurity::Open.
    auto open = read_content(R"(["wifi","net"])");
    ASSERT_TRUE(open.has_value());
    EXPECT_FALSE(open->content.wifi()->security.has_value());
    // An enumeration value may also be written as an object whose one key is the name, holding
    // null or an empty object. Other values are refused, such as 1 in {"wep":1}.
    auto wep = read_content(content_of("wifi", R"("security":{"wep":null})"));
    ASSERT_TRUE(wep.has_value());
    EXPECT_EQ(wep->content.wifi()->security, WifiSecurity::Wep);
    auto empty_object = read_content(content_of("wifi", R"("security":{"open":{}})"));
    ASSERT_TRUE(empty_object.has_value());
    EXPECT_EQ(empty_object->content.wifi()->security, WifiSecurity::Open);
    auto no_security = read_content(content_of("wifi", R"("security":null)"));
    ASSERT_TRUE(no_security.has_value());
    EXPECT_FALSE(no_security->content.wifi()->security.has_value());

    // "exp" is an unlisted key and is skipped, so the result is -1 and not 5. Negative times are
    // accepted.
    auto key = read_content(content_of("api_key", R"("exp":5,"expires_at":-1)"));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->content.api_key()->expires_at, -1);
    // This is the largest signed 64-bit integer. One more, 9223372036854775808, is an OutOfRange
    // error in the next test.
    auto max_key = read_content(content_of("api_key", R"("expires_at":9223372036854775807)"));
    ASSERT_TRUE(max_key.has_value());
    EXPECT_EQ(max_key->content.api_key()->expires_at, std::numeric_limits<std::int64_t>::max());
    // A null expires_at does not fall back to "exp".
    auto exp_only = read_content(content_of("api_key", R"("exp":5,"expires_at":null)"));
    ASSERT_TRUE(exp_only.has_value());
    EXPECT_FALSE(exp_only->content.api_key()->expires_at.has_value());

    // The object form of a name works for the identity's entity too, not only for Wi-Fi security.
    auto company = read_content(content_of("identity", R"("entity":{"company":null})"));
    ASSERT_TRUE(company.has_value());
    EXPECT_EQ(company->content.identity()->entity, IdentityEntity::Company);
    auto no_avatar = read_content(content_of("identity", R"("avatar":null,"tax_id":"t")"));
    ASSERT_TRUE(no_avatar.has_value());
    EXPECT_FALSE(no_avatar->content.identity()->avatar.has_value());
    EXPECT_EQ(no_avatar->content.identity()->tax_id.view(), "t");

    // The null holds the expiry's place, so "123" lands in the security code and "0000" in the
    // PIN. Dropping it would shift both values by one field.
    auto card = read_content(R"(["credit_card","Bank","Ana","4111",null,"123","0000"])");
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->content.credit_card()->pin.view(), "0000");
    EXPECT_FALSE(card->content.credit_card()->expiry.has_value());

    auto account = read_content(R"(["account","a@b","V1-code"])");
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->content.account()->code.view(), "V1-code");
}

TEST(KindReaders, Refuses) {
    // The list rows each carry one value too many: nine for the eight fields of a login, three for
    // the two of an account, four for the three of a Wi-Fi network. Among the numbers, an integer
    // that does not fit is OutOfRange, whereas 1.5 is a WrongType. An empty object as security has
    // no name to match and is a WrongShape.
    expect_content_failures({
        {"password null", content_of("login", R"("password":null)"), ReadErrorKind::WrongType},
        {"urls null", content_of("login", R"("urls":null)"), ReadErrorKind::WrongType},
        {"urls a string", content_of("login", R"("urls":"a")"), ReadErrorKind::WrongType},
        {"url then number", content_of("login", R"("urls":["a",5])"), ReadErrorKind::WrongType},
        {"passkeys null", content_of("login", R"("passkeys":null)"), ReadErrorKind::WrongType},
        {"login of nine values", R"(["login","","",[],null,[],[],[],null,1])",
         ReadErrorKind::WrongLength},
        {"card number null", content_of("credit_card", R"("number":null)"),
         ReadErrorKind::WrongType},
        {"card number a number", content_of("credit_card", R"("number":4111)"),
         ReadErrorKind::WrongType},
        {"entity null", content_of("identity", R"("entity":null)"), ReadErrorKind::WrongType},
        {"entity Person", content_of("identity", R"("entity":"Person")"),
         ReadErrorKind::UnlistedName},
        {"entity 1", content_of("identity", R"("entity":1)"), ReadErrorKind::WrongType},
        {"address null", content_of("identity", R"("address":null)"), ReadErrorKind::WrongType},
        {"expires_at too large", content_of("api_key", R"("expires_at":9223372036854775808)"),
         ReadErrorKind::OutOfRange},
        {"expires_at fraction", content_of("api_key", R"("expires_at":1.5)"),
         ReadErrorKind::WrongType},
        {"security WPA2", content_of("wifi", R"("security":"WPA2")"), ReadErrorKind::UnlistedName},
        {"security 2", content_of("wifi", R"("security":2)"), ReadErrorKind::WrongType},
        {"security empty object", content_of("wifi", R"("security":{})"),
         ReadErrorKind::WrongShape},
        {"security entry 1", content_of("wifi", R"("security":{"wep":1})"),
         ReadErrorKind::WrongType},
        {"sign-in urls a string", content_of("sign_in", R"("urls":"https://a")"),
         ReadErrorKind::WrongType},
        {"account of three", R"(["account","a","b","c"])", ReadErrorKind::WrongLength},
        {"wifi of four", R"(["wifi","a","b","wpa2",1])", ReadErrorKind::WrongLength},
    });
    auto names = read_content(content_of("wifi", R"("security":"WPA2")"));
    ASSERT_FALSE(names.has_value());
    // The message has to give the accepted names in this exact order, so reordering the
    // enumeration's names breaks this check.
    EXPECT_NE(names.error().message.find(R"("wpa2", "wpa3", "wep", "open")"), std::string::npos);
    auto length = read_content(R"(["account","a","b","c"])");
    ASSERT_FALSE(length.has_value());
    // The count in the message leaves out the kind: the list has four entries, of which three are
    // values.
    EXPECT_NE(length.error().message.find("3 values"), std::string::npos) << length.error().message;

    // A listed field given twice is refused even if both values agree, as with the password here.
    // The line in the error is optional, but for a duplicate it must be set.
    for (const std::string& content : {content_of("login", R"("password":"a","password":"a")"),
                                       content_of("wifi", R"("ssid":"a","ssid":"b")")}) {
        auto twice = read_item_json(item_with_content(content));
        ASSERT_FALSE(twice.has_value());
        EXPECT_EQ(twice.error().kind, ReadErrorKind::DuplicateField);
        EXPECT_TRUE(twice.error().line.has_value());
    }
    // Unlisted keys are skipped without a check for repeats, so "x" may appear twice.
    auto unlisted_twice = read_content(content_of("login", R"("x":1,"x":2)"));
    EXPECT_TRUE(unlisted_twice.has_value());
}

TEST(KindReaders, ReadStandingAlone) {
    // No kind is given here, because read_wifi takes just the fields. The envelope has already
    // been dealt with when a kind reader is called.
    auto held = parse_json_value(R"({"ssid":"a","password":"b"})");
    ASSERT_TRUE(held.has_value());
    // The parsed value is handed over by move and must not be used afterwards.
    auto wifi = read_wifi(std::move(*held));
    ASSERT_TRUE(wifi.has_value());
    EXPECT_EQ(wifi->password.view(), "b");

    // read_stored_content does take the envelope, so the list starts with the kind. The 7 is the
    // fourth value after it, which is the place of expires_at.
    auto content = parse_json_value(R"(["api_key","id","s","h",7])");
    ASSERT_TRUE(content.has_value());
    auto stored = read_stored_content(std::move(*content));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->api_key()->expires_at, 7);

    // StoredKind has an entry for sign-ins that ContentKind lacks, since it describes what may be
    // stored and not what an item holds.
    EXPECT_EQ(read_content_kind("sign_in"), StoredKind::SignIn);
    EXPECT_FALSE(read_content_kind("Sign_in").has_value());
    // There are two levels here: the outer result tells whether the read worked, the inner
    // optional whether there was a number. A default JsonValue reads as null, which is a success
    // without a number.
    EXPECT_EQ(read_optional_integer(JsonValue()).value(), std::nullopt);
    EXPECT_EQ(read_optional_integer(JsonValue(std::int64_t{-3})).value(), -3);
    // read_wifi_security takes a JSON value, while match_wifi_security takes the bare name. The
    // latter is case-sensitive, so "WEP" is unlisted.
    EXPECT_EQ(read_wifi_security(JsonValue("open")).value(), WifiSecurity::Open);
    EXPECT_EQ(match_wifi_security("wep").value(), WifiSecurity::Wep);
    EXPECT_EQ(match_wifi_security("WEP").error().kind, ReadErrorKind::UnlistedName);
}

}  // namespace
}  // namespace vorlamen::vault
