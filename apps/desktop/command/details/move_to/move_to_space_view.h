#pragma once

// The move view: the items' icon, title and present place, the targets with their people
// counts and digit keys, the move button, the no-space state and the confirmation over them.
// Its widgets are built once and refreshed from the controller's state on every change; a
// selection move restyles only the rows it leaves and enters, and scrolls only when it leaves
// the rows in view.

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "command/details/move_to/move_to_space.h"
#include "framework/app_context.h"
#include "framework/foreground_task.h"
#include "session/backup/api_task.h"
#include "sync/spaces/account_reads.h"

namespace vorlamen::design {
class KeycapView;
}

namespace vorlamen::command::details::move_to {

// Fetches the account's spaces for the people counts.
using PeopleLoader = std::function<backup::AccountFuture<std::vector<sync::Space>>()>;

class MoveTargetRow;

class MoveToSpaceView final : public QWidget {
    Q_OBJECT

  public:
    // Builds the view over `controller`'s state; `on_event` gets what the user asks for. With
    // targets and a `load_people`, the people counts are fetched at once; a failed fetch
    // changes nothing.
    MoveToSpaceView(framework::AppContext& context, MoveToSpaceController controller,
                    std::function<void(const MoveEvent&)> on_event, PeopleLoader load_people,
                    QWidget* parent = nullptr);

    [[nodiscard]] const MoveToSpaceController& controller() const noexcept { return controller_; }
    // The confirmation's panel while it shows; null otherwise.
    [[nodiscard]] QWidget* confirmation() const noexcept { return confirm_layer_; }

    // The steps of the keys and buttons, as the view runs them.
    void run(MoveToSpaceController::Outcome outcome);

    // Brings every widget in line with the state.
    void render_move_to_space();

  private:
    void install_actions();
    void build();
    void restyle_row(std::size_t row);
    void reveal_row(std::size_t row);
    void show_confirmation(bool shown);

    framework::AppContext& context_;
    MoveToSpaceController controller_;
    std::function<void(const MoveEvent&)> on_event_;
    QLabel* description_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::vector<MoveTargetRow*> rows_;
    std::size_t styled_selection_ = 0;
    QPointer<QWidget> confirm_layer_;
    QLabel* confirm_title_ = nullptr;
    QLabel* confirm_text_ = nullptr;
    framework::ForegroundTask people_task_;
};

// A line of text from the server or another person: one plain line (controls shown as spaces),
// never read as markup.
[[nodiscard]] QLabel* plain_line(const QString& text, QWidget* parent = nullptr);

}  // namespace vorlamen::command::details::move_to
