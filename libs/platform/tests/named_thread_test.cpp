#include "platform/named_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace vorlamen::platform {
namespace {

// The names of this process's threads, as the kernel reports them.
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

// How many of this process's threads are named `name` once the kernel has dropped the ones that
// ended: a joined thread's entry can outlive the join for a moment, as the kernel wakes the
// joiner before it has finished taking the thread away.
std::ptrdiff_t settled_count(const std::string& name) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> names = thread_names();
    while (std::count(names.begin(), names.end(), name) != 0 &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        names = thread_names();
    }
    return std::count(names.begin(), names.end(), name);
}

TEST(StartNamedThread, RunsTheBodyUnderItsName) {
    std::promise<void> named;
    std::promise<void> finish;
    std::shared_future<void> finished = finish.get_future().share();
    ASSERT_TRUE(start_named_thread("fifteen-bytes-x", [&named, finished] {
        named.set_value();
        finished.wait();
    }));
    named.get_future().wait();
    const auto names = thread_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "fifteen-bytes-x"), 1);
    finish.set_value();
}

TEST(StartNamedThread, AJoinableThreadIsGoneOnceJoined) {
    std::promise<void> named;
    std::promise<void> finish;
    std::shared_future<void> finished = finish.get_future().share();
    auto thread = start_joinable_named_thread("joinable-x", [&named, finished] {
        named.set_value();
        finished.wait();
    });
    ASSERT_TRUE(thread);
    named.get_future().wait();
    auto names = thread_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "joinable-x"), 1);
    finish.set_value();
    thread->join();
    EXPECT_EQ(settled_count("joinable-x"), 0);
    EXPECT_FALSE(start_joinable_named_thread("sixteen-bytes-xx", [] {}));
}

TEST(StartNamedThread, RefusesNamesLinuxCannotHold) {
    struct Row {
        const char* name;
        std::string thread_name;
    };
    const Row rows[] = {
        {"sixteen bytes", "sixteen-bytes-xx"},
        {"a zero byte", std::string("sys\0lock", 8)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool ran = false;
        const auto started = start_named_thread(row.thread_name, [&ran] { ran = true; });
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), std::make_error_code(std::errc::invalid_argument));
        EXPECT_FALSE(ran);
    }
}

}  // namespace
}  // namespace vorlamen::platform
