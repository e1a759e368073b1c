// The zipped export's field values, sign-in detection and the mapping of entries to items.

#include "vault/transfer/zipped_export_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/transfer/zipped_export.h"

namespace vorlamen::vault {
namespace {

using namespace zipped_export;
using Kind = FieldValue::Kind;

// Milliseconds since the Unix epoch, the unit the mapped items use. An entry with no createdAt is
// expected to get exactly this time.
constexpr std::int64_t clock_time = 1'750'000'000'000;

// EXPECT and not ASSERT, because an ASSERT needs a function that returns void. After a failed
// parse the test goes on with a default JsonValue, and the failure message shows the text.
JsonValue parsed(std::string_view text) {
    auto value = parse_json_value(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? std::move(*value) : JsonValue();
}

// The custom fields a value adds, as "label=value (kind)" lines.
std::string added(const FieldValue& value, std::string_view label = "L") {
    // A fresh draft for each call, so the text shows what this one value added and nothing from an
    // earlier row.
    ImportDraft draft;
    add_field_value(value, draft, label);
    std::string text;
    for (const CustomField& field : draft.fields) {
        // Each field ends its own line, so an empty result means that no field was added. A line
        // break inside a value stays visible too: an address gives "L=street\nBR (text)\n".
        text += std::string(field.label.view()) + "=" + std::string(field.value.view()) + " (" +
                std::string(field_kind_name(field.kind)) + ")\n";
    }
    return text;
}

TEST(ZippedExportFields, ClassifiesTheFirstMember) {
    struct Row {
        const char* value;   // the field's value object
        const char* fields;  // what add_field_value adds under "L"
    };
    // Dates count seconds from 1970: -86400 is one day before it, so 1969-12-31.
    // 9223372036854775808 is 2^63, one past a signed 64-bit number, and adds nothing, as 1.5 does.
    // A monthYear is year * 100 + month: 202707 gives 07/2027, months 0 and 13 are dropped, and
    // 6553601 splits into month 1 of year 65536, one more than 16 bits hold. An address skips its
    // empty city and puts the country in capitals.
    const Row rows[] = {
        {R"({"string":"  padded  "})", "L=padded (text)\n"},
        {R"({"string":"   "})", ""},
        {R"({"concealed":"s"})", "L=s (concealed)\n"},
        {R"({"creditCardNumber":"4111"})", "L=4111 (concealed)\n"},
        {R"({"totp":"JBSWY3DP"})", "L=JBSWY3DP (concealed)\n"},
        {R"({"email":"a@b.c"})", "L=a@b.c (email)\n"},
        {R"({"email":{"email_address":" a@b.c "}})", "L=a@b.c (email)\n"},
        {R"({"url":"https://x"})", "L=https://x (url)\n"},
        {R"({"date":1700000000})", "L=2023-11-14 (text)\n"},
        {R"({"date":-86400})", "L=1969-12-31 (text)\n"},
        {R"({"date":1.5})", ""},
        {R"({"date":9223372036854775808})", ""},
        {R"({"monthYear":202707})", "L=07/2027 (text)\n"},
        {R"({"monthYear":202713})", ""},
        {R"({"monthYear":202700})", ""},
        {R"({"monthYear":6553601})", ""},
        {R"({"number":42})", "L=42 (text)\n"},
        {R"({"number":-4.5})", "L=-4.5 (text)\n"},
        {R"({"file":{"name":"a"}})", ""},
        {R"({"file":"a"})", ""},
        {R"({"file":3})", ""},
        {R"({"address":{"street":"street","city":"","country":"br"}})", "L=street\nBR (text)\n"},
        {R"({"address":{"street":1}})", ""},
        {R"({"sshKey":{"privateKey":"k"}})", "L=k (concealed)\n"},
        {R"({"sshKey":{"privateKey":"k","metadata":{"publicKey":"p","fingerprint":"f"}}})",
         "L=k (concealed)\npublic key=p (text)\nfingerprint=f (text)\n"},
        {R"({"string":"first","concealed":"second"})", "L=first (text)\n"},
        {R"({"menu":null})", ""},
        {R"({"menu":true})", ""},
        {R"({"menu":["a"]})", ""},
        {R"({"other":{"a":"b"}})", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const JsonValue value = parsed(row.value);
        // The first member alone decides the kind, so the row with both "string" and "concealed"
        // gives just "first". Each row needs at least one member for front() to be valid, and the
        // reference points into value, which must stay alive until the check below.
        const JsonMember& first = value.as_object().front();
        EXPECT_EQ(added(classify_field_value(first.key.view(), first.value)), row.fields);
    }
}

TEST(ZippedExportFields, FindsSitesSignInLabelsAndProviders) {
    // A blank url and a null element do not count as sites, so the single url field is used in
    // their place, with its outer spaces trimmed.
    Overview overview;
    overview.urls.emplace_back(UrlEntry{SecretString("  ")});
    overview.urls.emplace_back(std::nullopt);
    overview.url = SecretString(" https://a.example ");
    auto urls = entry_site_urls(overview);
    ASSERT_EQ(urls.size(), 1U);
    EXPECT_EQ(urls[0], std::string_view("https://a.example"));
    // One usable element in urls is enough to leave the single url out: the result is b.example by
    // itself, not both addresses.
    overview.urls.emplace_back(UrlEntry{SecretString("https://b.example")});
    urls = entry_site_urls(overview);
    ASSERT_EQ(urls.size(), 1U);
    EXPECT_EQ(urls[0], std::string_view("https://b.example"));

    // The match is loose about case and separators, and "sso" may sit inside a word: "login_with"
    // and "Lasso" both count. "Sign in" without "with" does not.
    for (const char* label : {"Sign in with", "SSO provider", "login_with", "Lasso"}) {
        EXPECT_TRUE(is_sign_in_with_label(label)) << label;
    }
    for (const char* label : {"Sign in", "password", ""}) {
        EXPECT_FALSE(is_sign_in_with_label(label)) << label;
    }

    struct Provider {
        const char* text;
        std::optional<std::string_view> provider;
    };
    // Provider names match as whole words in any case. Dots split words, so "accounts.google.com"
    // gives google, while "Googles" and the x in "box" give nothing. With two names in one text
    // the earlier one does not win by its position: "Apple or Google" gives google.
    const Provider providers[] = {
        {"Sign in with Google", "google"},
        {"Login with Microsoft Live", "microsoft"},
        {"Apple or Google", "google"},
        {"gmail and twitter", "google"},
        {"Use X", "x"},
        {"accounts.google.com", "google"},
        {"box", std::nullopt},
        {"Googles", std::nullopt},
        {"  FB  ", "facebook"},
        {"okta", "okta"},
    };
    for (const Provider& row : providers) {
        EXPECT_EQ(detect_sign_in_provider(row.text), row.provider) << row.text;
    }

    // The walk goes into arrays and objects in document order and trims each string. Of the six
    // leaves, the number and the null are passed over, while the empty string is kept, which
    // leaves four.
    const auto strings =
        collect_json_strings(parsed(R"({"a":[" x ",{"b":"y"},1,null,""],"c":"z"})"));
    ASSERT_EQ(strings.size(), 4U);
    EXPECT_EQ(strings[0], std::string_view("x"));
    EXPECT_EQ(strings[1], std::string_view("y"));
    EXPECT_EQ(strings[2], std::string_view(""));
    EXPECT_EQ(strings[3], std::string_view("z"));
}

// --- entries to items ----------------------------------------------------------------------------

// The only entry of an export text holding one vault.
Entry entry_of(std::string_view json) {
    // The entry's text is pasted in as it stands, so it must be one JSON object. A null would
    // leave the first item empty, and the dereference below needs it filled.
    auto data =
        read_export_data(R"({"accounts":[{"vaults":[{"items":[)" + std::string(json) + "]}]}]}");
    EXPECT_TRUE(data.has_value()) << (data ? "" : data.error().debug());
    return data ? std::move(*data->accounts[0].vaults[0].items[0]) : Entry{};
}

// By default the index is empty, so no reference finds an entry, and there is no vault name, so no
// tag is added for one. The clock and the random source are fixed, which makes a mapped item the
// same on each run.
Item mapped(std::string_view json, const EntryIndex& index = {},
            std::optional<std::string_view> vault = std::nullopt) {
    platform::testing::FixedClock clock(clock_time);
    platform::testing::FixedRandom random({0x55});
    return map_export_entry(entry_of(json), vault, index, clock, random);
}

// Writes the same line format as added(), but for a finished item. The expected texts therefore
// also pin the order of the custom fields.
std::string fields_of(const Item& item) {
    std::string text;
    for (const CustomField& field : item.fields) {
        text += std::string(field.label.view()) + "=" + std::string(field.value.view()) + " (" +
                std::string(field_kind_name(field.kind)) + ")\n";
    }
    return text;
}

// Takes several entries separated by commas, where entry_of takes one. They all land in the first
// vault, which is the one indexed.
EntryIndex index_of(std::string_view entries) {
    auto data =
        read_export_data(R"({"accounts":[{"vaults":[{"items":[)" + std::string(entries) + "]}]}]}");
    EXPECT_TRUE(data.has_value());
    EntryIndex index;
    const Vault* vault = &data->accounts[0].vaults[0];
    // index_entries takes a list of vault pointers, so the address of this one local pointer
    // serves as a list of length one.
    index_entries(std::span(&vault, 1), index);
    return index;
}

TEST(ZippedExportEntries, LoginsTakeTheirFirstUserNameAndPassword) {
    // The password in details wins over the login field designated as password, which is then kept
    // as a concealed custom field. The second user name is kept as text, and the "C" field is
    // dropped for a login. The repeated tag "a" counts once and the vault's name follows it, which
    // makes two tags.
    const Item item = mapped(R"({"categoryUuid":"005","createdAt":10,"favIndex":1,
        "overview":{"title":" T ","tags":["a","a"]},
        "details":{"password":"details","loginFields":[
            {"value":"first","name":"user","designation":"username"},
            {"value":"second","name":"user2","designation":"username"},
            {"value":"field pw","name":"pw","fieldType":"P","designation":"password"},
            {"value":"check","name":"remember","fieldType":"C"}]}})",
                             {}, "Work");
    const Login* login = item.content.login();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(item.title, std::string_view("T"));
    EXPECT_EQ(login->username, std::string_view("first"));
    EXPECT_EQ(login->password, std::string_view("details"));
    EXPECT_EQ(fields_of(item), "user2=second (text)\npw=field pw (concealed)\n");
    // The export counts seconds and the item milliseconds, so 10 becomes 10'000. With no updatedAt
    // in the entry, the update time takes the same value.
    EXPECT_EQ(item.created_at, 10'000);
    EXPECT_EQ(item.updated_at, 10'000);
    EXPECT_TRUE(item.favorite);
    ASSERT_EQ(item.tags.size(), 2U);
    EXPECT_EQ(item.tags[1], std::string_view("Work"));

    // A note has no place for a password or a site, so both become custom fields, after the login
    // fields. The "C" field that a login drops is kept here as text. With no createdAt, the clock
    // gives the time.
    const Item note = mapped(R"({"categoryUuid":"003","overview":{"url":"https://x.example"},
        "details":{"password":"p","loginFields":[{"value":"check","name":"remember","fieldType":"C"}]}})");
    EXPECT_EQ(note.content.kind(), ContentKind::SecureNote);
    EXPECT_EQ(fields_of(note),
              "remember=check (text)\npassword=p (concealed)\nURL=https://x.example (url)\n");
    EXPECT_EQ(note.created_at, clock_time);
}

TEST(ZippedExportEntries, ASignInWithFieldRecordsTheProvider) {
    // The first user name field decides even when it is blank, so "g" gets an empty name and not
    // "late". The third entry has an empty uuid and is not indexed, which leaves two.
    const EntryIndex index = index_of(R"({"uuid":"g","details":{"loginFields":[
            {"value":"   ","designation":"username"},{"value":"late","designation":"username"}]},
            "overview":{"url":"https://github.com/login"}},
        {"uuid":"u","details":{"loginFields":[{"value":" u ","designation":"username"}]}},
        {"uuid":"","details":{"loginFields":[{"value":"nobody","designation":"username"}]}})");
    ASSERT_EQ(index.size(), 2U);
    EXPECT_TRUE(index.at("g").username.empty());
    EXPECT_EQ(index.at("u").username, std::string_view("u"));

