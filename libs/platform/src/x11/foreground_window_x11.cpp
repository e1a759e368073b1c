/*
 * Finds the process that owns the window in front on an X11 display. open_foreground_window
 * connects and picks the implementation, and the X11 one caches the root window, the atoms and the
 * host name when it is built. Each query then finds the window, asks for its process id and
 * machine together, and gives the id only if both hold up. A failed step gives an empty answer,
 * not an error.
 */
#include "platform/foreground_window.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/host_name.h"

namespace vorlamen::platform {

namespace {

// How far up the window tree the focus is followed to its top-level window.
constexpr int max_tree_levels = 64;
// The longest `WM_CLIENT_MACHINE` read, in 32-bit units: a host name has at most 64 bytes.
constexpr std::uint32_t max_machine_units = 32;

struct FreeReply {
    void operator()(void* reply) const noexcept { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

class NoForegroundWindow final : public ForegroundWindow {
  public:
    std::optional<pid_t> foreground_process() override { return std::nullopt; }
};

class X11ForegroundWindow final : public ForegroundWindow {
  public:
    X11ForegroundWindow(xcb_connection_t* c, int screen) : c_(c) {
        // Walks to the screen the display string chose, so screen 1 takes one step. A number past
        // the end leaves it.rem at 0 and the root at none, and foreground_process then gives no
        // answer.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screen && it.rem != 0; ++i) {
            xcb_screen_next(&it);
        }
        root_ = it.rem != 0 ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
        // Interned once, all in one round trip.
        constexpr std::array<std::string_view, 3> names{"_NET_ACTIVE_WINDOW", "_NET_WM_PID",
                                                        "UTF8_STRING"};
        std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The 0 asks the server to create a missing atom, so the number also holds for a
            // window manager that starts later.
            cookies[i] = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(names[i].size()),
                                         names[i].data());
        }
        std::array<xcb_atom_t, names.size()> atoms{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Reply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(c_, cookies[i], nullptr));
            // The order of names fixes which atom lands in which field below. An atom that
            // couldn't be had stays none: without the first the focus is used instead, without the
            // second there is no process id.
            atoms[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        active_window_ = atoms[0];
        wm_pid_ = atoms[1];
        utf8_string_ = atoms[2];
        // An unknown host name becomes "", which foreground_process treats as no way to tell whose
        // process id it reads.
        host_ = host_name().value_or(std::string());
    }

    ~X11ForegroundWindow() override { xcb_disconnect(c_); }

    X11ForegroundWindow(const X11ForegroundWindow&) = delete;
    X11ForegroundWindow& operator=(const X11ForegroundWindow&) = delete;

    std::optional<pid_t> foreground_process() override {
        if (xcb_connection_has_error(c_) != 0 || root_ == XCB_WINDOW_NONE ||
            wm_pid_ == XCB_ATOM_NONE || host_.empty()) {
            return std::nullopt;
        }
        const auto window = window_in_front();
        if (!window) {
            return std::nullopt;
        }
        // The process and its machine in one round trip.
        const xcb_get_property_cookie_t pid_cookie =
            xcb_get_property(c_, 0, *window, wm_pid_, XCB_ATOM_CARDINAL, 0, 1);
        const xcb_get_property_cookie_t machine_cookie =
            xcb_get_property(c_, 0, *window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY,
                             0, max_machine_units);
        const Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c_, pid_cookie, nullptr));
        const Reply<xcb_get_property_reply_t> machine(
            xcb_get_property_reply(c_, machine_cookie, nullptr));
        // Exactly one 32-bit value is accepted. A window without the property answers with type
        // none and so fails here.
        if (pid == nullptr || machine == nullptr || pid->type != XCB_ATOM_CARDINAL ||
            pid->format != 32 || xcb_get_property_value_length(pid.get()) != 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        // The id must fit a positive pid_t: 0xFFFFFFFF, for example, would turn into -1 in the
        // cast below, so values above 0x7FFFFFFF are refused.
        std::memcpy(&value, xcb_get_property_value(pid.get()), sizeof value);
        // A process id is only meaningful on the machine the window says it runs on.
        if (value == 0 || value > 0x7FFFFFFF || !on_this_host(*machine)) {
            return std::nullopt;
        }
        return static_cast<pid_t>(value);
    }

