/*
 * Grabs key combinations on the X server and reports their presses and releases, and layout
 * changes, to a handler. open_hot_keys connects, and start prepares the keyboard extension, the
 * map and the wake-up descriptor before the service thread begins. That thread reads events in
 * run, and handle turns them into calls of the handler. Other threads may grab, ungrab and look up
 * keys meanwhile: grabs_mutex_ guards the held grabs, map_mutex_ the map and the modifier masks.
 * Where both are needed, grabs_mutex_ is taken first.
 */
#include "platform/hot_keys.h"

// xcb/xkb.h has a struct member named explicit, which is a C++ keyword, so the word is renamed for
// that header. The undef must follow at once, or constructors marked explicit in later headers
// would be renamed as well.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/keyboard_map.h"
#include "platform/named_thread.h"

namespace vorlamen::platform {

std::string_view describe(HotKeyError error) noexcept {
    switch (error) {
        case HotKeyError::NoDisplay:
            return "no X11 display";
        case HotKeyError::ConnectionLost:
            return "the connection to the X server is closed";
        case HotKeyError::NoKeyboardExtension:
            return "the X server has no keyboard extension";
        case HotKeyError::NoKeyboardMap:
            return "the X server's keyboard map could not be read";
        case HotKeyError::NoThread:
            return "could not start the hot-key thread";
        case HotKeyError::AlreadyGrabbed:
            return "another program already uses this key combination";
        case HotKeyError::NoSuchKey:
            return "this keyboard has no such key";
        case HotKeyError::NoSuchModifier:
            return "this keyboard has no such modifier";
        case HotKeyError::InvalidModifiers:
            return "the modifiers are not valid";
        case HotKeyError::Refused:
            return "the X server refused the key grab";
    }
    return "unknown hot-key error";
}

namespace {

// xcb hands out replies, errors and events as malloc blocks for the caller to free. unique_ptr
// skips the deleter on null, so a failed request needs no case of its own.
struct FreeReply {
    void operator()(void* reply) const noexcept { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const noexcept { xkb_keymap_unref(keymap); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;

struct ContextDeleter {
    void operator()(xkb_context* context) const noexcept { xkb_context_unref(context); }
};
using ContextPtr = std::unique_ptr<xkb_context, ContextDeleter>;

// The core modifier bits the grabs use, read from the server's modifier mapping.
struct ModifierMasks {
    std::uint16_t alt = 0;
    std::uint16_t meta = 0;
    std::uint16_t num_lock = 0;
};

// Key codes whose first level carries `keysym` in the first layout.
std::vector<xcb_keycode_t> keys_with(xkb_keymap* keymap, xkb_keysym_t keysym) {
    std::vector<xcb_keycode_t> codes;
    // Core key codes are one byte, while an xkb keymap may go higher. With a maximum of 708 the
    // loop ends at 255, so the cast below loses no bits.
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= last; ++code) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        for (int i = 0; i < count; ++i) {
            if (syms[i] == keysym) {
                codes.push_back(static_cast<xcb_keycode_t>(code));
            }
        }
    }
    return codes;
}

// The core modifier whose keys include one with `keysym`; 0 when none.
std::uint16_t modifier_of(xcb_connection_t* c, xkb_keymap* keymap,
                          std::initializer_list<xkb_keysym_t> keysyms) {
    const Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (mapping == nullptr) {
        return 0;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int per_modifier = mapping->keycodes_per_modifier;
    // Keysyms are tried in the order given, so a modifier that holds the left key wins over one
    // that holds only the right.
    for (const xkb_keysym_t keysym : keysyms) {
        const std::vector<xcb_keycode_t> wanted = keys_with(keymap, keysym);
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < per_modifier; ++i) {
                // The mapping is one flat array with the same number of slots for each of the
                // eight modifiers. With 4 slots, slot 1 of modifier 3 is at 3 * 4 + 1 = 13, and a
                // hit there returns 1 << 3 = 8, the Mod1 bit. A code of 0 marks an unused slot.
                const xcb_keycode_t code = codes[modifier * per_modifier + i];
                if (code != 0 && std::ranges::find(wanted, code) != wanted.end()) {
                    return static_cast<std::uint16_t>(1U << modifier);
                }
            }
        }
    }
    return 0;
}

// A field stays 0 when no modifier carries the key. For Alt and Meta core_mask then gives no
// answer, and for NumLock for_each_grab leaves its mixes out.
ModifierMasks read_modifier_masks(xcb_connection_t* c, xkb_keymap* keymap) {
    return {.alt = modifier_of(c, keymap, {XKB_KEY_Alt_L, XKB_KEY_Alt_R}),
            .meta = modifier_of(c, keymap, {XKB_KEY_Super_L, XKB_KEY_Super_R}),
            .num_lock = modifier_of(c, keymap, {XKB_KEY_Num_Lock})};
}

class X11HotKeys final : public HotKeyService {
  public:
    X11HotKeys(xcb_connection_t* c, HotKeyHandler handler) noexcept
        : c_(c), handler_(std::move(handler)) {}

