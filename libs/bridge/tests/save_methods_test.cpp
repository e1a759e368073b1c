// The checks of saving requests and the seven login, sign-in and one-time-code methods over a
// store of our own, and the default space of saved logins over the circle fixture's spaces.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/default_space.h"
#include "bridge/methods.h"
#include "bridge/request_checks.h"
#include "bridge/testing/fixture_vault.h"
#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "sync/engine/item_destination.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/testing/circle_fixture.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/base/unicode.h"
#include "vault/draft/login_history.h"
#include "vault/draft/sign_ins.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/sample_items.h"
#include "vault/testing/store_fixture.h"
#include "vault/totp/totp.h"

namespace vorlamen::bridge {
namespace {

using vault::testing::text;
using vault::testing::texts;

constexpr std::string_view page = "https://www.example.com/login?next=1";
// The two links share label, issuer and account and differ in the secret alone, so a test that
// swaps one for the other changes nothing but the code.
constexpr std::string_view code_link =
    "otpauth://totp/Example:ana@example.com?secret=JBFHX9CSUMMI2IFV";
constexpr std::string_view other_link =
    "otpauth://totp/Example:ana@example.com?secret=GEZDGNBVGY3TQOJQ";

// The detail of an invalid_input error is the name of the failing field. Another code gives a text
// that equals no field name, so a comparison with a field fails and shows why.
std::string field_of(const BridgeError& error) {
    return error.code == BridgeErrorCode::InvalidInput ? error.detail : "not invalid_input";
}

std::string repeat(char c, std::size_t count) {
    return std::string(count, c);
}

// ---- the checks ---------------------------------------------------------------------------------

TEST(RequestChecks, LoginInputsAreTrimmedAndBounded) {
    // An empty field means that the row must pass. Otherwise it names the one input that the error
    // must blame.
    struct Case {
        std::string url, user, password, field;
    };
    // 1028 characters in all, but 1024 once trimmed. It passes below, so the limit counts what is
    // left after trimming.
    const std::string name_1024 = "  " + repeat('a', 1024) + " \t";
    // The bounds are met from both sides: 1024 and 1025 characters for the name, 4096 and 4097 for
    // the password. The last row shows that the name may be empty and that a single space is a
    // password, while an empty one is refused.
    const std::vector<Case> cases{
        {"ftp://example.com", "ana", "pw", "url"},
        {"https://", "ana", "pw", "url"},
        {"https://example.com", repeat('a', 1025), "pw", "username"},
        {"https://example.com", name_1024, "", "password"},
        {"https://example.com", "ana", repeat('p', 4097), "password"},
        {"https://example.com", name_1024, repeat('p', 4096), ""},
        {"http://localhost:8080/x", "", " ", ""},
    };
    for (const Case& c : cases) {
        auto input = check_login_input(c.url, c.user, text(c.password));
        // ASSERT leaves the test at once in both branches, so neither the value nor the error is
        // read from a result that does not hold it.
        if (c.field.empty()) {
            ASSERT_TRUE(input.has_value()) << c.url;
            EXPECT_EQ(input->user_name.view(), vault::trim(c.user));
            EXPECT_EQ(input->password.view(), c.password);  // untrimmed
        } else {
            ASSERT_FALSE(input.has_value()) << c.url << " " << c.field;
            EXPECT_EQ(field_of(input.error()), c.field);
        }
    }
}

// A provider the code knows gets one spelling whatever the case typed, so "GITHUB" is shown as
// "GitHub". One it does not know, such as "Some Idp", keeps the typed spelling and is merely
// trimmed.
TEST(RequestChecks, ProvidersBecomeDisplayNames) {
    struct Case {
        std::string provider, account, shown, field;
    };
    // A provider of spaces alone counts as missing. The name may have 100 characters but not 101,
    // and the account 1024 but not 1025; an empty account passes.
    const std::vector<Case> cases{
        {"  GitHub ", "ana", "GitHub", ""},
        {"GITHUB", "", "GitHub", ""},
        {" Some Idp  ", "  ana  ", "Some Idp", ""},
        {"   ", "ana", "", "provider"},
        {repeat('p', 101), "ana", "", "provider"},
        {repeat('p', 100), repeat('a', 1024), repeat('p', 100), ""},
        {"google", repeat('a', 1025), "", "account"},
    };
    for (const Case& c : cases) {
        auto input = check_sign_in_input("https://example.com", c.provider, c.account);
        if (c.field.empty()) {
            ASSERT_TRUE(input.has_value()) << c.provider;
            EXPECT_EQ(input->provider.view(), c.shown);
            EXPECT_EQ(input->account.view(), vault::trim(c.account));
        } else {
            ASSERT_FALSE(input.has_value()) << c.provider;
            EXPECT_EQ(field_of(input.error()), c.field);
        }
    }
    // The address has no scheme and the provider is empty too. The answer "url" shows that the
    // address is checked before the provider.
    EXPECT_EQ(field_of(check_sign_in_input("example.com", "", "").error()), "url");
}

TEST(RequestChecks, CodeLinksHoldExactlyOneCode) {
    // The code link has 62 characters, so this text has 62 + 3 + 4096 = 4161. The row below cuts
    // it to 4097 and still begins with a well-formed link.
    const std::string long_link = std::string(code_link) + "&x=" + repeat('a', 4096);
    // Scheme case and outer white space are forgiven. A migration link, two links in one text, a
    // counter-based code, a missing or empty secret and a text of 4097 characters are refused.
    const std::vector<std::pair<std::string, bool>> cases{
        {std::string(code_link), true},
        {"  OTPAUTH://totp/Example?secret=JBFHX9CSUMMI2IFV \n", true},
        {"otpauth-migration://offline?data=CjEKCkhlbGxvId6tvu8SGEV4YW1wbGU%3D", false},
        {std::string(code_link) + "\n" + std::string(other_link), false},
        {long_link.substr(0, 4097), false},
        {"otpauth://", false},
        {"otpauth:/", false},
        {"otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV&counter=1", false},
        {"otpauth://totp/x?secret=", false},
    };
    for (const auto& [link, passes] : cases) {
        auto input = check_code_input("https://example.com", text(link));
        // Only the start of the link goes into the message, so that the row of 4097 characters
        // does not flood the output.
        EXPECT_EQ(input.has_value(), passes) << link.substr(0, 80);
        // EXPECT lets the loop go on after a mismatch, so the error is read only when there is
        // one.
        if (!passes && !input) {
            EXPECT_EQ(field_of(input.error()), "link");
        }
    }
    auto input = check_code_input("https://example.com", text(code_link));
    ASSERT_TRUE(input.has_value());
    // The link has no issuer parameter. The issuer is the part of the label before the colon and
    // the account the part after it.
    EXPECT_EQ(input->entry.issuer.view(), "Example");
    EXPECT_EQ(input->entry.account.view(), "ana@example.com");
    EXPECT_EQ(field_of(check_code_input("mailto:a@b", text(code_link)).error()), "url");
}

TEST(RequestChecks, WebAuthnSitesFitThePage) {
    struct Case {
        std::string url;
        std::optional<std::string> rp_id;
        std::string expect;  // the rp id, or the failing field
        bool passes;
    };
    // "co.uk" is a public suffix, and "ample.co.uk" ends the host's text without starting at a
    // label, so both are refused. Letter case is folded but a leading space is not trimmed.
    // Without an rp id the host itself is used, which an IP address cannot be. Plain http passes
    // for localhost and names below it, not for example.com.
    const std::vector<Case> cases{
        {"https://login.example.co.uk/a", "example.co.uk", "example.co.uk", true},
        {"https://login.example.co.uk/a", "EXAMPLE.co.uk", "example.co.uk", true},
        {"https://login.example.co.uk/a", std::nullopt, "login.example.co.uk", true},
        {"https://login.example.co.uk/a", "co.uk", "rpId", false},
        {"https://login.example.co.uk/a", " example.co.uk", "rpId", false},
        {"https://login.example.co.uk/a", "ample.co.uk", "rpId", false},
        {"https://example.com", "other.com", "rpId", false},
        {"https://www.example.com", "www.example.com", "www.example.com", true},
        {"http://example.com", "example.com", "rpId", false},
        {"https://127.0.0.1", std::nullopt, "rpId", false},
        {"https://[::1]", std::nullopt, "rpId", false},
        {"http://localhost:3000", "localhost", "localhost", true},
        {"http://app.localhost", std::nullopt, "app.localhost", true},
        {"https://example.com.", "com.", "rpId", false},
        {"not a url", std::nullopt, "url", false},
    };
    for (const Case& c : cases) {
        std::optional<std::string_view> rp;
        // An absent rp id must reach the check as nullopt, not as an empty text. The view points
        // into the row, which outlives the call.
        if (c.rp_id) {
            rp = *c.rp_id;
        }
        auto site = check_webauthn_site(c.url, rp);
        // The test must stop on a mismatch, because the branches below read the value or the error
        // without asking again.
        ASSERT_EQ(site.has_value(), c.passes) << c.url << " " << c.rp_id.value_or("-");
        if (c.passes) {
            EXPECT_EQ(site->rp_id, c.expect);
        } else {
            EXPECT_EQ(field_of(site.error()), c.expect) << c.url;
        }
    }
    // The origin drops the path and keeps a port that is not the scheme's default. Port 443 is the
    // default of https, so the next check expects it gone.
    EXPECT_EQ(check_webauthn_site("http://localhost:3000/x", std::nullopt)->origin,
              "http://localhost:3000");
    EXPECT_EQ(check_webauthn_site("https://a.example.com:443/x", std::nullopt)->origin,
              "https://a.example.com");
}

TEST(RequestChecks, Base64urlValuesAreStrictAndBoundedBeforeDecoding) {
    // 1023 bytes is the longest credential id that WebAuthn allows, and 1024 is one too many.
    // Encoded without padding they take 1364 and 1366 characters.
    const std::string id_1023 = vault::encode_base64url(vault::Bytes(1023, 7));
    const std::string id_1024 = vault::encode_base64url(vault::Bytes(1024, 7));
    // 256 ids pass and 257 do not. All of them are equal here, so repeated ids are no error.
    EXPECT_TRUE(decode_credential_ids(std::vector<std::string>(256, "AQ")).has_value());
    EXPECT_EQ(field_of(decode_credential_ids(std::vector<std::string>(257, "AQ")).error()),
              "credential");
    // The count is checked first: 257 ids that would not decode fail the same way.
    EXPECT_EQ(field_of(decode_credential_ids(std::vector<std::string>(257, "=")).error()),
              "credential");
    EXPECT_EQ(decode_credential_ids(std::vector<std::string>{id_1023})->front().size(), 1023u);
    // In turn: one byte too long, padded, empty, spare bits that are not zero, a character of the
    // standard alphabet and not the URL one, and a lone character. "AR" has 12 bits for one byte
    // of 8, and the 4 left over must be zero, as they are in "AQ".
    for (const std::string& bad : {id_1024, std::string("AQ=="), std::string(""), std::string("AR"),
                                   std::string("A+"), std::string("A")}) {
        // A good id stands in front, so one bad id is enough to refuse the whole list.
        EXPECT_FALSE(decode_credential_ids(std::vector<std::string>{"AQ", bad}).has_value()) << bad;
    }
    // No ids at all is a valid request with an empty result, unlike a list that holds an empty id.
    EXPECT_TRUE(decode_credential_ids(std::vector<std::string>{}).value().empty());

    const std::string user_64 = vault::encode_base64url(vault::Bytes(64, 1));
    const std::string user_65 = vault::encode_base64url(vault::Bytes(65, 1));
    // The limit counts decoded bytes, not characters: 64 bytes pass and 65 fail. The error carries
    // the name handed in as the first argument, so a caller must pass the name of the request's
    // own field.
    EXPECT_EQ(decode_base64url_field("userId", user_64, max_user_id_bytes)->size(), 64u);
    EXPECT_EQ(field_of(decode_base64url_field("userId", user_65, max_user_id_bytes).error()),
              "userId");
    EXPECT_EQ(field_of(decode_base64url_field("challenge", "AAAA=", 1024).error()), "challenge");
    EXPECT_EQ(field_of(decode_base64url_field("challenge", "", 1024).error()), "challenge");
    // 1 << 20 is 1048576 characters against a limit of 1024 bytes. Every character is valid, so
    // length is the reason for the refusal.
    EXPECT_EQ(field_of(decode_base64url_field("challenge", repeat('A', 1 << 20), 1024).error()),
              "challenge");
}

// The two arguments are not alike: the first, the stored name, is trimmed by the comparison, while
// the second must come in trimmed. Swapping them changes the result.
TEST(RequestChecks, UserNamesCompareTrimmedAndLowerCased) {
    EXPECT_TRUE(same_user_name("  Ana@Example.COM ", "ana@example.com"));
    // Lower-casing reaches beyond ASCII, so "Ä" and "ä" are the same letter here.
    EXPECT_TRUE(same_user_name("ÄNNE", "änne"));
    EXPECT_FALSE(same_user_name("ana", "ana2"));
    EXPECT_FALSE(same_user_name("ana", " ana"));  // the given name was trimmed by its check
}

TEST(RequestChecks, TheLoginsOfAPageAreThoseSiteMatchFinds) {
    // Saved texts whose hosts the URL standard reads in every way it can.
    const std::vector<std::string_view> saved{"https://EXAMPLE.com/login",
                                              "https://shop.example.com.",
                                              "example.com",
                                              "https://user:pw@example.com:8443/x",
                                              "https:\\\\example.com\\path",
                                              "https://exa\tmple.com",
                                              "https://ex%61mple.com",
                                              "https://xn--bcher-kva.example",
                                              "https://b\u00fccher.example",
                                              "https://example.org/?example.com",
                                              "http://localhost:8080",
                                              "http://LOCALHOST:8080/a",
                                              "https://127.0.0.1",
                                              "https://0x7f.0.0.1",
                                              "  https://example.com  ",
                                              "https://example.co.uk",
                                              "https://other.com/example.com",
                                              "ftp://example.com"};
    // With 18 saved texts and 8 pages the loops compare 144 pairs. Two saved texts carry
    // "example.com" in the query or the path of another host, which a plain text search would take
    // for a match.
    const std::vector<std::string_view> pages{
        "https://www.example.com/",      "http://example.com",     "https://b\u00fccher.example/",
        "https://xn--bcher-kva.example", "http://localhost:8080/", "https://127.0.0.1/",
        "https://example.com./",         "https://other.com"};
    std::vector<vault::SharedItem> items;
    // Each text becomes a login of its own with a single address, so the address alone tells later
    // which login was found.
    for (const std::string_view url : saved) {
        vault::Item item;
        item.id = vault::new_item_id();
        vault::Login login;
        login.urls.emplace_back(url);
        item.content = std::move(login);
        items.emplace_back(std::move(item));
    }
    // Inside this loop "text" is the page's address and hides the helper of the same name.
    for (const std::string_view text : pages) {
        const vault::Url page = *vault::parse_url(text);
        std::vector<std::string> expected;
        // The expected list is not written by hand: site_match is asked about every login, and
        // logins_for_site must agree with it. A change to the matching rule must therefore reach
        // both.
        for (const vault::SharedItem& item : items) {
            const std::string_view url = item->content.login()->urls[0].view();
            if (vault::site_match(url, page) != vault::SiteMatch::NoMatch) {
                expected.emplace_back(url);
            }
        }
        std::vector<std::string> found;
        for (const SiteLogin& login : logins_for_site(items, page)) {
            found.emplace_back(login.item->content.login()->urls[0].view());
        }
        // Both lists are sorted because the order of the result is not under test here. They stay
        // vectors, so a login that is found twice still fails.
        std::ranges::sort(expected);
        std::ranges::sort(found);
        EXPECT_EQ(found, expected) << text;
        // Two empty lists would be equal too, so the first page must find at least six logins.
        if (text == pages.front()) {
            EXPECT_GE(found.size(), 6u);  // the table does reach matches
        }
    }
}

// ---- the methods ------------------------------------------------------------------------------

class SavingTest : public ::testing::Test {
  protected:
    // Runs one request against an open vault. The context is built anew for each call, so requests
    // share nothing but the store and the clock. The clock is the sole dependency given, so a
    // method that needs another one cannot be tested through here.
    Done run(BridgeRequest request) {
        RequestContext ctx;
        ctx.vault = &store_;
        ctx.vault_exists = true;
        const MethodDeps deps{nullptr, nullptr, &clock_, nullptr};
        MethodOutcome outcome = run_method(deps, ctx, request);
        EXPECT_TRUE(std::holds_alternative<Done>(outcome));
        // The check above does not stop the test. With another outcome, std::get throws and the
        // test fails here.
        return std::move(std::get<Done>(outcome));
    }
    // Unwraps a successful answer. The caller says whether a sync must follow: false demands that
    // no action is posted, true that one is and that it is SyncNowAction. An answer of another
    // type than Result makes std::get throw.
    template <class Result>
    Result reply(BridgeRequest request, bool sync = false) {
        Done done = run(std::move(request));
        EXPECT_TRUE(std::holds_alternative<ReplyResult>(done.result))
            << field_of(std::get<BridgeError>(done.result));
        EXPECT_EQ(done.post.has_value(), sync);
        if (sync && done.post) {
            EXPECT_TRUE(std::holds_alternative<SyncNowAction>(*done.post));
        }
        return std::get<Result>(std::get<ReplyResult>(std::move(done.result)));
    }
    // A refused request must post no action, so each use of this helper also checks that a refusal
    // starts no sync.
    BridgeError error(BridgeRequest request) {
        Done done = run(std::move(request));
        EXPECT_TRUE(std::holds_alternative<BridgeError>(done.result));
        EXPECT_FALSE(done.post.has_value());
        return std::get<BridgeError>(std::move(done.result));
    }
    // Each successful save must ask for a sync, even when the login was there already and nothing
    // was written.
    ItemSummary saved(BridgeRequest request) {
        return reply<SavedResult>(std::move(request), true).item;
    }

