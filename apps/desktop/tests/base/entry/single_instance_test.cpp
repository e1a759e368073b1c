/*
 * Calls the single-instance check repeatedly from the test process and looks at what the listener
 * receives. A check ends as FirstCopy, whose guard moves on into start_instance_listener, as
 * OtherCopyRuns, which says whether the request was delivered, or as a failure. Requests come back
 * through Collected, filled on the listener's thread and awaited on the test's. Where a test
 * passes its own pause function, waits are counted instead of slept. Collected is declared before
 * the listener, so it outlives the listener object that refers to it.
 */
#include "base/entry/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/testing/scoped_environment.h"

namespace vorlamen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Requests as the listener thread hands them over.
class Collected {
  public:
    // Runs on the listener's thread while the test thread may be waiting or reading, hence the
    // lock.
    bool add(InstanceRequest request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        changed_.notify_all();
        return true;
    }
    // Waits (bounded) until `count` requests arrived, and gives them.
    std::vector<InstanceRequest> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The size is tested before the first sleep, so requests that came earlier are not missed.
        // When time runs out the shorter list is returned and the caller's comparison shows it.
        // The list may also be longer than `count`, which lets an exact comparison catch a request
        // that should not have come.
        changed_.wait_for(lock, 30s, [&] { return requests_.size() >= count; });
        return requests_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<InstanceRequest> requests_;
};

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlamen-instance-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        // Only named here, not created: making the folder is part of what the check does.
        app_ = dir_ / "app";
        env_.set("XDG_RUNTIME_DIR", (dir_ / "run").string());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Becomes the first copy and listens, handing requests to `collected`.
    InstanceListener first_copy(Collected& collected) {
        // Zero take-over tries. The guard then carries the lock into the listener, so the lock
        // stays held until the returned listener is dropped. `collected` is captured by reference
        // and has to live longer than that.
        auto outcome = check_single_instance(app_, InstanceRequest::Show, 0, no_pause_);
        auto* first = std::get_if<FirstCopy>(&outcome);
        EXPECT_NE(first, nullptr);
        auto listener = start_instance_listener(
            std::move(first->guard), [&collected](InstanceRequest r) { return collected.add(r); });
        EXPECT_TRUE(listener.has_value());
        return std::move(*listener);
    }

    fs::path dir_;
    fs::path app_;
    platform::testing::ScopedEnvironment env_;
    std::vector<std::chrono::milliseconds> pauses_;
    // Notes the length asked for and returns at once, so a test can check how often and how long a
    // check would have waited without spending the time.
    Pause no_pause_ = [this](std::chrono::milliseconds pause) { pauses_.push_back(pause); };
};

TEST_F(SingleInstanceTest, LaterCopiesHandTheirRequestOver) {
    Collected collected;
    InstanceListener listener = first_copy(collected);
    // Exactly 0700: the folder is closed to other users, since the socket and the lock file lie in
    // it.
    EXPECT_EQ(fs::status(app_).permissions(), fs::perms::owner_all);
    for (const auto request :
         {InstanceRequest::Toggle, InstanceRequest::Hidden, InstanceRequest::Show}) {
        const auto outcome = check_single_instance(app_, request, 0, no_pause_);
        ASSERT_TRUE(std::holds_alternative<OtherCopyRuns>(outcome));
        EXPECT_TRUE(std::get<OtherCopyRuns>(outcome).delivered);
    }
    // Each check returned as delivered before the next began, so the order of arrival is the order
    // of sending.
    EXPECT_EQ(collected.wait_for(3),
              (std::vector<InstanceRequest>{InstanceRequest::Toggle, InstanceRequest::Hidden,
                                            InstanceRequest::Show}));
    // The listener was running before the first check, so each request got through at the first
    // try.
    EXPECT_TRUE(pauses_.empty());
}

