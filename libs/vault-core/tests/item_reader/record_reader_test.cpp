// The records inside the content kinds: address, avatar, entity, card expiry, one-time code,
// passkeys, sign-ins, previous passwords and the password recipe.

#include <gtest/gtest.h>

#include <string>

#include "reader_test_support.h"
#include "vault/item_reader/item_reader.h"

namespace vorlamen::vault {
namespace {

using testing::content_of;
using testing::item_with_content;
using testing::login_with;
using testing::read_both;

struct FailureRow {
    const char* name;
    std::string text;
    ReadErrorKind kind;
    std::string_view message = "";  // when set, the exact message
};

// Each text is read on both paths, which must fail with the same kind. Texts with a repeated field
// are therefore kept out of these tables and go to read_item_json directly. The ASSERT leaves this
// function, so a row that reads without error also ends the rows after it.
void expect_failures(const std::vector<FailureRow>& rows) {
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto item = read_both(row.text);
        ASSERT_FALSE(item.has_value());
        EXPECT_EQ(item.error().kind, row.kind) << item.error().debug();
        // An empty message in a row means that the kind alone is compared.
        if (!row.message.empty()) {
            EXPECT_EQ(item.error().message, row.message);
        }
    }
}

// Members are raw JSON text placed after the kind, so a row can pass any value, including one of
// the wrong type.
std::string identity_with(std::string_view members) {
    return item_with_content(content_of("identity", members));
}
std::string card_with(std::string_view members) {
    return item_with_content(content_of("credit_card", members));
}
// The record is inserted as it stands, without quotes: totp_with("[]") gives the content
// {"kind":"login","totp":[]}. The view is copied to a string first because + does not join a
// literal with a string_view.
std::string totp_with(std::string_view record) {
    return login_with("\"totp\":" + std::string(record));
}
std::string passkeys_with(std::string_view list) {
    return login_with("\"passkeys\":" + std::string(list));
}
std::string recipe_with(std::string_view record) {
    return login_with("\"password_recipe\":" + std::string(record));
}

// "MTIz" is base64url of "123".
constexpr std::string_view five_required =
    R"({"credential_id":"QQ","rp_id":"example.com","user_handle":"","private_key":"MTIz",)"
    R"("created_at":-1})";

// Covers the object and array forms of the small records, and the odd values that are still read.
// The street member is not a known field and is skipped without an error.
TEST(AddressAvatarEntityExpiry, Read) {
    auto city = read_both(identity_with(R"("address":{"city":"Rio","street":"x"})"));
    ASSERT_TRUE(city.has_value()) << city.error().debug();
    const Address& address = city->content.identity()->address;
    EXPECT_EQ(address.city.view(), "Rio");
    EXPECT_TRUE(address.line1.empty() && address.country.empty());

    // In the array form the position decides the field, so the third value is the city. The list
    // may stop early, and the fields after it stay empty.
    auto lines = read_both(identity_with(R"("address":["l1","l2","c"])"));
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->content.identity()->address.city.view(), "c");
    // An address whose only member is an empty text is read, not refused.
    auto empty = read_both(identity_with(R"("address":{"line1":""})"));
    ASSERT_TRUE(empty.has_value());

    auto avatar = read_both(identity_with(R"("avatar":{"data":"AAA","media_type":"image/png"})"));
    ASSERT_TRUE(avatar.has_value());
    // Three base64url characters carry 18 bits, which make 2 whole bytes. The data also comes
    // before the media type here, as member order does not matter.
    EXPECT_EQ(avatar->content.identity()->avatar->data.size(), 2U);

    // Month 13 is read as it stands: the reader checks that a number fits its field, not that it
    // names a real month.
    auto expiry = read_both(card_with(R"("expiry":{"year":2030,"month":13})"));
    ASSERT_TRUE(expiry.has_value());
    EXPECT_EQ(expiry->content.credit_card()->expiry, (CardExpiry{13, 2030}));
    // An expiry of zeros is present, while null means that there is none. The two items must
    // compare as different, or an expiry would be lost unnoticed.
    auto zero = read_both(card_with(R"("expiry":[0,0])"));
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(zero->content.credit_card()->expiry, (CardExpiry{0, 0}));
    auto none = read_both(card_with(R"("expiry":null)"));
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->content.credit_card()->expiry.has_value());
    EXPECT_FALSE(*zero == *none);

    // The entity is written either as a plain name or as an object whose single key is the name.
    // Here read_entity is called on its own, without an item around it.
    EXPECT_EQ(read_entity(JsonValue("company")).value(), IdentityEntity::Company);
    auto entity_object = parse_json_value(R"({"person":{}})");
    EXPECT_EQ(read_entity(std::move(*entity_object)).value(), IdentityEntity::Person);
}

