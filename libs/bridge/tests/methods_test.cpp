// The methods over the fixture vault (bridge/testing/fixture_vault.h): what each answers, what it
// leaves out, and that the summary cache answers as the uncached rule does.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/handler_state.h"
#include "bridge/methods.h"
#include "bridge/request_entry.h"
#include "bridge/testing/fixture_vault.h"
#include "bridge/testing/request_writer.h"
#include "platform/testing/fixed_clock.h"
#include "platform/user_verifier.h"
#include "vault/model/generator.h"
#include "vault/store/items.h"
#include "vault/testing/sample_items.h"
#include "vault/testing/store_fixture.h"
#include "vault/totp/totp.h"

namespace vorlamen::bridge {
namespace {

namespace fixture = bridge::testing;
using vault::testing::id_from_text;
using vault::testing::text;
using vault::testing::texts;

// A fixed data URL per avatar, counting how often it is asked.
class CountingThumbnailer final : public AvatarThumbnailer {
  public:
    // Tests read this counter to tell summaries that were rebuilt from ones that came out of the
    // cache. One build over the fixture vault raises it by one.
    int calls = 0;
    std::optional<std::string> thumbnail_data_url(std::string_view media_type,
                                                  std::span<const std::uint8_t>) override {
        ++calls;
        return "data:image/jpeg;base64,FAKE/" + std::string(media_type);
    }
};

class Events final : public BridgeEventSink {
  public:
    std::vector<BridgeEvent> events;
    void send_bridge_event(BridgeEvent event) override { events.push_back(std::move(event)); }
};

// Renders an outcome as message text, with 1 as the request id for replies and failures alike, so
// that two outcomes can be compared as whole strings. The outcome has to hold a Done, otherwise
// std::get throws. The post action is not part of the text.
std::string json_of(const MethodOutcome& outcome) {
    const Done& done = std::get<Done>(outcome);
    vault::SecretBytes bytes =
        std::holds_alternative<ReplyResult>(done.result)
            ? serialize_app_message(Reply{1, std::get<ReplyResult>(done.result)})
            : serialize_app_message(Failure{1, std::get<BridgeError>(done.result)});
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class MethodsTest : public ::testing::Test {
  public:
    // Runs one request against the fixture vault. With cached false the cache pointer is null and
    // the method works without it, which is how the tests compare both ways. It is public because
    // the Runner in AFillIsCountedWithItsKind calls it through a MethodsTest pointer.
    MethodOutcome run(BridgeRequest request, bool cached = true) {
        RequestContext ctx = context();
        const MethodDeps deps{cached ? &cache_ : nullptr, &thumbnailer_, &clock_, nullptr};
        return run_method(deps, ctx, request);
    }

  protected:
    // The body runs after the members below are built, so store_ exists when the fixture items go
    // in.
    MethodsTest() { fixture::fill_fixture_vault(store_); }

    // With open false the context has no store but still says that a vault exists, which means
    // locked. A test that wants no vault at all clears vault_exists afterwards.
    RequestContext context(bool open = true) {
        RequestContext context;
        context.vault = open ? &store_ : nullptr;
        context.vault_exists = true;
        context.shortcut = {"Ctrl", "Shift", "Space"};
        context.theme_light = false;
        context.submit_after_fill = true;
        return context;
    }

    // A copy of the reply's result, which outlives the outcome.
    template <class Result>
    Result get(BridgeRequest request, bool cached = true) {
        // Callers bind a member of the returned temporary to a const reference, which keeps the
        // whole result alive until the end of their scope. Returning a reference instead would
        // leave them with a dangling one, since outcome dies here.
        const auto outcome = run(std::move(request), cached);
        return std::get<Result>(reply(outcome));
    }

    // Gives a reference into the outcome, so the outcome has to be a variable that lives as long
    // as the result is used. The check is an EXPECT because ASSERT needs a function returning
    // void; after a failure std::get throws, with the JSON already reported.
    static const ReplyResult& reply(const MethodOutcome& outcome) {
        const Done& done = std::get<Done>(outcome);
        EXPECT_TRUE(std::holds_alternative<ReplyResult>(done.result)) << json_of(outcome);
        return std::get<ReplyResult>(done.result);
    }
    // Besides the code this checks that a failed request leaves no post action, so nothing is
    // copied or shown for it. An outcome that turns out to be a reply is reported and given as
    // Internal, so the caller's comparison goes on without a throw.
    static BridgeErrorCode error_code(const MethodOutcome& outcome) {
        const Done& done = std::get<Done>(outcome);
        EXPECT_TRUE(std::holds_alternative<BridgeError>(done.result)) << json_of(outcome);
        EXPECT_FALSE(done.post.has_value());
        return std::holds_alternative<BridgeError>(done.result)
                   ? std::get<BridgeError>(done.result).code
                   : BridgeErrorCode::Internal;
    }
    std::vector<std::string> titles(const std::string& query, bool cached = true) {
        const auto outcome = run(SearchRequest{query}, cached);
        std::vector<std::string> found;
        for (const ItemSummary& summary : std::get<ItemsResult>(reply(outcome)).items) {
            found.push_back(summary.title);
        }
        return found;
    }
    void save(const vault::Item& item) { ASSERT_TRUE(vault::save_item(store_, item).has_value()); }

    // The order of these members matters: the store is created inside dir_ with account_, so both
    // come before it, and it is destroyed before the folder it lives in.
    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    vault::VaultStore store_ = vault::testing::create_store(dir_ / "vault.sqlite", account_);
    SummaryCache cache_;
    CountingThumbnailer thumbnailer_;
    // In milliseconds, so 1111111109 seconds since 1970, the time for which the TOTP tests below
    // know the code.
    platform::testing::FixedClock clock_{1111111109000};
};

// ---- status and the no-vault rule -------------------------------------------------------------

TEST_F(MethodsTest, StatusTellsTheStateAndCopiesTheSettings) {
    struct Row {
        bool open;
        bool exists;
        VaultState state;
    };
    for (const Row row :
         {Row{false, false, VaultState::Missing}, Row{false, true, VaultState::Locked},
          Row{true, true, VaultState::Unlocked}}) {
        RequestContext ctx = context(row.open);
        ctx.vault_exists = row.exists;
        // Empty dependencies are enough: status is answered from the context, without cache,
        // thumbnailer or clock.
        const auto outcome = run_method(MethodDeps{}, ctx, StatusRequest{});
        const auto& status = std::get<StatusResult>(reply(outcome)).status;
        EXPECT_EQ(status.status, row.state);
        EXPECT_EQ(status.shortcut, (std::vector<std::string>{"Ctrl", "Shift", "Space"}));
        EXPECT_FALSE(status.theme_light);
        EXPECT_TRUE(status.submit_after_fill);
    }
}

TEST_F(MethodsTest, EveryVaultMethodFollowsTheNoVaultRule) {
    const std::string id(fixture::github_login);
    // Some arguments are usable and others aren't, as with "not a url", yet the answer has to be
    // the same: the state of the vault takes precedence over what is wrong with the arguments.
    const std::vector<BridgeRequest> requests{SearchRequest{""},
                                              GetItemRequest{id},
                                              CopyFieldRequest{id, {BridgeFieldKind::Username, 0}},
                                              CopyTotpRequest{id},
                                              SuggestRequest{"not a url"},
                                              FillRequest{id, "https://github.com"},
                                              FillCodeRequest{id, "https://github.com"}};
    for (const bool exists : {true, false}) {
        for (const BridgeRequest& request : requests) {
            for (const bool cached : {true, false}) {
                RequestContext ctx = context(false);
                ctx.vault_exists = exists;
                const MethodDeps deps{cached ? &cache_ : nullptr, &thumbnailer_, &clock_, nullptr};
                const auto outcome = run_method(deps, ctx, request);
                EXPECT_EQ(error_code(outcome),
                          exists ? BridgeErrorCode::Locked : BridgeErrorCode::NoVault)
                    << request.index();
            }
        }
    }
}

TEST_F(MethodsTest, AStoreLockedBeneathTheSlotAnswersLocked) {
    // The context still points at the store, so the request looks like one on an unlocked vault
    // and meets the lock further down. It has to come out as Locked with the cache and without it.
    store_.lock();
    for (const bool cached : {true, false}) {
        EXPECT_EQ(error_code(run(SearchRequest{"git"}, cached)), BridgeErrorCode::Locked);
    }
}

// ---- search -------------------------------------------------------------------------------------

TEST_F(MethodsTest, SearchListsVisibleItemsByLowerCasedTitle) {
    EXPECT_EQ(titles(""), (std::vector<std::string>{"Ana Souza", "Deploy key", "GitHub",
                                                    "Mail with Google", "Nubank", "Shared mail",
                                                    "Souza Ltda", "Space wiki", "unicode"}));
    // A query of blanks has no words to match and so behaves like the empty one. U+3000 is the
    // ideographic space, so splitting has to know more than the ASCII blanks.
    EXPECT_EQ(titles(" \t\u3000 "), titles(""));
}

TEST_F(MethodsTest, SearchFoldsBothSidesAndNeedsEveryWord) {
    struct Row {
        std::string query;
        std::vector<std::string> titles;
    };
    // Case and accents are folded, so ÜNÏCÖDÉ finds "unicode". All words must hit the same item,
    // though not the same text of it: in "work GIT" one is a tag and the other part of the title.
    // "github nubank" finds nothing because its words belong to two different items.
    const std::vector<Row> rows{
        {"ÜNÏCÖDÉ", {"unicode"}},  // archived, Wi-Fi and account items never show
        {"mail", {"Mail with Google", "Shared mail"}},  // the archived and trashed mails do not
        {"mail team", {"Shared mail"}},                 // the subtitle (user name)
        {"team mail", {"Shared mail"}},                 // in any order
        {"work GIT", {"GitHub"}},                       // a tag
        {"gist.github", {"GitHub"}},                    // an address
        {"github nubank", {}},
        {"zzqx", {}},
        {"1234", {}},  // the card's masked digits are "•••• 1111"
        {"1111 ANA", {"Nubank"}},
    };
    for (const Row& row : rows) {
        for (const bool cached : {true, false}) {
            EXPECT_EQ(titles(row.query, cached), row.titles) << row.query << " cached " << cached;
        }
    }
}

TEST_F(MethodsTest, SearchTruncatesPastFifty) {
    // Nine visible items already; titles "n00".."n99" sort after them and among themselves.
    for (int count = 0; count < 52; ++count) {
        char title[8];
        std::snprintf(title, sizeof title, "zn%02d", count);
        save(vault::testing::note_item(title));
        // Searching after each save crosses the limit one step at a time: with count 49 there are
        // 50 matches and truncated is false; with count 50 there are 51, of which 50 come back
        // with truncated true.
        const auto outcome = run(SearchRequest{"zn"});
        const auto& items = std::get<ItemsResult>(reply(outcome));
        const std::size_t matches = static_cast<std::size_t>(count) + 1;
        EXPECT_EQ(items.items.size(), std::min<std::size_t>(matches, 50)) << matches;
        EXPECT_EQ(items.truncated, matches > 50) << matches;
    }
    // Now 9 + 52 = 61 items match. "Ana Souza" still leads, so the sorting comes before the cut to
    // 50.
    const auto all = run(SearchRequest{""});
    EXPECT_EQ(std::get<ItemsResult>(reply(all)).items.size(), 50u);
    EXPECT_EQ(std::get<ItemsResult>(reply(all)).items.front().title, "Ana Souza");
    EXPECT_TRUE(std::get<ItemsResult>(reply(all)).truncated);
}

TEST_F(MethodsTest, EqualTitlesKeepStoreOrder) {
    for (int count = 0; count < 4; ++count) {
        save(vault::testing::note_item("Twin"));
    }
    std::vector<std::string> ids;
    // The expected order is read from the store itself: four equal titles leave the sort nothing
    // to decide, and the listing order has to survive it.
    auto listed = vault::list_items(store_, vault::ItemFilter::Live);
    ASSERT_TRUE(listed.has_value());
    for (const auto& item : *listed) {
        if (item->title == std::string_view("Twin")) {
            ids.push_back(item->id.to_string());
        }
    }
    for (const bool cached : {true, false}) {
        std::vector<std::string> found;
        for (const auto& summary : get<ItemsResult>(SearchRequest{"twin"}, cached).items) {
            found.push_back(summary.id);
        }
        EXPECT_EQ(found, ids);
    }
}

TEST_F(MethodsTest, CachedAndUncachedAnswersAreEqual) {
    for (const std::string query :
         {"", "a", "mail ex", "zzqx", "ÜNÏCÖDÉ", "example.com", "souza"}) {
        // Comparing the whole JSON covers order, texts, sharing and the truncated flag at once, so
        // a field that the cache fills differently fails here even if the titles agree.
        EXPECT_EQ(json_of(run(SearchRequest{query}, true)),
                  json_of(run(SearchRequest{query}, false)))
            << query;
    }
    for (const std::string url : {"https://mail.example.com/inbox", "https://github.com",
                                  "http://example.com", "http://localhost:8080", "nonsense"}) {
        EXPECT_EQ(json_of(run(SuggestRequest{url}, true)), json_of(run(SuggestRequest{url}, false)))
            << url;
    }
}

TEST_F(MethodsTest, TheCacheFollowsEveryWriteAndTheVaultSlot) {
    // The first query fills the cache even though nothing matches it, which is why the thumbnailer
    // has been asked once by the next line.
    EXPECT_EQ(titles("renamed"), std::vector<std::string>{});
    EXPECT_EQ(thumbnailer_.calls, 1);
    EXPECT_EQ(titles("souza").size(), 3u);  // two titles, and the card's holder
    EXPECT_EQ(thumbnailer_.calls, 1);       // made once per cached summary, not per request

    auto item = vault::read_item(store_, id_from_text(fixture::unicode_note));
    ASSERT_TRUE(item.has_value());
    item->title = text("Renamed note");
    // The test doesn't tell the cache about this write. The next search has to notice it and
    // rebuild, which asks for the avatar a second time.
    save(*item);
    EXPECT_EQ(titles("renamed"), std::vector<std::string>{"Renamed note"});
    EXPECT_EQ(thumbnailer_.calls, 2);
    // The rebuild keeps the unchanged items' entries and drops the renamed one's old words.
    EXPECT_EQ(titles("unicode"), std::vector<std::string>{});
    EXPECT_EQ(titles("souza").size(), 3u);
    EXPECT_EQ(titles("mail"), titles("mail", false));

    // A server row alone moves the count too.
    fixture::set_server_row(store_, id_from_text(fixture::github_login),
                            {vault::ItemOwner::Kind::User, store_.account().id}, 5,
                            vault::ItemPermission::View);
    // The item itself is unchanged, so a cache that watched the items alone would still show the
    // old sharing here. The 5 people of the new row have to appear in the very next answer.
    const auto found = run(SearchRequest{"github"});
    ASSERT_EQ(std::get<ItemsResult>(reply(found)).items.size(), 1u);
    EXPECT_EQ(std::get<ItemsResult>(reply(found)).items[0].sharing->people, 5u);

    // The handler state's cache is emptied when the slot changes.
    HandlerState state({});
    const MethodDeps deps{&state.summaries(), &thumbnailer_, &clock_, nullptr};
    RequestContext ctx = context();
    (void)run_method(deps, ctx, SearchRequest{""});
    const int before = thumbnailer_.calls;
    (void)run_method(deps, ctx, SearchRequest{""});
    EXPECT_EQ(thumbnailer_.calls, before);
    // No vault was ever put into this state, and the context still carries the store. Setting the
    // slot to null empties the summaries all the same, so the next search asks for the avatar once
    // more.
    state.set_vault(nullptr);
    (void)run_method(deps, ctx, SearchRequest{""});
    EXPECT_EQ(thumbnailer_.calls, before + 1);
}

TEST_F(MethodsTest, ClearingTheCacheNeverWaitsForARequest) {
    const VaultView view{&store_, true};
    {
        // held keeps the summaries in use for as long as it lives, hence the inner block: its end
        // is the moment when the request lets go.
        auto held = cache_.fresh(view, thumbnailer_);
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(thumbnailer_.calls, 1);
        // The slot changes on another thread while a request holds the summaries: it returns
        // at once, and the request keeps what it holds until it lets go.
        std::thread([&] { cache_.clear(); }).join();
        EXPECT_EQ((**held).entries.size(), 9u);
    }
    auto again = cache_.fresh(view, thumbnailer_);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(thumbnailer_.calls, 2);  // dropped as the first request let go
    // Assigning an error destroys the hold in again, so the next fresh starts with nothing held by
    // this thread. No clear came in between, so the count stays at 2.
    again = std::unexpected(BridgeError{});
    (void)cache_.fresh(view, thumbnailer_);
    EXPECT_EQ(thumbnailer_.calls, 2);
    // With nobody holding the summaries, the clear takes effect right away and the next fresh
    // builds them for the third time.
    cache_.clear();
    (void)cache_.fresh(view, thumbnailer_);
    EXPECT_EQ(thumbnailer_.calls, 3);
}

TEST_F(MethodsTest, ALongQueryOfManyWordsIsAnswered) {
    std::string query;
    // 5000 words make a query of 25000 bytes. Repeats change nothing about the result, and one
    // last word that matches nothing still has to empty it, so the words can't be cut off after
    // some number.
    for (int word = 0; word < 5000; ++word) {
        query += "mail ";
    }
    EXPECT_EQ(titles(query).size(), 2u);
    query += "zzqx";
    EXPECT_TRUE(titles(query).empty());
}

// ---- get_item -----------------------------------------------------------------------------------

TEST_F(MethodsTest, DetailsHoldNoConcealedValue) {
    // This login has a password, an older password and a concealed custom field, next to a visible
    // URL field for contrast.
    vault::Item item = vault::testing::base_item("00000000-0000-4000-8000-0000000000f1", "Many");
    vault::Login login;
    login.username = text("user");
    login.password = text("pw");
    login.previous_passwords.push_back({text("older-pw"), 1600000000000});
    item.content = std::move(login);
    item.fields.push_back({text("Recovery"), text("concealed-value"), vault::FieldKind::Concealed});
    item.fields.push_back({text("Site"), text("https://x.example"), vault::FieldKind::Url});
    save(item);
    const std::vector<std::pair<std::string, std::vector<std::string>>> concealed{
        {"00000000-0000-4000-8000-0000000000f1", {"password", "custom"}},
        {std::string(fixture::card), {"cardNumber", "securityCode", "pin"}},
        {std::string(fixture::api_key), {"apiSecret"}},
    };
    for (const auto& [id, keys] : concealed) {
        const std::string json = json_of(run(GetItemRequest{id}));
        // The secrets of all three items are searched for in each reply. "pw" and "123" are looked
        // for together with their quotes, since such short texts could turn up inside other
        // values.
        for (const std::string_view secret :
             {"\"pw\"", "older-pw", "concealed-value", "4111111111111111", "\"123\"", "9876",
              "s3cr3t-value"}) {
            EXPECT_EQ(json.find(secret), std::string::npos) << id << " " << secret;
        }
        const auto& detail = get<ItemResult>(GetItemRequest{id}).item;
        std::vector<std::string> hidden;
        for (const ItemField& field : detail.fields) {
            // A concealed field is still listed, with its key but without a value, so a client can
            // show that it exists.
            if (field.concealed) {
                EXPECT_FALSE(field.value.has_value());
                // The kind's number is the index into bridge_field_names, so the names have to
                // stay in the order of the enumerators.
                hidden.emplace_back(bridge_field_names[std::to_underlying(field.key.kind)]);
            } else {
                EXPECT_TRUE(field.value.has_value());
            }
        }
        EXPECT_EQ(hidden, keys) << id;
    }
    // The current password appears as a null value marked concealed, the older one as nothing but
    // its time, 1600000000000.
    const std::string json = json_of(run(GetItemRequest{"00000000-0000-4000-8000-0000000000f1"}));
    EXPECT_NE(json.find(R"("key":"password","label":null,"value":null,"concealed":true)"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("previousPasswords":[1600000000000])"), std::string::npos) << json;
}

TEST_F(MethodsTest, AnEmptyPasswordIsNotListed) {
    const auto& detail = get<ItemResult>(GetItemRequest{std::string(fixture::google_login)}).item;
    for (const ItemField& field : detail.fields) {
        EXPECT_NE(field.key.kind, BridgeFieldKind::Password);
    }
}

TEST_F(MethodsTest, FieldsComeInTheirKindsOrder) {
    struct Row {
        std::string_view id;
        std::vector<std::pair<std::string, std::string>> fields;  // key, value ("" concealed)
    };
    // The order within a row is what is checked. An empty value stands for a concealed one, except
    // for legalName, which is taken out before comparing. Two addresses give two "url" fields, in
    // the order shown.
    const std::vector<Row> rows{
        {fixture::company,
         {{"legalName", ""},
          {"tradeName", "Souza Ltda"},
          {"companyId", "12.345.678/0001-90"},
          {"stateRegistration", "123.456.789.110"},
          {"contactName", "Ana Souza"},
          {"email", "contato@souza.example"},
          {"phone", "+55 11 5555 0100"},
          {"address", "Rua Um, 1\nRecife\nBR"}}},
        {fixture::card,
         {{"cardIssuer", "Nu Pagamentos"},
          {"cardholderName", "ANA SOUZA"},
          {"cardNumber", ""},
          {"cardExpiry", "07/2027"},
          {"securityCode", ""},
          {"pin", ""}}},
        {fixture::api_key,
         {{"keyId", "AKIA0001"},
          {"apiSecret", ""},
          {"host", "api.example.com"},
          {"expiresOn", "1970-01-01"}}},
        {fixture::github_login,
         {{"username", "ana@example.com"},
          {"password", ""},
          {"url", "https://github.com/login"},
          {"url", "https://gist.github.com"}}},
    };
    for (const Row& row : rows) {
        const auto& detail = get<ItemResult>(GetItemRequest{std::string(row.id)}).item;
        std::vector<std::pair<std::string, std::string>> fields;
        for (const ItemField& field : detail.fields) {
            fields.emplace_back(bridge_field_names[std::to_underlying(field.key.kind)],
                                field.value ? std::string(field.value->view()) : "");
        }
        // The legal name is empty, so it is not listed at all.
        auto expected = row.fields;
        std::erase_if(expected, [](const auto& field) { return field.first == "legalName"; });
        EXPECT_EQ(fields, expected) << row.id;
    }
}

TEST_F(MethodsTest, FieldFormatsAndDetailParts) {
    const auto& login = get<ItemResult>(GetItemRequest{std::string(fixture::github_login)}).item;
    EXPECT_TRUE(login.has_totp);
    EXPECT_EQ(login.fields[2].format, FieldFormat::Url);
    EXPECT_EQ(login.tags, std::vector<std::string>{"work"});
    const auto& company = get<ItemResult>(GetItemRequest{std::string(fixture::company)}).item;
    EXPECT_EQ(company.fields.back().format, FieldFormat::Multiline);
    const auto& person = get<ItemResult>(GetItemRequest{std::string(fixture::person)}).item;
    ASSERT_TRUE(person.avatar.has_value());
    // The detail carries the avatar as PNG data, unlike the summary, whose icon comes from the
    // thumbnailer.
    EXPECT_TRUE(person.avatar->starts_with("data:image/png;base64,iVBORw0KGgo")) << *person.avatar;
    const auto& note = get<ItemResult>(GetItemRequest{std::string(fixture::unicode_note)}).item;
    EXPECT_EQ(note.notes, std::string_view("notes of the note"));
    EXPECT_TRUE(note.fields.empty());
}

TEST_F(MethodsTest, ExpiryDaysAgreeWithPython) {
    // 9999-12-31 and the day after it, from Python's own calendar.
    FILE* pipe = popen(
        "/usr/bin/python3 -c 'import datetime as d; "
        "print((d.date(9999,12,31)-d.date(1970,1,1)).days*86400000)'",
        "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[64] = {};
    ASSERT_NE(std::fgets(buffer, sizeof buffer, pipe), nullptr);
    pclose(pipe);
    const std::int64_t last = std::stoll(buffer);
    // Negative times have to round down to the day they fall in, not toward zero: -1 divided by
    // 86400000 truncates to day 0, which would give 1970-01-01 instead of 1969-12-31. At 86399999
    // it is still the first day, one millisecond later the second.
    const std::vector<std::pair<std::int64_t, std::string>> rows{
        {0, "1970-01-01"},        {-1, "1969-12-31"},   {86399999, "1970-01-01"},
        {86400000, "1970-01-02"}, {last, "9999-12-31"}, {last + 86400000, "10000-01-01"},
        {-86400001, "1969-12-30"}};
    for (const auto& [at, day] : rows) {
        vault::Item item = vault::testing::base_item("00000000-0000-4000-8000-0000000000f2", "Key");
        item.content = vault::ApiKey{text("id"), text("secret"), text("host"), at};
        save(item);
        const auto value = field_value(item, {BridgeFieldKind::ExpiresOn, 0});
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->text, std::string_view(day)) << at;
    }
}

TEST_F(MethodsTest, CardholderNamesAgreeWithPythonUpper) {
    // Characters whose upper case both Unicode 14 and 15 agree on, multi-letter ones included.
    const std::string name = "  ana ßouza ǆ ﬁ ǰ éèç ω  ";
    const std::string script = "import sys; sys.stdout.write(sys.argv[1].strip().upper())";
    // The name sits between single quotes on the shell's command line, so it can't contain one
    // itself. Python gets it as sys.argv[1].
    FILE* pipe = popen(("/usr/bin/python3 -c '" + script + "' '" + name + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string upper;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        upper += buffer;
    }
    pclose(pipe);
    vault::Item item = vault::testing::base_item("00000000-0000-4000-8000-0000000000f3", "Card");
    vault::CreditCard card;
    card.cardholder_name = text(name);
    item.content = std::move(card);
    const auto value = field_value(item, {BridgeFieldKind::CardholderName, 0});
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->text, std::string_view(upper));
}

TEST_F(MethodsTest, LookupsByIdAnswerNotFoundForWhatIsHidden) {
    const std::string github(fixture::github_login);
    // Hidden items, an id the vault doesn't have and texts that aren't ids all get the same
    // NotFound, so the answer doesn't tell whether a hidden item exists. The last text is a valid
    // id with one digit too many.
    const std::vector<std::string> not_found{std::string(fixture::archived_login),
                                             std::string(fixture::trashed_login),
                                             std::string(fixture::wifi),
                                             std::string(fixture::account),
                                             "00000000-0000-4000-8000-0000000000ff",
                                             "not-a-uuid",
                                             "",
                                             github + "0"};
    for (const std::string& id : not_found) {
        EXPECT_EQ(error_code(run(GetItemRequest{id})), BridgeErrorCode::NotFound) << id;
        EXPECT_EQ(error_code(run(CopyFieldRequest{id, {BridgeFieldKind::Username, 0}})),
                  BridgeErrorCode::NotFound)
            << id;
        EXPECT_EQ(error_code(run(CopyTotpRequest{id})), BridgeErrorCode::NotFound) << id;
    }
    std::string upper = github;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string bare;
    for (const char c : github) {
        if (c != '-') {
            bare.push_back(c);
        }
    }
    // The id is accepted in several spellings of a UUID: upper case, in braces, as a URN and
    // without hyphens. The reply gives the lower-case hyphenated form whichever was sent, so a
    // client can compare ids as text.
    for (const std::string& form :
         {upper, "{" + github + "}", "urn:uuid:" + github, "URN:UUID:" + upper, bare}) {
        EXPECT_EQ(get<ItemResult>(GetItemRequest{form}).item.id, github) << form;
    }
    // The archived login is found by the view, and refused by the methods.
    VaultView view{&store_, true};
    EXPECT_TRUE(find_bridge_item(view, fixture::archived_login).has_value());
    // A Wi-Fi item is refused by the lookup itself, whereas the archived one above depends on the
    // calling method to turn it away. A new method built on find_bridge_item has to make that
    // check too.
    EXPECT_EQ(find_bridge_item(view, fixture::wifi).error().code, BridgeErrorCode::NotFound);
}

// ---- copies -------------------------------------------------------------------------------------

TEST_F(MethodsTest, CopiesCarryTheirSecretFlag) {
    struct Row {
        std::string_view id;
        BridgeField field;
        std::optional<std::string> value;  // none: not_found
        bool secret;
    };
    // Url 1 is the second of the login's two addresses and Url 3 lies past them. 4294967295 is the
    // largest 32-bit index, where adding one in 32 bits wraps to 0, so a bounds check must not
    // rely on such a sum. CompanyId and TaxId reach the same text. A kind the item doesn't have,
    // such as a card number on a login, is NotFound.
    const std::vector<Row> rows{
        {fixture::card, {BridgeFieldKind::CardNumber, 0}, "4111111111111111", true},
        {fixture::card, {BridgeFieldKind::CardholderName, 0}, "ANA SOUZA", false},
        {fixture::github_login, {BridgeFieldKind::Password, 0}, "hunter2", true},
        {fixture::github_login, {BridgeFieldKind::Url, 1}, "https://gist.github.com", false},
        {fixture::github_login, {BridgeFieldKind::Url, 3}, std::nullopt, false},
        {fixture::github_login, {BridgeFieldKind::Url, 4294967295u}, std::nullopt, false},
        {fixture::github_login, {BridgeFieldKind::PreviousPassword, 0}, std::nullopt, false},
        {fixture::github_login, {BridgeFieldKind::Custom, 4294967295u}, std::nullopt, false},
        {fixture::github_login, {BridgeFieldKind::CardNumber, 0}, std::nullopt, false},
        {fixture::google_login, {BridgeFieldKind::Password, 0}, std::nullopt, false},
        {fixture::api_key, {BridgeFieldKind::ApiSecret, 0}, "s3cr3t-value", true},
        {fixture::company, {BridgeFieldKind::CompanyId, 0}, "12.345.678/0001-90", false},
        {fixture::company, {BridgeFieldKind::TaxId, 0}, "12.345.678/0001-90", false},
        {fixture::company, {BridgeFieldKind::LegalName, 0}, std::nullopt, false},
    };
    for (const Row& row : rows) {
        const auto outcome = run(CopyFieldRequest{std::string(row.id), row.field});
        if (!row.value) {
            EXPECT_EQ(error_code(outcome), BridgeErrorCode::NotFound)
                << row.id << " " << int(row.field.kind);
            continue;
        }
        const Done& done = std::get<Done>(outcome);
        ASSERT_TRUE(std::holds_alternative<ReplyResult>(done.result));
        ASSERT_TRUE(done.post.has_value());
        // The text travels in the post action, and the secret flag goes with it, so whoever
        // carries out the copy knows how to treat it.
        const auto& copy = std::get<CopyAction>(*done.post);
        EXPECT_EQ(copy.text, std::string_view(*row.value));
        EXPECT_EQ(copy.secret, row.secret);
    }
}

TEST_F(MethodsTest, CopyTotpCopiesTheCurrentCodeAsSecret) {
    const auto outcome = run(CopyTotpRequest{std::string(fixture::github_login)});
    const Done& done = std::get<Done>(outcome);
    ASSERT_TRUE(done.post.has_value());
    const auto& copy = std::get<CopyAction>(*done.post);
    EXPECT_EQ(
        copy.text,
        std::string_view("081804"));  // RFC 6238's vector at 1111111109 ("07081804"), in 6 digits
    EXPECT_TRUE(copy.secret);
    EXPECT_EQ(error_code(run(CopyTotpRequest{std::string(fixture::google_login)})),
              BridgeErrorCode::NotFound);
    EXPECT_EQ(error_code(run(CopyTotpRequest{std::string(fixture::card)})),
              BridgeErrorCode::NotFound);
}

// ---- pages --------------------------------------------------------------------------------------

TEST_F(MethodsTest, ShowAppAndShowPageNeverFail) {
    const auto app = run(ShowAppRequest{});
    EXPECT_TRUE(std::holds_alternative<ShowAppAction>(*std::get<Done>(app).post));
    // An accepted address is passed on in normal form: the host in lower case, a blank as %20 and
    // "/" for an empty path. One that isn't accepted still gets a reply, with no url in the
    // action.
    const std::vector<std::pair<std::string, std::optional<std::string>>> rows{
        {"https://Example.com/a b", "https://example.com/a%20b"},
        {"http://localhost:8080", "http://localhost:8080/"},
        {"ftp://example.com/", std::nullopt},
        {"not a url", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [url, shown] : rows) {
        // No vault is open and the dependencies are empty; showing a page needs neither.
        RequestContext ctx = context(false);
        const auto outcome = run_method(MethodDeps{}, ctx, ShowPageRequest{url});
        const Done& done = std::get<Done>(outcome);
        ASSERT_TRUE(std::holds_alternative<ReplyResult>(done.result));
        EXPECT_EQ(std::get<ShowPageAction>(*done.post).url, shown) << url;
    }
}

TEST_F(MethodsTest, ParsePageUrlTakesHttpAndHttpsWithAHost) {
    for (const std::string_view bad : {"ftp://example.com", "file:///etc/passwd", "https://",
                                       "mailto:a@b.c", "example.com", ""}) {
        auto url = parse_page_url(bad);
        ASSERT_FALSE(url.has_value()) << bad;
        EXPECT_EQ(url.error().code, BridgeErrorCode::InvalidInput);
        EXPECT_EQ(url.error().detail, "url");
    }
    EXPECT_TRUE(parse_page_url("http://127.0.0.1:1/x").has_value());
}

TEST_F(MethodsTest, FillGivesEachKindsValues) {
    // Cards are filled on https pages and also on plain http when the host is localhost. The same
    // card on a public http host below is NotFound.
    for (const std::string url : {"https://shop.example", "http://localhost:8080/pay"}) {
        const auto& data = get<FillResult>(FillRequest{std::string(fixture::card), url}).data;
        const auto& card = std::get<CardFill>(data);
        EXPECT_EQ(card.cardholder_name, std::string_view("ANA SOUZA"));
        EXPECT_EQ(card.expiry_month, 7);
        EXPECT_EQ(card.expiry_year, 2027);
        EXPECT_EQ(card.number, std::string_view("4111111111111111"));
    }
    EXPECT_EQ(error_code(run(FillRequest{std::string(fixture::card), "http://example.com"})),
              BridgeErrorCode::NotFound);

    const auto login_data =
        get<FillResult>(FillRequest{std::string(fixture::github_login), "https://github.com/x"});
    const auto& login = std::get<LoginFill>(login_data.data);
    EXPECT_EQ(login.password, std::string_view("hunter2"));
    EXPECT_FALSE(login.sign_in.has_value());
    const std::string json =
        json_of(run(FillRequest{std::string(fixture::google_login), "https://mail.example.com"}));
    // The summary of this login shows the account with blanks around it; the fill gives it
    // trimmed, with its capitals kept.
    EXPECT_NE(json.find(R"("signIn":{"provider":"Google","account":"Ana@Example.com"})"),
              std::string::npos)
        << json;
    const auto identity_data =
        get<FillResult>(FillRequest{std::string(fixture::company), "https://shop.example"});
    const auto& identity = std::get<IdentityFill>(identity_data.data);
    EXPECT_EQ(identity.values[5], std::string_view("Souza Ltda"));  // company
    EXPECT_EQ(identity.values[7], std::string_view("12.345.678/0001-90"));

    struct Refused {
        std::string_view id;
        std::string url;
    };
    // In order: another site, the right host over http instead of https, text that is no URL, an
    // archived login, a note, an API key, and an identity on a private address over http. That
    // last row shows that the exception made for localhost doesn't extend to local networks.
    for (const Refused& row : {Refused{fixture::github_login, "https://example.com"},
                               Refused{fixture::github_login, "http://github.com"},
                               Refused{fixture::github_login, "nonsense"},
                               Refused{fixture::archived_login, "https://mail.example.com"},
                               Refused{fixture::unicode_note, "https://example.com"},
                               Refused{fixture::api_key, "https://api.example.com"},
                               Refused{fixture::person, "http://10.0.0.1"}}) {
        EXPECT_EQ(error_code(run(FillRequest{std::string(row.id), row.url})),
                  BridgeErrorCode::NotFound)
            << row.id << " " << row.url;
    }
}

TEST_F(MethodsTest, FillCodeGivesTheCurrentCode) {
    // This is the code that CopyTotpRequest gives at the same fixed time, but here it is part of
    // the reply and not of a post action.
    const auto code =
        get<CodeResult>(FillCodeRequest{std::string(fixture::github_login), "https://github.com"});
    EXPECT_EQ(code.code, std::string_view("081804"));
    EXPECT_EQ(error_code(run(
                  FillCodeRequest{std::string(fixture::google_login), "https://mail.example.com"})),
              BridgeErrorCode::NotFound);
}

TEST_F(MethodsTest, AFillIsCountedWithItsKind) {
    auto events = std::make_shared<Events>();
    HandlerState state(
        HandlerStateInit{[] { return true; }, events, nullptr, {}, false, true, true});
    // Lets the request entry run methods through the fixture. It ignores the context it is given
    // and uses the one that run makes, so the fixture vault is open whatever state holds.
    struct Runner final : MethodRunner {
        MethodsTest* test;
        MethodOutcome run_method(RequestContext&, const BridgeRequest& request) override {
            return test->run(request);
        }
    } runner;
    runner.test = this;
    RequestEntry entry{state, runner, platform::no_user_verifier(), {}};
    struct Row {
        std::string request;
        std::optional<vault::ContentKind> counted;
    };
    // A fill that succeeds is counted by the kind of its item. The fourth is refused, since a card
    // isn't filled on a public http page, and the fifth asks for a code and not a fill, so neither
    // is counted.
    const std::vector<Row> rows{
        {R"({"id":1,"method":"fill","item":")" + std::string(fixture::card) +
             R"(","url":"https://a.example"})",
         vault::ContentKind::CreditCard},
        {R"({"id":2,"method":"fill","item":")" + std::string(fixture::company) +
             R"(","url":"https://a.example"})",
         vault::ContentKind::Identity},
        {R"({"id":3,"method":"fill","item":")" + std::string(fixture::github_login) +
             R"(","url":"https://github.com"})",
         vault::ContentKind::Login},
        {R"({"id":4,"method":"fill","item":")" + std::string(fixture::card) +
             R"(","url":"http://a.example"})",
         std::nullopt},
        {R"({"id":5,"method":"fill_code","item":")" + std::string(fixture::github_login) +
             R"(","url":"https://github.com"})",
         std::nullopt},
    };
    for (const Row& row : rows) {
        events->events.clear();
        (void)handle(
            entry, 1,
            {reinterpret_cast<const std::uint8_t*>(row.request.data()), row.request.size()});
        std::optional<vault::ContentKind> counted;
        for (const BridgeEvent& event : events->events) {
            if (const auto* usage = std::get_if<UsageEvent>(&event)) {
                EXPECT_FALSE(counted.has_value());
                counted = usage->kind;
            }
        }
        EXPECT_EQ(counted, row.counted) << row.request;
    }
}

