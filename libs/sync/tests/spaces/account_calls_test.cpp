/*
 * Exercises the account calls and the item purge end to end: work runs on device A's API runtime,
 * and the test then inspects what the server logged and stored. The request log, A's vault and the
 * server's scripted answers are shared state, so a test clears the log or queues an answer just
 * before the call it measures. Two tests need no server, one for the strict place parsers and one
 * for the step that finishes a recovery cancel. The purge tests build on the same helpers and add
 * ones that save, push, edit and purge a note, then read what A still holds.
 */
#include "sync/spaces/account_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sync/engine/sync_push.h"
#include "sync/spaces/sync_task.h"
#include "sync/testing/recording_sync_hooks.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

// Scripted as an answer, this makes a call see an expired session. The code in the body is what
// surfaces as Server{"unauthorized"} when the repeat fails too.
const nlohmann::json unauthorized = {{"status", 401}, {"body", {{"error", "unauthorized"}}}};

class AccountCallsTest : public TwoDeviceTest {
  protected:
    // Blocks until the work has finished, which is why callers can capture their locals by
    // reference. The work must return a std::expected, and that comes back unchanged.
    template <class Work>
    auto on_a(Work work) {
        return run_on_api_runtime(a_.local->accounts, std::move(work)).wait();
    }

    // The bodies of the requests to `path` since the log was cleared.
    std::vector<std::string> bodies_to(const std::string& path) {
        std::vector<std::string> bodies;
        for (const auto& request : server_->requests()) {
            // The whole path must match, so a request to an item's /purge path is not counted
            // under the item's own path. The method is not compared.
            if (request["path"] == path) {
                bodies.push_back(request["body"]);
            }
        }
        return bodies;
    }
};

TEST_F(AccountCallsTest, TheLanguageReachesTheServer) {
    for (const std::string locale : {"pt-BR", "en"}) {
        SCOPED_TRACE(locale);
        // Without clearing here, the second pass would find the bodies of both locales and the
        // one-element comparison would fail.
        server_->clear_requests();
        ASSERT_TRUE(on_a([&] { return set_locale(a(), locale); }));
        // The body is compared as text, so key order and spacing count as well as the value.
        EXPECT_EQ(bodies_to("/v1/account/locale"),
                  std::vector<std::string>{"{\"locale\":\"" + locale + "\"}"});
        EXPECT_EQ(server_->stored_account(a_.account->email)["locale"], locale);
    }
}

TEST_F(AccountCallsTest, PlacesSendTheTypedTextAndReadTheBuiltInTable) {
    // The two leading spaces are deliberate: they must reach the server untrimmed, and the lookup
    // still has to find "12 Mill Lane".
    auto found = on_a([&] { return suggest_places(a(), "  12 Mill", "s-1", "en"); });
    ASSERT_TRUE(found) << found.error().debug();
    EXPECT_EQ(bodies_to("/v1/places/suggest"),
              std::vector<std::string>{R"({"input":"  12 Mill","session":"s-1","language":"en"})"});
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0], (PlaceSuggestion{"place-2", "12 Mill Lane", "Leeds, United Kingdom"}));

    // The id comes from the suggestion just read, under the same session "s-1". The language is a
    // matter for the single call, so it may differ from the one used for the suggestions.
    auto address = on_a([&] { return place_address(a(), (*found)[0].id, "s-1", "pt-BR"); });
    ASSERT_TRUE(address) << address.error().debug();
    EXPECT_EQ(bodies_to("/v1/places/address"),
              std::vector<std::string>{R"({"id":"place-2","session":"s-1","language":"pt-BR"})"});
    EXPECT_EQ(address->city, "Leeds");
    EXPECT_EQ(address->postal_code, "LS1 4AB");
    EXPECT_EQ(address->country_code, "GB");

    // An id the table does not hold comes back as the server's own code, not as an empty address.
    EXPECT_EQ(on_a([&] { return place_address(a(), "nowhere", "s-1", "en"); }),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"not_found"})));
}