    struct Row {
        const char* name;
        const char* sections;
        const char* provider;  // null: no sign-in
        const char* account;
        const char* fields;
    };
    // In the first row "Google" names the provider and "u" is the uuid of an indexed entry, whose
    // user name becomes the account. The second "Sign in with" field then stays a custom field. In
    // the next row the reference to "g" gives github through that entry's site, and an empty
    // account because its user name is blank. "box" names no provider, so its field is kept as
    // text and nothing is lost.
    const Row rows[] = {
        {"a provider's name and a reference",
         R"([{"fields":[{"title":"Sign in with","value":{"menu":["Google","u"]}},
                        {"title":"Sign in with","value":{"menu":"Apple"}}]}])",
         "google", "u", "Sign in with=Apple (text)\n"},
        {"a reference whose site names the provider",
         R"([{"fields":[{"title":"SSO","value":{"ref":"g"}}]}])", "github", "", ""},
        {"no provider at all", R"([{"fields":[{"title":"Sign in with","value":{"menu":"box"}}]}])",
         nullptr, "", "Sign in with=box (text)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Item item = mapped(
            std::string(R"({"categoryUuid":"001","details":{"sections":)") + row.sections + "}}",
            index);
        const Login* login = item.content.login();
        ASSERT_NE(login, nullptr);
        if (row.provider == nullptr) {
            EXPECT_TRUE(login->sign_ins.empty());
        } else {
            ASSERT_EQ(login->sign_ins.size(), 1U);
            EXPECT_EQ(login->sign_ins[0].provider, std::string_view(row.provider));
            EXPECT_EQ(login->sign_ins[0].account, std::string_view(row.account));
            // These entries have no login fields, so the user name is filled from the sign-in's
            // account, and stays empty when the account is empty.
            EXPECT_EQ(login->username, std::string_view(row.account));
        }
        EXPECT_EQ(fields_of(item), row.fields);
    }
}