TEST_F(MethodsTest, SuggestOrdersAndLimitsItsLists) {
    // Logins of one site: exact ones first, then by lower-cased title, then store order.
    auto login = [&](std::string_view id, std::string_view title,
                     std::vector<std::string_view> urls) {
        vault::Item item = vault::testing::base_item(id, title);
        vault::Login value;
        for (const auto url : urls) {
            value.urls.emplace_back(url);
        }
        value.password = text("pw");
        item.content = std::move(value);
        save(item);
    };
    // By title this one would come first, but its address is another host of the same site, so it
    // ends up behind the exact ones.
    login("10000000-0000-4000-8000-000000000001", "a same-site", {"https://other.shop.example"});
    login("10000000-0000-4000-8000-000000000002", "Z exact second",
          {"https://x.shop.example", "https://www.shop.example"});
    login("10000000-0000-4000-8000-000000000003", "b exact", {"https://www.shop.example/login"});
    login("10000000-0000-4000-8000-000000000004", "  ",
          {"https://www.shop.example"});  // no title: the list's subtitle
    login("10000000-0000-4000-8000-000000000005", "B exact", {"https://www.shop.example"});
    login("10000000-0000-4000-8000-000000000006", "http only", {"https://www.shop.example"});
    const auto outcome = run(SuggestRequest{"https://www.shop.example/cart"});
    const auto& suggestions = std::get<SuggestionsResult>(reply(outcome));
    std::vector<std::string> order;
    for (const auto& summary : suggestions.logins) {
        order.push_back(summary.title);
    }
    // "b exact" and "B exact" are equal once lower-cased, so they keep store order. The login with
    // the blank title takes its place as "shop.example". "Z exact second" counts as exact although
    // the matching address is the second it has.
    EXPECT_EQ(order, (std::vector<std::string>{"b exact", "B exact", "http only", "shop.example",
                                               "Z exact second", "a same-site"}));
    // A public http page: no cards, no identities; logins saved for https do not match.
    const auto& plain = get<SuggestionsResult>(SuggestRequest{"http://www.shop.example/"});
    EXPECT_TRUE(plain.cards.empty());
    EXPECT_TRUE(plain.identities.empty());
    EXPECT_TRUE(plain.logins.empty());

    for (int count = 0; count < 25; ++count) {
        // Starting at 10 keeps the number at two digits, 10 to 34, so the ids have their full
        // length. The letters run from y down to a, against the order the reply must have.
        vault::Item card = vault::testing::base_item(
            "20000000-0000-4000-8000-0000000000" + std::to_string(10 + count),
            "Card " + std::string(1, static_cast<char>('y' - count)));
        card.content = vault::CreditCard{};
        save(card);
        login("30000000-0000-4000-8000-0000000000" + std::to_string(10 + count),
              "many " + std::to_string(count), {"https://www.shop.example"});
    }
    // Localhost gets cards and identities in spite of http. Of the 26 cards the first 20 in title
    // order stay, "Card a" to "Card t"; "Nubank" falls behind the cut.
    const auto& many = get<SuggestionsResult>(SuggestRequest{"http://localhost:3000"});
    ASSERT_EQ(many.cards.size(), 20u);  // of 26 with the fixture's "Nubank", saved from y to a
    EXPECT_EQ(many.cards.front().title, "Card a");
    EXPECT_EQ(many.cards[1].title, "Card b");
    EXPECT_EQ(many.cards.back().title, "Card t");
    EXPECT_EQ(many.identities.size(), 2u);
    // 31 logins belong to this site by now, six from the start and 25 from the loop, so the limit
    // of 20 applies to logins too.
    const auto& crowded = get<SuggestionsResult>(SuggestRequest{"https://www.shop.example"});
    EXPECT_EQ(crowded.logins.size(), 20u);
    EXPECT_EQ(crowded.cards.size(), 20u);

    // A page address that can't be read gives six empty lists and not an error, unlike a fill with
    // such an address, which is NotFound.
    const auto& broken = get<SuggestionsResult>(SuggestRequest{"not a url"});
    EXPECT_TRUE(broken.logins.empty() && broken.cards.empty() && broken.identities.empty() &&
                broken.sign_ins.empty() && broken.sign_in_with.empty() && broken.codes.empty());
}