    // stop_ is set before the wake-up so that the woken thread sees it, and the thread is joined
    // before the connection and the descriptor it polls are closed. This also cleans up after a
    // start that failed part way, when there may be no thread or descriptor yet. The handler must
    // not destroy the service: it runs on the very thread being joined.
    ~X11HotKeys() override {
        stop_.store(true);
        wake();
        if (thread_.joinable()) {
            thread_.join();
        }
        // Closing the connection releases its grabs.
        xcb_disconnect(c_);
        if (wake_fd_ >= 0) {
            ::close(wake_fd_);
        }
    }

    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    // Runs once, before the service is handed out. The thread comes last because run and handle
    // read the event base, the device and wake_fd_ without a lock, so these must have their final
    // values by then.
    std::expected<void, HotKeyError> start() {
        if (xcb_connection_has_error(c_) != 0) {
            return std::unexpected(HotKeyError::ConnectionLost);
        }
        // Returns 0 on failure. It also fills in the event code of the keyboard extension, by
        // which handle recognises its events.
        if (xkb_x11_setup_xkb_extension(c_, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                        XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                        &xkb_event_base_, nullptr) == 0) {
            return std::unexpected(HotKeyError::NoKeyboardExtension);
        }
        device_ = xkb_x11_get_core_keyboard_device_id(c_);
        context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        if (device_ < 0 || context_ == nullptr) {
            return std::unexpected(HotKeyError::NoKeyboardExtension);
        }
        if (!reload_keymap()) {
            return std::unexpected(HotKeyError::NoKeyboardMap);
        }
        // Held keys then repeat as presses alone, and a release comes only at the real release.
        const Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
            c_,
            xcb_xkb_per_client_flags(c_, XCB_XKB_ID_USE_CORE_KBD,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
            nullptr));
        if (flags == nullptr) {
            return std::unexpected(HotKeyError::NoKeyboardExtension);
        }
        if (!select_keyboard_events()) {
            return std::unexpected(HotKeyError::NoKeyboardExtension);
        }
        wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd_ < 0) {
            return std::unexpected(HotKeyError::NoThread);
        }
        // Named before it is handed back, so that the name is in place once this returns.
        auto thread = start_joinable_named_thread("hot-keys", [this] { run(); });
        if (!thread) {
            return std::unexpected(HotKeyError::NoThread);
        }
        thread_ = std::move(*thread);
        return {};
    }