  private:
    bool on_this_host(const xcb_get_property_reply_t& machine) const {
        // Text left over in bytes_after means the name was cut, and a prefix must not pass for the
        // whole. The read covers 32 * 4 = 128 bytes, so a name of 200 leaves 72 and is refused. A
        // missing property has format 0 and fails too.
        if ((machine.type != XCB_ATOM_STRING && machine.type != utf8_string_) ||
            machine.format != 8 || machine.bytes_after != 0) {
            return false;
        }
        std::string_view name(static_cast<const char*>(xcb_get_property_value(&machine)),
                              static_cast<std::size_t>(xcb_get_property_value_length(&machine)));
        // A text property may end on its terminating zero.
        if (!name.empty() && name.back() == '\0') {
            name.remove_suffix(1);
        }
        return name == host_;
    }

    // The window the window manager calls active; without one keeping `_NET_ACTIVE_WINDOW`,
    // the top-level window holding the focus.
    std::optional<xcb_window_t> window_in_front() {
        if (active_window_ != XCB_ATOM_NONE) {
            const Reply<xcb_get_property_reply_t> active(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, root_, active_window_, XCB_ATOM_WINDOW, 0, 1),
                nullptr));
            // Only an absent property leads on to the focus. One that is present but malformed, or
            // that names no window, ends the search, because the window manager has then spoken.
            if (active != nullptr && active->type != XCB_ATOM_NONE) {
                if (active->type != XCB_ATOM_WINDOW || active->format != 32 ||
                    xcb_get_property_value_length(active.get()) != 4) {
                    return std::nullopt;
                }
                xcb_window_t window = XCB_WINDOW_NONE;
                std::memcpy(&window, xcb_get_property_value(active.get()), sizeof window);
                if (window == XCB_WINDOW_NONE) {
                    return std::nullopt;
                }
                return window;
            }
        }
        const Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        // None and PointerRoot name no window.
        if (focus == nullptr || focus->focus == XCB_WINDOW_NONE ||
            focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == root_) {
            return std::nullopt;
        }
        // Climbs from the focused window to the one directly below the root. If the focus is in C,
        // inside B, inside A, inside the root, the third query finds the root as parent and A is
        // the answer.
        xcb_window_t window = focus->focus;
        for (int level = 0; level < max_tree_levels; ++level) {
            const Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
            // A window may be destroyed between two queries; the server then sends an error and
            // there is no reply.
            if (tree == nullptr) {
                return std::nullopt;
            }
            // A window without a parent is itself a root. Comparing tree->root refuses windows
            // that belong to another screen.
            if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
                return tree->root == root_ ? std::optional(window) : std::nullopt;
            }
            window = tree->parent;
        }
        // Reached after 64 levels without meeting the root; the limit ends the climb even if
        // windows are moved about meanwhile.
        return std::nullopt;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t active_window_ = XCB_ATOM_NONE;
    xcb_atom_t wm_pid_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_string_ = XCB_ATOM_NONE;
    std::string host_;
};

}  // namespace

std::unique_ptr<ForegroundWindow> open_foreground_window() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return std::make_unique<NoForegroundWindow>();
    }
    int screen = 0;
    // xcb_connect returns an object even when it fails, and that object must be disconnected too.
    // On success the new X11ForegroundWindow takes over the connection and closes it in its
    // destructor.
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return std::make_unique<NoForegroundWindow>();
    }
    return std::make_unique<X11ForegroundWindow>(c, screen);
}

}  // namespace vorlamen::platform
