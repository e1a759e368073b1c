#include "window/x11_window.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace vorlamen::window {

namespace {

struct FreeReply {
    void operator()(void* reply) const noexcept { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* connection() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t intern(xcb_connection_t* c, std::string_view name, bool only_if_exists = false) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c,
                              xcb_intern_atom(c, only_if_exists ? 1 : 0,
                                              static_cast<std::uint16_t>(name.size()), name.data()),
                              nullptr));
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t id_of(QWidget& window) {
    return static_cast<xcb_window_t>(window.winId());
}

// The first screen's root window. Qt opens one X screen per display connection in practice,
// and the desktop's windows all live on it.
xcb_window_t default_root(xcb_connection_t* c) {
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.data != nullptr ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

std::vector<std::uint32_t> cardinals(const std::vector<QRect>& rects) {
    std::vector<std::uint32_t> values;
    values.reserve(rects.size() * 4);
    for (const QRect& r : rects) {
        values.push_back(static_cast<std::uint32_t>(std::max(r.x(), 0)));
        values.push_back(static_cast<std::uint32_t>(std::max(r.y(), 0)));
        values.push_back(static_cast<std::uint32_t>(std::max(r.width(), 0)));
        values.push_back(static_cast<std::uint32_t>(std::max(r.height(), 0)));
    }
    return values;
}

std::int16_t clamp16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}
std::uint16_t clamp_u16(int v) {
    return static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
}

// Adds `atoms` (at most two) to the window's `_NET_WM_STATE` or removes them. A window manager
// that handles the state owns it while the window is mapped, so the change is asked of it
// through the root window; otherwise (unmapped, or no such window manager) the property is
// edited, and a window manager reads it when it next maps the window.
void change_state(xcb_connection_t* c, QWidget& window, bool add,
                  std::span<const xcb_atom_t> atoms) {
    const xcb_atom_t state = intern(c, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE || atoms.empty() || atoms.size() > 2 ||
        std::ranges::find(atoms, xcb_atom_t{XCB_ATOM_NONE}) != atoms.end()) {
        return;
    }
    const xcb_window_t id = id_of(window);
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    const bool mapped = attributes != nullptr && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    const xcb_window_t root = default_root(c);
    if (mapped && root != XCB_WINDOW_NONE && x11_supported("_NET_WM_STATE")) {
        // Action 1 adds and 0 removes; source 1 is an ordinary application.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = add ? 1 : 0;
        message.data.data32[1] = atoms[0];
        message.data.data32[2] = atoms.size() > 1 ? atoms[1] : 0;
        message.data.data32[3] = 1;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        return;
    }
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0,
                                                static_cast<std::uint32_t>(max_supported_atoms)),
                               nullptr));
    std::vector<xcb_atom_t> current;
    if (reply != nullptr && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const auto count =
            std::min(static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4,
                     max_supported_atoms);
        current.assign(values, values + count);
    }
    std::erase_if(current,
                  [&](xcb_atom_t a) { return std::ranges::find(atoms, a) != atoms.end(); });
    if (add) {
        current.insert(current.end(), atoms.begin(), atoms.end());
    }
    if (current.empty()) {
        xcb_delete_property(c, id, state);
    } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(current.size()), current.data());
    }
    xcb_flush(c);
}

class X11WindowSystem final : public WindowSystem {
  public:
    X11WindowSystem()
        : compositing_(x11_compositing_manager_running()),
          blur_(x11_supported("_KDE_NET_WM_BLUR_BEHIND_REGION")) {}

    [[nodiscard]] bool is_x11() const override { return true; }
    [[nodiscard]] bool compositing() const override { return compositing_; }
    [[nodiscard]] bool supports_blur() const override { return blur_; }
    void set_skip_taskbar(QWidget& window, bool skip) override {
        x11_set_skip_taskbar(window, skip);
    }
    void set_frame_extents(QWidget& window, int margin) override {
        x11_set_frame_extents(window, margin);
    }
    void set_input_region(QWidget& window, const std::vector<QRect>& rects) override {
        x11_set_input_region(window, rects);
    }
    void set_blur_region(QWidget& window, const std::vector<QRect>& rects) override {
        x11_set_blur_region(window, rects);
    }
    void place_below(QWidget& window, QWidget& above) override { x11_place_below(window, above); }
    void keep_above(QWidget& window, bool above) override { x11_keep_above(window, above); }
    void start_move(QWidget& window) override {
        if (QWindow* handle = window.windowHandle()) {
            // False without a window manager that moves windows: the press then does nothing.
            (void)handle->startSystemMove();
        }
    }

  private:
    bool compositing_;
    bool blur_;
};

}  // namespace

bool x11_compositing_manager_running() {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return false;
    }
    // The first screen's selection, as with `default_root`.
    const xcb_atom_t selection = intern(c, "_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner != nullptr && owner->owner != XCB_WINDOW_NONE;
}

bool x11_supported(std::string_view atom_name) {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return false;
    }
    const xcb_atom_t supported = intern(c, "_NET_SUPPORTED", true);
    const xcb_atom_t wanted = intern(c, atom_name, true);
    if (supported == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE) {
        return false;
    }
    const xcb_window_t root = default_root(c);
    // The length is counted in 32-bit units, so the reply holds at most that many atoms.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0,
                                                static_cast<std::uint32_t>(max_supported_atoms)),
                               nullptr));
    if (reply == nullptr || reply->format != 32 || reply->type != XCB_ATOM_ATOM) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const auto count =
        std::min(static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4,
                 max_supported_atoms);
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

void x11_set_skip_taskbar(QWidget& window, bool skip) {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return;
    }
    const std::array<xcb_atom_t, 2> atoms = {intern(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                             intern(c, "_NET_WM_STATE_SKIP_PAGER")};
    change_state(c, window, skip, atoms);
}