TEST_F(SingleInstanceTest, OnlyTheFirstByteOfAConnectionCounts) {
    Collected collected;
    InstanceListener listener = first_copy(collected);
    const fs::path socket = instance_socket_path(app_);
    // Four connections give two requests. "ts" counts as Toggle and its second byte is ignored,
    // "x" is no request, the empty one closes without a byte, and "h" is Hidden. Connections are
    // handled in turn, so once "h" has arrived the three before it have been dealt with.
    const std::vector<std::string> sends = {"ts", "x", "", "h"};
    for (const std::string& bytes : sends) {
        auto connection = platform::connect_local(socket);
        ASSERT_TRUE(connection.has_value());
        ASSERT_TRUE(connection
                        ->send_all(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size()))
                        .has_value());
    }
    EXPECT_EQ(collected.wait_for(2),
              (std::vector<InstanceRequest>{InstanceRequest::Toggle, InstanceRequest::Hidden}));
}

// A process of another user that reaches the socket is refused unread.
TEST_F(SingleInstanceTest, AnotherUsersRequestIsIgnored) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    Collected collected;
    InstanceListener listener = first_copy(collected);
    const fs::path socket = instance_socket_path(app_);
    // Opens the folders and the socket to everyone, so that file permissions are not what stops
    // the other user and the listener's own check of the peer is what gets tested.
    for (const fs::path& folder : {dir_, app_}) {
        fs::permissions(folder, fs::perms(0755));
    }
    fs::permissions(socket, fs::perms::all);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first, because setgid is no longer allowed once setuid has given
        // up root. The child leaves through _exit so that it runs neither exit handlers nor the
        // fixture's teardown, which would delete the folder the parent still uses.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        auto connection = platform::connect_local(socket);
        if (!connection) {
            ::_exit(3);
        }
        // The listener may already have closed the connection unread: the send may then fail.
        const std::uint8_t byte = 't';
        (void)connection->send_all(std::span(&byte, 1));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other user's connect: " << status;
    // Sent after the other user's Toggle. With connections handled in turn, a list holding Hidden
    // alone shows that the Toggle was dropped and is not merely late.
    ASSERT_TRUE(
        std::get<OtherCopyRuns>(check_single_instance(app_, InstanceRequest::Hidden, 0, no_pause_))
            .delivered);
    EXPECT_EQ(collected.wait_for(1), std::vector<InstanceRequest>{InstanceRequest::Hidden});
}

TEST_F(SingleInstanceTest, NoAnswerIsLoggedAfterEveryTry) {
    fs::create_directories(app_);
    // Holds the lock with no listener behind it: the check sees that another copy runs, but nobody
    // answers its request.
    auto held = platform::try_lock_file(app_ / "instance.lock");
    ASSERT_TRUE(held && held->has_value());
    const auto outcome = check_single_instance(app_, InstanceRequest::Show, 0, no_pause_);
    ASSERT_TRUE(std::holds_alternative<OtherCopyRuns>(outcome));
    EXPECT_FALSE(std::get<OtherCopyRuns>(outcome).delivered);
    // 40 pauses of 50 ms, two seconds in all, before the check gives up and reports the request as
    // not delivered.
    EXPECT_EQ(pauses_, std::vector<std::chrono::milliseconds>(40, 50ms));
}

TEST_F(SingleInstanceTest, TakesOverWhenTheOldCopyLetsGo) {
    fs::create_directories(app_);
    auto held = platform::try_lock_file(app_ / "instance.lock");
    ASSERT_TRUE(held && held->has_value());
    std::ofstream(instance_socket_path(app_)) << "stale";
    // Lets go of the lock during the third pause. The check tries the lock again after a pause, so
    // it becomes the first copy with 3 of its 100 tries used.
    const Pause release_on_third = [&](std::chrono::milliseconds pause) {
        pauses_.push_back(pause);
        if (pauses_.size() == 3) {
            held->reset();
        }
    };
    auto outcome = check_single_instance(app_, InstanceRequest::Hidden, 100, release_on_third);
    ASSERT_TRUE(std::holds_alternative<FirstCopy>(outcome));
    EXPECT_EQ(pauses_, std::vector<std::chrono::milliseconds>(3, 100ms));
    // No listener has been started yet, so the socket file is already made by the check itself.
    EXPECT_EQ(fs::status(instance_socket_path(app_)).type(), fs::file_type::socket)
        << "the stale socket file was replaced";
}

