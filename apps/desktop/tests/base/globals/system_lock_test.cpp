/*
 * Starts the system lock watch twice in one process and checks that only the first call gets a
 * thread. The watch function runs on that thread and reports through a channel, whose receiver
 * handles the events on the main thread. The second call shows its effect only by its channel
 * closing.
 */
#include "base/globals/system_lock.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace vorlamen {
namespace {

// Linux lists each thread of the process as a folder here, with the thread's name in comm; getline
// drops the newline at its end.
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// The slot is process-wide and set once, so one test covers both calls.
TEST(SystemLockWatch, OneThreadPerProcessReportingIntoAnUnboundedChannel) {
    QObject owner;
    auto [sender, receiver] =
        framework::make_channel<SystemLockEvent>(framework::ChannelCapacity::Unbounded);
    int events = 0;
    bool on_main = false;
    framework::ForegroundTask reader =
        framework::receive(std::move(receiver), &owner, [&](SystemLockEvent) {
            ++events;
            on_main = framework::on_main_thread();
        });

    ASSERT_TRUE(start_system_lock_watch(std::move(sender), [](const std::function<void()>& report) {
        report();
        report();
        std::promise<void>().get_future().wait();  // watches for the rest of the run
    }));

    auto [second_sender, second_receiver] =
        framework::make_channel<SystemLockEvent>(framework::ChannelCapacity::Unbounded);
    bool second_closed = false;
    bool second_watch_ran = false;
    framework::ForegroundTask second_reader = framework::receive(
        std::move(second_receiver), &owner, [](SystemLockEvent) {}, [&] { second_closed = true; });
    // Returns true although a watch already runs. The new watch function is not called, and the
    // dropped sender closes the channel.
    ASSERT_TRUE(start_system_lock_watch(
        std::move(second_sender),
        [&second_watch_ran](const std::function<void()>&) { second_watch_ran = true; }));

    // Waits by running Qt's event loop, since a plain blocking wait would hold up the main thread
    // that has to receive the events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events == 2 && second_closed; }, 60000));
    EXPECT_TRUE(on_main);
    EXPECT_FALSE(second_watch_ran);
    const auto names = thread_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "system-lock"), 1);
}

}  // namespace
}  // namespace vorlamen
