#pragma once

// The item history as the command window's kind-2 child view: opened for an item over the
// session, its versions fetched from the server once per opening, closed by its Close and
// Restored events.

#include <QPointer>
#include <memory>

#include "command/child_view.h"
#include "command/details/history/item_history_view.h"
#include "command/entries/list_entry.h"
#include "framework/app_context.h"
#include "vault/base/item_id.h"

namespace vorlamen::command {
class CommandWindowView;
}

namespace vorlamen::command::details {

class HistoryPage final : public ChildView {
  public:
    explicit HistoryPage(ItemHistoryView* view) : view_(view) {}
    ~HistoryPage() override { delete view_.data(); }
    [[nodiscard]] ChildViewKind kind() const override { return ChildViewKind::ItemHistory; }
    [[nodiscard]] QWidget* widget() override { return view_; }
    void focus() override;
    [[nodiscard]] ItemHistoryView* view() const noexcept { return view_; }

  private:
    QPointer<ItemHistoryView> view_;  // owned here; the window parents it while shown
};

// Opens the history of `id` in `window` (both `window` and `context` outlive the page). Nothing,
// silently, while locked or when the item is trashed, missing or unreadable. A history already
// open is replaced. `can_restore` offers the restore of a version.
bool open_item_history(CommandWindowView& window, framework::AppContext& context,
                       const vault::ItemId& id, std::shared_ptr<const IconImage> icon,
                       bool can_restore);

// Removes the history page of `window`, after the event that asked for it has been handled, and
// focuses the view beneath; nothing when none is shown.
void close_history_page(CommandWindowView& window);

// Answers the history's `event`: Close closes the page; Toast shows its title and detail, hiding
// the application when the toast showed; Restored closes the page and toasts "Version restored.".
void on_history_event(CommandWindowView& window, framework::AppContext& context,
                      const ItemHistoryEvent& event);

}  // namespace vorlamen::command::details