TEST_F(SingleInstanceTest, TakeOverRunsOutAndDelivers) {
    Collected collected;
    InstanceListener listener = first_copy(collected);
    const auto outcome = check_single_instance(app_, InstanceRequest::Hidden, 100, no_pause_);
    ASSERT_TRUE(std::holds_alternative<OtherCopyRuns>(outcome));
    // All 100 tries of 100 ms are used up, ten seconds if they were slept, before the request goes
    // to the running copy. No 50 ms pause follows, because its listener answers at once.
    EXPECT_EQ(pauses_, std::vector<std::chrono::milliseconds>(100, 100ms));
    EXPECT_EQ(collected.wait_for(1), std::vector<InstanceRequest>{InstanceRequest::Hidden});
}

TEST_F(SingleInstanceTest, DroppingTheListenerReleasesTheLock) {
    Collected collected;
    std::optional<InstanceListener> listener = first_copy(collected);
    listener.reset();
    // The thread ends at once; bounded, never a measure of how long it takes.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool taken = false;
    while (!taken && std::chrono::steady_clock::now() < deadline) {
        // The lock may be released a little after reset() returns, so one early OtherCopyRuns is
        // no failure and the check is repeated. The pause function does nothing, which keeps each
        // round short.
        auto outcome = check_single_instance(app_, InstanceRequest::Show, 0, [](auto) {});
        taken = std::holds_alternative<FirstCopy>(outcome);
        std::this_thread::yield();
    }
    EXPECT_TRUE(taken);
}

TEST_F(SingleInstanceTest, LongFolderPutsTheSocketUnderTheLocalFolder) {
    // Gives app_ a path of 111 bytes: dir_, a slash and as many letters as are missing from 110.
    // "/instance.sock" adds 14, which makes 125, more than the 108 bytes a Unix socket address
    // holds on Linux. The socket therefore goes under XDG_RUNTIME_DIR.
    app_ = dir_ / std::string(110 - dir_.native().size(), 'x');
    ASSERT_GE((app_ / "instance.sock").native().size(), 104u);
    Collected collected;
    InstanceListener listener = first_copy(collected);
    const fs::path socket = instance_socket_path(app_);
    EXPECT_EQ(socket.parent_path(), dir_ / "run" / "com.dunmorvel.vorlamen.sockets");
    EXPECT_EQ(fs::status(socket).type(), fs::file_type::socket);
    // The sending side has to work out the same short path from app_, or this request would not
    // arrive.
    ASSERT_TRUE(
        std::get<OtherCopyRuns>(check_single_instance(app_, InstanceRequest::Toggle, 0, no_pause_))
            .delivered);
    EXPECT_EQ(collected.wait_for(1), std::vector<InstanceRequest>{InstanceRequest::Toggle});
}

TEST_F(SingleInstanceTest, ConcurrentStartsMakeOneFirstCopy) {
    constexpr int copies = 8;
    Collected collected;
    std::mutex mutex;
    // Keeps the winner's listener until the test ends. Dropped inside its thread, it would release
    // the lock, and a slower thread could become a second first copy.
    std::vector<InstanceListener> listeners;
    std::atomic<int> first_copies = 0;
    std::atomic<int> delivered = 0;
    {
        // The closing brace of this block joins the threads, so both counters are final when they
        // are compared. The checks use the default pause here, which lets the other threads wait
        // while the winner brings up its listener.
        std::vector<std::jthread> threads;
        for (int i = 0; i < copies; ++i) {
            threads.emplace_back([&] {
                auto outcome = check_single_instance(app_, InstanceRequest::Show, 0);
                if (auto* first = std::get_if<FirstCopy>(&outcome)) {
                    ++first_copies;
                    auto listener = start_instance_listener(
                        std::move(first->guard),
                        [&collected](InstanceRequest r) { return collected.add(r); });
                    std::lock_guard lock(mutex);
                    listeners.push_back(std::move(*listener));
                } else if (auto* other = std::get_if<OtherCopyRuns>(&outcome); other->delivered) {
                    ++delivered;
                }
            });
        }
    }
    EXPECT_EQ(first_copies, 1);
    EXPECT_EQ(delivered, copies - 1);
    EXPECT_EQ(collected.wait_for(copies - 1).size(), static_cast<std::size_t>(copies - 1));
}