// A lookup the form has dropped is not read: a stop requested before the call ends it offline.
TEST_F(AccountCallsTest, PlacesStopWhenAsked) {
    std::stop_source stop;
    // The stop is requested before either call starts, so both tokens are already signalled when
    // the calls look at them.
    stop.request_stop();
    server_->clear_requests();
    const auto offline = AccountErrorKind(AccountErrorKind::Offline{});
    auto found =
        on_a([&] { return suggest_places(a(), "12 Mill", "s-1", "en", stop.get_token()); });
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), offline);
    // The token comes from the same source as the one above, so this lookup is stopped from the
    // start too.
    EXPECT_EQ(on_a([&] { return place_address(a(), "place-2", "s-1", "en", stop.get_token()); }),
              std::unexpected(offline));
    // The error alone could also come from a request that went out and was then dropped. The empty
    // logs show that none was sent.
    EXPECT_TRUE(bodies_to("/v1/places/suggest").empty());
    EXPECT_TRUE(bodies_to("/v1/places/address").empty());
}

// Feeds the two parsers directly. Keys they do not know are skipped at any depth, while a missing
// required key, a wrong type, a repeated key or trailing text rejects the whole body.
TEST(PlaceRecords, ReadStrictly) {
    struct Row {
        const char* name;
        const char* body;
        bool reads;
    };
    // Absent and null are different cases here: a suggestion without "secondary" reads, one with
    // "secondary" set to null does not.
    const Row suggestions[] = {
        {"empty list", R"({"suggestions":[]})", true},
        {"secondary absent", R"({"suggestions":[{"id":"a","main":"A"}]})", true},
        {"unknown keys at every level",
         R"({"x":[1],"suggestions":[{"id":"a","main":"A","extra":[[],{}]}]})", true},
        {"no id", R"({"suggestions":[{"main":"A"}]})", false},
        {"no main", R"({"suggestions":[{"id":"a"}]})", false},
        {"null secondary", R"({"suggestions":[{"id":"a","main":"A","secondary":null}]})", false},
        {"a number for main", R"({"suggestions":[{"id":"a","main":1}]})", false},
        {"repeated key", R"({"suggestions":[],"suggestions":[]})", false},
        {"null", "null", false},
        {"text after the value", R"({"suggestions":[]} x)", false},
        {"array form", R"([[]])", false},
    };
    for (const Row& row : suggestions) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_place_suggestions(row.body).has_value(), row.reads);
    }
    // The table only checks that a body reads. This pins the value an absent "secondary" takes, an
    // empty string and not an error.
    auto secondary = read_place_suggestions(R"({"suggestions":[{"id":"a","main":"A"}]})");
    ASSERT_TRUE(secondary);
    EXPECT_EQ(secondary->suggestions[0].secondary, "");

    // The "address" object itself is required but its parts are not, so {"address":{}} reads and
    // {} does not.
    const Row addresses[] = {
        {"no parts", R"({"address":{}})", true},
        {"a null city", R"({"address":{"city":null}})", false},
        {"no address", R"({})", false},
        {"repeated part", R"({"address":{"city":"a","city":"b"}})", false},
    };
    for (const Row& row : addresses) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_place_address_response(row.body).has_value(), row.reads);
    }
    // With no parts given, the result must equal a default-built PlaceAddress, so absent parts
    // leave their fields at the defaults.
    auto empty = read_place_address_response(R"({"address":{}})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->address, PlaceAddress{});
}

TEST_F(AccountCallsTest, FeedbackIsSentAsTypedAndAnyJsonSuccessCounts) {
    // Holds a real newline, quotes, a backslash and non-ASCII letters, the characters where JSON
    // escaping could change the text.
    const std::string description = "Line one\n\"quoted\" \\ and ünïcode";
    ASSERT_TRUE(on_a([&] { return send_feedback(a(), description, "0.9.0", "linux (x86_64)"); }));
    // In the body the newline appears as \n and the quotes and backslash are escaped, while the
    // accented letters stay as UTF-8. The raw strings use the delimiter j because the text
    // (x86_64)" contains the sequence that would end a plain raw string.
    EXPECT_EQ(bodies_to("/v1/feedback"),
              std::vector<std::string>{
                  R"j({"description":"Line one\n\"quoted\" \\ and ünïcode","appVersion":"0.9.0",)j"
                  R"j("os":"linux (x86_64)"})j"});
    // Once the server has parsed the body, the stored text equals the typed one again, so the
    // escaping loses nothing.
    EXPECT_EQ(server_->stored_feedback()["feedback"][0]["description"], description);

    struct Row {
        const char* name;
        nlohmann::json answer;
        std::optional<std::string> code;  // none for success
    };
    // "body" gives the server a JSON value to send, "text" gives it the exact characters. A 2xx
    // status is not enough: the bare text true parses as JSON and succeeds, while an empty text or
    // ok fails with invalid_response.
    const Row rows[] = {
        {"an empty object", {{"status", 200}, {"body", nlohmann::json::object()}}, std::nullopt},
        {"a bare JSON value", {{"status", 201}, {"text", "true"}}, std::nullopt},
        {"an empty 200", {{"status", 200}, {"text", ""}}, "invalid_response"},
        {"text that is no JSON", {{"status", 200}, {"text", "ok"}}, "invalid_response"},
        {"rate limited", {{"status", 429}, {"body", {{"error", "rate_limited"}}}}, "rate_limited"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Queues one answer, used up by the single call below, so the rows do not affect one
        // another.
        server_->script("POST", "/v1/feedback", nlohmann::json::array({row.answer}));
        auto sent = on_a([&] { return send_feedback(a(), "hello", "0.9.0", "linux"); });
        if (row.code) {
            EXPECT_EQ(sent, std::unexpected(AccountErrorKind(AccountErrorKind::Server{*row.code})));
        } else {
            EXPECT_TRUE(sent) << sent.error().debug();
        }
    }
}

