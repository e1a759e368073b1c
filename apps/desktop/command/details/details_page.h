#pragma once

// The details page as the command window's kind-1 child view: opened for a list entry over the
// session, refreshed after every vault change and after an unlock, and closed by its GoBack.

#include <QPointer>
#include <memory>

#include "command/child_view.h"
#include "command/details/details_view.h"
#include "framework/app_context.h"
#include "vault/base/item_id.h"

namespace vorlamen::command {
class CommandWindowView;
}

namespace vorlamen::command::details {

class DetailsPage final : public ChildView {
  public:
    explicit DetailsPage(DetailsView* view) : view_(view) {}
    ~DetailsPage() override { delete view_.data(); }
    [[nodiscard]] ChildViewKind kind() const override { return ChildViewKind::Details; }
    [[nodiscard]] QWidget* widget() override { return view_; }
    void focus() override;
    // `Details::refresh`: false when the item can no longer be shown.
    [[nodiscard]] bool reload_after_unlock() override;
    [[nodiscard]] DetailsView* view() const noexcept { return view_; }

  private:
    QPointer<DetailsView> view_;  // owned here; the window parents it while shown
};

// Opens the details page of `id` in `window` over the session of `context` (both outlive the
// page): nothing while locked, a log line when the item cannot be read. On success the page
// replaces any details page above a kind-0 page, gets the focus, and its GoBack closes it.
// `icon` is the list entry's site icon, kept on the page for the views opened from it.
bool open_details_page(CommandWindowView& window, framework::AppContext& context,
                       const vault::ItemId& id, std::shared_ptr<const IconImage> icon = nullptr);

// Refreshes the window's details page after a vault change; one that can no longer show its
// item closes without a message and the new top view takes the focus.
void refresh_details_page(CommandWindowView& window);

}  // namespace vorlamen::command::details
