// Asking which process owns the window in front, beside one bare property read on an open
// connection: two round trips (the active window, then its pid with its machine), the atoms
// interned once. The two are timed in turns inside each iteration ("ratio" = ours / the bare
// read). Run under Xvfb; a window of the benchmark's own stands in front, named in the root's
// `_NET_ACTIVE_WINDOW` as a window manager would.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "bench_check.h"
#include "paired_timing.h"
#include "platform/foreground_window.h"
#include "platform/host_name.h"

namespace vorlamen {
namespace {

xcb_atom_t intern(xcb_connection_t* c, std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    if (reply == nullptr) {
        bench::fail("intern an atom", name);
    }
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// A window with this process's pid and host, named active on the root; kept for the run.
struct WindowInFront {
    WindowInFront() {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c) != 0) {
            bench::fail("connect to the X server", "no display (run under xvfb-run)");
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const auto pid = static_cast<std::uint32_t>(::getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(c, "_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        const std::string host = platform::host_name().value_or("");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(host.size()),
                            host.data());
        active = intern(c, "_NET_ACTIVE_WINDOW");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1,
                            &window);
        xcb_map_window(c, window);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip
    }
    ~WindowInFront() { xcb_disconnect(c); }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    xcb_atom_t active = 0;
};

WindowInFront& window_in_front() {
    static WindowInFront window;
    return window;
}

void ForegroundProcess(benchmark::State& state) {
    WindowInFront& front = window_in_front();
    const auto foreground = platform::open_foreground_window();
    if (foreground->foreground_process() != ::getpid()) {
        state.SkipWithError("the window in front is not the benchmark's");
        return;
    }
    bench::time_in_turns(
        state, "foreground_process",
        [&] { benchmark::DoNotOptimize(foreground->foreground_process()); }, "bare_get_property",
        [&] {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                front.c,
                xcb_get_property(front.c, 0, front.root, front.active, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            benchmark::DoNotOptimize(reply);
            std::free(reply);
        });
}
BENCHMARK(ForegroundProcess)->UseManualTime();

}  // namespace
}  // namespace vorlamen