// Unlike feedback, this call does not look at the body of a success: a 200 with an empty text
// passes here and is invalid_response there.
TEST_F(AccountCallsTest, CancellingARecoveryTakesAny2xxAndKeepsTheServersCode) {
    // Places one recovery for the first cancel to use up. The second cancel then meets the
    // server's real not_found answer, without a script.
    server_->place_recovery(a_.account->email, 3600);
    ASSERT_TRUE(on_a([&] { return cancel_recovery(a()); }));
    EXPECT_EQ(bodies_to("/v1/account/recovery/cancel"), std::vector<std::string>{"{}"});
    // Nothing pending any more: the server's own code, for the caller to read.
    EXPECT_EQ(on_a([&] { return cancel_recovery(a()); }),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"not_found"})));

    struct Row {
        const char* name;
        nlohmann::json answer;
        std::optional<std::string> code;
    };
    // A 404 with no code in its body becomes "unknown" and not "not_found". finish_cancel_recovery
    // relies on that difference, since it takes only the latter as done.
    const Row rows[] = {
        {"200 with a body", {{"status", 200}, {"text", "anything at all"}}, std::nullopt},
        {"200 with an empty body", {{"status", 200}, {"text", ""}}, std::nullopt},
        {"404 without a code", {{"status", 404}, {"text", ""}}, "unknown"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->script("POST", "/v1/account/recovery/cancel", nlohmann::json::array({row.answer}));
        auto cancelled = on_a([&] { return cancel_recovery(a()); });
        if (row.code) {
            EXPECT_EQ(cancelled,
                      std::unexpected(AccountErrorKind(AccountErrorKind::Server{*row.code})));
        } else {
            EXPECT_TRUE(cancelled) << cancelled.error().debug();
        }
    }
}

