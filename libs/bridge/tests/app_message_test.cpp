/*
 * Pins the exact JSON text that serialize_app_message() gives for messages, with member order and
 * the choice between null and an absent key included. write_cases() builds a table of messages and
 * expected texts that two tests share: one compares the bytes, the other writes both texts to a
 * file and lets a Python process parse and compare them. Two smaller tests go through error codes
 * and card brands outside that table. The table is built anew on each call, so no test depends on
 * what another did with it.
 */
#include "bridge/app_message.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vorlamen::bridge {
namespace {

// The length comes from the buffer and not from a terminator, so a zero byte in the output would
// show up in the comparison instead of cutting the text short.
std::string text_of(const AppMessage& message) {
    const vault::SecretBytes bytes = serialize_app_message(message);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Sets just the id, the title and the update time. Everything else keeps the defaults of
// ItemSummary, so a changed default there breaks each row that embeds a summary.
ItemSummary summary(std::string title) {
    ItemSummary item;
    item.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    item.title = std::move(title);
    item.updated_at = 1700000000000;
    return item;
}

// The text expected for summary("Bank"), spliced into several rows, so it has to change together
// with summary(). The adjacent raw literals are joined without a separator; where they are split
// has no effect on the bytes.
constexpr std::string_view plain_summary =
    R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","kind":"login","title":"Bank","subtitle":"",)"
    R"("account":"","favorite":false,"tags":[],"urls":[],"icon":null,"cardBrand":null,)"
    R"("updatedAt":1700000000000,"archivedAt":null,"sharing":null})";

// One row of the table. The name is used only to mark the failing row in the byte comparison.
struct WriteCase {
    std::string name;
    AppMessage message;
    std::string expected;
};

// Rows are pushed one by one so that each is moved into the vector. Initializing the vector from a
// braced list would need every message to be copyable, because the elements of an initializer list
// are const.
std::vector<WriteCase> write_cases() {
    std::vector<WriteCase> cases;
    cases.push_back({"open popup", OpenPopup{}, R"({"type":"open_popup"})"});
    cases.push_back({"items changed", ItemsChanged{}, R"({"type":"items_changed"})"});
    // The detail of an error sits inside the error object next to its code, here as "field", while
    // the request id stays on the outer object.
    cases.push_back(
        {"invalid input", Failure{3, BridgeError::invalid_input("url")},
         R"({"type":"failure","id":3,"error":{"code":"invalid_input","field":"url"}})"});
    cases.push_back(
        {"done", Reply{4, DoneResult{}}, R"({"type":"reply","id":4,"result":{"kind":"done"}})"});
    // This row and the next write the same group of values in two shapes: nested under "result" in
    // a reply, and directly beside "type" in a vault_status message. The first flag selects the
    // theme, false giving "dark" and true "light"; the second becomes submit_after_fill.
    cases.push_back({"status", Reply{1, StatusResult{{VaultState::Locked, {}, false, true}}},
                     R"({"type":"reply","id":1,"result":{"kind":"status","status":"locked",)"
                     R"("shortcut":[],"theme":"dark","submit_after_fill":true}})"});
    cases.push_back({"vault status",
                     VaultStatus{{VaultState::Unlocked, {"Ctrl", "Shift", "Space"}, true, false}},
                     R"({"type":"vault_status","status":"unlocked","shortcut":["Ctrl","Shift",)"
                     R"("Space"],"theme":"light","submit_after_fill":false})"});
    // 4294967295 is the largest value of an unsigned 32-bit integer. Passing the id through a
    // signed 32-bit type would print -1 here.
    cases.push_back({"id at its largest",
                     Failure{4294967295U, BridgeError::of(BridgeErrorCode::NoVault)},
                     R"({"type":"failure","id":4294967295,"error":{"code":"no_vault"}})"});
    // An empty list is written as [], not as null and not left out, and "truncated" is present
    // even when nothing was cut.
    cases.push_back({"empty items", Reply{2, ItemsResult{}},
                     R"({"type":"reply","id":2,"result":{"kind":"items","items":[],)"
                     R"("truncated":false}})"});
    cases.push_back({"one item", Reply{2, ItemsResult{{summary("Bank")}, true}},
                     std::string(R"({"type":"reply","id":2,"result":{"kind":"items","items":[)") +
                         std::string(plain_summary) + R"(],"truncated":true}})"});
    // Without a sign-in the "signIn" key is missing altogether, unlike empty members such as
    // "icon" in a summary, which are written as null. The next row shows the key when there is a
    // value.
    cases.push_back(
        {"login fill",
         Reply{5, FillResult{LoginFill{vault::SecretString("me"), vault::SecretString("pw"), {}}}},
         R"({"type":"reply","id":5,"result":{"kind":"fill","data":{"kind":"login",)"
         R"("username":"me","password":"pw"}}})"});
    cases.push_back(
        {"login fill with sign-in",
         Reply{5, FillResult{LoginFill{vault::SecretString("me"), vault::SecretString("pw"),
                                       FillSignIn{"google", "me@example.com"}}}},
         R"({"type":"reply","id":5,"result":{"kind":"fill","data":{"kind":"login",)"
         R"("username":"me","password":"pw","signIn":{"provider":"google",)"
         R"("account":"me@example.com"}}}})"});
    // An absent expiry is written as two nulls, so both keys are present in either card row. The
    // empty braces leave the month and the year unset.
    CardFill no_expiry{vault::SecretString("A B"),
                       vault::SecretString("4111"),
                       {},
                       {},
                       vault::SecretString("123")};
    cases.push_back({"card without expiry", Reply{6, FillResult{std::move(no_expiry)}},
                     R"({"type":"reply","id":6,"result":{"kind":"fill","data":{"kind":)"
                     R"("credit_card","cardholderName":"A B","number":"4111","expiryMonth":null,)"
                     R"("expiryYear":null,"securityCode":"123"}}})"});
    // The month is a plain number without padding, 7 and not "07", and the year keeps its four
    // digits.
    CardFill expiry{vault::SecretString("A B"), vault::SecretString("4111"), 7, 2031,
                    vault::SecretString("123")};
    cases.push_back({"card with expiry", Reply{6, FillResult{std::move(expiry)}},
                     R"({"type":"reply","id":6,"result":{"kind":"fill","data":{"kind":)"
                     R"("credit_card","cardholderName":"A B","number":"4111","expiryMonth":7,)"
                     R"("expiryYear":2031,"securityCode":"123"}}})"});
    cases.push_back({"title escapes",
                     Reply{2, SavedResult{summary("a\"b\nc\x1f"
                                                  "é/\\\t\b\f\r\x01")}},
                     R"({"type":"reply","id":2,"result":{"kind":"saved","item":{"id":)"
                     R"("0f8fad5b-d9cb-469f-a165-70867728950e","kind":"login","title":)"
                     "\"a\\\"b\\nc\\u001f\xc3\xa9/\\\\\\t\\b\\f\\r\\u0001\","
                     R"("subtitle":"","account":"","favorite":false,"tags":[],"urls":[],)"
                     R"("icon":null,"cardBrand":null,"updatedAt":1700000000000,"archivedAt":null,)"
                     R"("sharing":null}}})"});
    // Each byte that is not part of valid UTF-8 becomes its own U+FFFD, written as ef bf bd. 0xff
    // can never occur, and 0xc3 lacks its continuation byte, so the "(" after it is kept. ed a0 80
    // would encode a surrogate, which UTF-8 forbids, and gives three replacements, making five in
    // all.
    cases.push_back({"invalid UTF-8 title",
                     Reply{2, SavedResult{summary("a\xff\xc3(\xed\xa0\x80z")}},
                     R"({"type":"reply","id":2,"result":{"kind":"saved","item":{"id":)"
                     R"("0f8fad5b-d9cb-469f-a165-70867728950e","kind":"login","title":)"
                     "\"a\xef\xbf\xbd\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz\","
                     R"("subtitle":"","account":"","favorite":false,"tags":[],"urls":[],)"
                     R"("icon":null,"cardBrand":null,"updatedAt":1700000000000,"archivedAt":null,)"
                     R"("sharing":null}}})"});
    // The reason is written in snake case. Two other reasons, cancelled and failed, are covered by
    // the error test further down.
    cases.push_back({"locked out",
                     Failure{8, BridgeError::touch_id_failed(TouchIdReason::LockedOut)},
                     R"({"type":"failure","id":8,"error":{"code":"touch_id_failed",)"
                     R"("reason":"locked_out"}})"});
    // Fills the members that the plain summary leaves null or empty. The brand goes out under its
    // wire name, "amex", which differs from the enumerator.
    ItemSummary shared = summary("Bank");
    shared.kind = BridgeItemKind::CreditCard;
    shared.card_brand = vault::CardBrand::AmericanExpress;
    // A negative time must keep its sign; an unsigned conversion would turn -5 into a huge number.
    shared.archived_at = -5;
    shared.tags = {"t"};
    shared.urls = {"https://a.example/x"};
    shared.icon = "data:image/png;base64,AA==";
    // An owner without a space. The item detail below has the reverse, so each of the two is seen
    // once with a value and once as null.
    shared.sharing = ItemSharing{ItemPermission::Edit, "Ana", std::nullopt, true, 3};
    cases.push_back({"shared card summary", Reply{9, SavedResult{shared}},
                     R"({"type":"reply","id":9,"result":{"kind":"saved","item":{"id":)"
                     R"("0f8fad5b-d9cb-469f-a165-70867728950e","kind":"credit_card","title":)"
                     R"("Bank","subtitle":"","account":"","favorite":false,"tags":["t"],"urls":)"
                     R"(["https://a.example/x"],"icon":"data:image/png;base64,AA==","cardBrand":)"
                     R"("amex","updatedAt":1700000000000,"archivedAt":-5,"sharing":{"level":)"
                     R"("edit","owner":"Ana","space":null,"ownerDeleted":true,"people":3}}}})"});
    // Members that are not set here appear in the expected text with their defaults, such as
    // "notes":"", "avatar":null and "createdAt":0.
    ItemDetail detail;
    detail.id = "i";
    detail.title = "T";
    // The key of a URL field is an object that carries the index, {"url":0}, whereas the card
    // number below is keyed by the bare string "cardNumber" although its index is 0 too.
    detail.fields.push_back({{BridgeFieldKind::Url, 0},
                             std::nullopt,
                             vault::SecretString("u"),
                             false,
                             FieldFormat::Url});
    // A concealed field without a value keeps its "value" key, written as null.
    detail.fields.push_back(
        {{BridgeFieldKind::CardNumber, 0}, "Label", std::nullopt, true, FieldFormat::Text});
    detail.passkeys.push_back({"c", "r", "n", 1});
    detail.previous_passwords = {1, -2};
    detail.sharing =
        ItemSharing{ItemPermission::Manage, std::nullopt, SpaceRef{"s", "S"}, false, 0};
    cases.push_back({"item detail", Reply{10, ItemResult{std::move(detail)}},
                     R"({"type":"reply","id":10,"result":{"kind":"item","item":{"id":"i","kind":)"
                     R"("login","title":"T","favorite":false,"tags":[],"fields":[{"key":{"url":0},)"
                     R"("label":null,"value":"u","concealed":false,"format":"url"},{"key":)"
                     R"("cardNumber","label":"Label","value":null,"concealed":true,"format":)"
                     R"("text"}],"avatar":null,"icon":null,"cardBrand":null,"notes":"","hasTotp":)"
                     R"(false,"passkeys":[{"credential":"c","rpId":"r","userName":"n","createdAt":)"
                     R"(1}],"previousPasswords":[1,-2],"createdAt":0,"updatedAt":0,"archivedAt":)"
                     R"(null,"sharing":{"level":"manage","owner":null,"space":{"id":"s","name":)"
                     R"("S"},"ownerDeleted":false,"people":0}}}})"});
    // An unset "open" is written as null. Keys of this message use snake case, as in "new_tab",
    // while those inside items use camel case.
    cases.push_back({"fill page", FillPage{"i", "https://a/", std::nullopt, true, false},
                     R"({"type":"fill_page","item":"i","url":"https://a/","open":null,)"
                     R"("submit":true,"new_tab":false})"});
    // The check is an object of its own, tagged by "outcome" rather than "kind". A changed login
    // brings the list of logins along.
    cases.push_back({"changed login check",
                     Reply{11, LoginCheckResult{LoginChanged{{summary("Bank")}}}},
                     std::string(R"({"type":"reply","id":11,"result":{"kind":"login_check",)"
                                 R"("check":{"outcome":"changed","logins":[)") +
                         std::string(plain_summary) + "]}}}"});
    // A new login has nothing but its tag: there is no empty "logins" list.
    cases.push_back({"new login check", Reply{11, LoginCheckResult{LoginNew{}}},
                     R"({"type":"reply","id":11,"result":{"kind":"login_check","check":)"
                     R"({"outcome":"new"}}})"});
    cases.push_back({"generated", Reply{12, PasswordResult{{vault::SecretString("x"), 80}}},
                     R"({"type":"reply","id":12,"result":{"kind":"password","generated":)"
                     R"({"password":"x","entropyBits":80}}})"});
    // The six lists are matched by position, and only the fifth has an entry, which must come out
    // under "sign_in_with". Reordering the members of the result would move it to another key.
    cases.push_back({"suggestions",
                     Reply{13, SuggestionsResult{{}, {}, {}, {}, {{"i", "p", "a"}}, {}}},
                     R"({"type":"reply","id":13,"result":{"kind":"suggestions","logins":[],)"
                     R"("cards":[],"identities":[],"sign_ins":[],"sign_in_with":[{"item":"i",)"
                     R"("provider":"p","account":"a"}],"codes":[]}})"});
    // The suggested id is written as given, even though it is not among the listed logins, which
    // are empty here.
    cases.push_back({"sign-in check", Reply{14, SignInCheckResult{true, {}, "i"}},
                     R"({"type":"reply","id":14,"result":{"kind":"sign_in_check","known":true,)"
                     R"("logins":[],"suggested":"i"}})"});
    cases.push_back({"code offer", Reply{15, CodeOfferResult{{"Iss", "acc", false, {}, {"i"}, {}}}},
                     R"({"type":"reply","id":15,"result":{"kind":"code_offer","offer":{"issuer":)"
                     R"("Iss","account":"acc","known":false,"logins":[],"withCode":["i"],)"
                     R"("suggested":null}}})"});
    cases.push_back({"code", Reply{16, CodeResult{vault::SecretString("123456")}},
                     R"({"type":"reply","id":16,"result":{"kind":"code","code":"123456"}})"});
    cases.push_back({"passkeys", Reply{17, PasskeysResult{"r", {{"c", "u", "t"}}}},
                     R"({"type":"reply","id":17,"result":{"kind":"passkeys","rpId":"r",)"
                     R"("passkeys":[{"credential":"c","userName":"u","title":"t"}]}})"});
    // The last member is left empty and yields "userHandle":null, so the key is present in either
    // case.
    cases.push_back({"assertion", Reply{18, PasskeyAssertionResult{{"c", "d", "a", "s", {}}}},
                     R"({"type":"reply","id":18,"result":{"kind":"passkey_assertion","assertion":)"
                     R"({"credential":"c","clientDataJson":"d","authenticatorData":"a",)"
                     R"("signature":"s","userHandle":null}}})"});
    cases.push_back({"passkey offer", Reply{19, PasskeyOfferResult{{"r", true, {}, {}}}},
                     R"({"type":"reply","id":19,"result":{"kind":"passkey_offer","offer":)"
                     R"({"rpId":"r","excluded":true,"logins":[],"suggested":null}}})"});
    // Item and registration are siblings inside the result. The string_view of the summary is
    // converted to std::string before it is joined to the other pieces.
    cases.push_back({"passkey created",
                     Reply{20, PasskeyCreatedResult{summary("Bank"), {"c", "d", "a", "o", "k"}}},
                     std::string(R"({"type":"reply","id":20,"result":{"kind":"passkey_created",)"
                                 R"("item":)") +
                         std::string(plain_summary) +
                         R"(,"registration":{"credential":"c","clientDataJson":"d",)"
                         R"("authenticatorData":"a","attestationObject":"o","publicKey":"k"}}})"});
    // Each value is its own index, so a value written under the wrong key shows up at once. The
    // key names come from identity_fill_keys, which must have an entry for each value; the row
    // therefore checks order and pairing, not spelling.
    IdentityFill identity;
    std::string identity_text =
        R"({"type":"reply","id":21,"result":{"kind":"fill","data":{"kind":"identity")";
    // Every member starts with a comma because "kind" already stands before it. At index 2 the
    // loop appends the third key with the value "2".
    for (std::size_t i = 0; i < identity.values.size(); ++i) {
        identity.values[i] = vault::SecretString(std::to_string(i));
        identity_text +=
            ",\"" + std::string(identity_fill_keys[i]) + "\":\"" + std::to_string(i) + "\"";
    }
    // Closes the data, the result and the reply, which the opening text left open.
    identity_text += "}}}";
    cases.push_back({"identity fill", Reply{21, FillResult{std::move(identity)}}, identity_text});
    return cases;
}

// A non-fatal expectation lets the loop go on, so one run reports each row that differs.
TEST(SerializeAppMessage, WritesTheProtocolByteForByte) {
    for (const WriteCase& row : write_cases()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text_of(row.message), row.expected);
    }
}

// Covers codes that stand alone as well as those with a detail, whose key depends on the code:
// "field", "person" or "reason".
TEST(SerializeAppMessage, EveryErrorIsAnObjectTaggedCode) {
    const std::vector<std::pair<BridgeError, std::string>> cases = {
        {BridgeError::of(BridgeErrorCode::NoVault), R"({"code":"no_vault"})"},
        {BridgeError::of(BridgeErrorCode::VaultExists), R"({"code":"vault_exists"})"},
        {BridgeError::of(BridgeErrorCode::WrongPassword), R"({"code":"wrong_password"})"},
        {BridgeError::of(BridgeErrorCode::Locked), R"({"code":"locked"})"},
        {BridgeError::of(BridgeErrorCode::NotFound), R"({"code":"not_found"})"},
        {BridgeError::invalid_input("request"), R"({"code":"invalid_input","field":"request"})"},
        {BridgeError::touch_id_failed(TouchIdReason::Cancelled),
         R"({"code":"touch_id_failed","reason":"cancelled"})"},
        {BridgeError::touch_id_failed(TouchIdReason::Failed),
         R"({"code":"touch_id_failed","reason":"failed"})"},
        {BridgeError::of(BridgeErrorCode::NotAllowed), R"({"code":"not_allowed"})"},
        {BridgeError::keys_changed("p-1"), R"({"code":"keys_changed","person":"p-1"})"},
        {BridgeError::of(BridgeErrorCode::Offline), R"({"code":"offline"})"},
        {BridgeError::server("unverified"), R"({"code":"server","reason":"unverified"})"},
        {BridgeError::of(BridgeErrorCode::Internal), R"({"code":"internal"})"},
        // A detail that its code does not carry is never written.
        {BridgeError{BridgeErrorCode::Locked, "stray", TouchIdReason::Failed},
         R"({"code":"locked"})"},
    };
    // Only the error object is listed per case; the surrounding failure message with id 0 is added
    // here.
    for (const auto& [error, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(text_of(Failure{0, error}),
                  R"({"type":"failure","id":0,"error":)" + expected + "}");
    }
}

// The names stand in the numeric order of vault::CardBrand, since the index is cast to the
// enumerator. A new brand needs its name added at the matching position, because expected[i] does
// no bounds check.
TEST(SerializeAppMessage, EveryCardBrandHasItsWireName) {
    const std::vector<std::string_view> expected = {"visa",      "mastercard", "amex",     "elo",
                                                    "hipercard", "diners",     "discover", "jcb",
                                                    "union_pay", "maestro"};
    for (std::size_t i = 0; i < vault::card_brand_count; ++i) {
        ItemSummary item = summary("x");
        item.card_brand = static_cast<vault::CardBrand>(i);
        const std::string text = text_of(Reply{0, SavedResult{item}});
        // The closing quote is part of the search, so a longer name that merely begins with the
        // expected one does not match.
        EXPECT_NE(text.find("\"cardBrand\":\"" + std::string(expected[i]) + "\""),
                  std::string::npos)
            << text;
    }
}

// An independent reader checks every row: Python's json module, refusing repeated keys, must
// read the text to the same object as the expected text.
TEST(SerializeAppMessage, PythonReadsEveryRowAsExpected) {
    // The process id in the folder name keeps test processes that run at the same time apart.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("bridge_app_message_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path rows = folder / "rows";
    {
        // Binary mode keeps the byte counts true, and the enclosing block closes the file before
        // Python opens it.
        std::ofstream out(rows, std::ios::binary);
        for (const WriteCase& row : write_cases()) {
            const std::string written = text_of(row.message);
            // Each text is preceded by its length in bytes and a newline, so it may contain any
            // byte without a separator being mistaken. The first row gives 21, a newline and
            // {"type":"open_popup"}, then the same again for the expected text.
            out << written.size() << '\n' << written << row.expected.size() << '\n' << row.expected;
        }
    }
    const std::filesystem::path script = folder / "check.py";
    {
        std::ofstream out(script);
        // json.loads would silently keep the last of several equal keys, hence the hook, which
        // runs for nested objects as well. Comparing dicts ignores member order, so order is
        // pinned by the byte comparison alone. A difference, a repeated key or malformed JSON ends
        // the script with a nonzero status before the count is printed.
        out << R"(import json, sys
def no_repeats(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("repeated key")
    return dict(pairs)
data = open(sys.argv[1], "rb").read()
at = 0
count = 0
def take():
    global at
    end = data.index(b"\n", at)
    size = int(data[at:end])
    text = data[end + 1:end + 1 + size]
    at = end + 1 + size
    return text
while at < len(data):
    written = json.loads(take().decode("utf-8"), object_pairs_hook=no_repeats)
    expected = json.loads(take().decode("utf-8"), object_pairs_hook=no_repeats)
    if written != expected:
        print("differs:", written, expected)
        sys.exit(1)
    count += 1
print(count)
)";
    }
    const std::string command = "/usr/bin/python3 " + script.string() + " " + rows.string();
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    std::string output;
    // fgets stores at most 255 characters at a time, so a long "differs" line arrives in pieces
    // that are joined here.
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        output += line;
    }
    // pclose waits for the script to end, so the folder must not be removed before this call.
    const int status = ::pclose(pipe);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0) << output;
    // The count proves that the script went through all rows; an empty file would also end with
    // status 0, but print 0.
    EXPECT_EQ(output, std::to_string(write_cases().size()) + "\n");
}

}  // namespace
}  // namespace vorlamen::bridge