TEST_F(MethodsTest, SuggestGivesCodesAndSignIns) {
    vault::Item item =
        vault::testing::base_item("40000000-0000-4000-8000-000000000001", "Mail two");
    vault::Login login;
    login.urls = texts({"https://inbox.example.com"});
    login.sign_ins.push_back({text("GOOGLE"), text("ana@example.COM")});  // the same, by ASCII case
    login.sign_ins.push_back({text("myspace"), text("ana")});             // not a known provider
    login.sign_ins.push_back({text("github"), text("ana")});
    item.content = std::move(login);
    save(item);
    const auto& mail = get<SuggestionsResult>(SuggestRequest{"https://mail.example.com"});
    std::vector<std::string> sign_ins;
    for (const SignInWith& entry : mail.sign_in_with) {
        sign_ins.push_back(entry.item.substr(0, 1) + " " + entry.provider + " " + entry.account);
    }
    // The two Google accounts differ in the case of ASCII letters, so they appear once, from the
    // fixture's item, whose id starts with 0. Provider names come back in their known spelling,
    // "github" as "GitHub", and the unknown one is dropped.
    EXPECT_EQ(sign_ins, (std::vector<std::string>{"0 Google Ana@Example.com", "4 GitHub ana"}));
    EXPECT_EQ(mail.sign_ins.size(), 2u);
    EXPECT_TRUE(mail.codes.empty());
    const auto& github = get<SuggestionsResult>(SuggestRequest{"https://github.com"});
    ASSERT_EQ(github.codes.size(), 1u);
    EXPECT_EQ(github.codes[0].title, "GitHub");
}

