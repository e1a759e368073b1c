#pragma once

#include <QObject>

#include <expected>
#include <memory>
#include <system_error>

#include "framework/app_globals.h"
#include "framework/application.h"
#include "framework/background_pool.h"
#include "framework/key_dispatcher.h"
#include "framework/keymap.h"
#include "framework/scheduler.h"

namespace vorlamen::framework {

namespace detail {
class MainThreadTarget;
}

// What every view, task and start-up step works with: the globals, the keymap and its
// dispatcher, the scheduler, the background pool and the owner of app-lifetime tasks. One lives
// at a time, on the main thread, while `post_to_main` delivers. Destroying it first waits for the
// work that is running on the pool, then ends the tasks and drops later posts, and destroys the
// globals last.
class AppContext {
  public:
    explicit AppContext(Application& app);
    // With a scheduler the caller owns and keeps alive longer (a fake one in tests).
    AppContext(Application& app, Scheduler& scheduler);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;
    ~AppContext();

    [[nodiscard]] AppGlobals& globals() noexcept { return globals_; }
    [[nodiscard]] const AppGlobals& globals() const noexcept { return globals_; }
    [[nodiscard]] Keymap& keymap() noexcept { return keymap_; }
    [[nodiscard]] KeyDispatcher& keys() noexcept { return keys_; }
    [[nodiscard]] Scheduler& scheduler() noexcept { return scheduler_; }
    [[nodiscard]] BackgroundPool& pool() noexcept { return pool_; }
    // The owner of tasks that live as long as the application.
    [[nodiscard]] QObject* root() noexcept { return root_.get(); }

  private:
    AppContext(Application& app, Scheduler* scheduler);

    Application& app_;
    AppGlobals globals_;
    Keymap keymap_;
    std::unique_ptr<QtScheduler> own_scheduler_;
    Scheduler& scheduler_;
    std::unique_ptr<QObject> root_;
    std::unique_ptr<detail::MainThreadTarget> posts_;
    KeyDispatcher keys_;
    BackgroundPool pool_;
};

// SIGTERM and SIGINT end the loop as a quit does, also when they arrive before the loop runs.
// Fails with the system's error when the signals cannot be watched; they then keep their
// default action.
[[nodiscard]] std::expected<void, std::error_code> quit_on_termination_signals(AppContext& context);

}  // namespace vorlamen::framework
