// Browser detection over a 40-folder PATH beside a bare loop of `stat` and `access` over the
// same candidates (target: within 1.2x), and asking a stub xdg-settings for the default browser
// beside a bare posix_spawn, read and waitpid of the same script (target: within 1.1x); each pair
// timed in turns.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_check.h"
#include "onboarding/core/browsers.h"
#include "paired_timing.h"
#include "platform/desktop_settings.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vorlamen;

// 40 folders; Chrome in the 31st, Edge in the 40th, the other kinds nowhere; a stub
// xdg-settings in the last. Removed at exit.
struct Tree {
    Tree() {
        std::string pattern = "/tmp/vorlamen-browser-bench-XXXXXX";
        root = ::mkdtemp(pattern.data());
        for (int i = 0; i < 40; ++i) {
            folders.push_back(root / ("bin" + std::to_string(i)));
            fs::create_directories(folders.back());
        }
        script(folders[30] / "google-chrome", "exit 0");
        script(folders[39] / "microsoft-edge", "exit 0");
        xdg_settings = script(folders[39] / "xdg-settings", "echo microsoft-edge.desktop");
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static fs::path script(const fs::path& at, const std::string& body) {
        std::ofstream(at) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(at, fs::perms::owner_all);
        return at;
    }

    fs::path root;
    std::vector<fs::path> folders;
    fs::path xdg_settings;
};

const Tree& tree() {
    static const Tree made;
    return made;
}

// The bare loop: `stat` and `access` of the same candidates in the same order.
int bare_stat_loop() {
    int found = 0;
    for (const onboarding::BrowserKind kind : onboarding::browser_kinds_in_order) {
        const auto names = onboarding::browser_program_names(kind);
        bool done = names.empty();
        for (std::size_t f = 0; f < tree().folders.size() && !done; ++f) {
            for (const std::string_view name : names) {
                const fs::path candidate = tree().folders[f] / name;
                struct stat info {};
                if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                    ::access(candidate.c_str(), X_OK) == 0) {
                    ++found;
                    done = true;
                    break;
                }
            }
        }
    }
    return found;
}

void DetectBrowsers(benchmark::State& state) {
    const onboarding::BrowserSearch search{tree().folders, [] { return std::nullopt; }};
    if (detect_browsers(search).size() != 2) {
        bench::fail("detecting the browsers", "not the two installed ones");
    }
    bench::time_in_turns(
        state, "detect_browsers", [&] { benchmark::DoNotOptimize(detect_browsers(search)); },
        "bare_stat_loop", [] { benchmark::DoNotOptimize(bare_stat_loop()); });
}
BENCHMARK(DetectBrowsers)->UseManualTime();

// The bare spawn: posix_spawn, read and waitpid of the same script.
std::string bare_spawn(std::array<char*, 4>& argv) {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        bench::fail("making a pipe", "pipe2");
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        bench::fail("spawning the stub", "posix_spawn");
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string output;
    std::array<char, 4096> buffer{};
    for (ssize_t got = 0; (got = ::read(fds[0], buffer.data(), buffer.size())) > 0;) {
        output.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return output;
}

void DefaultBrowserQuery(benchmark::State& state) {
    const std::vector<fs::path> folders{tree().folders.back()};
    if (platform::default_web_browser_id(folders) != "microsoft-edge.desktop") {
        bench::fail("asking the stub xdg-settings", "no Edge");
    }
    const std::string program = tree().xdg_settings.string();
    std::array<std::string, 3> texts{program, "get", "default-web-browser"};
    std::array<char*, 4> argv{texts[0].data(), texts[1].data(), texts[2].data(), nullptr};
    bench::time_in_turns(
        state, "default_web_browser_id",
        [&] { benchmark::DoNotOptimize(platform::default_web_browser_id(folders)); }, "bare_spawn",
        [&] { benchmark::DoNotOptimize(bare_spawn(argv)); });
}
BENCHMARK(DefaultBrowserQuery)->UseManualTime();

}  // namespace