// Passes ready-made outcomes to the finishing step, with no server involved. The shown recovery is
// cleared exactly when the step reports success, and a round is requested in either case.
TEST(FinishCancelRecovery, NotFoundCountsAsDoneAndARoundIsAlwaysAskedFor) {
    struct Row {
        const char* name;
        std::expected<void, AccountErrorKind> outcome;
        bool success;
    };
    const Row rows[] = {
        {"cancelled", {}, true},
        {"nothing pending any more",
         std::unexpected(AccountErrorKind(AccountErrorKind::Server{"not_found"})), true},
        {"a 404 without a code",
         std::unexpected(AccountErrorKind(AccountErrorKind::Server{"unknown"})), false},
        {"offline", std::unexpected(AccountErrorKind(AccountErrorKind::Offline{})), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so recorded calls and the shown recovery do not carry over.
        RecordingSyncHooks hooks;
        // A recovery must be on show beforehand, or clearing it could not be told from never
        // having had one.
        hooks.shown.recovery = PendingRecovery{{}, "2026-01-01T00:00:00Z", "2026-01-02T00:00:00Z"};
        auto finished = finish_cancel_recovery(row.outcome, hooks);
        EXPECT_EQ(finished.has_value(), row.success);
        EXPECT_EQ(hooks.shown.recovery.has_value(), !row.success);
        // back() on an empty vector is undefined, so the test has to stop here if no call was
        // recorded.
        ASSERT_FALSE(hooks.calls.empty());
        EXPECT_EQ(hooks.calls.back(), "sync now");
    }
}

TEST_F(AccountCallsTest, EachCallIsSentOnceMoreAfterUnauthorized) {
    // The cancel row needs a pending recovery to succeed on its repeat. Its first request gets the
    // scripted 401, so the recovery is still there for the second.
    server_->place_recovery(a_.account->email, 3600);
    struct Row {
        const char* name;
        const char* method;
        const char* path;
        // Reduces calls with different result types to one bool, so that a single table can hold
        // them.
        std::function<bool(AccountService&)> call;
    };
    const Row rows[] = {
        {"locale", "PUT", "/v1/account/locale",
         [](AccountService& s) { return set_locale(s, "en").has_value(); }},
        {"suggest", "POST", "/v1/places/suggest",
         [](AccountService& s) { return suggest_places(s, "1 Harbour", "s", "en").has_value(); }},
        {"address", "POST", "/v1/places/address",
         [](AccountService& s) { return place_address(s, "place-1", "s", "en").has_value(); }},
        {"feedback", "POST", "/v1/feedback",
         [](AccountService& s) { return send_feedback(s, "hi", "0.9.0", "linux").has_value(); }},
        {"cancel", "POST", "/v1/account/recovery/cancel",
         [](AccountService& s) { return cancel_recovery(s).has_value(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->clear_requests();
        // Only the first request gets the 401. The repeat meets the server's normal handling,
        // which gives two logged bodies and a successful call.
        server_->script(row.method, row.path, nlohmann::json::array({unauthorized}));
        // on_a needs work that returns a std::expected, so the plain bool is wrapped in one and
        // taken out again with value_or.
        EXPECT_TRUE(on_a([&]() -> std::expected<bool, AccountErrorKind> {
                        return row.call(a());
                    }).value_or(false));
        EXPECT_EQ(bodies_to(row.path).size(), 2u);
    }
    // Twice unauthorized: the second answer is the result, and no third request goes.
    server_->clear_requests();
    // Two queued answers cover the first request and its repeat. A third request would get a
    // normal answer and turn the expected error into a success.
    server_->script("PUT", "/v1/account/locale",
                    nlohmann::json::array({unauthorized, unauthorized}));
    EXPECT_EQ(on_a([&] { return set_locale(a(), "en"); }),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"unauthorized"})));
    EXPECT_EQ(bodies_to("/v1/account/locale").size(), 2u);
}

// --- purging -------------------------------------------------------------------------------------

class PurgeTest : public AccountCallsTest {
  protected:
    // A note saved on A and, when `pushed`, sent to the server.
    vault::ItemId new_note(bool pushed) {
        const vault::Item item = vault::testing::note_item("to purge");
        {
            // The inner block releases the vault before push() hands it to push_changes.
            auto guard = a_.local->vault->lock();
            // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
            // returns void.
            EXPECT_TRUE(guard && vault::save_item(guard->store(), item));
        }
        if (pushed) {
            EXPECT_TRUE(push());
        }
        return item.id;
    }

    // Sends pending changes without running a whole round, so nothing beyond the push itself can
    // alter the store. The report is only there because push_changes asks for one.
    std::expected<void, AccountErrorKind> push() {
        SyncReport report;
        return on_a([&] {
            return authorized(a(), [&](ApiClient client, const ServerSession& session) {
                return push_changes(*a_.local->vault,
                                    {client, session.token.view(), {}, session.identity_epoch},
                                    report);
            });
        });
    }

    // Saves a new note under the old id and does not push it. For a note that was pushed, this
    // leaves a server copy and a pending edit side by side.
    void edit(const vault::ItemId& id) {
        vault::Item item = vault::testing::note_item("edited");
        item.id = id;
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard && vault::save_item(guard->store(), item));
    }

    std::expected<void, AccountErrorKind> purge(const vault::ItemId& id) {
        return on_a([&] { return purge_item(a(), a_.local->vault, id); });
    }

    // Whether A still holds the item's server copy, and whether its edit is pending.
    std::pair<bool, bool> local_state(const vault::ItemId& id) {
        auto guard = a_.local->vault->lock();
        EXPECT_TRUE(guard);
        // The result has two layers: the outer one says whether the read worked, the inner one
        // whether a row exists. A failed read is reported by the EXPECT below and then counts as
        // false.
        auto copy = vault::read_server_item(guard->store(), id);
        auto pending = vault::is_pending(guard->store(), vault::PendingChange::content(id));
        EXPECT_TRUE(copy && pending);
        return {copy && copy->has_value(), pending && *pending};
    }

    std::string purge_path(const vault::ItemId& id) {
        return "/v1/items/" + id.to_string() + "/purge";
    }
};

