#pragma once

// The feedback window: a short free text sent to the service with the application's version
// and the operating system, then the thanks or why sending failed. At most one is open; it
// closes when the vault locks.

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include "feedback/core/feedback_state.h"
#include "framework/app_context.h"
#include "framework/subscription.h"
#include "window/title_bar.h"

namespace vorlamen::feedback {

// The message input: plain text, 5 rows high, growing with its text up to 10.
class FeedbackTextArea final : public QPlainTextEdit {
    Q_OBJECT

  public:
    static constexpr int line_height_px = 20;
    static constexpr int min_rows = 5;
    static constexpr int max_rows = 10;

    explicit FeedbackTextArea(QWidget* parent = nullptr);

    // The rows shown for the current text, between `min_rows` and `max_rows`.
    [[nodiscard]] int shown_rows() const;

  private:
    void follow_text();
};

class FeedbackWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit FeedbackWindow(framework::AppContext& context);

    [[nodiscard]] const FeedbackWindowState& state() const noexcept { return state_; }
    [[nodiscard]] FeedbackTextArea& text_area() const noexcept { return *text_area_; }

    // Sends the trimmed text unless it is empty, a send runs or was sent, or no sender is
    // installed. The answer is applied while the window lives and dropped after.
    void send();
    void hold(framework::Subscription subscription) {
        subscriptions_.push_back(std::move(subscription));
    }

  private:
    void refresh();
    QWidget* editing_page();
    QWidget* sent_page();
    QWidget* footer();

    framework::AppContext& context_;
    FeedbackWindowState state_;
    window::HeightCell height_;
    FeedbackTextArea* text_area_;
    QWidget* body_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* lower_ = nullptr;  // the failure text and the buttons of the editing page
    // What `lower_` shows: the state and whether "send" acts.
    std::optional<std::pair<FeedbackState, bool>> lower_shows_;
    bool sent_shown_ = false;
    std::vector<framework::Subscription> subscriptions_;
};

// The open feedback window, or none (it goes when the window goes).
struct OpenFeedbackWindow {
    QPointer<FeedbackWindow> window;
};

// Opens the feedback window beside `return_to` (brought back when the window goes), or brings
// the open one forward with its text kept. Nothing happens without an open vault.
void open_feedback_window(framework::AppContext& context, QWidget* return_to);

}  // namespace vorlamen::feedback
