#pragma once

// The move flow in the program's command window: the move view as the window's child view, the
// mover over the session's vault and the account service, the toasts, the reload, the sync and
// the settings' spaces page.

#include <QPointer>

#include <memory>
#include <span>

#include "command/child_view.h"
#include "command/details/move_to/move_to_space_view.h"
#include "command/trash_move/move_flow.h"
#include "framework/app_context.h"

namespace vorlamen::command {

class CommandWindowView;

// The move view as a child view; the view goes once the event that dropped the page returned.
class MoveToSpacePage final : public ChildView {
  public:
    explicit MoveToSpacePage(details::move_to::MoveToSpaceView* view) : view_(view) {}
    ~MoveToSpacePage() override;
    [[nodiscard]] ChildViewKind kind() const override { return ChildViewKind::MoveToSpace; }
    [[nodiscard]] QWidget* widget() override { return view_; }
    void focus() override;
    [[nodiscard]] details::move_to::MoveToSpaceView* view() const noexcept { return view_; }

  private:
    QPointer<details::move_to::MoveToSpaceView> view_;
};

// The host of the move flow for `window` over `context` (which outlives it).
[[nodiscard]] std::shared_ptr<MoveHost> window_move_host(CommandWindowView& window,
                                                         framework::AppContext& context);

// The entry points the list, the menus and the details view call.
void open_move_to_space(CommandWindowView& window, framework::AppContext& context,
                        const vault::ItemId& id, std::shared_ptr<const IconImage> icon);
void open_move_many(CommandWindowView& window, framework::AppContext& context,
                    std::span<const vault::ItemId> ids);

// The move view shown in `window`, or null.
[[nodiscard]] details::move_to::MoveToSpaceView* shown_move_view(const CommandWindow& window);

}  // namespace vorlamen::command