    // Sends one request for each screen and lock mix and keeps the combination only if none is
    // refused; after a refusal the ones that succeeded are given back. grabs_mutex_ is held
    // throughout, so a press arriving meanwhile waits in grab_of until held_ has the new entry.
    std::expected<void, HotKeyError> grab(HotKeyGrab grab) override {
        if ((grab.modifiers & ~hot_key_modifier_mask) != 0) {
            return std::unexpected(HotKeyError::InvalidModifiers);
        }
        const xcb_setup_t* setup = xcb_get_setup(c_);
        if (lost_.load() || xcb_connection_has_error(c_) != 0 || setup == nullptr) {
            return std::unexpected(HotKeyError::ConnectionLost);
        }
        // Both limits are one byte, so this check also keeps the later casts from cutting bits
        // off: 300 would otherwise become key code 44.
        if (grab.key_code < setup->min_keycode || grab.key_code > setup->max_keycode) {
            return std::unexpected(HotKeyError::NoSuchKey);
        }
        std::lock_guard lock(grabs_mutex_);
        // A combination already held counts as granted and gets no second entry, so one ungrab
        // ends it however often it was asked for.
        if (std::ranges::find(held_, grab, &Held::grab) != held_.end()) {
            return {};
        }
        const auto mask = core_mask(grab.modifiers);
        if (!mask) {
            return std::unexpected(HotKeyError::NoSuchModifier);
        }
        // All requests are queued before the first check, so the checks share a round trip instead
        // of taking one each. One screen with a NumLock modifier makes four requests.
        std::vector<xcb_void_cookie_t> cookies;
        std::uint16_t num_lock = 0;
        {
            std::lock_guard map_lock(map_mutex_);
            num_lock = masks_.num_lock;
        }
        for_each_grab(*mask, num_lock, [&](xcb_window_t root, std::uint16_t modifiers) {
            cookies.push_back(xcb_grab_key_checked(c_, 1, root, modifiers,
                                                   static_cast<xcb_keycode_t>(grab.key_code),
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        });
        std::optional<HotKeyError> failure;
        // The loop goes on after a failure because xcb keeps the outcome of a checked request
        // until it is asked for. The first error decides the answer.
        for (const xcb_void_cookie_t cookie : cookies) {
            const Reply<xcb_generic_error_t> error(xcb_request_check(c_, cookie));
            if (error != nullptr && !failure) {
                failure = error->error_code == XCB_ACCESS ? HotKeyError::AlreadyGrabbed
                                                          : HotKeyError::Refused;
            }
        }
        if (failure && xcb_connection_has_error(c_) != 0) {
            failure = HotKeyError::ConnectionLost;
        }
        if (failure) {
            // Releases only what this connection took: another client's grab stays its own.
            release(grab.key_code, *mask, num_lock);
        } else {
            held_.push_back({grab, *mask, num_lock});
        }
        xcb_flush(c_);
        // Waiting for the checks may have queued events the service thread has not seen.
        wake();
        if (failure) {
            return std::unexpected(*failure);
        }
        return {};
    }

    // Uses the masks stored with the grab, since the server looks a grab up by the exact modifiers
    // it was made with. A combination that isn't held is ignored. Nothing here waits for a reply,
    // so the flush is what sends the requests.
    void ungrab(HotKeyGrab grab) override {
        std::lock_guard lock(grabs_mutex_);
        const auto it = std::ranges::find(held_, grab, &Held::grab);
        if (it == held_.end()) {
            return;
        }
        release(grab.key_code, it->mask, it->num_lock);
        held_.erase(it);
        xcb_flush(c_);
    }

    std::optional<std::uint32_t> key_code(std::string_view key_name) const override {
        // Answers from the map in memory without asking the server. The lock is needed because the
        // service thread may be replacing that map at the same moment.
        std::lock_guard lock(map_mutex_);
        return map_.key_code(key_name);
    }

    std::optional<std::size_t> key_typing(
        char32_t character, std::span<const std::string_view> key_names) const override {
        std::lock_guard lock(map_mutex_);
        return map_.key_typing(character, key_names);
    }

  private:
    struct Held {
        HotKeyGrab grab;
        std::uint16_t mask = 0;      // the core modifiers it was grabbed with
        std::uint16_t num_lock = 0;  // NumLock's modifier then: a later map may move it
    };

    // The core modifier mask of `modifiers`; none when Alt or Meta has no modifier here.
    std::optional<std::uint16_t> core_mask(std::uint32_t modifiers) const {
        // map_mutex_ is not recursive, so callers must not hold it here. Control and Shift have
        // fixed bits, while Alt and Meta depend on the server's mapping: Control with Alt on Mod1
        // gives 4 | 8 = 12.
        std::lock_guard lock(map_mutex_);
        std::uint16_t mask = 0;
        if ((modifiers & hot_key_control) != 0) {
            mask |= XCB_MOD_MASK_CONTROL;
        }
        if ((modifiers & hot_key_shift) != 0) {
            mask |= XCB_MOD_MASK_SHIFT;
        }
        if ((modifiers & hot_key_alt) != 0) {
            if (masks_.alt == 0) {
                return std::nullopt;
            }
            mask |= masks_.alt;
        }
        if ((modifiers & hot_key_meta) != 0) {
            if (masks_.meta == 0) {
                return std::nullopt;
            }
            mask |= masks_.meta;
        }
        // Zero is a valid mask, that of a key without modifiers, and differs from no answer.
        return mask;
    }

    // Calls `each` for every screen's root with `mask` and each mix of CapsLock and NumLock, so a
    // lit lock does not hide the press.
    template <class Each>
    void for_each_grab(std::uint16_t mask, std::uint16_t num_lock, Each&& each) const {
        // The server compares a grab's modifiers exactly, so each lock mix needs a grab of its
        // own. For Control (4) and NumLock on Mod2 (16) the masks are 4, 6, 20 and 22. Without a
        // NumLock modifier, or with one that shares the CapsLock bit, only the first two are left,
        // as the others would repeat them.
        std::vector<std::uint16_t> locks{0, XCB_MOD_MASK_LOCK};
        if (num_lock != 0 && num_lock != XCB_MOD_MASK_LOCK) {
            locks.push_back(num_lock);
            locks.push_back(static_cast<std::uint16_t>(num_lock | XCB_MOD_MASK_LOCK));
        }
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem != 0;
             xcb_screen_next(&it)) {
            for (const std::uint16_t locked : locks) {
                each(it.data->root, static_cast<std::uint16_t>(mask | locked));
            }
        }
    }

    void release(std::uint32_t key_code, std::uint16_t mask, std::uint16_t num_lock) {
        for_each_grab(mask, num_lock, [&](xcb_window_t root, std::uint16_t modifiers) {
            xcb_ungrab_key(c_, static_cast<xcb_keycode_t>(key_code), root, modifiers);
        });
    }

    bool select_keyboard_events() {
        constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                         XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                         XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        constexpr std::uint16_t map_parts =
            XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
            XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
            XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        // Group changes only: a modifier press is no layout change.
        constexpr std::uint16_t group_parts =
            XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE |
            XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
        // In each pair the affect field names the bits to change and its partner gives their new
        // values, so equal values switch those bits on and leave the rest as they were.
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.affectState = group_parts;
        details.stateDetails = group_parts;
        const Reply<xcb_generic_error_t> error(xcb_request_check(
            c_, xcb_xkb_select_events_aux_checked(c_, static_cast<xcb_xkb_device_spec_t>(device_),
                                                  events, 0, 0, map_parts, map_parts, &details)));
        return error == nullptr;
    }

    // Reads the server's keyboard map and its layout in effect; keeps the last good one when
    // that fails (none). True when the map or the layout differs from the last.
    std::optional<bool> reload_keymap() {
        KeymapPtr keymap(xkb_x11_keymap_new_from_device(context_.get(), c_, device_,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (keymap == nullptr) {
            return std::nullopt;
        }
        // The server also tells of a new keyboard when another device types (xdotool's), with
        // the same map.
        std::string text;
        // Two keymap objects can hold the same map, so their printed text is what shows whether
        // anything changed.
        if (char* printed = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1)) {
            text = printed;
            std::free(printed);
        }
        xkb_state* state = xkb_x11_state_new_from_device(keymap.get(), c_, device_);
        // Stays in force when no state can be read: the first layout is then assumed.
        xkb_layout_index_t layout = 0;
        if (state != nullptr) {
            layout = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
            xkb_state_unref(state);
        }
        const ModifierMasks masks = read_modifier_masks(c_, keymap.get());
        // The server is asked before the lock is taken, so key lookups don't wait for its replies.
        // The comparison must come before the assignments, which overwrite what it compares with.
        // The first load counts as a change.
        std::lock_guard lock(map_mutex_);
        const bool changed = keymap_ == nullptr || text != keymap_text_ || layout != map_.layout();
        keymap_ = std::move(keymap);
        keymap_text_ = std::move(text);
        map_ = KeyboardMap(keymap_.get(), layout);
        masks_ = masks;
        return changed;
    }

    // Takes the layout in effect; true when it changed.
    bool set_layout(xkb_layout_index_t layout) {
        std::lock_guard lock(map_mutex_);
        // A group event may repeat the layout already in effect; nothing is rebuilt or reported
        // then. Otherwise the keymap in memory is reused for the new layout, without another read
        // from the server.
        if (keymap_ == nullptr || map_.layout() == layout) {
            return false;
        }
        map_ = KeyboardMap(keymap_.get(), layout);
        return true;
    }

    // The eventfd keeps a count, so a wake-up sent before the thread reaches poll isn't lost: that
    // poll returns at once. Before the descriptor exists there is no thread to wake.
    void wake() const noexcept {
        if (wake_fd_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
        }
    }

    // Called on the service thread with neither mutex held, so the handler may itself grab, ungrab
    // or look up keys. Further events wait until it returns.
    void emit(const HotKeyEvent& event) const {
        if (handler_) {
            handler_(event);
        }
    }

    // The grab a key event belongs to, by its key code and modifiers (locks ignored).
    std::optional<HotKeyGrab> grab_of(xcb_keycode_t code, std::uint16_t state) {
        std::lock_guard lock(grabs_mutex_);
        for (const Held& held : held_) {
            // Only Control, Shift and the grab's own modifiers are compared. For a Control grab
            // (4) relevant is 5: a state of 20, Control with NumLock on Mod2, gives 20 & 5 = 4 and
            // matches, while 21, with Shift added, gives 5 and doesn't.
            const std::uint16_t relevant =
                static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | held.mask);
            if (held.grab.key_code == code && (state & relevant) == held.mask) {
                return held.grab;
            }
        }
        return std::nullopt;
    }

    void handle(const xcb_generic_event_t& event) {
        // The top bit marks an event another client sent with SendEvent. Without it 0x82 becomes
        // 2, a key press.
        const std::uint8_t type = event.response_type & 0x7F;
        if (type == XCB_KEY_PRESS) {
            const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
            const auto grab = grab_of(press.detail, press.state);
            if (!grab) {
                return;
            }
            // A key held down repeats its press: only the first counts until the release.
            if (std::ranges::find(down_, press.detail, &HotKeyGrab::key_code) != down_.end()) {
                return;
            }
            down_.push_back(*grab);
            emit({.kind = HotKeyEvent::Kind::Pressed, .grab = *grab, .time = press.time});
            return;
        }
        if (type == XCB_KEY_RELEASE) {
            const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(event);
            // Matched by key code alone, because Control may be let go before the key and the
            // state then differs from the press. The grab noted at the press is reported, even if
            // ungrab has dropped it since.
            const auto it = std::ranges::find(down_, release.detail, &HotKeyGrab::key_code);
            if (it == down_.end()) {
                return;
            }
            const HotKeyGrab grab = *it;
            down_.erase(it);
            emit({.kind = HotKeyEvent::Kind::Released, .grab = grab, .time = release.time});
            return;
        }
        if (type != xkb_event_base_) {
            return;
        }
        // Events of the keyboard extension share one event code and the same leading fields, so
        // xkbType and deviceID can be read through any of their types. The group is read only once
        // xkbType says it is a state event.
        const auto& any = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        if (any.deviceID != device_) {
            return;
        }
        bool changed = false;
        if (any.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || any.xkbType == XCB_XKB_MAP_NOTIFY) {
            // A map that couldn't be read gives no value and is reported as no change.
            changed = reload_keymap().value_or(false);
        } else if (any.xkbType == XCB_XKB_STATE_NOTIFY) {
            changed = set_layout(any.group);
        }
        if (changed) {
            emit({.kind = HotKeyEvent::Kind::LayoutChanged, .grab = {}, .time = 0});
        }
    }

    void run() {
        const int x_fd = xcb_get_file_descriptor(c_);
        while (!stop_.load()) {
            // The queue is emptied before sleeping because xcb may already have read events into
            // memory while waiting for some reply. The socket would show nothing new for those,
            // and poll would sleep on them.
            while (auto* raw = xcb_poll_for_event(c_)) {
                const Reply<xcb_generic_event_t> event(raw);
                handle(*event);
                if (stop_.load()) {
                    return;
                }
            }
            // A null event means either an empty queue or a broken connection; this tells the two
            // apart.
            if (xcb_connection_has_error(c_) != 0) {
                lost_.store(true);
                return;
            }
            std::array<pollfd, 2> fds{pollfd{.fd = x_fd, .events = POLLIN, .revents = 0},
                                      pollfd{.fd = wake_fd_, .events = POLLIN, .revents = 0}};
            // An interrupted poll leaves revents at 0 and goes round again. After any other
            // failure the thread ends and no event would be handled, so lost_ makes later grabs
            // fail with ConnectionLost.
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
                lost_.store(true);
                return;
            }
            // One read takes the whole count: after three wake-ups it returns 3 and leaves 0. Left
            // unread, the descriptor would stay readable and the loop would spin.
            if ((fds[1].revents & POLLIN) != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(wake_fd_, &count, sizeof count);
            }
        }
    }

    xcb_connection_t* c_;
    HotKeyHandler handler_;
    int wake_fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> lost_{false};
    std::uint8_t xkb_event_base_ = 0;
    std::int32_t device_ = -1;
    ContextPtr context_;

    mutable std::mutex map_mutex_;  // guards the map, its keymap and the modifier masks
    KeymapPtr keymap_;
    std::string keymap_text_;
    KeyboardMap map_{nullptr, 0};
    ModifierMasks masks_;

    std::mutex grabs_mutex_;
    std::vector<Held> held_;

    std::vector<HotKeyGrab> down_;  // the service thread's own
};

}  // namespace

std::expected<std::unique_ptr<HotKeyService>, HotKeyError> open_hot_keys(HotKeyHandler handler) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return std::unexpected(HotKeyError::NoDisplay);
    }
    // A failed connection is still an object that needs closing, so it goes to the service right
    // away. start reports the failure, and returning from here destroys the service, which
    // disconnects.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto service = std::make_unique<X11HotKeys>(c, std::move(handler));
    if (auto started = service->start(); !started) {
        return std::unexpected(started.error());
    }
    return service;
}

}  // namespace vorlamen::platform