// Sends `bytes` on a connection of its own and closes it.
void send_raw(const fs::path& socket, std::string_view bytes) {
    auto connection = platform::connect_local(socket);
    ASSERT_TRUE(connection.has_value());
    ASSERT_TRUE(
        connection
            ->send_all(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            .has_value());
}

std::string framed(const OpenedLinks& links) {
    std::string message = "l";
    for (const std::string& link : links) {
        const auto length = static_cast<std::uint32_t>(link.size());
        for (int shift = 0; shift < 32; shift += 8) {
            message += static_cast<char>((length >> shift) & 0xff);
        }
        message += link;
    }
    return message;
}

TEST_F(SingleInstanceTest, LinkMessagesArriveWholeOrNotAtAll) {
    Collected collected;
    std::mutex mutex;
    std::vector<OpenedLinks> batches;
    auto outcome = check_single_instance(app_, InstanceRequest::Show, 0, no_pause_);
    auto listener = start_instance_listener(
        std::move(std::get<FirstCopy>(outcome).guard),
        [&collected](InstanceRequest r) { return collected.add(r); },
        [&](OpenedLinks links) {
            // Called on the listener's thread; the test takes the same mutex before it reads
            // `batches`.
            std::lock_guard lock(mutex);
            batches.push_back(std::move(links));
            return true;
        });
    ASSERT_TRUE(listener.has_value());

    const OpenedLinks links = {"vorlamen://settings/devices",
                               "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV"};
    // With links given, the links are what is sent: the Toggle passed beside them must not turn up
    // in `collected`.
    ASSERT_TRUE(std::get<OtherCopyRuns>(
                    check_single_instance(app_, InstanceRequest::Toggle, 0, no_pause_, links))
                    .delivered);

    const fs::path socket = instance_socket_path(app_);
    // Longer than a message may be, though each link is within bounds.
    send_raw(socket, framed(OpenedLinks(8, std::string(max_link_bytes, 'a'))));
    // Short links, but one more of them than a message may hold.
    send_raw(socket, framed(OpenedLinks(max_opened_links + 1, "vorlamen://open")));
    std::string past_end = framed({"vorlamen://open"});
    // Raises the lowest length byte from 15 to 16, so the link claims one byte more than the
    // message has.
    past_end[1] = 16;
    send_raw(socket, past_end);
    // The byte c3 opens a two-byte UTF-8 character that is never completed. The first link is well
    // formed and must still not be handed over.
    send_raw(socket, framed({"vorlamen://open", "vorlamen://\xc3"}));
    {
        // One that does not end in time; the next connection waits for it to be dropped.
        auto slow = platform::connect_local(socket);
        ASSERT_TRUE(slow.has_value());
        // The three bytes sent are the letter and half of the length. `slow` stays open to the end
        // of this block, so the listener sees neither a whole message nor its end.
        const std::string start = framed({"vorlamen://open"});
        ASSERT_TRUE(
            slow->send_all(std::span(reinterpret_cast<const std::uint8_t*>(start.data()), 3))
                .has_value());
        ASSERT_TRUE(std::get<OtherCopyRuns>(
                        check_single_instance(app_, InstanceRequest::Hidden, 0, no_pause_))
                        .delivered);
        EXPECT_EQ(collected.wait_for(1), std::vector<InstanceRequest>{InstanceRequest::Hidden})
            << "a link message is no request, and the listener still answers";
    }
    // Hidden was sent last and connections are handled in turn, so `batches` is complete here: one
    // batch, with the links of the good message in their order.
    std::lock_guard lock(mutex);
    EXPECT_EQ(batches, std::vector<OpenedLinks>{links});
}

TEST_F(SingleInstanceTest, FolderThatCannotBeMadeFails) {
    fs::create_directories(dir_);
    // A plain file as the parent makes creating the folder fail. That must come back as an outcome
    // of its own with the system's error, not as another copy running.
    std::ofstream(dir_ / "file") << "x";
    const auto outcome = check_single_instance(dir_ / "file" / "app", InstanceRequest::Show, 0);
    ASSERT_TRUE(std::holds_alternative<SingleInstanceFailed>(outcome));
    EXPECT_EQ(std::get<SingleInstanceFailed>(outcome).error, std::errc::not_a_directory);
}

}  // namespace
}  // namespace vorlamen