// 256 and 65536 are each one past what 8 and 16 bits hold and give OutOfRange, as does -1. A whole
// number written as 6.0 is WrongType instead, because the point makes it a Float.
TEST(AddressAvatarEntityExpiry, Refuses) {
    expect_failures({
        {"address field null", identity_with(R"("address":{"city":null})"),
         ReadErrorKind::WrongType},
        {"address of seven", identity_with(R"("address":["","","","","","",""])"),
         ReadErrorKind::WrongLength},
        {"address a string", identity_with(R"("address":"Rio")"), ReadErrorKind::WrongType},
        {"avatar without data", identity_with(R"("avatar":{"media_type":"m"})"),
         ReadErrorKind::MissingField},
        {"avatar empty", identity_with(R"("avatar":{})"), ReadErrorKind::MissingField},
        {"avatar data padded", identity_with(R"("avatar":{"media_type":"m","data":"AA=="})"),
         ReadErrorKind::BadTextForm},
        {"avatar of one", identity_with(R"("avatar":["m"])"), ReadErrorKind::WrongLength},
        {"avatar of three", identity_with(R"("avatar":["m","","x"])"), ReadErrorKind::WrongLength},
        {"month 256", card_with(R"("expiry":{"month":256,"year":1})"), ReadErrorKind::OutOfRange},
        {"month -1", card_with(R"("expiry":{"month":-1,"year":1})"), ReadErrorKind::OutOfRange},
        {"year 65536", card_with(R"("expiry":{"month":1,"year":65536})"),
         ReadErrorKind::OutOfRange},
        {"month 6.0", card_with(R"("expiry":{"month":6.0,"year":1})"), ReadErrorKind::WrongType},
        {"month text", card_with(R"("expiry":{"month":"06","year":1})"), ReadErrorKind::WrongType},
        {"no year", card_with(R"("expiry":{"month":1})"), ReadErrorKind::MissingField},
        {"expiry of one", card_with(R"("expiry":[1])"), ReadErrorKind::WrongLength},
        {"entity object of two", identity_with(R"("entity":{"person":null,"company":null})"),
         ReadErrorKind::WrongShape},
        {"entity array", identity_with(R"("entity":["person"])"), ReadErrorKind::WrongType},
    });
    // Both avatar fields are missing here, and the message has to name media_type.
    auto avatar = read_both(identity_with(R"("avatar":{})"));
    ASSERT_FALSE(avatar.has_value());
    EXPECT_NE(avatar.error().message.find("\"media_type\""), std::string::npos);
    // A repeated field is checked on the text path only; read_both would demand the same failure
    // from the value path, whose tree keeps repeated keys.
    auto twice = read_item_json(card_with(R"("expiry":{"month":1,"month":1,"year":2})"));
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().kind, ReadErrorKind::DuplicateField);
}

// Covers the defaults, both forms of the record and the outer limits that still pass: 8 digits and
// periods of 1 and 600 seconds.
TEST(TotpReader, Reads) {
    auto defaults = read_both(totp_with(R"({"secret":"MTIz"})"));
    ASSERT_TRUE(defaults.has_value()) << defaults.error().debug();
    const TotpRecord& record = *defaults->content.login()->totp;
    EXPECT_EQ(record.secret().size(), 3U);
    // With only a secret given, the algorithm, digits and period take the defaults checked here.
    EXPECT_EQ(record.algorithm(), TotpAlgorithm::SHA1);
    EXPECT_EQ(record.digits(), 6);
    EXPECT_EQ(record.period(), 30U);

    // The members stand in reverse order with an unknown algo added, and must still give the same
    // record as the array, whose order is secret, algorithm, digits, period.
    auto reversed = read_both(
        totp_with(R"({"period":600,"digits":8,"algorithm":"SHA512","secret":"MTIz","algo":1})"));
    auto array = read_both(totp_with(R"(["MTIz","SHA512",8,600])"));
    ASSERT_TRUE(reversed.has_value() && array.has_value());
    EXPECT_TRUE(*reversed == *array);
    EXPECT_EQ(array->content.login()->totp->algorithm(), TotpAlgorithm::SHA512);
    // The algorithm can also be an object with its name as the single key, like the entity above.
    auto one_second =
        read_both(totp_with(R"({"secret":"MTIz","period":1,"algorithm":{"SHA256":{}}})"));
    ASSERT_TRUE(one_second.has_value());
    EXPECT_EQ(one_second->content.login()->totp->algorithm(), TotpAlgorithm::SHA256);
}

