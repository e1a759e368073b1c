// The signals task against the dev server, with recorded waits in place of sleeping, and the hub's
// "sync" across two devices of one account and a second account.

#include <gtest/gtest.h>

#include <dirent.h>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "hub_fixture.h"
#include "sync/engine/signals_task.h"
#include "sync/engine/sync_round.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/store/items.h"

namespace vorlamen::sync::testing {
namespace {

using namespace std::chrono_literals;
namespace vt = vault::testing;

// Records each wait and returns at once, until the `block_at`-th, which lasts until the stop.
class RecordingWaiter final : public SignalsWaiter {
  public:
    // The count starts at one: with `block_at` 5 the first four waits return at once and the fifth
    // blocks, and with 1 the very first does.
    explicit RecordingWaiter(std::size_t block_at) : block_at_(block_at) {}

    bool wait(std::chrono::milliseconds duration, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        waits_.push_back(duration);
        // The wait is already in the list here, so the size is its own number. A true return lets
        // the task make its next attempt.
        if (waits_.size() < block_at_) {
            return true;
        }
        // The predicate is never true, so neither a notify nor a spurious wakeup ends this wait;
        // only a stop request on the token does. The mutex is released meanwhile, which lets the
        // test call `waits()` while the task is blocked here.
        changed_.wait(lock, stop, [] { return false; });
        return false;
    }
    // Returns a copy made under the lock, because the task's thread may still be appending while
    // the test polls.
    std::vector<std::chrono::milliseconds> waits() {
        const std::lock_guard lock(mutex_);
        return waits_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<std::chrono::milliseconds> waits_;
    std::size_t block_at_;
};

// Takes seconds, despite its name, and gives milliseconds: `ms({2, 5})` is 2000 ms and 5000 ms,
// the unit the waiter records.
std::vector<std::chrono::milliseconds> ms(std::initializer_list<int> seconds) {
    std::vector<std::chrono::milliseconds> out;
    for (const int s : seconds) {
        out.emplace_back(std::chrono::seconds(s));
    }
    return out;
}

// Builds `count` equal answers for the dev server's script, each with `status` and the body
// `{"error": code}`, the code that later shows up in the failure's text.
nlohmann::json failing_answers(int count, int status, const char* code) {
    nlohmann::json answers = nlohmann::json::array();
    for (int n = 0; n < count; ++n) {
        answers.push_back({{"status", status}, {"body", {{"error", code}}}});
    }
    return answers;
}

class SignalsTaskTest : public TwoDeviceTest {
  protected:
    void SetUp() override {
        TwoDeviceTest::SetUp();
        // A failed ASSERT in the base returns only from the base's own SetUp, so without this
        // check `server_` could be dereferenced although it was never set up.
        if (HasFatalFailure()) {
            return;
        }
        // Tests here change how the hub behaves, as `closeAfterMs` does below, so each one starts
        // by asking for a reset.
        hub_control(*server_, "/_test/hub", {{"reset", true}});
    }

    // Runs the task for device B on a thread until `stop`, reporting on `events`.
    std::jthread run_b(SignalSender events, SignalsSettings settings) {
        // The jthread passes its own stop token to the lambda, and its destructor requests a stop
        // and joins, so a test that leaves early through an ASSERT still ends the task. `settings`
        // is copied but holds only a pointer to the waiter: declare the waiter before the task, so
        // that it is destroyed after the thread has ended.
        return std::jthread([this, events = std::move(events), settings](std::stop_token stop) {
            run_signals(b(), events, stop, settings);
        });
    }