// ---- the generator ------------------------------------------------------------------------------

TEST_F(MethodsTest, GeneratePasswordIsBoundedFirst) {
    struct Row {
        GeneratorOptions options;
        std::optional<std::string> field;  // none: generated
    };
    // The length is judged before the character types: 0 with no types complains about the length,
    // 20 with none about the types. The rows show 4 and 128 accepted, 3 and 500 refused. With
    // 4294967295 the refusal has to come before any generating, or the password would take about
    // four gigabytes.
    const std::vector<Row> rows{
        {{20, false, false, false, false, false}, "characterTypes"},
        {{3, true, true, true, true, false}, "length"},
        {{500, true, true, true, true, false}, "length"},
        {{0, false, false, false, false, false}, "length"},
        {{4294967295u, true, false, false, false, false}, "length"},
        {{20, true, true, true, true, false}, std::nullopt},
        {{4, true, false, false, false, true}, std::nullopt},
        {{128, false, false, true, false, true}, std::nullopt},
    };
    for (const Row& row : rows) {
        const auto outcome = run(GeneratePasswordRequest{row.options});
        if (row.field) {
            EXPECT_EQ(error_code(outcome), BridgeErrorCode::InvalidInput);
            EXPECT_EQ(std::get<BridgeError>(std::get<Done>(outcome).result).detail, *row.field);
            continue;
        }
        const auto& generated = std::get<PasswordResult>(reply(outcome)).generated;
        EXPECT_EQ(generated.password.size(), row.options.length);
        // The recipe repeats the options field by field, so the strength in the reply is compared
        // exactly with the vault's own figure for the same choice.
        vault::PasswordRecipe recipe;
        recipe.length = row.options.length;
        recipe.lowercase = row.options.lowercase;
        recipe.uppercase = row.options.uppercase;
        recipe.digits = row.options.digits;
        recipe.symbols = row.options.symbols;
        recipe.avoid_ambiguous = row.options.avoid_ambiguous;
        EXPECT_EQ(generated.entropy_bits, vault::recipe_strength_bits(recipe));
    }
}