// Two layers refuse a number. One that does not fit the field's type is OutOfRange, such as 300
// digits or a period of 4294967296, which is 2^32. One that fits but breaks a rule of the record
// is ValueCheck, such as 9 digits or a period of 601.
TEST(TotpReader, Refuses) {
    constexpr std::string_view bad_secret = "the secret is empty or not valid base32";
    constexpr std::string_view bad_digits = "codes must have 6 to 8 digits";
    constexpr std::string_view bad_period = "the period must be between 1 and 600 seconds";
    // The row with an empty secret, 9 digits and period 0 breaks three rules at once and fixes the
    // order of the checks: the secret's message must win.
    expect_failures({
        {"no secret", totp_with(R"({"digits":6})"), ReadErrorKind::MissingField},
        {"empty array", totp_with("[]"), ReadErrorKind::WrongLength},
        {"empty secret first", totp_with(R"({"secret":"","digits":9,"period":0})"),
         ReadErrorKind::ValueCheck, bad_secret},
        {"digits 9", totp_with(R"({"secret":"MTIz","digits":9})"), ReadErrorKind::ValueCheck,
         bad_digits},
        {"period 0", totp_with(R"({"secret":"MTIz","period":0})"), ReadErrorKind::ValueCheck,
         bad_period},
        {"period 601", totp_with(R"({"secret":"MTIz","period":601})"), ReadErrorKind::ValueCheck,
         bad_period},
        {"period beyond u32", totp_with(R"({"secret":"MTIz","period":4294967296})"),
         ReadErrorKind::OutOfRange},
        {"digits 300", totp_with(R"({"secret":"MTIz","digits":300})"), ReadErrorKind::OutOfRange},
        {"digits 6.0", totp_with(R"({"secret":"MTIz","digits":6.0})"), ReadErrorKind::WrongType},
        {"digits text", totp_with(R"({"secret":"MTIz","digits":"6"})"), ReadErrorKind::WrongType},
        {"digits null", totp_with(R"({"secret":"MTIz","digits":null})"), ReadErrorKind::WrongType},
        {"secret padded", totp_with(R"({"secret":"MTI="})"), ReadErrorKind::BadTextForm},
        {"secret with plus", totp_with(R"({"secret":"MT+z"})"), ReadErrorKind::BadTextForm},
        {"algorithm lower case", totp_with(R"({"secret":"MTIz","algorithm":"sha256"})"),
         ReadErrorKind::UnlistedName},
        {"algorithm null", totp_with(R"({"secret":"MTIz","algorithm":null})"),
         ReadErrorKind::WrongType},
        {"five values", totp_with(R"(["MTIz","SHA1",6,30,1])"), ReadErrorKind::WrongLength},
        {"totp a string", totp_with(R"("MTIz")"), ReadErrorKind::WrongType},
    });
    // A second secret is refused even though its value equals the first.
    auto twice = read_item_json(totp_with(R"({"secret":"MTIz","secret":"MTIz"})"));
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().kind, ReadErrorKind::DuplicateField);
    // Calls the error function directly, so its wording and the one the reader reports for bad
    // digits cannot drift apart.
    EXPECT_EQ(totp_parameter_error(TotpParameterFailure::BadDigits).message, bad_digits);
}

