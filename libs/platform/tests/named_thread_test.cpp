#include "platform/named_thread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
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
    names = thread_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "joinable-x"), 0);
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