    // Writes straight to the store and not through the methods, so a test can set up logins that
    // save_login would refuse, such as one without a password.
    vault::Item login(std::string_view title, std::string_view user, std::string_view password,
                      std::initializer_list<std::string_view> urls = {"https://example.com"}) {
        return testing::save_login_item(store_, title, user, password, urls);
    }
    vault::Item read(const std::string& id) {
        return vault::read_item(store_, vault::testing::id_from_text(id)).value();
    }
    vault::Item read(const vault::Item& item) { return read(item.id.to_string()); }
    // Counts live items by exact title and does not look at their type.
    std::vector<vault::Item> logins_titled(std::string_view title) {
        std::vector<vault::Item> found;
        const auto items = vault::list_items(store_, vault::ItemFilter::Live).value();
        for (const auto& item : items) {
            if (item->title == title) {
                found.push_back(*item);
            }
        }
        return found;
    }
    // Gives the item a server row with View permission. From then on the methods under test refuse
    // to change it with NotAllowed, so a test calls this after the steps that need the item
    // editable.
    void share_for_viewing(const vault::Item& item) {
        testing::set_server_row(store_, item.id, {vault::ItemOwner::Kind::User, vault::IdBytes{9}},
                                2, vault::ItemPermission::View);
    }

    // The order of these members matters: the store is built from the directory and the account,
    // and it is destroyed before them, so the file is closed before its directory goes.
    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    vault::VaultStore store_ = vault::testing::create_store(dir_ / "vault.sqlite", account_);
    // Time stands still unless a test moves it, which lets the tests compare stored times exactly.
    platform::testing::FixedClock clock_{1700000000000};
};

TEST_F(SavingTest, SaveLoginMakesOneLoginAndAnswersItAgain) {
    const ItemSummary first =
        saved(SaveLoginRequest{std::string(page), "  ana@example.com ", text("hunter2")});
    EXPECT_EQ(first.title, "example.com");
    const vault::Item item = read(first.id);
    const vault::Login& stored = *item.content.login();
    EXPECT_EQ(stored.username.view(), "ana@example.com");
    EXPECT_EQ(stored.password.view(), "hunter2");
    ASSERT_EQ(stored.urls.size(), 1u);
    EXPECT_EQ(stored.urls[0].view(), "https://www.example.com");
    EXPECT_EQ(item.created_at, 1700000000000);
    EXPECT_EQ(item.updated_at, 1700000000000);
    EXPECT_TRUE(item.notes.empty() && item.tags.empty() && !item.site_icon && !item.favorite);

    // The name differs in case and the password is the same, so the login is recognised and its id
    // comes back without a second item.
    const ItemSummary second =
        saved(SaveLoginRequest{std::string(page), "ANA@example.com", text("hunter2")});
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(logins_titled("example.com").size(), 1u);
    // Another password is a new login; update_login is the one that changes a login.
    const ItemSummary third =
        saved(SaveLoginRequest{std::string(page), "ana@example.com", text("other")});
    EXPECT_NE(third.id, first.id);
    EXPECT_EQ(logins_titled("example.com").size(), 2u);
}

TEST_F(SavingTest, EverySavingMethodFollowsTheNoVaultRule) {
    // The vault is said to exist, but no open one is set. That is the locked state, and the
    // methods must answer it with Locked.
    RequestContext ctx;
    ctx.vault_exists = true;
    const MethodDeps deps{nullptr, nullptr, &clock_, nullptr};
    // The position picks a case and labels failures; nothing compares it with the request's own
    // index. A method added later needs a case of its own, or it falls to the default and
    // PasskeyCreateRequest is run in its place.
    for (std::size_t position = 11; position < bridge_method_count; ++position) {
        // Every saving and passkey method with valid inputs meets the no-vault rule.
        BridgeRequest request{std::in_place_index<11>};
        // Each branch replaces the starting value. The inputs have to pass their checks, because a
        // method that checks them first would otherwise answer invalid_input and not Locked.
        switch (position) {
            case 11:
                request = CheckLoginRequest{"https://a.example.com", "a", text("p")};
                break;
            case 12:
                request = SaveLoginRequest{"https://a.example.com", "a", text("p")};
                break;
            case 13:
                request = UpdateLoginRequest{"00000000-0000-4000-8000-000000000001",
                                             "https://a.example.com", "a", text("p")};
                break;
            case 14:
                request = CheckSignInRequest{"https://a.example.com", "google", ""};
                break;
            case 15:
                request = CheckCodeRequest{"https://a.example.com", text(code_link)};
                break;
            case 16:
                request = SaveCodeRequest{"https://a.example.com", text(code_link), {}, false};
                break;
            case 17:
                request = SaveSignInRequest{"https://a.example.com", "google", "", {}};
                break;
            case 18:
                request = PasskeyFindRequest{"https://a.example.com", {}, {}};
                break;
            case 19:
                request = PasskeySignInRequest{"https://a.example.com", {}, "AQ", "AQ"};
                break;
            case 20:
                request = PasskeyOfferRequest{"https://a.example.com", {}, {}, ""};
                break;
            default:
                request = PasskeyCreateRequest{"https://a.example.com", {}, "AQ", "", "", "AQ", {}};
        }
        const MethodOutcome outcome = run_method(deps, ctx, request);
        ASSERT_TRUE(std::holds_alternative<Done>(outcome)) << position;
        const auto& result = std::get<Done>(outcome).result;
        ASSERT_TRUE(std::holds_alternative<BridgeError>(result)) << position;
        EXPECT_EQ(std::get<BridgeError>(result).code, BridgeErrorCode::Locked) << position;
    }
    // save_login answers the vault before its inputs; check_sign_in its inputs first.
    EXPECT_EQ(std::get<BridgeError>(
                  std::get<Done>(run_method(deps, ctx, SaveLoginRequest{"x", "", text("")})).result)
                  .code,
              BridgeErrorCode::Locked);
    EXPECT_EQ(field_of(std::get<BridgeError>(
                  std::get<Done>(run_method(deps, ctx, CheckSignInRequest{"x", "g", ""})).result)),
              "url");
    // With an open vault the inputs of save_login do count: the empty password is refused, and the
    // next line makes sure that no login was left behind.
    EXPECT_EQ(field_of(error(SaveLoginRequest{std::string(page), "ana", text("")})), "password");
    EXPECT_TRUE(logins_titled("example.com").empty());
}

TEST_F(SavingTest, CheckLoginTellsKnownChangedAndNew) {
    // The stored name has capitals and the requests below do not, so the matches rest on the
    // comparison that ignores case.
    const vault::Item ana = login("Example", "Ana@Example.com", "pw1");
    EXPECT_TRUE(std::holds_alternative<LoginKnown>(
        reply<LoginCheckResult>(
            CheckLoginRequest{"https://example.com/a", "ana@example.com", text("pw1")})
            .check));
    // Same page and name but another password: the login is offered for a change, with its id.
    auto changed = reply<LoginCheckResult>(
        CheckLoginRequest{"https://example.com/a", "ana@example.com", text("pw2")});
    ASSERT_TRUE(std::holds_alternative<LoginChanged>(changed.check));
    EXPECT_EQ(std::get<LoginChanged>(changed.check).logins.at(0).id, ana.id.to_string());
    EXPECT_TRUE(std::holds_alternative<LoginNew>(
        reply<LoginCheckResult>(
            CheckLoginRequest{"https://elsewhere.org", "ana@example.com", text("pw1")})
            .check));
    // The page has a login, but under another name. That one is not offered for a change, so bob
    // counts as new.
    EXPECT_TRUE(std::holds_alternative<LoginNew>(
        reply<LoginCheckResult>(
            CheckLoginRequest{"https://example.com", "bob@example.com", text("pw2")})
            .check));

    // A login without a user name and with the typed password is the only one to change.
    const vault::Item blank = login("Blank", "", "pw2");
    changed = reply<LoginCheckResult>(
        CheckLoginRequest{"https://example.com/a", "ana@example.com", text("pw2")});
    // The same request listed ana's login a moment ago. The nameless login with the typed password
    // now takes precedence, and ana's is no longer listed.
    ASSERT_EQ(std::get<LoginChanged>(changed.check).logins.size(), 1u);
    EXPECT_EQ(std::get<LoginChanged>(changed.check).logins[0].id, blank.id.to_string());
    // Without a typed name every login of the page may change; the password alone is known.
    changed = reply<LoginCheckResult>(CheckLoginRequest{"https://example.com", "", text("pw9")});
    // No login has "pw9", so both are listed. The next check types "pw1", which ana's login holds,
    // and that is enough to be known without a name.
    EXPECT_EQ(std::get<LoginChanged>(changed.check).logins.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<LoginKnown>(
        reply<LoginCheckResult>(CheckLoginRequest{"https://example.com", "", text("pw1")}).check));
}

TEST_F(SavingTest, ChangedListsAtMostTwentyLogins) {
    // The numbers run from 100 to 124, all with three digits, so sorting by title gives the same
    // order as counting. The first twenty end at 119.
    for (int i = 0; i < 25; ++i) {
        (void)login("Example " + std::to_string(100 + i), "ana", "old");
    }
    auto changed =
        reply<LoginCheckResult>(CheckLoginRequest{"https://example.com", "ana", text("new")});
    const auto& logins = std::get<LoginChanged>(changed.check).logins;
    ASSERT_EQ(logins.size(), max_listed_logins);
    EXPECT_EQ(logins.front().title, "Example 100");
    EXPECT_EQ(logins.back().title, "Example 119");
}

TEST_F(SavingTest, UpdateLoginKeepsTenPreviousPasswordsNewestFirst) {
    const vault::Item item = login("Example", "", "pw0");
    const std::string id = item.id.to_string();
    // The password is unchanged, so no previous one is recorded. The item is still written,
    // because the empty name is filled with the trimmed "ana".
    const ItemSummary same =
        saved(UpdateLoginRequest{id, "https://example.com", " ana ", text("pw0")});
    vault::Item stored = read(item);
    EXPECT_TRUE(stored.content.login()->previous_passwords.empty());
    EXPECT_EQ(stored.updated_at, 1700000000000);
    EXPECT_EQ(stored.content.login()->username.view(), "ana");  // an empty name is filled
    EXPECT_EQ(same.id, id);

    // Eleven changes push out pw0 to pw10, one more than the list holds. The newest ten stay, from
    // pw10 down to pw1, and pw0 is dropped.
    for (int i = 1; i <= 11; ++i) {
        clock_.set_millis(1700000000000 + i);
        (void)saved(
            UpdateLoginRequest{id, "https://example.com", "bob", text("pw" + std::to_string(i))});
    }
    stored = read(item);
    // From here on "login" is the stored login and hides the fixture's helper.
    const vault::Login& login = *stored.content.login();
    EXPECT_EQ(login.password.view(), "pw11");
    EXPECT_EQ(login.username.view(), "ana");  // a stored name stays
    ASSERT_EQ(login.previous_passwords.size(), vault::max_previous_passwords);
    EXPECT_EQ(login.previous_passwords.front().password.view(), "pw10");
    // The time is that of the change that replaced pw10, the step with i = 11, and not the time at
    // which pw10 was set.
    EXPECT_EQ(login.previous_passwords.front().replaced_at, 1700000000011);
    EXPECT_EQ(login.previous_passwords.back().password.view(), "pw1");

    // A clock behind the stored time still moves updated_at forward.
    clock_.set_millis(5);
    (void)saved(UpdateLoginRequest{id, "https://example.com", "bob", text("pw12")});
    // The stored time was 1700000000011 and the clock says 5, so the new time is the stored one
    // plus 1.
    EXPECT_EQ(read(item).updated_at, 1700000000012);
}

TEST_F(SavingTest, UpdateLoginRefusesWhatItMayNotChange) {
    const vault::Item item = login("Example", "ana", "pw");
    const std::string url = "https://example.com";
    // A malformed id, an unknown one, a login of another page and an item that is no login share
    // one answer, so the caller cannot tell them apart.
    EXPECT_EQ(error(UpdateLoginRequest{"not an id", url, "", text("x")}).code,
              BridgeErrorCode::NotFound);
    EXPECT_EQ(error(UpdateLoginRequest{vault::new_item_id().to_string(), url, "", text("x")}).code,
              BridgeErrorCode::NotFound);
    EXPECT_EQ(
        error(UpdateLoginRequest{item.id.to_string(), "https://other.org", "", text("x")}).code,
        BridgeErrorCode::NotFound);
    EXPECT_EQ(field_of(error(UpdateLoginRequest{item.id.to_string(), url, "", text("")})),
              "password");
    vault::Item note = vault::testing::sample_secure_note();
    ASSERT_TRUE(vault::save_item(store_, note).has_value());
    EXPECT_EQ(error(UpdateLoginRequest{note.id.to_string(), url, "", text("x")}).code,
              BridgeErrorCode::NotFound);
    // The address, the id and the password are now valid and the item can be found, so the
    // permission alone decides. The earlier checks need the login editable and must come first.
    share_for_viewing(item);
    EXPECT_EQ(error(UpdateLoginRequest{item.id.to_string(), url, "", text("x")}).code,
              BridgeErrorCode::NotAllowed);
    // None of the refused requests may have touched the password.
    EXPECT_EQ(read(item).content.login()->password.view(), "pw");
}

TEST_F(SavingTest, SignInsAreFoundSuggestedAndSavedOnce) {
    vault::Item with = login("Site", "ana", "", {"https://example.com"});
    // The change is made in memory and reaches the store with the save below. The sign-in has no
    // account.
    vault::record_sign_in(*with.content.login(), "github", "");
    ASSERT_TRUE(vault::save_item(store_, with).has_value());
    auto known = reply<SignInCheckResult>(
        CheckSignInRequest{"https://example.com/x", "  GITHUB ", "any@example.com"});
    EXPECT_TRUE(known.known);
    EXPECT_TRUE(known.logins.empty());
    EXPECT_FALSE(known.suggested.has_value());
    // Saving a sign-in that a login holds writes nothing.
    const std::size_t before = vault::list_items(store_, vault::ItemFilter::Live)->size();
    EXPECT_EQ(saved(SaveSignInRequest{"https://example.com", "GitHub", "x", {}}).id,
              with.id.to_string());
    // The whole item is compared: the account "x" was not added to the stored sign-in, and no time
    // was moved.
    EXPECT_EQ(read(with), with);
    EXPECT_EQ(vault::list_items(store_, vault::ItemFilter::Live)->size(), before);

    const vault::Item first = login("A first", "someone", "pw");
    const vault::Item match = login("B match", "Bob@Example.com", "pw");
    // The typed account equals the user name of "B match" apart from case. That login is suggested
    // and listed first, ahead of "A first", which would lead by title.
    auto check = reply<SignInCheckResult>(
        CheckSignInRequest{"https://example.com", "google", "bob@example.COM"});
    EXPECT_FALSE(check.known);
    ASSERT_EQ(check.suggested, match.id.to_string());
    ASSERT_EQ(check.logins.size(), 3u);
    EXPECT_EQ(check.logins[0].id, match.id.to_string());
    EXPECT_EQ(check.logins[1].id, first.id.to_string());
    // A login the account may only view is left out.
    share_for_viewing(first);
    check = reply<SignInCheckResult>(CheckSignInRequest{"https://example.com", "google", ""});
    // "Site" and "B match" remain. Without an account there is no name to match, so none is
    // suggested.
    EXPECT_EQ(check.logins.size(), 2u);
    EXPECT_FALSE(check.suggested.has_value());

    // A new login for the sign-in, then the sign-in added to an existing one.
    const ItemSummary made =
        saved(SaveSignInRequest{"https://app.example.org/p", " Google ", " ana@x.org ", {}});
    const vault::Item item = read(made.id);
    ASSERT_EQ(item.content.login()->sign_ins.size(), 1u);
    // The provider is stored in lower case, while the account keeps its spelling and is trimmed.
    // The account also becomes the user name of the new login.
    EXPECT_EQ(item.content.login()->sign_ins[0].provider.view(), "google");
    EXPECT_EQ(item.content.login()->sign_ins[0].account.view(), "ana@x.org");
    EXPECT_EQ(item.content.login()->username.view(), "ana@x.org");
    EXPECT_EQ(item.content.login()->urls.at(0).view(), "https://app.example.org");
    // The title stays empty here, unlike that of a login from save_login, which is named after the
    // host.
    EXPECT_TRUE(item.title.empty());

    clock_.set_millis(10);  // behind the stored time: updated_at still grows
    (void)saved(SaveSignInRequest{"https://example.com", "Okta", "bob", match.id.to_string()});
    const vault::Item extended = read(match);
    ASSERT_EQ(extended.content.login()->sign_ins.size(), 1u);
    EXPECT_EQ(extended.content.login()->sign_ins[0].provider.view(), "okta");
    // The login was stored at 1000 and the clock says 10, so the time is 1000 + 1.
    EXPECT_EQ(extended.updated_at, 1001);
    // Naming a login does not bypass the site match: the page has to be one of its own. The next
    // check uses the right page but a login with View permission, which gives NotAllowed.
    EXPECT_EQ(error(SaveSignInRequest{"https://other.org", "Okta", "b", match.id.to_string()}).code,
              BridgeErrorCode::NotFound);
    EXPECT_EQ(
        error(SaveSignInRequest{"https://example.com", "Okta", "c", first.id.to_string()}).code,
        BridgeErrorCode::NotAllowed);
}

TEST_F(SavingTest, CheckCodeOffersEditableLoginsOfThePage) {
    // The names run from user0 to user24, and none equals the link's account. No login holds a
    // code either, so the offer lists twenty logins and neither suggests nor knows one.
    for (int i = 0; i < 25; ++i) {
        (void)login("Example " + std::to_string(100 + i), "user" + std::to_string(i), "pw");
    }
    auto offer =
        reply<CodeOfferResult>(CheckCodeRequest{"https://example.com", text(code_link)}).offer;
    EXPECT_EQ(offer.logins.size(), max_listed_logins);
    EXPECT_EQ(offer.issuer, "Example");
    EXPECT_EQ(offer.account, "ana@example.com");
    EXPECT_FALSE(offer.known);
    EXPECT_FALSE(offer.suggested.has_value());
    EXPECT_TRUE(offer.with_code.empty());

    // One login of a page, with an empty account in the link, is suggested; two are not.
    const vault::Item only = login("Only", "x", "pw", {"https://only.example.net"});
    // The label is empty, so no account can point at a login. Being the only login of the page is
    // then enough to be suggested.
    const std::string no_account = "otpauth://totp/?secret=JBFHX9CSUMMI2IFV";
    offer = reply<CodeOfferResult>(CheckCodeRequest{"https://only.example.net", text(no_account)})
                .offer;
    EXPECT_EQ(offer.suggested, only.id.to_string());
    (void)login("Second", "y", "pw", {"https://only.example.net"});
    offer = reply<CodeOfferResult>(CheckCodeRequest{"https://only.example.net", text(no_account)})
                .offer;
    EXPECT_FALSE(offer.suggested.has_value());

    // The last link is filled up to 4097 characters: 62 for the code link, 3 for "&x=" and 4032
    // letters. A migration link and two links in one text fail with the same field.
    for (const std::string& link :
         {std::string("otpauth-migration://offline?data=CjEKCkhlbGxvId6tvu8SGEV4YW1wbGU%3D"),
          std::string(code_link) + "\n" + std::string(other_link),
          std::string(code_link) + "&x=" + repeat('a', 4097 - code_link.size() - 3)}) {
        EXPECT_EQ(field_of(error(CheckCodeRequest{"https://example.com", text(link)})), "link");
    }
}

TEST_F(SavingTest, SaveCodeReplacesOnlyWhenAsked) {
    // The user name is empty, so the save below fills it with the account of the link.
    const vault::Item item = login("Example", "", "pw");
    const std::string id = item.id.to_string();
    clock_.set_millis(2000);
    (void)saved(SaveCodeRequest{"https://example.com", text(code_link), id, false});
    vault::Item stored = read(item);
    ASSERT_TRUE(stored.content.login()->totp.has_value());
    EXPECT_EQ(stored.content.login()->username.view(), "ana@example.com");
    // The clock is ahead of the stored time this time, so its value is taken as it is.
    EXPECT_EQ(stored.updated_at, 2000);

    auto offer =
        reply<CodeOfferResult>(CheckCodeRequest{"https://example.com", text(code_link)}).offer;
    // Known means that a login of the page already holds this very code, and with_code names the
    // logins that hold one.
    EXPECT_TRUE(offer.known);
    EXPECT_EQ(offer.with_code, std::vector<std::string>{id});
    EXPECT_EQ(offer.suggested, id);  // the account matches the stored name

    // The very same code: saved, nothing touched.
    clock_.set_millis(3000);
    (void)saved(SaveCodeRequest{"https://example.com", text(code_link), id, false});
    EXPECT_EQ(read(item).updated_at, 2000);
    // Another code needs replace.
    EXPECT_EQ(field_of(error(SaveCodeRequest{"https://example.com", text(other_link), id, false})),
              "replace");
    // A refused replacement leaves the item as it was, time included.
    EXPECT_EQ(read(item), stored);
    (void)saved(SaveCodeRequest{"https://example.com", text(other_link), id, true});
    stored = read(item);
    EXPECT_EQ(stored.updated_at, 3000);
    // The expected code is parsed from the same link, which also covers the code's other settings
    // and not just the secret.
    EXPECT_EQ(stored.content.login()->totp,
              check_code_input("https://example.com", text(other_link))->entry.totp);

    // Without an item: a new login titled after the issuer, else the host.
    const ItemSummary titled =
        saved(SaveCodeRequest{"https://www.shop.example/a", text(code_link), {}, false});
    EXPECT_EQ(titled.title, "Example");
    const ItemSummary hosted =
        saved(SaveCodeRequest{"https://www.shop.example/a",
                              text("otpauth://totp/ bob ?secret=JBFHX9CSUMMI2IFV"),
                              {},
                              false});
    EXPECT_EQ(hosted.title, "shop.example");
    const vault::Item made = read(hosted.id);
    // The label is " bob ", so the account is trimmed before it becomes the user name. There is no
    // password to save, and it stays empty.
    EXPECT_EQ(made.content.login()->username.view(), "bob");
    EXPECT_TRUE(made.content.login()->password.empty());
    EXPECT_EQ(made.content.login()->urls.at(0).view(), "https://www.shop.example");
}

// ---- the default space ------------------------------------------------------------------------

class DefaultSpaceTest : public sync::testing::CircleVaultTest {
  protected:
    // The fixture's spaces with their rules and roles changed; the signatures cover neither.
    void store_spaces(const std::vector<std::pair<std::string, bool>>& role_and_default) {
        // A copy, so the changes stay out of the fixture's own spaces. The pairs go by position,
        // and the list must not be longer than the fixture's.
        std::vector<sync::SpaceJson> spaces = sync::testing::circle_fixture().spaces;
        for (std::size_t i = 0; i < role_and_default.size(); ++i) {
            spaces[i].role = role_and_default[i].first;
            spaces[i].policies.default_to_space = role_and_default[i].second;
        }
        // The guard lives until the method returns. The helpers each take one, which is why the
        // tests close the block of their own guard before they call a helper.
        auto guard = held();
        ASSERT_TRUE(
            sync::store_circles(guard.store(), spaces, sync::testing::circle_fixture().groups)
                .has_value());
    }
    // nullopt means that the item goes to no space and stays in the personal vault.
    std::optional<vault::IdBytes> destination_of(const vault::ItemId& id) {
        auto guard = held();
        return vault::item_destination(guard.store(), id).value();
    }
    // save_login through the methods; the saved id.
    std::string save_login(std::string_view user) {
        auto guard = held();
        RequestContext ctx;
        ctx.vault = &guard.store();
        ctx.vault_exists = true;
        // No clock and no random source are set here, so neither the times nor the id can be
        // foretold. A test that needs a known id has to call run_method itself.
        const MethodDeps deps{};
        MethodOutcome outcome = run_method(
            deps, ctx, SaveLoginRequest{"https://example.com", std::string(user), text("pw")});
        const Done& done = std::get<Done>(outcome);
        EXPECT_TRUE(done.post.has_value());
        return std::get<SavedResult>(std::get<ReplyResult>(done.result)).item.id;
    }
    vault::IdBytes space(std::size_t i) const {
        return sync::testing::circle_fixture().spaces.at(i).id;
    }
};

TEST_F(DefaultSpaceTest, ANewLoginGoesToTheFirstSpaceTheAccountCanManage) {
    const auto& spaces = sync::testing::circle_fixture().spaces;
    // The rules are given by position for exactly three spaces, so another number in the fixture
    // would leave some of them unset.
    ASSERT_EQ(spaces.size(), 3u);
    // Both admin and owner spaces ask for new items: the first stored one takes it.
    store_spaces({{"owner", true}, {"admin", true}, {"member", false}});
    // The order is read back from the store, because "first" means the order in which
    // stored_spaces lists them and not that of the fixture.
    std::vector<vault::IdBytes> stored;
    {
        auto guard = held();
        const auto entries = sync::stored_spaces(guard.store());
        ASSERT_TRUE(entries.has_value());
        for (const auto& entry : entries->spaces) {
            stored.push_back(entry.id);
        }
    }
    ASSERT_FALSE(stored.empty());
    const std::string first = save_login("ana");
    EXPECT_EQ(destination_of(vault::testing::id_from_text(first)), stored.front());

    // A member-only space first in the list is skipped.
    std::vector<std::pair<std::string, bool>> rules(3, {"owner", true});
    // The first stored space asks for new items but gives the account the role of a member, which
    // is not enough to put one there. The others keep their roles, and those that are not "member"
    // ask as well, so the login has somewhere to go.
    for (std::size_t i = 0; i < 3; ++i) {
        rules[i] = {spaces[i].id == stored.front() ? "member" : spaces[i].role,
                    spaces[i].id == stored.front() || spaces[i].role != "member"};
    }
    store_spaces(rules);
    const std::string second = save_login("bob");
    const auto placed = destination_of(vault::testing::id_from_text(second));
    ASSERT_TRUE(placed.has_value());
    // Which of the other spaces takes the login is left open; it must be placed, and not in the
    // first.
    EXPECT_NE(*placed, stored.front());

    // No space asking for new items: the login stays personal.
    store_spaces({{"owner", false}, {"admin", false}, {"member", false}});
    EXPECT_FALSE(destination_of(vault::testing::id_from_text(save_login("carla"))).has_value());
}

TEST_F(DefaultSpaceTest, NoSpacesOrAnUnreadableRingLeaveTheItemPersonal) {
    // No space has been stored yet at this point, which is the first of the two cases.
    EXPECT_FALSE(destination_of(vault::testing::id_from_text(save_login("ana"))).has_value());
    store_spaces({{"owner", true}, {"admin", true}, {"member", true}});
    // A key ring that cannot be read at all: its table is gone.
    sqlite3* db = nullptr;
    // A second connection to the same file drops the table without the vault's knowledge. It is
    // closed again before the store is used.
    ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE server_circles", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    {
        auto guard = held();
        // Makes sure that reading the spaces really fails now. Otherwise the save below would not
        // test that case.
        ASSERT_FALSE(sync::stored_spaces(guard.store()).has_value());
    }
    ::testing::internal::CaptureStderr();
    const std::string id = save_login("bob");
    // An unreadable ring is passed over without a word, whereas a placement that is refused writes
    // a line to the log.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(destination_of(vault::testing::id_from_text(id)).has_value());
}

TEST_F(DefaultSpaceTest, AnItemTheServerHoldsNeedsAMoveButStaysSaved) {
    store_spaces({{"owner", true}, {"admin", true}, {"member", false}});
    vault::Item item = vault::testing::sample_secure_note();
    // The next login's id, known in advance from a fixed random source.
    platform::testing::FixedRandom random(std::vector<std::uint8_t>(16, 0x11));
    // The save below draws from the same source and must get the same bytes, and so the same id.
    const vault::ItemId next_id = vault::new_item_id(random);
    {
        auto guard = held();
        // The row exists before its item does, so the login seems to be held by the server from
        // the moment it is saved. The permission is Manage, so a missing right is not what stops
        // the placement.
        testing::set_server_row(guard.store(), next_id, {}, 1, vault::ItemPermission::Manage);

        RequestContext ctx;
        ctx.vault = &guard.store();
        ctx.vault_exists = true;
        MethodDeps deps{};
        // Without this source the new login would get an id other than the one prepared above.
        deps.random = &random;
        ::testing::internal::CaptureStderr();
        MethodOutcome outcome =
            run_method(deps, ctx, SaveLoginRequest{"https://example.com", "ana", text("pw")});
        const std::string log = ::testing::internal::GetCapturedStderr();
        const Done& done = std::get<Done>(outcome);
        ASSERT_TRUE(std::holds_alternative<ReplyResult>(done.result));
        EXPECT_EQ(std::get<SavedResult>(std::get<ReplyResult>(done.result)).item.id,
                  next_id.to_string());
        EXPECT_TRUE(done.post.has_value());
        // The failed placement shows up in this line and nowhere in the answer: the request
        // succeeds, asks for a sync, and the item can be read.
        EXPECT_EQ(log, "vorlamen: a saved item stays in the personal vault: server\n");
        EXPECT_TRUE(vault::read_item(guard.store(), next_id).has_value());
    }
    {
        auto guard = held();
        ASSERT_TRUE(vault::save_item(guard.store(), item).has_value());
        testing::set_server_row(guard.store(), item.id, {}, 1, vault::ItemPermission::Manage);
        // Called directly, the placement returns its error and does not hide it. The detail
        // "move_required" is seen here alone, since the log line above names just the code.
        auto placed = place_item_in_default_space(guard.store(), item);
        ASSERT_FALSE(placed.has_value());
        EXPECT_EQ(placed.error().code, BridgeErrorCode::Server);
        EXPECT_EQ(placed.error().detail, "move_required");
    }
}

}  // namespace
}  // namespace vorlamen::bridge