// ---- summaries and sharing ----------------------------------------------------------------------

TEST_F(MethodsTest, SummariesTakeTheirTextsByKind) {
    struct Row {
        std::string_view id;
        std::string subtitle;
        std::string account;
    };
    // A login shows its user name or, as in the second row, the host of its address. A card shows
    // the holder in capitals and the last four digits behind dots, a company its id, a note
    // nothing. In these rows account is filled for the logins, and its blanks are kept.
    const std::vector<Row> rows{
        {fixture::github_login, "ana@example.com", "ana@example.com"},
        {fixture::google_login, "mail.example.com", " Ana@Example.com "},
        {fixture::card, "ANA SOUZA •••• 1111", ""},
        {fixture::company, "12.345.678/0001-90", ""},
        {fixture::api_key, "api.example.com", ""},
        {fixture::unicode_note, "", ""},
    };
    std::map<std::string, ItemSummary> by_id;
    for (auto& summary : get<ItemsResult>(SearchRequest{""}).items) {
        by_id.emplace(summary.id, summary);
    }
    for (const Row& row : rows) {
        const ItemSummary& summary = by_id.at(std::string(row.id));
        EXPECT_EQ(summary.subtitle, row.subtitle) << row.id;
        EXPECT_EQ(summary.account, row.account) << row.id;
    }
    EXPECT_EQ(by_id.at(std::string(fixture::card)).card_brand, vault::CardBrand::Visa);
    EXPECT_EQ(by_id.at(std::string(fixture::person)).icon, "data:image/jpeg;base64,FAKE/image/png");

    struct Address {
        std::vector<std::string_view> urls;
        std::string subtitle;
    };
    // An address without a scheme is still read as a host, the host is lower-cased, a port is kept
    // and the path is dropped. What can't be read is shown as typed, and no address gives an empty
    // subtitle.
    for (const Address& row :
         {Address{{"example.com/path"}, "example.com"},
          Address{{"HTTPS://WWW.Example.COM"}, "www.example.com"},
          Address{{"localhost:8080"}, "localhost:8080"},
          Address{{"https://exa mple.com"}, "https://exa mple.com"}, Address{{}, ""}}) {
        vault::Item item = vault::testing::base_item("50000000-0000-4000-8000-000000000001", "L");
        vault::Login value;
        for (const auto url : row.urls) {
            value.urls.emplace_back(url);
        }
        item.content = std::move(value);
        // Only the view is set here; this login's subtitle needs none of the other parts, and the
        // item doesn't have to be saved to be summarized.
        SummaryContext context{{&store_, true}, nullptr, nullptr, {}, nullptr};
        EXPECT_EQ(summarize_item(item, context).subtitle, row.subtitle);
    }
}

