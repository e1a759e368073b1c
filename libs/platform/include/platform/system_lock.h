#pragma once

// Watching for the computer locking: systemd-logind on the system bus (this session locked or
// inactive, suspend) and the screen savers on the session bus, over GDBus.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace vorlamen::platform {

// How long each call to logind may take.
inline constexpr int system_lock_call_timeout_ms = 2000;

// Where a signal came from: the interface and member, the body's type text and its serialised
// bytes (GVariant's normal form, read untrusted).
struct BusSignal {
    std::string_view interface_name;
    std::string_view member;
    std::string_view signature;
    std::span<const std::uint8_t> body;
};

// True for a signal that means the computer locks: logind's Session.Lock with no arguments,
// Manager.PrepareForSleep(true), the session's PropertiesChanged of
// "org.freedesktop.login1.Session" with "LockedHint" true or "Active" false, and a screen saver's
// ActiveChanged(true). Anything else, a body that is not its type in normal form, or a property
// of another type, is false.
[[nodiscard]] bool counts_as_computer_lock(const BusSignal& signal) noexcept;

// Runs on the calling thread, with its own main context, until neither bus can be watched:
// subscribes, from the owners of their well-known names only, to logind's signals of this
// session (`GetSessionByPID` of this process, else `GetSession` of `$XDG_SESSION_ID`) and to the
// "org.freedesktop.ScreenSaver" and "org.gnome.ScreenSaver" ActiveChanged signals, and calls
// `report` for every signal `counts_as_computer_lock` accepts. Failures are logged
// ("vorlamen: can't tell when the computer locks: <error>", "vorlamen: can't tell when the
// session locks"); with no bus at all it returns at once.
void run_system_lock_watch(const std::function<void()>& report);

}  // namespace vorlamen::platform
