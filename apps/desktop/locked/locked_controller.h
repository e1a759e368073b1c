#pragma once

// The lock screen's record and the flows that change it: typing and submitting the master
// password, quick unlock by the platform's verification, the help panel's machine and the window
// sizes it asks for. No widget: what it needs of the widget goes through `LockedSurface`, the
// unlock work through `Unlocker`, and the session through `LockedSession`.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/unlock/vault_unlock.h"
#include "framework/foreground_task.h"
#include "framework/scheduler.h"
#include "locked/locked_state.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::locked {

inline constexpr double lock_width = 560;
inline constexpr double bar_height = 72;
inline constexpr double help_height = 239;
inline constexpr std::chrono::milliseconds help_grow_duration{180};
inline constexpr std::chrono::milliseconds help_fade_out{80};
inline constexpr std::chrono::milliseconds help_shrink_duration{150};
inline constexpr std::chrono::milliseconds hello_prompt_delay{400};
inline constexpr std::chrono::milliseconds refocus_delay{250};

// Which window has the keyboard focus in the whole desktop, as far as the program can tell.
enum class FocusWindow : std::uint8_t {
    Ours,   // a window of this program
    Other,  // another program's window, or none
};

// What the controller asks of the widget that shows it.
class LockedSurface {
  public:
    virtual ~LockedSurface() = default;
    virtual void focus_input() = 0;
    virtual void select_all_input() = 0;
    virtual void clear_input() = 0;
    // A copy of the typed text, in a wiped buffer.
    [[nodiscard]] virtual vault::SecretString input_text() const = 0;
    [[nodiscard]] virtual bool input_empty() const = 0;
    virtual void set_masked(bool masked) = 0;
    // Whether the command window is the active window.
    [[nodiscard]] virtual bool window_active() const = 0;
    [[nodiscard]] virtual FocusWindow focus_window() const = 0;
    // Activates the program and brings the command window forward, shown and active.
    virtual void bring_forward() = 0;
    // Resizes the command window, animated when animations are on; the task runs the animation
    // (none when the size was taken at once).
    [[nodiscard]] virtual std::optional<framework::ForegroundTask> animate_window(
        double width, double height, std::chrono::milliseconds duration) = 0;
    // The record changed: draw it again.
    virtual void redraw() = 0;
};

// The unlock work, on the account service.
class Unlocker {
  public:
    virtual ~Unlocker() = default;
    // Checks `password`; `deliver` gets the result on the main thread, exactly once.
    virtual void unlock_with_password(
        vault::SecretString password,
        std::move_only_function<void(PasswordUnlockResult)> deliver) = 0;
    // Asks for the quick unlock showing `prompt`; `deliver` as above.
    virtual void quick_unlock(std::string prompt,
                              std::move_only_function<void(QuickUnlockResult)> deliver) = 0;
    // `quick_unlock_allowed` now.
    [[nodiscard]] virtual bool quick_unlock_allowed() = 0;
    // Wipes the unlock key the account service remembers.
    virtual void forget_unlock_key() = 0;
};

// How the vault was opened, as the usage event's detail counts it. Never renumber.
enum class UnlockMethod : std::uint8_t { Password = 0, QuickUnlock = 1 };

// The session the lock screen opens.
class LockedSession {
  public:
    virtual ~LockedSession() = default;
    // Counts the unlock and opens the session with `store`. Its notice drops the lock screen, so
    // the controller may be gone when this returns.
    virtual void open(vault::VaultStore store, UnlockMethod method) = 0;
    [[nodiscard]] virtual bool vault_open() const = 0;
};

// The recovery step of the sign-in window.
using OpenRecovery = std::function<void()>;

// The lock screen's record.
struct Locked {
    PasswordState state;
    framework::ForegroundTask refocus_task;
    framework::ForegroundTask hello_task;
    std::uint64_t help_generation = 0;
    std::uint64_t check_generation = 0;
    std::uint64_t wave_generation = 0;
    bool revealed = false;
    bool hello_offered = false;
    HelloState hello_state = HelloState::NotAsked;
    HelpState help_state = HelpState::Closed;
    // The pending follow-up of the last help change (the end of a grow, or a close's wait and
    // shrink); a new change drops it.
    framework::ForegroundTask help_task;
    // The running resize of the window for the help panel.
    framework::ForegroundTask resize_task;
};

class LockedController {
  public:
    // `surface`, `unlocker`, `session` and `scheduler` outlive the controller. `hello_offered`
    // starts as `unlocker.quick_unlock_allowed()`.
    LockedController(LockedSurface& surface, Unlocker& unlocker, LockedSession& session,
                     framework::Scheduler& scheduler, std::string hello_prompt,
                     OpenRecovery open_recovery);
    ~LockedController();
    LockedController(const LockedController&) = delete;
    LockedController& operator=(const LockedController&) = delete;

    [[nodiscard]] const Locked& record() const noexcept { return record_; }
    [[nodiscard]] Locked& record() noexcept { return record_; }

    // The input's text was edited by the person.
    void on_password_edited();
    // Enter in the input: submits the typed text unless it is empty, a check runs or a quick
    // unlock is being asked for.
    void on_password_entered();
    void toggle_reveal();

    // The quick-unlock button, and the end of the automatic request.
    void request_hello_unlock();
    // The window came up with the lock screen, or became active: starts the automatic request
    // after `hello_prompt_delay` when quick unlock is offered, else gives it up until the window
    // has been inactive once.
    void offer_hello_prompt();
    // The command window's activation changed.
    void on_command_window_active(bool active);

    void set_help(bool open);
    void toggle_help();
    void close_help();
    // Escape: closes the help while it is opening or open; false (declined) otherwise.
    [[nodiscard]] bool on_close_help();
    void open_recovery();

    // Whether another program's window may take the foreground without the command window
    // hiding: a quick unlock is being asked for or about to be.
    [[nodiscard]] bool keeps_window_open() const noexcept;

  private:
    void finish_password_unlock(PasswordUnlockResult result);
    void finish_hello_unlock(QuickUnlockResult result);
    void refocus_lock_screen();
    void hello_prompt_due();
    // What a result that found the lock screen gone does with it.
    static void drop_result(vault::VaultStore store, Unlocker& unlocker, LockedSession& session);

    LockedSurface& surface_;
    Unlocker& unlocker_;
    LockedSession& session_;
    framework::Scheduler& scheduler_;
    std::string hello_prompt_;
    OpenRecovery open_recovery_;
    QObject owner_;  // owns the timers; they end with the controller
    Locked record_;
    // Deliveries hold it weakly, to tell whether the controller still exists.
    std::shared_ptr<LockedController*> alive_;
};

}  // namespace vorlamen::locked