TEST_F(MethodsTest, SharingComesFromTheServerRow) {
    std::map<std::string, ItemSummary> by_id;
    for (auto& summary : get<ItemsResult>(SearchRequest{""}).items) {
        by_id.emplace(summary.id, summary);
    }
    EXPECT_FALSE(by_id.at(std::string(fixture::github_login)).sharing.has_value());  // no row
    const auto& shared = by_id.at(std::string(fixture::shared_login)).sharing;
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->people, 3u);
    EXPECT_EQ(shared->level, ItemPermission::Manage);
    EXPECT_FALSE(shared->owner.has_value());
    EXPECT_FALSE(shared->space.has_value());
    const auto& space = by_id.at(std::string(fixture::space_login)).sharing;
    ASSERT_TRUE(space.has_value());
    ASSERT_TRUE(space->space.has_value());
    EXPECT_EQ(space->space->id, "5a5a5a5a-5a5a-5a5a-5a5a-5a5a5a5a5a5a");
    EXPECT_EQ(space->space->name, "");  // no stored space names it
    EXPECT_EQ(space->level, ItemPermission::Edit);

    // An own item with one person is not shared; another person's names its owner.
    fixture::set_server_row(store_, id_from_text(fixture::github_login),
                            {vault::ItemOwner::Kind::User, store_.account().id}, 1,
                            vault::ItemPermission::Manage);
    // An id made to differ from the account's own. No stored name belongs to it, so the owner
    // comes out as an empty string, where an item of one's own has no owner at all.
    vault::IdBytes other{};
    other.fill(0x77);
    fixture::set_server_row(store_, id_from_text(fixture::unicode_note),
                            {vault::ItemOwner::Kind::User, other}, 2, vault::ItemPermission::View);
    const std::string github = json_of(run(GetItemRequest{std::string(fixture::github_login)}));
    // One person is no sharing, so the value is null although a server row now exists for the
    // item.
    EXPECT_NE(github.find(R"("sharing":null)"), std::string::npos) << github;
    const std::string note = json_of(run(GetItemRequest{std::string(fixture::unicode_note)}));
    EXPECT_NE(note.find(R"("sharing":{"level":"view","owner":"",)"), std::string::npos) << note;
}