// Five fields are required and the other three have defaults. An empty user_handle counts as
// given, and a created_at below zero is accepted.
TEST(PasskeyReader, Reads) {
    auto minimal = read_both(passkeys_with("[" + std::string(five_required) + "]"));
    ASSERT_TRUE(minimal.has_value()) << minimal.error().debug();
    const Passkey& passkey = minimal->content.login()->passkeys.at(0);
    // Two base64url characters carry 12 bits: one byte, here 0x41, and four spare bits.
    EXPECT_EQ(passkey.credential_id.size(), 1U);
    EXPECT_EQ(passkey.credential_id[0], 0x41);
    EXPECT_TRUE(passkey.user_handle.empty());
    EXPECT_TRUE(passkey.user_name.empty() && passkey.user_display_name.empty());
    EXPECT_EQ(passkey.sign_count, 0U);
    EXPECT_EQ(passkey.created_at, -1);

    // The array form lists all eight fields in order. The sign count is 2^32 - 1, the largest that
    // 32 bits hold.
    auto array =
        read_both(passkeys_with(R"([["QQ","example.com","","u","U","MTIz",4294967295,5]])"));
    // The unknown transports member appears twice with different types and is still ignored, so
    // the rule against repeats covers known fields only.
    auto object = read_both(passkeys_with(
        R"([{"credential_id":"QQ","rp_id":"example.com","user_handle":"","user_name":"u",)"
        R"("user_display_name":"U","private_key":"MTIz","sign_count":4294967295,"created_at":5,)"
        R"("transports":["usb"],"transports":1}])"));
    ASSERT_TRUE(array.has_value() && object.has_value()) << array.error().debug();
    EXPECT_TRUE(*array == *object);
    // An empty list is valid and leaves the login without passkeys, while null in its place is
    // refused in the next test.
    auto none = read_both(passkeys_with("[]"));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->content.login()->passkeys.empty());
}

TEST(PasskeyReader, Refuses) {
    // Wraps one passkey, given as raw JSON text, in a list of its own.
    const auto one = [](std::string_view passkey) {
        return passkeys_with("[" + std::string(passkey) + "]");
    };
    // Several rows hold just one bad member and lack required ones. {"sign_count":-1} must give
    // OutOfRange and not MissingField, so a bad value is reported before the check for missing
    // fields.
    expect_failures({
        {"no created_at",
         one(R"({"credential_id":"QQ","rp_id":"r","user_handle":"","private_key":"MTIz"})"),
         ReadErrorKind::MissingField},
        {"empty object", one("{}"), ReadErrorKind::MissingField},
        {"sign_count too large", one(R"({"sign_count":4294967296})"), ReadErrorKind::OutOfRange},
        {"sign_count -1", one(R"({"sign_count":-1})"), ReadErrorKind::OutOfRange},
        {"sign_count null", one(R"({"sign_count":null})"), ReadErrorKind::WrongType},
        {"sign_count 1.0", one(R"({"sign_count":1.0})"), ReadErrorKind::WrongType},
        {"created_at too large", one(R"({"created_at":9223372036854775808})"),
         ReadErrorKind::OutOfRange},
        {"user_name null", one(R"({"user_name":null})"), ReadErrorKind::WrongType},
        {"private key padded", one(R"({"private_key":"MTI="})"), ReadErrorKind::BadTextForm},
        {"passkeys null", passkeys_with("null"), ReadErrorKind::WrongType},
        {"null passkey", one("null"), ReadErrorKind::WrongType},
        {"passkey a text", one(R"("QQ")"), ReadErrorKind::WrongType},
    });
    // rp_id, private_key and created_at are all missing, and the message names the first of them
    // in field order.
    auto names = read_both(one(R"({"credential_id":"QQ","user_handle":""})"));
    ASSERT_FALSE(names.has_value());
    EXPECT_NE(names.error().message.find("\"rp_id\""), std::string::npos);
    auto first = read_both(one("{}"));
    EXPECT_NE(first.error().message.find("\"credential_id\""), std::string::npos);

    // The array-form length table.
    const std::string values[] = {R"("QQ")",   R"("r")", R"("")", R"("u")", R"("U")",
                                  R"("MTIz")", "0",      "5",     "6"};
    // Indexed by the number of values given; the entry is the position, counted from 0, that the
    // message must name. With 3 or 4 values it is 5, the private key, because the two names at
    // positions 3 and 4 have defaults. With 6 values it is 7, since the sign count at 6 has a
    // default too.
    const std::size_t position_for_length[] = {0, 1, 2, 5, 5, 5, 7, 7};
    // Runs from no values to one too many. With 9 the loop uses the extra last entry of values,
    // and the message gives the array's length instead of a position.
    for (std::size_t length = 0; length <= 9; ++length) {
        SCOPED_TRACE(length);
        std::string array = "[";
        for (std::size_t i = 0; i < length; ++i) {
            array += (i > 0 ? "," : "") + values[i];
        }
        array += "]";
        auto item = read_both(one(array));
        // Eight values is the one length that reads. Defaults do not let this array stop early,
        // unlike those of the address and the recipe.
        if (length == 8) {
            EXPECT_TRUE(item.has_value());
            continue;
        }
        ASSERT_FALSE(item.has_value());
        EXPECT_EQ(item.error().kind, ReadErrorKind::WrongLength);
        const std::string expected = length < 8
                                         ? "position " + std::to_string(position_for_length[length])
                                         : "an array of 9 values";
        EXPECT_NE(item.error().message.find(expected), std::string::npos) << item.error().message;
    }
    auto twice = read_item_json(one(R"({"rp_id":"a","rp_id":"a"})"));
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().kind, ReadErrorKind::DuplicateField);
}

