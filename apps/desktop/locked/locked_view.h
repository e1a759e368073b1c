#pragma once

// The lock screen's widget: the 72 px bar with the key mark, the password field and its icon
// buttons, and the help panel below it. It holds the controller and draws its record; it is the
// command window's lock view.

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "design/kit/button.h"
#include "framework/app_context.h"
#include "locked/locked_controller.h"
#include "shared/requests/lock_view.h"

namespace vorlamen::locked {

// The paragraph width of the help panel for `text` in Rubik 14 px: the narrowest whole pixel
// that keeps the line count it has at 430 px (430 when shaping fails or it fits one line).
// Cached by text.
[[nodiscard]] int balanced_paragraph_width(const QString& text);

// Whether shaping `text` in Rubik 14 px, weight 400, at `width` worked, and its line count (the
// wrap points of every paragraph plus one).
struct WrappedLines {
    bool shaped = false;
    int lines = 0;
};
[[nodiscard]] WrappedLines measure_wrapped_lines(const QString& text, double width);

// The small square icon button of the bar: 36 px, 12 px corners, "muted.background" on hover,
// pressed and while `active`.
[[nodiscard]] design::kit::Button* lock_icon_button(framework::AppContext& context,
                                                    const QString& id, std::string_view icon,
                                                    bool active, QWidget* parent);

class HelpPanel final : public QWidget {
    Q_OBJECT

  public:
    HelpPanel(framework::AppContext& context, QWidget* parent);
    [[nodiscard]] QWidget* paragraph() const noexcept { return paragraph_; }
    [[nodiscard]] design::kit::Button* recover() const noexcept { return recover_; }
    [[nodiscard]] design::kit::Button* remembered() const noexcept { return remembered_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* paragraph_ = nullptr;
    design::kit::Button* recover_ = nullptr;
    design::kit::Button* remembered_ = nullptr;
    QWidget* border_ = nullptr;
};

class LockedView final : public QWidget, public command::LockView, public LockedSurface {
    Q_OBJECT

  public:
    // `window` is the command window the view sits in (its size and activation); `unlocker` and
    // `session` outlive every result they deliver.
    LockedView(framework::AppContext& context, QWidget& window, Unlocker& unlocker,
               LockedSession& session, OpenRecovery open_recovery);
    ~LockedView() override;

    [[nodiscard]] LockedController& controller() noexcept { return *controller_; }
    [[nodiscard]] QLineEdit* input() const noexcept { return input_; }
    [[nodiscard]] QLabel* placeholder() const noexcept { return placeholder_; }
    [[nodiscard]] QLabel* overlay() const noexcept { return overlay_; }
    [[nodiscard]] HelpPanel* help_panel() const noexcept { return help_; }
    // The field's opacity now (1 when not dimmed).
    [[nodiscard]] double field_opacity() const;
    [[nodiscard]] double help_opacity() const;
    [[nodiscard]] double input_opacity() const;

    // LockView
    QWidget* widget() override { return this; }
    std::uint64_t wave_generation() const override { return controller_->record().wave_generation; }
    void set_wave_generation(std::uint64_t generation) override {
        controller_->record().wave_generation = generation;
    }
    bool help_shown() const override;
    bool keeps_window_open() const override { return controller_->keeps_window_open(); }

    // LockedSurface
    void focus_input() override;
    void select_all_input() override;
    void clear_input() override;
    vault::SecretString input_text() const override;
    bool input_empty() const override;
    void set_masked(bool masked) override;
    bool window_active() const override;
    FocusWindow focus_window() const override;
    void bring_forward() override;
    std::optional<framework::ForegroundTask> animate_window(
        double width, double height, std::chrono::milliseconds duration) override;
    void redraw() override;

  private:
    void build_buttons();
    void start_dimming();
    void start_help_fade();

    framework::AppContext& context_;
    QWidget& window_;
    QWidget* field_ = nullptr;
    QLineEdit* input_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QLabel* overlay_ = nullptr;
    QWidget* buttons_ = nullptr;
    HelpPanel* help_ = nullptr;
    std::unique_ptr<LockedController> controller_;
    std::uint64_t drawn_check_ = 0;
    bool dimming_ = false;
    bool shrinking_ = false;
    bool was_active_ = false;
    std::uint64_t drawn_help_ = 0;
    std::optional<bool> drawn_revealed_;
    std::optional<bool> drawn_offered_;
    std::optional<HelpState> drawn_help_state_;
    framework::Scheduler::Clock::time_point dim_start_{};
    framework::Scheduler::Clock::time_point fade_start_{};
    framework::ForegroundTask dim_task_;
    framework::ForegroundTask fade_task_;
};

}  // namespace vorlamen::locked