TEST_F(MethodsTest, AFailedSharingReadSparesTheSummaryNotTheDetail) {
    // The negative count is written past the store, directly into the database file, so that
    // reading the sharing fails while the items themselves stay readable. The statement changes
    // all rows of server_items.
    vault::testing::raw_exec(dir_ / "vault.sqlite", "UPDATE server_items SET access_count = -1");
    ::testing::internal::CaptureStderr();
    // One bad row must not cost the user the whole list, so the summary goes out without its
    // sharing and the error is logged. The detail is about that one item, and there the failure is
    // the answer.
    const auto found = run(SearchRequest{"shared"});
    const auto detail = run(GetItemRequest{std::string(fixture::shared_login)});
    const std::string log = ::testing::internal::GetCapturedStderr();
    const auto& items = std::get<ItemsResult>(reply(found)).items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Shared mail");
    EXPECT_EQ(items[0].subtitle, "team@example.com");
    EXPECT_FALSE(items[0].sharing.has_value());
    EXPECT_EQ(error_code(detail), BridgeErrorCode::Internal);
    EXPECT_NE(log.find("vorlamen: vault error: "), std::string::npos) << log;
    EXPECT_EQ(log.find("team@example.com"), std::string::npos);
}

TEST_F(MethodsTest, PasskeysAreFoundByRelyingPartyAndCredential) {
    auto passkey = [](std::string_view rp, std::vector<std::uint8_t> credential) {
        vault::Passkey key;
        key.rp_id = text(rp);
        key.credential_id = vault::SecretBytes(std::span<const std::uint8_t>(credential));
        return key;
    };
    vault::Item item = vault::testing::base_item("60000000-0000-4000-8000-000000000001", "Keys");
    vault::Login login;
    login.passkeys.push_back(passkey("example.com", {1, 2}));
    login.passkeys.push_back(passkey("other.example", {3}));
    login.passkeys.push_back(passkey("example.com", {4}));
    item.content = std::move(login);
    save(item);
    vault::Item archived = item;
    archived.id = id_from_text("60000000-0000-4000-8000-000000000002");
    archived.content.login()->passkeys = {passkey("archived.example", {9})};
    archived.archived_at = 5;
    save(archived);

    const VaultView view{&store_, true};
    const std::vector<std::uint8_t> first{1, 2};
    EXPECT_EQ(find_passkey_item(view, "example.com", first)->id, item.id);
    EXPECT_EQ(find_passkey_item(view, "other.example", std::vector<std::uint8_t>{3})->id, item.id);
    // The relying party id is compared exactly, capitals included, and the credential id in full:
    // {1} is a prefix of {1, 2} and doesn't match.
    EXPECT_EQ(find_passkey_item(view, "EXAMPLE.com", first).error().code,
              BridgeErrorCode::NotFound);
    EXPECT_EQ(find_passkey_item(view, "example.com", std::vector<std::uint8_t>{1}).error().code,
              BridgeErrorCode::NotFound);
    EXPECT_EQ(
        find_passkey_item(view, "archived.example", std::vector<std::uint8_t>{9}).error().code,
        BridgeErrorCode::NotFound);
    // A view without a store gives the vault's state as the error, here NoVault, and not NotFound.
    EXPECT_EQ(find_passkey_item({nullptr, false}, "example.com", first).error().code,
              BridgeErrorCode::NoVault);

    auto credentials = [&](std::vector<std::vector<std::uint8_t>> allowed) {
        std::vector<std::vector<std::uint8_t>> found;
        for (const vault::Passkey* key : passkeys_for_rp(item, "example.com", allowed)) {
            found.emplace_back(key->credential_id.span().begin(), key->credential_id.span().end());
        }
        return found;
    };
    using Ids = std::vector<std::vector<std::uint8_t>>;
    // An empty list of allowed credentials means no restriction. With {4} and {3} given, {3} drops
    // out because it belongs to another relying party.
    EXPECT_EQ(credentials({}), (Ids{{1, 2}, {4}}));
    EXPECT_EQ(credentials({{4}, {3}}), (Ids{{4}}));
    EXPECT_EQ(credentials({{1}}), Ids{});
    EXPECT_TRUE(passkeys_for_rp(vault::testing::note_item("n"), "example.com", {}).empty());
}