// A note that was never pushed has no server copy, so the purge is purely local.
TEST_F(PurgeTest, ALocalOnlyItemIsDeletedWithoutARequest) {
    const vault::ItemId id = new_note(false);
    server_->clear_requests();
    ASSERT_TRUE(purge(id));
    for (const auto& request : server_->requests()) {
        // rfind with position 0 tests only the start of the path, so npos means the request was
        // not for an item. Requests to other paths are allowed.
        EXPECT_EQ(request["path"].get<std::string>().rfind("/v1/items", 0), std::string::npos)
            << request["path"];
    }
    EXPECT_EQ(local_state(id), std::make_pair(false, false));
}

TEST_F(PurgeTest, AnAcceptedOrMissingItemGoesEverywhere) {
    for (const bool server_has_it : {true, false}) {
        SCOPED_TRACE(server_has_it ? "accepted" : "404");
        const vault::ItemId id = new_note(true);
        // The edit makes both halves of local_state true, so the final (false, false) proves that
        // the copy and the pending change were both removed.
        edit(id);
        ASSERT_EQ(local_state(id), std::make_pair(true, true));
        if (!server_has_it) {
            // For a 404 the item counts as already gone from the server, so the purge still
            // succeeds and clears the device.
            server_->script(
                "POST", purge_path(id),
                nlohmann::json::array({{{"status", 404}, {"body", {{"error", "not_found"}}}}}));
        }
        server_->clear_requests();
        auto purged = purge(id);
        ASSERT_TRUE(purged) << purged.error().debug();
        EXPECT_EQ(bodies_to(purge_path(id)), std::vector<std::string>{"{}"});
        EXPECT_EQ(local_state(id), std::make_pair(false, false));
    }
}

// The local delete waits for the server's answer: after a 403 the copy and the unpushed edit are
// both still there.
TEST_F(PurgeTest, ARefusalKeepsTheItemAndItsEdit) {
    const vault::ItemId id = new_note(true);
    edit(id);
    server_->script("POST", purge_path(id),
                    nlohmann::json::array({{{"status", 403}, {"body", {{"error", "forbidden"}}}}}));
    EXPECT_EQ(purge(id), std::unexpected(AccountErrorKind(AccountErrorKind::Server{"forbidden"})));
    EXPECT_EQ(local_state(id), std::make_pair(true, true));
}

TEST_F(PurgeTest, AFailedLocalDeleteAfterThePurgeNeverPushesTheItemAgain) {
    const vault::ItemId id = new_note(true);
    edit(id);
    {
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard);
        // The trigger makes SQLite abort any delete from the items table, so the local step fails
        // after the server has accepted the purge.
        ASSERT_TRUE(guard->store().conn().execute(
            "CREATE TRIGGER keep_items BEFORE DELETE ON items BEGIN SELECT RAISE(ABORT, 'kept'); "
            "END"));
    }
    // The server has purged the item by now, yet the caller gets an error, because the local half
    // did not complete.
    EXPECT_EQ(purge(id),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_response"})));
    // Only the pending flag is checked. It must be gone although the delete failed, or the next
    // push would send the purged item back to the server.
    EXPECT_EQ(local_state(id).second, false);
    server_->clear_requests();
    ASSERT_TRUE(push());
    // A push of the item would be logged under exactly this path.
    EXPECT_EQ(bodies_to("/v1/items/" + id.to_string()), std::vector<std::string>{});

    // The next round's removal clears the leftovers once the store lets it.
    {
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(guard->store().conn().execute("DROP TRIGGER keep_items"));
    }
    // A full round and not push(), since the server's removal has to be read and applied to the
    // store.
    auto round = on_a([&] {
        return authorized(a(), [&](ApiClient client, const ServerSession& session) {
            return sync_task(client, session, *a_.local->vault, a());
        });
    });
    ASSERT_TRUE(round) << round.error().debug();
    EXPECT_EQ(local_state(id), std::make_pair(false, false));
}

}  // namespace
}  // namespace vorlamen::sync::testing
