// The native host's two relays, each beside a bare read/write copy of the same frames over the
// same kind of descriptors (header and body as two reads and two writes), in one run, timed in
// turns ("ratio" = the relay / the bare copy; target: within 1.3x). Frames of 200 bytes and of
// 64 KiB; about 1 MiB a turn. `relay_to_browser` copies socket to pipe, `pump_to_app` pipe to
// socket.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench_check.h"
#include "bridge/frame.h"
#include "native_host/host.h"

namespace {

namespace bench = vorlamen::bench;
namespace bridge = vorlamen::bridge;
namespace native_host = vorlamen::native_host;
namespace platform = vorlamen::platform;

// A turn's frames: `count` bodies of `size` bytes, headers included.
std::string frames(std::size_t size, std::size_t count) {
    const auto header = bridge::frame_header(static_cast<std::uint32_t>(size));
    std::string one(header.begin(), header.end());
    one.append(size, 'f');
    std::string all;
    for (std::size_t i = 0; i < count; ++i) {
        all += one;
    }
    return all;
}

void write_all(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) {
            bench::fail("feeding", "write failed");
        }
        at += static_cast<std::size_t>(n);
    }
}

bool read_exactly(int fd, std::uint8_t* out, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const ssize_t n = ::read(fd, out + at, size - at);
        if (n <= 0) {
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_exactly(int fd, const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const ssize_t n = ::write(fd, bytes + at, size - at);
        if (n <= 0) {
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// The baseline: frame by frame, header then body, read and written as they are.
void bare_copy(int in, int out) {
    std::vector<std::uint8_t> body(bridge::max_frame_bytes);
    std::uint8_t header[4];
    while (read_exactly(in, header, 4)) {
        const std::size_t size = header[0] | (header[1] << 8) | (header[2] << 16) |
                                 (static_cast<std::size_t>(header[3]) << 24);
        if (size > bridge::max_frame_bytes || !read_exactly(in, body.data(), size) ||
            !write_exactly(out, header, 4) || !write_exactly(out, body.data(), size)) {
            return;
        }
    }
}

void drain(int fd, std::size_t expected) {
    std::vector<char> buffer(65536);
    std::size_t got = 0;
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got != expected) {
        bench::fail("draining", "not every byte arrived");
    }
}

struct Descriptors {
    platform::UniqueFd socket_app;   // the application's end
    platform::UniqueFd socket_host;  // the host's end
    platform::UniqueFd pipe_read;
    platform::UniqueFd pipe_write;
};

Descriptors make_descriptors() {
    int pair[2];
    int pipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 ||
        ::pipe2(pipe, O_CLOEXEC) != 0) {
        bench::fail("descriptors", "socketpair or pipe failed");
    }
    return {platform::UniqueFd(pair[0]), platform::UniqueFd(pair[1]), platform::UniqueFd(pipe[0]),
            platform::UniqueFd(pipe[1])};
}

using Copy = void (*)(Descriptors&);

// One turn of socket-to-pipe copying by `copy`, fed and drained on threads started before the
// clock; its seconds.
double socket_to_pipe(const std::string& input, Copy copy) {
    Descriptors d = make_descriptors();
    std::thread feeder([&] {
        write_all(d.socket_app.get(), input);
        ::shutdown(d.socket_app.get(), SHUT_WR);
    });
    std::thread drainer([&] { drain(d.pipe_read.get(), input.size()); });
    const auto start = std::chrono::steady_clock::now();
    copy(d);
    const auto end = std::chrono::steady_clock::now();
    d.pipe_write = platform::UniqueFd();
    feeder.join();
    drainer.join();
    return std::chrono::duration<double>(end - start).count();
}

double pipe_to_socket(const std::string& input, Copy copy) {
    Descriptors d = make_descriptors();
    std::thread feeder([&] {
        write_all(d.pipe_write.get(), input);
        d.pipe_write = platform::UniqueFd();
    });
    std::thread drainer([&] { drain(d.socket_app.get(), input.size()); });
    const auto start = std::chrono::steady_clock::now();
    copy(d);
    const auto end = std::chrono::steady_clock::now();
    if (d.socket_host.valid()) {
        ::shutdown(d.socket_host.get(), SHUT_RDWR);
    }
    feeder.join();
    drainer.join();
    return std::chrono::duration<double>(end - start).count();
}

std::size_t frame_count(std::size_t size) {
    return (1u << 20) / size + 1;
}

// Each iteration times `turn(input, copy)` for the relay, then for the bare copy.
void time_relay(benchmark::State& state, double (*turn)(const std::string&, Copy), Copy relay,
                Copy bare) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string input = frames(size, frame_count(size));
    double measured = 0;
    double baseline = 0;
    for (auto _ : state) {
        const double seconds = turn(input, relay);
        baseline += turn(input, bare);
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    if (baseline > 0) {
        state.counters["ratio"] = measured / baseline;
    }
}

void RelayToBrowser(benchmark::State& state) {
    time_relay(
        state, socket_to_pipe,
        [](Descriptors& d) {
            platform::LocalConnection host(std::move(d.socket_host));
            if (native_host::relay_to_browser(host, d.pipe_write.get()) != 0) {
                bench::fail("relay_to_browser", "status 1");
            }
        },
        [](Descriptors& d) { bare_copy(d.socket_host.get(), d.pipe_write.get()); });
}

void PumpToApp(benchmark::State& state) {
    time_relay(
        state, pipe_to_socket,
        [](Descriptors& d) {
            platform::LocalConnection host(std::move(d.socket_host));
            native_host::pump_to_app(d.pipe_read.get(), host);
        },
        [](Descriptors& d) { bare_copy(d.pipe_read.get(), d.socket_host.get()); });
}

BENCHMARK(RelayToBrowser)
    ->Arg(200)
    ->Arg(64 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(bench::iterations(200));
BENCHMARK(PumpToApp)
    ->Arg(200)
    ->Arg(64 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(bench::iterations(200));

}  // namespace