TEST(BridgeErrorFromVault, MapsEveryKindAndLogsTheUnmapped) {
    using K = vault::VaultErrorKind;
    struct Row {
        vault::VaultError error;
        BridgeErrorCode code;
        std::string detail;
        bool logged;
    };
    // The first six have a code of their own, and two of these name the wrong argument in detail.
    // The rest become Internal, which tells the client nothing more, so the log line is where the
    // cause can be found. An operating system error goes the same way.
    const std::vector<Row> rows{
        {K::WrongPassword, BridgeErrorCode::WrongPassword, "", false},
        {K::Locked, BridgeErrorCode::Locked, "", false},
        {K::AlreadyExists, BridgeErrorCode::VaultExists, "", false},
        {vault::VaultError::item_not_found(vault::ItemId{}), BridgeErrorCode::NotFound, "", false},
        {K::InvalidSecretKey, BridgeErrorCode::InvalidInput, "secretKey", false},
        {K::InvalidRecoveryCode, BridgeErrorCode::InvalidInput, "recoveryCode", false},
        {K::WrongKey, BridgeErrorCode::Internal, "", true},
        {K::NotAVault, BridgeErrorCode::Internal, "", true},
        {K::Corrupted, BridgeErrorCode::Internal, "", true},
        {K::BadSignature, BridgeErrorCode::Internal, "", true},
        {K::StaleVersion, BridgeErrorCode::Internal, "", true},
        {K::InvalidKdfParams, BridgeErrorCode::Internal, "", true},
        {K::Random, BridgeErrorCode::Internal, "", true},
        {vault::VaultError(std::make_error_code(std::errc::io_error)), BridgeErrorCode::Internal,
         "", true},
    };
    for (const Row& row : rows) {
        ::testing::internal::CaptureStderr();
        // The capture spans this one call, so a mapped error that logs something fails its row as
        // well.
        const BridgeError error = bridge_error_from_vault(row.error);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(error.code, row.code) << row.error.debug();
        EXPECT_EQ(error.detail, row.detail);
        EXPECT_EQ(log, row.logged ? "vorlamen: vault error: " + row.error.message() + "\n" : "");
    }
}

}  // namespace
}  // namespace vorlamen::bridge
