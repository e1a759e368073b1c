#pragma once

#include <QWidget>

#include <cstdint>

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

}  // namespace vorlamen::command
