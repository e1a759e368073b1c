/*
 * Checks the crash client from the report calls to the envelopes its sender receives. A recorder
 * stands at the sending end, stores each envelope and can hold the sender thread at a gate, which
 * lets a test fill the queue in a known state. The tests cover text filtering, the global switch,
 * the queue limit and a flush that returns although sending is stuck.
 */
#include "base/crash/crash_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace vorlamen::crash {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// What the sender thread was given, with a gate that can hold it.
class Recorder {
  public:
    // The returned function keeps a pointer to the recorder, so the recorder must outlive the
    // client. The tests declare it first, which means it is destroyed last.
    EnvelopeSender sender() {
        return [this](const std::string& envelope) {
            std::unique_lock lock(mutex_);
            // Counted before the gate, so wait_until_taken also sees an envelope that is being
            // held and is not yet in envelopes_.
            ++entered_;
            changed_.notify_all();
            // Waiting gives up the mutex, which lets the test thread call release while the sender
            // is held.
            changed_.wait(lock, [&] { return open_; });
            envelopes_.push_back(envelope);
            changed_.notify_all();
            return true;
        };
    }
    void hold() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    // Waits (bounded) until the sender thread has taken its first envelope.
    void wait_until_taken() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 30s, [&] { return entered_ > 0; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // The events sent, once `count` arrived (bounded).
    std::vector<json> events(std::size_t count) {
        // A timeout is not an error here: whatever has arrived is returned, and the caller's size
        // check fails.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 30s, [&] { return envelopes_.size() >= count; });
        std::vector<json> events;
        for (const std::string& envelope : envelopes_) {
            // Finds the second newline. Two header lines precede the event, and the rest of the
            // envelope is parsed as its JSON.
            const std::size_t second = envelope.find('\n', envelope.find('\n') + 1);
            events.push_back(json::parse(envelope.substr(second + 1)));
        }
        return events;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int entered_ = 0;
    std::vector<std::string> envelopes_;
};

CrashReportConfig config() {
    CrashReportConfig config;
    config.profile = "/home/ana";
    return config;
}

TEST(CrashClient, ReportsPassTheFilterAndTheSwitch) {
    Recorder recorder;
    auto client = CrashClient::start(config(), "debian 12", recorder.sender());
    ASSERT_NE(client, nullptr);
    client->report_message("store: can't open", "in /home/ana/x for ana@example.test");
    // The switch is global and is read for the report made while it is off. It is turned on again
    // for the next report and for later tests.
    crash_reports_allowed.store(false);
    client->report_message("dropped", "");
    crash_reports_allowed.store(true);
    client->report_fatal("a.cpp:3");
    client->flush();
    const std::vector<json> events = recorder.events(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["message"]["formatted"], "store: can't open");
    // The configured profile directory becomes ~ and the mail address a placeholder.
    EXPECT_EQ(events[0]["extra"], (json{{"detail", "in ~/x for [email]"}}));
    EXPECT_EQ(events[0]["level"], "error");
    EXPECT_EQ(events[1]["level"], "fatal");
    EXPECT_EQ(events[1]["tags"]["panic.location"], "a.cpp:3");
}

TEST(CrashClient, AtMostEightWaitAndFlushWaitsBoundedly) {
    Recorder recorder;
    recorder.hold();
    auto client = CrashClient::start(config(), std::nullopt, recorder.sender());
    ASSERT_NE(client, nullptr);
    client->report_message("report 0", "");
    // Without this wait, report 0 might still sit in the queue and take one of its places, making
    // the count depend on timing.
    recorder.wait_until_taken();
    // Reports 1 to 11 are offered while the sender is held. 1 to 8 fill the queue and 9 to 11 are
    // dropped, so nine envelopes arrive and the last is report 8.
    for (int i = 1; i < 12; ++i) {
        client->report_message("report " + std::to_string(i), "");
    }
    client->flush();  // returns after the shutdown wait with the sender still held
    recorder.release();
    const std::vector<json> events = recorder.events(max_pending_reports + 1);
    // One was taken by the sender before the queue filled, then eight waited.
    EXPECT_EQ(events.size(), max_pending_reports + 1);
    EXPECT_EQ(events.back()["message"]["formatted"], "report 8");
}

}  // namespace
}  // namespace vorlamen::crash