TEST(ZippedExportEntries, EachKindTakesItsFields) {
    // The number reaches its own slot by the field's id. An expiry given as the string "09/27"
    // does not set the card's expiry but survives as a text field, and the card type leaves no
    // custom field.
    const Item card = mapped(R"({"categoryUuid":"002","details":{"sections":[{"fields":[
        {"id":"ccnum","value":{"creditCardNumber":"4111"}},
        {"id":"expiry","value":{"string":"09/27"}},{"id":"type","value":{"cardType":"visa"}}]}]}})");
    ASSERT_NE(card.content.credit_card(), nullptr);
    EXPECT_EQ(card.content.credit_card()->number, std::string_view("4111"));
    EXPECT_FALSE(card.content.credit_card()->expiry.has_value());
    EXPECT_EQ(fields_of(card), "expiry=09/27 (text)\n");

    // An identity has one phone and one address. The first of each fills the slot, and the later
    // ones become custom fields under their titles, so the second address turns into the two-line
    // text "s2\nc".
    const Item identity = mapped(R"({"categoryUuid":"004","details":{"sections":[{"fields":[
        {"id":"cellphone","title":"mobile","value":{"phone":"1"}},
        {"id":"defphone","title":"default","value":{"phone":"2"}},
        {"id":"address","title":"home","value":{"address":{"street":"s1","country":"br"}}},
        {"id":"address","title":"work","value":{"address":{"street":"s2","city":"c"}}}]}]}})");
    const Identity* person = identity.content.identity();
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->phone, std::string_view("1"));
    EXPECT_EQ(person->address.line1, std::string_view("s1"));
    EXPECT_EQ(person->address.country, std::string_view("BR"));
    EXPECT_EQ(fields_of(identity), "default=2 (text)\nwork=s2\nc (text)\n");

    // The host field has no id and is found by its title, while the expiry is found by its id.
    // 1800000000 seconds become milliseconds.
    const Item key = mapped(R"({"categoryUuid":"112","details":{"sections":[{"fields":[
        {"title":"Hostname","value":{"string":"api.example"}},
        {"id":"expires","value":{"date":1800000000}}]}]}})");
    ASSERT_NE(key.content.api_key(), nullptr);
    EXPECT_EQ(key.content.api_key()->host, std::string_view("api.example"));
    EXPECT_EQ(key.content.api_key()->expires_at, 1'800'000'000'000);

    struct Security {
        const char* text;
        std::optional<WifiSecurity> security;
    };
    // A text naming both WPA2 and WPA3 must give Wpa3, so finding "WPA2" in it may not settle the
    // matter. "None" means an open network, but the word "open" is not recognised and leaves the
    // security unset.
    for (const Security& row :
         {Security{"WPA2/WPA3 Personal", WifiSecurity::Wpa3},
          Security{"WPA2 Personal", WifiSecurity::Wpa2}, Security{"WEP", WifiSecurity::Wep},
          Security{"None", WifiSecurity::Open}, Security{"open", std::nullopt}}) {
        const Item wifi =
            mapped(std::string(R"({"categoryUuid":"109","details":{"sections":[{"fields":[
            {"id":"wireless_security","value":{"menu":")") +
                   row.text + R"("}}]}]}})");
        ASSERT_NE(wifi.content.wifi(), nullptr);
        EXPECT_EQ(wifi.content.wifi()->security, row.security) << row.text;
    }
}

}  // namespace
}  // namespace vorlamen::vault