// A sign-in has no required field, so {} reads as a default SignIn. A previous password needs both
// its text and its time.
TEST(SignInAndPreviousPasswordReaders, ReadAndRefuse) {
    auto empty = read_both(login_with(R"("sign_ins":[{}],"previous_passwords":[])"));
    ASSERT_TRUE(empty.has_value());
    ASSERT_EQ(empty->content.login()->sign_ins.size(), 1U);
    EXPECT_TRUE(empty->content.login()->sign_ins[0] == SignIn{});
    // Object and array forms may be mixed in one list. The provider keeps its surrounding spaces,
    // and the urls member does not stop the reading.
    auto urls = read_both(login_with(
        R"("sign_ins":[{"provider":" GitHub ","account":"a","urls":["x"]},["google"]])"));
    ASSERT_TRUE(urls.has_value());
    EXPECT_EQ(urls->content.login()->sign_ins[0].provider.view(), " GitHub ");
    EXPECT_EQ(urls->content.login()->sign_ins[1].provider.view(), "google");

    // Builds entries with even times positive and odd ones negative: the second is
    // {"password":"p1","replaced_at":-1}. All twelve must come back, so a limit on the history in
    // the reader would fail here.
    std::string twelve;
    for (int i = 0; i < 12; ++i) {
        twelve += (i > 0 ? "," : "") + std::string(R"({"password":"p)") + std::to_string(i) +
                  R"(","replaced_at":)" + std::to_string(i % 2 == 0 ? i : -i) + "}";
    }
    auto history = read_both(login_with(R"("previous_passwords":[)" + twelve + "]"));
    ASSERT_TRUE(history.has_value());
    ASSERT_EQ(history->content.login()->previous_passwords.size(), 12U);
    EXPECT_EQ(history->content.login()->previous_passwords[11].password.view(), "p11");
    EXPECT_EQ(history->content.login()->previous_passwords[11].replaced_at, -11);

    // 9223372036854775808 is 2^63, one past the largest signed 64-bit number, so it is OutOfRange,
    // while 1.5 is WrongType.
    expect_failures({
        {"sign_ins null", login_with(R"("sign_ins":null)"), ReadErrorKind::WrongType},
        {"sign-in of three", login_with(R"("sign_ins":[["a","b","c"]])"),
         ReadErrorKind::WrongLength},
        {"provider null", login_with(R"("sign_ins":[{"provider":null}])"),
         ReadErrorKind::WrongType},
        {"only a password", login_with(R"("previous_passwords":[{"password":"p"}])"),
         ReadErrorKind::MissingField},
        {"empty previous", login_with(R"("previous_passwords":[{}])"), ReadErrorKind::MissingField},
        {"empty previous array", login_with(R"("previous_passwords":[[]])"),
         ReadErrorKind::WrongLength},
        {"replaced_at too large",
         login_with(R"("previous_passwords":[{"password":"p","replaced_at":9223372036854775808}])"),
         ReadErrorKind::OutOfRange},
        {"replaced_at 1.5",
         login_with(R"("previous_passwords":[{"password":"p","replaced_at":1.5}])"),
         ReadErrorKind::WrongType},
    });
    // Both fields are missing, and the message names the password, which comes first.
    auto named = read_both(login_with(R"("previous_passwords":[{}])"));
    EXPECT_NE(named.error().message.find("\"password\""), std::string::npos);
}