    static std::optional<SignalEvent> next(SignalReceiver& receiver) {
        return receiver.receive(1min);
    }
};

TEST_F(SignalsTaskTest, FailuresInARowWaitLongerUpToThirtySeconds) {
    server_->script("POST", "/v1/signals/ticket", failing_answers(5, 503, "busy"));
    // Blocking at the fifth wait keeps the task from a sixth attempt, for which no failure is
    // scripted.
    RecordingWaiter waiter(5);
    auto [sender, receiver] = SignalChannel::open();
    auto task = run_b(sender, {.waiter = &waiter});
    // The number in each event is the count of failures in a row, the present one included, so it
    // runs from 1 to 5.
    for (std::uint32_t n = 1; n <= 5; ++n) {
        EXPECT_EQ(next(receiver),
                  SignalEvent(SignalEvent::Failed{"ticket: the server answered 503: busy", n}));
    }
    // The task sends its event before it waits, so the fifth event can arrive while only four
    // waits are recorded.
    while (waiter.waits().size() < 5) {
        std::this_thread::sleep_for(10ms);
    }
    // The task is blocked in its fifth wait and goes on only when stopped. After the join the list
    // can't grow any more.
    task.request_stop();
    task.join();
    // The waits follow the count: 2 s after the first failure, then 5, 10 and 30, and the fifth
    // stays at 30.
    EXPECT_EQ(waiter.waits(), ms({2, 5, 10, 30, 30}));
}

TEST_F(SignalsTaskTest, AConnectionKeptForAPingIntervalResetsTheCount) {
    RecordingWaiter waiter(1);
    auto [sender, receiver] = SignalChannel::open();
    // The short ping interval lets a whole one pass quickly, while the hour for the pong keeps a
    // late pong from ending the connection before the test closes it.
    auto task = run_b(sender, {.ping_every = 50ms, .pong_within = 1h, .waiter = &waiter});
    ASSERT_EQ(next(receiver), SignalEvent(SignalEvent::Connected{}));
    const std::string device = uuid_text(b_device_->id);
    // A ping was due, so the connection has been open a whole interval.
    while (hub_messages(*server_, device, "in").empty()) {
        std::this_thread::sleep_for(10ms);
    }
    hub_control(*server_, "/_test/hub/close", nlohmann::json::object());
    // The count is 0 here, not 1: the connection outlasted one ping interval, so its loss isn't
    // counted as a failure in a row. The wait that goes with 0 is one second, as checked below.
    EXPECT_EQ(next(receiver),
              SignalEvent(SignalEvent::Failed{
                  "hub: could not reach the server: the server closed the connection", 0}));
    while (waiter.waits().empty()) {
        std::this_thread::sleep_for(10ms);
    }
    task.request_stop();
    task.join();
    EXPECT_EQ(waiter.waits(), ms({1}));
}

// Reaching Connected alone doesn't reset the count. The hub drops the connection before a ping
// interval has passed, so the loss is failure 1 with a 2 s wait, where a connection that was kept
// gives 0 and 1 s.
TEST_F(SignalsTaskTest, AHubThatAcceptsAndDropsCountsAsAFailure) {
    hub_control(*server_, "/_test/hub", {{"closeAfterMs", 0}});
    RecordingWaiter waiter(1);
    auto [sender, receiver] = SignalChannel::open();
    auto task = run_b(sender, {.waiter = &waiter});
    ASSERT_EQ(next(receiver), SignalEvent(SignalEvent::Connected{}));
    EXPECT_EQ(next(receiver),
              SignalEvent(SignalEvent::Failed{
                  "hub: could not reach the server: the server closed the connection", 1}));
    while (waiter.waits().empty()) {
        std::this_thread::sleep_for(10ms);
    }
    task.request_stop();
    task.join();
    EXPECT_EQ(waiter.waits(), ms({2}));
}

// Status and code must both match: a 401 with another code, or a 403, leaves the cached session in
// place.
TEST_F(SignalsTaskTest, OnlyAnUnauthorizedTicketAnswerEmptiesTheCachedSession) {
    struct Row {
        const char* name;
        int status;
        const char* code;
        bool emptied;
    };
    const Row rows[] = {
        {"401 unauthorized", 401, "unauthorized", true},
        {"401 with another code", 401, "device_revoked", false},
        {"403", 403, "forbidden", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The first row leaves the cache empty, so every row asks for a session before its own
        // failure is scripted.
        ASSERT_TRUE(b().session().has_value());
        server_->script("POST", "/v1/signals/ticket", failing_answers(1, row.status, row.code));
        RecordingWaiter waiter(1);
        auto [sender, receiver] = SignalChannel::open();
        auto task = run_b(sender, {.waiter = &waiter});
        const auto failed = next(receiver);
        // The pointer from `get_if` is dereferenced next, so a missing event or one of another
        // kind has to end the test here.
        ASSERT_TRUE(failed && failed->is<SignalEvent::Failed>());
        EXPECT_EQ(failed->get_if<SignalEvent::Failed>()->text,
                  "ticket: the server answered " + std::to_string(row.status) + ": " + row.code);
        // The cache is read as soon as the event arrives, so the task has to empty it before
        // sending Failed. The waiter blocks at the first wait, which keeps a second attempt from
        // filling the cache again.
        EXPECT_EQ(b().cached_session().has_value(), !row.emptied);
        // The jthread joins at the end of each pass, before the channel and the waiter of that row
        // are destroyed.
        task.request_stop();
    }
}

// A success without a usable ticket is a failure like the others and counts as one. The `text` row
// holds a complete object followed by ` x`, so the reader must refuse anything left after the JSON
// value.
TEST_F(SignalsTaskTest, AnInvalidTicketAnswerIsReported) {
    struct Row {
        const char* name;
        nlohmann::json answer;
    };
    const Row rows[] = {
        {"204", {{"status", 204}}},
        {"no ticket", {{"body", {{"url", "https://h/"}}}}},
        {"trailing text", {{"text", R"({"url":"https://h/","ticket":"t"} x)"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->script("POST", "/v1/signals/ticket", nlohmann::json::array({row.answer}));
        RecordingWaiter waiter(1);
        auto [sender, receiver] = SignalChannel::open();
        auto task = run_b(sender, {.waiter = &waiter});
        EXPECT_EQ(next(receiver),
                  SignalEvent(SignalEvent::Failed{"ticket: the server sent an invalid answer", 1}));
        task.request_stop();
    }
}

TEST_F(SignalsTaskTest, AClosedChannelEndsTheTaskAtItsNextFailure) {
    server_->script("POST", "/v1/signals/ticket", failing_answers(1, 503, "busy"));
    RecordingWaiter waiter(1);
    auto [sender, receiver] = SignalChannel::open();
    { const SignalReceiver gone = std::move(receiver); }
    // An empty stop token can never be stopped, so only the failed send to the closed channel can
    // end this call. Had the task gone on to its wait, the waiter would block at once and for
    // good.
    run_signals(b(), sender, {}, {.waiter = &waiter});  // returns on its own
    EXPECT_TRUE(waiter.waits().empty());
}

// The stop may come before the wait begins or during it, and both must give false long before the
// hour is over. `stopper` is declared after `stop`, so it is joined before the source it refers to
// is destroyed.
TEST(SignalsWaiter, AStopEndsTheWaitBetweenAttemptsAtOnce) {
    std::stop_source stop;
    std::jthread stopper([&stop] { stop.request_stop(); });
    EXPECT_FALSE(steady_signals_waiter().wait(std::chrono::hours(1), stop.get_token()));
}

// Linux lists each thread of the process as a directory under `/proc/self/task`, with its name in
// `comm`. Names there hold at most 15 characters, which `vorlamen-signal` just fills; a longer one
// could never match.
bool a_thread_is_named(const std::string& name) {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string text;
        // `getline` drops the newline that ends `comm`, so the plain name compares equal. A thread
        // that ended since it was listed has no file to read and is passed over.
        if (std::getline(comm, text) && text == name) {
            found = true;
        }
    }
    closedir(tasks);
    return found;
}

TEST_F(SignalsTaskTest, TheTaskRunsOnItsOwnNamedThreadUntilStopped) {
    auto [sender, receiver] = SignalChannel::open();
    auto task = SignalsTask::start(b_->accounts, sender);
    ASSERT_TRUE(task.has_value());
    // Connected can come only from the running task, so the thread has started by the time its
    // name is looked up.
    ASSERT_EQ(next(receiver), SignalEvent(SignalEvent::Connected{}));
    EXPECT_TRUE(task->running());
    EXPECT_TRUE(a_thread_is_named("vorlamen-signal"));
    // The name is looked up right after this call, so `stop()` has to return only once the thread
    // has ended.
    task->stop();
    EXPECT_FALSE(task->running());
    EXPECT_FALSE(a_thread_is_named("vorlamen-signal"));
}

// One sync round of `device` on the calling thread, with a session of its service.
std::expected<SyncReport, ClientError> round_of(LocalDevice& device) {
    auto session = device.service().session();
    // ASSERT works only in functions that return void, so the failure is recorded with EXPECT and
    // an error is returned for the caller's own check to stop at.
    EXPECT_TRUE(session);
    if (!session) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return engine_sync(*device.vault, device.service().api(), *session);
}

SignalsTicketJson ticket_of(AccountService& service) {
    auto session = service.session();
    EXPECT_TRUE(session.has_value());
    auto ticket = fetch_signals_ticket(service.api(), session ? session->token.view() : "");
    // The message is evaluated only when the check fails, so `error()` is never called on a ticket
    // that was received.
    EXPECT_TRUE(ticket) << ticket.error().debug();
    return ticket ? std::move(*ticket) : SignalsTicketJson{};
}

TEST_F(SignalsTaskTest, AnAcceptedPushSignalsOnlyTheOtherDevicesThatCanSeeIt) {
    Listening on_a(ticket_of(a()), 1h, 1h);
    Listening on_b(ticket_of(b()), 1h, 1h);
    Listening on_c(ticket_of(c()), 1h, 1h);
    // Every device must be connected before the first push, or a missing signal could just mean
    // that its device wasn't listening yet.
    for (Listening* listening : {&on_a, &on_b, &on_c}) {
        ASSERT_EQ(listening->next(), SignalEvent(SignalEvent::Connected{}));
    }
    // The vault's guard lives only inside the lambda, so the lock is released before the sync
    // round that follows uses the same vault.
    auto save_note = [](LocalDevice& device, const char* title) {
        auto guard = device.vault->lock();
        EXPECT_TRUE(guard.has_value());
        const vault::Item item = vt::note_item(title);
        EXPECT_TRUE(guard && vault::save_item(guard->store(), item).has_value());
        return item.id;
    };
    const vault::ItemId from_a = save_note(*a_.local, "from A");
    auto pushed = round_of(*a_.local);
    ASSERT_TRUE(pushed) << pushed.error().debug();
    EXPECT_EQ(on_b.next(), SignalEvent(SignalEvent::Sync{}));
    // The round the event asks for brings A's change.
    auto pulled = round_of(*b_);
    ASSERT_TRUE(pulled) << pulled.error().debug();
    {
        auto guard = b_->vault->lock();
        ASSERT_TRUE(guard.has_value());
        EXPECT_TRUE(vault::read_item(guard->store(), from_a).has_value());
    }
    (void)save_note(*c_.local, "from C");
    pushed = round_of(*c_.local);
    ASSERT_TRUE(pushed) << pushed.error().debug();
    // Closing the connections gives each listener a definite end, so `rest()` can show that
    // nothing more came without waiting for some length of time.
    hub_control(*server_, "/_test/hub/close", nlohmann::json::object());
    for (Listening* listening : {&on_a, &on_b, &on_c}) {
        EXPECT_EQ(listening->finish(), ClientError(ClientError::Network{std::string(hub_closed)}));
        EXPECT_TRUE(listening->rest().empty());
    }
    // B has exactly one message, from A's push. A has none, since neither its own push nor B's
    // pull signals it, and C's push reaches neither of them.
    EXPECT_EQ(hub_messages(*server_, uuid_text(b_device_->id), "out"),
              std::vector<std::string>{"sync"});
    EXPECT_TRUE(hub_messages(*server_, uuid_text(a_.account->device.id), "out").empty());
    EXPECT_TRUE(hub_messages(*server_, uuid_text(c_.account->device.id), "out").empty());
}

}  // namespace
}  // namespace vorlamen::sync::testing
