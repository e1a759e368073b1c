#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

namespace vorlamen::command {

// The lock screen shown in the command window while the vault is locked. The lock screen's own
// code implements it; the command window plays its animations and sizes itself by it.
class LockView {
  public:
    virtual ~LockView() = default;
    [[nodiscard]] virtual QWidget* widget() = 0;
    // Each new value above 0 plays the lock animations once; 0 plays none.
    [[nodiscard]] virtual std::uint64_t wave_generation() const = 0;
    virtual void set_wave_generation(std::uint64_t generation) = 0;
    // Whether the lock screen shows its help (the window is then 239 high instead of 72).
    [[nodiscard]] virtual bool help_shown() const = 0;
    // Whether the lock screen asks the window to stay when another program is activated.
    [[nodiscard]] virtual bool keeps_window_open() const = 0;
};

// Brings the command window in line with the session: the lock screen's own code implements it.
class LockScreenPort {
  public:
    virtual ~LockScreenPort() = default;
    virtual void update_lock_screen(bool prompt_hello) = 0;
};

// The command window as the lock screen sees it: the command window's view implements it.
class LockViewHost {
  public:
    virtual ~LockViewHost() = default;
    // The window the lock view sits in.
    [[nodiscard]] virtual QWidget& host_widget() = 0;
    // Whether the window shows a lock view (the vault is locked, or it is just leaving that).
    [[nodiscard]] virtual bool lock_view_shown() const = 0;
    // Shows `view` in the window while the vault is locked.
    virtual void show_lock_view(std::unique_ptr<LockView> view) = 0;
    // Brings the window's widgets in line with its state.
    virtual void refresh() = 0;
    // After the session opened: drops the lock view (its widget is deleted later), growing the
    // window back and bringing it forward when it was not the active window; drops the
    // item-details view, with the history and move views over it, when it cannot read its item
    // again; refreshes and gives the focus to the current view.
    virtual void leave_locked_state() = 0;
};

}  // namespace vorlamen::command