TEST(PasswordRecipeReader, Reads) {
    // All recipe fields are optional in both forms, so the empty object and the empty array must
    // equal a default recipe.
    for (const std::string& recipe : {std::string("{}"), std::string("[]")}) {
        SCOPED_TRACE(recipe);
        auto item = read_both(recipe_with(recipe));
        ASSERT_TRUE(item.has_value());
        EXPECT_TRUE(*item->content.login()->password_recipe == PasswordRecipe{});
    }
    // The array stops after style and length. The fields after them keep their defaults, here
    // symbols on and avoid_ambiguous off.
    auto easy = read_both(recipe_with(R"(["easy_to_type",12])"));
    ASSERT_TRUE(easy.has_value());
    const PasswordRecipe& recipe = *easy->content.login()->password_recipe;
    EXPECT_EQ(recipe.style, PasswordStyle::EasyToType);
    EXPECT_EQ(recipe.length, 12U);
    EXPECT_TRUE(recipe.symbols);
    EXPECT_FALSE(recipe.avoid_ambiguous);

    // The length is 2^64 - 1, which a detour through a floating-point number would round. The
    // switches are set against the defaults where those are known from above, so a member that was
    // skipped would show.
    auto full = read_both(recipe_with(
        R"({"style":{"easy_to_type":{}},"length":18446744073709551615,"lowercase":false,)"
        R"("uppercase":false,"digits":false,"symbols":false,"avoid_ambiguous":true,"excluded":"0O"})"));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->content.login()->password_recipe->length, 18446744073709551615U);
    EXPECT_EQ(full->content.login()->password_recipe->excluded, "0O");
    // A length of 0 is read without complaint, and the entry in the style object may be null as
    // well as {}.
    auto zero = read_both(recipe_with(R"({"length":0,"style":{"random":null}})"));
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(zero->content.login()->password_recipe->length, 0U);
}

// A style fails in three ways: UnlistedName for an unknown name, where case matters, WrongShape
// for an object without an entry, and WrongType for a value that is neither form or an entry such
// as 5.
TEST(PasswordRecipeReader, Refuses) {
    expect_failures({
        {"nine values", recipe_with(R"(["random",1,true,true,true,true,false,"",1])"),
         ReadErrorKind::WrongLength},
        {"length -1", recipe_with(R"({"length":-1})"), ReadErrorKind::OutOfRange},
        {"length 12.0", recipe_with(R"({"length":12.0})"), ReadErrorKind::WrongType},
        {"lowercase null", recipe_with(R"({"lowercase":null})"), ReadErrorKind::WrongType},
        {"lowercase 1", recipe_with(R"({"lowercase":1})"), ReadErrorKind::WrongType},
        {"style Random", recipe_with(R"({"style":"Random"})"), ReadErrorKind::UnlistedName},
        {"style 1", recipe_with(R"({"style":1})"), ReadErrorKind::WrongType},
        {"style null", recipe_with(R"({"style":null})"), ReadErrorKind::WrongType},
        {"style entry 5", recipe_with(R"({"style":{"random":5}})"), ReadErrorKind::WrongType},
        {"style empty object", recipe_with(R"({"style":{}})"), ReadErrorKind::WrongShape},
        {"excluded null", recipe_with(R"({"excluded":null})"), ReadErrorKind::WrongType},
        {"recipe a number", recipe_with("5"), ReadErrorKind::WrongType},
    });
    // As with the other records, a repeat fails on the text path even when both values agree.
    auto twice = read_item_json(recipe_with(R"({"symbols":true,"symbols":true})"));
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().kind, ReadErrorKind::DuplicateField);
}

}  // namespace
}  // namespace vorlamen::vault
