/*
 * Drives the host's functions in one process, with pipes in place of the browser's standard
 * streams and a socket pair or a real listener in place of the application. Most cases are table
 * rows of raw frame bytes with the exact bytes and status expected at the other end. Closing a
 * pipe's writing end is how a test signals the end of input, and it must also come before an
 * output pipe is read to its end. Where a row may hold more than the kernel buffers, reader and
 * writer run on threads of their own. The last two tests run the whole host through run_host.
 */
#include "native_host/host.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "bridge/frame.h"
#include "native_host/socket_path.h"
#include "platform/folders.h"
#include "platform/testing/fake_processes.h"

namespace vorlamen::native_host {
namespace {

using platform::LocalConnection;
using platform::UniqueFd;
using platform::testing::FakeProcesses;

// One whole frame as it travels: the header with the body's length, then the body.
std::string frame_of(std::string_view body) {
    const auto header = bridge::frame_header(static_cast<std::uint32_t>(body.size()));
    return std::string(header.begin(), header.end()) + std::string(body);
}

// A header alone, which can announce more bytes than follow it or a length over the limit.
std::string header_of(std::uint32_t size) {
    const auto header = bridge::frame_header(size);
    return {header.begin(), header.end()};
}

// Both ends of one pipe. Assigning an empty UniqueFd to an end closes it, which the other side
// sees as the end of input or as a broken pipe.
struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// A check that returns from the function cannot be used here, because gtest's ASSERT macros need a
// void function.
Pipe make_pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Two connected stream sockets without a path: what one end sends the other receives, so relay and
// pump run without a listener.
std::pair<LocalConnection, LocalConnection> make_socket_pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {LocalConnection(UniqueFd(fds[0])), LocalConnection(UniqueFd(fds[1]))};
}

// Repeats after a partial write. With nobody reading, a text larger than the pipe's buffer blocks
// here, so long input goes through feed instead.
void write_text(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        ASSERT_GT(n, 0);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Everything until the writer closes.
std::string read_all(int fd) {
    std::string all;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read error ends the text just as the end of the pipe does. The caller must have closed
        // its own writing end, or this read waits forever.
        if (n <= 0) {
            return all;
        }
        all.append(buffer, static_cast<std::size_t>(n));
    }
}

// Writes `text` and closes the pipe's writing end on a thread of its own, so that more than the
// pipe's buffer can be written while the reader runs.
std::thread feed(UniqueFd writer, std::string text) {
    return std::thread([writer = std::move(writer), text = std::move(text)]() mutable {
        write_text(writer.get(), text);
        writer = UniqueFd();
    });
}

class HostTest : public ::testing::Test {
  protected:
    // run_host ignores SIGPIPE itself, but these tests also call the inner functions directly.
    // Without this line, a write to a closed pipe would kill the test program instead of failing
    // with EPIPE.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
};

TEST_F(HostTest, StartRequestIgnoresOnlyWhiteSpace) {
    struct Row {
        std::string_view body;
        bool start;
    };
    // White space is dropped even inside strings, so "ty pe" still matches. Form feed counts as
    // white space and vertical tab does not. Letter case, an extra member, a surplus brace or a
    // missing letter each break the match.
    const Row rows[] = {
        {R"({"type":"start_app"})", true},     {" {\n\t\"type\" :\r\"start_app\"\f} \n", true},
        {R"({"ty pe":"start _app"})", true},   {R"({"TYPE":"start_app"})", false},
        {R"({"type":"START_APP"})", false},    {R"({"type":"start_app","x":1})", false},
        {R"({"type":"start_app"}})", false},   {R"({"type":"start_ap"})", false},
        {"{\"type\":\"start_app\"\v}", false}, {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(is_start_request(vault::as_bytes(row.body)), row.start);
    }
}

TEST_F(HostTest, CallerIsParentOrGrandparentBrowser) {
    struct Row {
        std::string_view label;
        std::string parent;
        std::string grandparent;
        std::string great_grandparent;
        bool accepted;
    };
    // The processes form the chain 10, 20, 30, 40, and the check starts at 10, so it looks at 20
    // and 30 but never at 40. That is why "chrome" as great-grandparent is refused. The name
    // ".exe" normalizes to an empty name, which is no browser, and the check moves on to the
    // grandparent.
    const Row rows[] = {
        {"browser parent", "chrome", "systemd", "init", true},
        {"shell, then capital browser", "sh", "CHROME.EXE", "init", true},
        {"comm cut", "chromium-browse", "sh", "init", true},
        {"three levels up", "sh", "sh", "chrome", false},
        {"no browser", "bash", "sshd", "init", false},
        {"parent .exe, grandparent browser", ".exe", "brave", "init", true},
        {"doubled ending", "chrome.exe.exe", "sh", "init", false},
        {"empty names", "", "", "chrome", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        FakeProcesses processes;
        processes.add(10, {"/x/host", 20, "vorlamen-native-host"});
        processes.add(20, {"/x/p", 30, row.parent});
        processes.add(30, {"/x/g", 40, row.grandparent});
        processes.add(40, {"/x/gg", 1, row.great_grandparent});
        EXPECT_EQ(check_caller(processes, 10), row.accepted);
    }
    // Unreadable entries are no browser.
    FakeProcesses processes;
    processes.add(10, {"/x/host", 20, "host"});
    // Process 10 names a parent, 20, that was never added; 99 was never added itself, so not even
    // its parent is known.
    EXPECT_FALSE(check_caller(processes, 10));
    EXPECT_FALSE(check_caller(processes, 99));
}

TEST_F(HostTest, WaitForStartLaunchesOnceOnAStartRequest) {
    struct Row {
        std::string_view label;
        std::string input;
        bool launches;
    };
    // A complete frame that is no start request is skipped, so those rows fail only when the input
    // ends after it. A broken frame ends the wait at once: in the last row the valid start request
    // behind the length 1048577 is never reached. In the "cut body" row 20 bytes are announced and
    // 7 arrive.
    const Row rows[] = {
        {"spaced start", frame_of("{ \"type\" :\n \"start_app\" }"), true},
        {"discarded frames first",
         frame_of("") + frame_of("not json") + frame_of(R"({"type":"hello"})") +
             frame_of(start_app_body),
         true},
        {"upper type", frame_of(R"({"TYPE":"start_app"})"), false},
        {"extra member", frame_of(R"({"type":"start_app","now":true})"), false},
        {"input ends", "", false},
        {"cut header", "\x14\x00", false},
        {"cut body", header_of(20) + "{\"type\"", false},
        {"too long before the start", header_of(1048577) + frame_of(start_app_body), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Pipe in = make_pipe();
        Pipe out = make_pipe();
        write_text(in.write.get(), row.input);
        // The input is short enough to sit in the pipe, so no thread is needed. The end must be
        // closed before the call, or the rows without a start request would wait forever for
        // another frame.
        in.write = UniqueFd();
        int launches = 0;
        const int status = wait_for_start(in.read.get(), out.write.get(), [&launches] {
            ++launches;
            return std::expected<void, std::error_code>();
        });
        out.write = UniqueFd();
        EXPECT_EQ(launches, row.launches ? 1 : 0);
        EXPECT_EQ(status, row.launches ? 0 : 1);
        // The first frame goes out before any input is read, so it is expected even when the input
        // is empty or broken.
        const std::string expected =
            frame_of(app_unavailable_body) + (row.launches ? frame_of(app_starting_body) : "");
        EXPECT_EQ(read_all(out.read.get()), expected);
    }
}

TEST_F(HostTest, WaitForStartFailedLaunchAndClosedOutput) {
    {
        Pipe in = make_pipe();
        Pipe out = make_pipe();
        write_text(in.write.get(), frame_of(start_app_body));
        // The start request is valid and only the launch fails, so app_starting must not appear
        // and the status is 1.
        const int status = wait_for_start(in.read.get(), out.write.get(), [] {
            return std::expected<void, std::error_code>(
                std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory)));
        });
        out.write = UniqueFd();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(read_all(out.read.get()), frame_of(app_unavailable_body));
    }
    {
        // The browser already closed its end: started is still 0.
        Pipe in = make_pipe();
        Pipe out = make_pipe();
        // With the reading end gone, both frames fail to be written. The wait ignores both
        // failures, so the launch still happens and decides the status.
        out.read = UniqueFd();
        write_text(in.write.get(), frame_of(start_app_body));
        int launches = 0;
        EXPECT_EQ(wait_for_start(in.read.get(), out.write.get(),
                                 [&launches] {
                                     ++launches;
                                     return std::expected<void, std::error_code>();
                                 }),
                  0);
        EXPECT_EQ(launches, 1);
    }
}

TEST_F(HostTest, RelayToBrowserCopiesFramesAndEndsAsTheSocketDoes) {
    const std::string largest(bridge::max_frame_bytes, 'x');
    struct Row {
        std::string_view label;
        std::string from_app;
        std::string to_browser;
        int status;
    };
    // Frames are copied without looking at their content, so empty and non-JSON bodies pass. In
    // the broken rows the good frame "{}" has already gone out when the error ends the relay, and
    // nothing of the bad frame follows it.
    const Row rows[] = {
        {"largest, empty and non-JSON frames, then end between frames",
         frame_of(largest) + frame_of("") + frame_of("\x01\x02not json"),
         frame_of(largest) + frame_of("") + frame_of("\x01\x02not json"), 0},
        {"end inside a header", frame_of("{}") + "\x02\x00", frame_of("{}"), 1},
        {"end inside a body", frame_of("{}") + header_of(10) + "abc", frame_of("{}"), 1},
        {"too long", frame_of("{}") + header_of(1048577) + "abc", frame_of("{}"), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto [app, host] = make_socket_pair();
        Pipe out = make_pipe();
        // The reader runs while the relay writes; otherwise the largest frame could fill the pipe
        // and block the relay.
        auto browser =
            std::async(std::launch::async, [fd = out.read.get()] { return read_all(fd); });
        // The sender needs its own thread for the same reason on the socket side. Its shutdown
        // after the last byte gives the relay its end, and the row decides whether that falls
        // between frames or inside one.
        std::thread sender([&app, &row] {
            EXPECT_TRUE(app.send_all(vault::as_bytes(row.from_app)));
            app.shutdown_both();
        });
        const int status = relay_to_browser(host, out.write.get());
        sender.join();
        // This must come before browser.get(), since the reader returns only when the last writing
        // end is closed.
        out.write = UniqueFd();
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(browser.get(), row.to_browser);
    }
    {
        // A browser that stopped reading ends the relay with 1.
        auto [app, host] = make_socket_pair();
        Pipe out = make_pipe();
        out.read = UniqueFd();
        // The application's end stays open, so the status 1 can only come from the failed write
        // and not from the end of the socket.
        ASSERT_TRUE(app.send_all(vault::as_bytes(frame_of("{}"))));
        EXPECT_EQ(relay_to_browser(host, out.write.get()), 1);
    }
}

TEST_F(HostTest, PumpToAppCopiesFramesThenShutsTheSocketDown) {
    const std::string largest(bridge::max_frame_bytes, 'y');
    struct Row {
        std::string_view label;
        std::string from_browser;
        std::string to_app;
    };
    // The first bad frame stops the pump for good: the valid "{}" behind the length 1048577 is not
    // forwarded, though its bytes are already in the pipe.
    const Row rows[] = {
        {"largest frame, then end", frame_of(largest) + frame_of(""),
         frame_of(largest) + frame_of("")},
        {"too long ends it", frame_of("{}") + header_of(1048577) + frame_of("{}"), frame_of("{}")},
        {"cut body ends it", frame_of("{}") + header_of(5) + "ab", frame_of("{}")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto [app, host] = make_socket_pair();
        Pipe in = make_pipe();
        // Moving the writing end into the thread leaves no other copy here, so the pump sees the
        // end of input as soon as the thread closes it.
        std::thread browser = feed(std::move(in.write), row.from_browser);
        auto received = std::async(std::launch::async, [&app] {
            std::string all;
            std::uint8_t buffer[65536];
            while (true) {
                const auto n = app.receive_some(buffer);
                if (!n || *n == 0) {
                    return all;
                }
                all.append(reinterpret_cast<const char*>(buffer), *n);
            }
        });
        pump_to_app(in.read.get(), host);
        browser.join();
        // The shutdown is what the application sees as the end.
        EXPECT_EQ(received.get(), row.to_app);
    }
}

// A fresh folder for one test, removed with everything in it when the object goes out of scope.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "host-test.XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        // The overload with an error code reports a failed removal without throwing, which would
        // end the program inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

TEST_F(HostTest, RunHostRefusesAndFindsNoFolder) {
    FakeProcesses processes;
    processes.add(10, {"/x/host", 20, "host"});
    processes.add(20, {"/x/bash", 30, "bash"});
    processes.add(30, {"/x/login", 1, "login"});
    // One counter serves all three blocks below, and only the last of them may raise it.
    int launches = 0;
    const AppLauncher launch = [&launches] {
        ++launches;
        return std::expected<void, std::error_code>();
    };
    {
        Pipe in = make_pipe();
        Pipe out = make_pipe();
        Pipe err = make_pipe();
        write_text(in.write.get(), frame_of(start_app_body));
        // The caller is checked before the folder or the input is used, so the waiting start
        // request has no effect and nothing reaches the output.
        EXPECT_EQ(run_host(in.read.get(), out.write.get(), err.write.get(),
                           {&processes, 10, std::filesystem::path("/nonexistent"), launch}),
                  1);
        out.write = UniqueFd();
        err.write = UniqueFd();
        EXPECT_EQ(read_all(out.read.get()), "");
        EXPECT_EQ(read_all(err.read.get()), rejection_message);
    }
    // Process 20 now reads as "chrome", so the remaining blocks pass the caller check.
    processes.add(20, {"/x/chrome", 30, "chrome"});
    {
        Pipe in = make_pipe();
        Pipe out = make_pipe();
        Pipe err = make_pipe();
        write_text(in.write.get(), frame_of(start_app_body));
        EXPECT_EQ(run_host(in.read.get(), out.write.get(), err.write.get(),
                           {&processes, 10, std::nullopt, launch}),
                  1);
        out.write = UniqueFd();
        err.write = UniqueFd();
        // A missing local folder ends the run silently: unlike a refused caller, it prints no
        // message.
        EXPECT_EQ(read_all(out.read.get()) + read_all(err.read.get()), "");
    }
    {
        // No application listening: app_unavailable, then the start.
        TemporaryFolder folder;
        Pipe in = make_pipe();
        Pipe out = make_pipe();
        write_text(in.write.get(), frame_of(start_app_body));
        EXPECT_EQ(run_host(in.read.get(), out.write.get(), STDERR_FILENO,
                           {&processes, 10, folder.path(), launch}),
                  0);
        out.write = UniqueFd();
        const std::string shown = read_all(out.read.get());
        // The body of app_unavailable has 26 bytes, 0x1a, with the lowest byte first. The explicit
        // length 4 keeps the zero bytes, at which a plain literal would end.
        EXPECT_EQ(shown.substr(0, 4), std::string("\x1a\x00\x00\x00", 4));
        EXPECT_EQ(shown, frame_of(app_unavailable_body) + frame_of(app_starting_body));
    }
    EXPECT_EQ(launches, 1);
}

TEST_F(HostTest, RunHostRelaysBothWaysWhileConnected) {
    TemporaryFolder folder;
    // The listener takes its path from the same function as run_host, so both ends meet even if a
    // long temporary path leads to the hashed name. The folder to create is therefore taken from
    // the result.
    const auto socket_path = application_socket_path(folder.path());
    ASSERT_TRUE(platform::create_private_folders(socket_path.parent_path()));
    auto listener = platform::listen_local(socket_path);
    ASSERT_TRUE(listener);
    FakeProcesses processes;
    processes.add(10, {"/x/host", 20, "host"});
    processes.add(20, {"/x/brave", 1, "brave"});

    Pipe in = make_pipe();
    Pipe out = make_pipe();
    // run_host returns only when the socket ends, so it runs beside the test, which plays both the
    // browser and the application.
    auto run = std::async(std::launch::async, [&] {
        return run_host(in.read.get(), out.write.get(), STDERR_FILENO,
                        {&processes, 10, folder.path(), [] {
                             // A successful connection must never lead to the start path, so any
                             // call here fails the test.
                             ADD_FAILURE() << "launched while connected";
                             return std::expected<void, std::error_code>();
                         }});
    });
    // The listener's wait needs a wake signal to watch; this test never raises it and expects a
    // connection.
    auto wake = platform::WakeSignal::create();
    ASSERT_TRUE(wake);
    ASSERT_EQ(listener->wait(*wake), platform::LocalListener::Ready::Connection);
    auto app = listener->accept();
    ASSERT_TRUE(app);

    write_text(in.write.get(), frame_of(R"({"type":"hello"})"));
    const auto from_browser = bridge::read_frame(*app);
    ASSERT_TRUE(from_browser && *from_browser);
    EXPECT_EQ(std::string((*from_browser)->begin(), (*from_browser)->end()), R"({"type":"hello"})");

    ASSERT_TRUE(bridge::write_frame(*app, vault::as_bytes(R"({"type":"sealed"})")));
    // Standard input ending shuts the socket down; the relay then sees the end between frames.
    in.write = UniqueFd();
    // The application reads an end between frames, a valid but empty result, and not an error.
    const auto end = bridge::read_frame(*app);
    ASSERT_TRUE(end);
    EXPECT_FALSE(*end);
    EXPECT_EQ(run.get(), 0);
    out.write = UniqueFd();
    // Only the application's frame reached the browser; the "hello" went the other way and was not
    // echoed.
    EXPECT_EQ(read_all(out.read.get()), frame_of(R"({"type":"sealed"})"));
}

}  // namespace
}  // namespace vorlamen::native_host