void x11_set_frame_extents(QWidget& window, int margin) {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return;
    }
    const xcb_atom_t extents = intern(c, "_GTK_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) {
        return;
    }
    if (margin <= 0) {
        xcb_delete_property(c, id_of(window), extents);
    } else {
        const auto m = static_cast<std::uint32_t>(margin);
        const std::array<std::uint32_t, 4> values = {m, m, m, m};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_of(window), extents, XCB_ATOM_CARDINAL, 32,
                            values.size(), values.data());
    }
    xcb_flush(c);
}

void x11_set_input_region(QWidget& window, const std::vector<QRect>& rects) {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return;
    }
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (shape == nullptr || shape->present == 0) {
        return;
    }
    std::vector<xcb_rectangle_t> boxes;
    boxes.reserve(rects.size());
    for (const QRect& r : rects) {
        boxes.push_back(
            {clamp16(r.x()), clamp16(r.y()), clamp_u16(r.width()), clamp_u16(r.height())});
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         id_of(window), 0, 0, static_cast<std::uint32_t>(boxes.size()),
                         boxes.data());
    xcb_flush(c);
}

void x11_set_blur_region(QWidget& window, const std::vector<QRect>& rects) {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return;
    }
    const xcb_atom_t blur = intern(c, "_KDE_NET_WM_BLUR_BEHIND_REGION");
    if (blur == XCB_ATOM_NONE) {
        return;
    }
    if (rects.empty()) {
        xcb_delete_property(c, id_of(window), blur);
    } else {
        const std::vector<std::uint32_t> values = cardinals(rects);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_of(window), blur, XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
    }
    xcb_flush(c);
}

std::unique_ptr<WindowSystem> make_x11_window_system() {
    return std::make_unique<X11WindowSystem>();
}

void x11_place_below(QWidget& window, QWidget& above) {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return;
    }
    const xcb_window_t self = id_of(window);
    const xcb_window_t sibling = id_of(above);
    if (x11_supported("_NET_RESTACK_WINDOW")) {
        // A managed window sits in a frame of the window manager's, so only the manager can
        // restack it; source 2 marks the request as coming from a pager-like tool, not a user.
        const xcb_atom_t restack = intern(c, "_NET_RESTACK_WINDOW");
        const xcb_window_t root = default_root(c);
        if (restack == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) {
            return;
        }
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = self;
        message.type = restack;
        message.data.data32[0] = 2;
        message.data.data32[1] = sibling;
        message.data.data32[2] = XCB_STACK_MODE_BELOW;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        const std::array<std::uint32_t, 2> values = {sibling, XCB_STACK_MODE_BELOW};
        xcb_configure_window(c, self, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                             values.data());
    }
    xcb_flush(c);
}

namespace {

void send_activation(QWidget& window, std::uint32_t user_time) {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return;
    }
    if (!x11_supported("_NET_ACTIVE_WINDOW")) {
        // Without a window manager the focus is ours to set. Qt's own request carries the last
        // time it saw an event, which the server ignores once the focus moved after it (as when
        // this window was hidden); the time of the input that asked for the window is newer.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id_of(window), user_time);
        xcb_flush(c);
        return;
    }
    const xcb_atom_t active = intern(c, "_NET_ACTIVE_WINDOW");
    const xcb_window_t root = default_root(c);
    if (active == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) {
        return;
    }
    // Source 2 is a direct request of the user; the time lets the window manager weigh it
    // against the focus changes since, which the input that asked for it predates or not.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id_of(window);
    message.type = active;
    message.data.data32[0] = 2;
    message.data.data32[1] = user_time;
    message.data.data32[2] = XCB_WINDOW_NONE;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// Sets the focus once a window just shown is on screen: the server refuses it for a window that
// is not viewable yet.
class FocusWhenExposed final : public QObject {
  public:
    FocusWhenExposed(QWidget& window, std::uint32_t user_time)
        : QObject(window.windowHandle()), window_(&window), user_time_(user_time) {
        window.windowHandle()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            if (window_ != nullptr && window_->isVisible()) {
                send_activation(*window_, user_time_);
            }
            deleteLater();
            watched->removeEventFilter(this);
        }
        return false;
    }

  private:
    QPointer<QWidget> window_;
    std::uint32_t user_time_;
};

}  // namespace

void x11_activate(QWidget& window, std::uint32_t user_time) {
    window.activateWindow();
    if (connection() == nullptr) {
        return;
    }
    // Qt keeps a window it hid as its focus window until the server's focus-out has settled,
    // while the hide already took the widget's active state. Shown again before then, the
    // focus-in the window manager gives it changes nothing for Qt, and the widget would stay
    // inactive with the keyboard on it; so the widget follows Qt's own focus window. Should the
    // focus not come, the settling focus-out deactivates it again.
    QWindow* handle = window.windowHandle();
    if (handle != nullptr && window.isVisible() && QGuiApplication::focusWindow() == handle &&
        QApplication::activeWindow() != &window) {
        QApplication::setActiveWindow(&window);
    }
    if (!x11_supported("_NET_ACTIVE_WINDOW") && handle != nullptr && !handle->isExposed()) {
        new FocusWhenExposed(window, user_time);
        return;
    }
    send_activation(window, user_time);
}

void x11_keep_above(QWidget& window, bool above) {
    xcb_connection_t* c = connection();
    if (c == nullptr) {
        return;
    }
    const std::array<xcb_atom_t, 1> atoms = {intern(c, "_NET_WM_STATE_ABOVE")};
    change_state(c, window, above, atoms);
}

}  // namespace vorlamen::window
