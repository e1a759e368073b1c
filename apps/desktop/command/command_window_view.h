#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "command/command_window.h"
#include "command/lock_view.h"
#include "command/pairing_prompt.h"
#include "framework/app_context.h"
#include "framework/subscription.h"
#include "locked/session/session.h"

class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;

namespace vorlamen::command {

// Confirming a trash prompt moves its items to the trash: the item operations implement it.
using ConfirmTrash = std::function<void(const std::vector<vault::ItemId>&)>;

// The command window: a frameless launcher window with the search field and the list, one of
// the child views in its place, or the lock view while the vault is locked, and the dialogs over
// them. It keeps its record and refreshes its widgets when that record changes, never per paint.
class CommandWindowView final : public QWidget, public LockScreenHost {
    Q_OBJECT

  public:
    // Opens the window on the pointer's monitor, unlocked at 800 × 540 or locked at 560 × 72,
    // and records it as the command window. `port` (may be null) shows the lock screen.
    CommandWindowView(framework::AppContext& context, LockScreenPort* port);
    ~CommandWindowView() override;

    [[nodiscard]] CommandWindow& record() noexcept { return record_; }
    [[nodiscard]] QLineEdit* search_field() const noexcept { return search_; }
    // The dialog panels while shown; null otherwise.
    [[nodiscard]] QWidget* trash_panel() const noexcept { return trash_panel_; }
    [[nodiscard]] QWidget* pairing_panel() const noexcept { return pairing_panel_; }
    [[nodiscard]] QGraphicsOpacityEffect* pop_effect() const noexcept { return pop_effect_; }
    // The wave generation whose animations played last (0: none).
    [[nodiscard]] std::uint64_t played_wave() const noexcept { return played_wave_; }

    void set_confirm_trash(ConfirmTrash confirm) { confirm_trash_ = std::move(confirm); }

    // Brings the widgets in line with the record: the lock view or the list and the child view,
    // the prompts, and the lock animations for a new wave generation. Rebuilds only what changed.
    void refresh();
    // Shows `view` in the window while the vault is locked; null leaves the locked state.
    void set_lock_view(std::unique_ptr<LockView> view);
    // Gives the keyboard focus to the shown child view, else the search field.
    void focus_current_view();
    // Drops the pending task, then hides the application.
    void hide_command_window();
    // The Escape step: closes the trash prompt when one shows, else hides the window.
    void dismiss_step();
    // Resizes the content, animated while the window is active, replacing the running resize.
    void resize_command_window(double width, double height, std::chrono::nanoseconds duration);
    // Runs the reset after a long absence; true when it reset.
    bool reset_after_absence();

    // LockScreenHost
    void close_menu() override;
    void update_lock_screen(bool prompt_hello) override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void subscribe();
    void install_dialog_handlers();
    void rebuild_trash_panel();
    void rebuild_pairing_panel();
    void start_lock_animations();
    void step_lock_animations();
    [[nodiscard]] bool pairing_pending() const;

    framework::AppContext& context_;
    LockScreenPort* port_;
    CommandWindow record_;
    ConfirmTrash confirm_trash_;
    QLineEdit* search_ = nullptr;
    QWidget* list_ = nullptr;
    // Built at the first trash prompt, then shown, hidden and given new texts.
    QPointer<QWidget> trash_layer_;
    QLabel* trash_title_ = nullptr;
    QLabel* trash_description_ = nullptr;
    QPointer<QWidget> trash_panel_;
    QPointer<QWidget> pairing_panel_;
    std::optional<TrashPrompt> shown_trash_;
    std::optional<PendingPairingText> shown_pairing_;
    QGraphicsOpacityEffect* pop_effect_ = nullptr;
    std::uint64_t played_wave_ = 0;
    framework::Scheduler::Clock::time_point animation_start_;
    framework::ForegroundTask animation_task_;
    std::vector<framework::Subscription> subscriptions_;
};

}  // namespace vorlamen::command
