// How the command window leaves the locked state once the session has opened.

#include <algorithm>

#include "command/window/command_window_view.h"
#include "window/ordered_out.h"

namespace vorlamen::command {
namespace {

// Holds the window's locked state for the moment between taking the lock view out and leaving.
class ReleasedLockView final : public LockView {
  public:
    QWidget* widget() override { return nullptr; }
    std::uint64_t wave_generation() const override { return 0; }
    void set_wave_generation(std::uint64_t) override {}
    bool help_shown() const override { return false; }
    bool keeps_window_open() const override { return false; }
};

}  // namespace

void CommandWindowView::leave_locked_state() {
    const bool dropped = record_.lock_view != nullptr;
    if (dropped) {
        // The widget goes after the event that opened the session has returned: the unlock that
        // opened it may still be on the stack. A stand-in keeps the window's locked state until
        // the window has left it.
        LockView* shown = record_.lock_view.release();
        record_.lock_view = std::make_unique<ReleasedLockView>();
        if (QWidget* widget = shown->widget()) {
            widget->hide();
            widget->deleteLater();
        } else {
            delete shown;
        }
        set_lock_view(nullptr);  // grows the window back and drops the pending task
    }
    // The item shown in details may have gone from the reopened vault; the views over it go too.
    const auto details =
        std::find_if(record_.child_views.begin(), record_.child_views.end(),
                     [](const auto& child) { return child->kind() == ChildViewKind::Details; });
    if (details != record_.child_views.end() && !(*details)->reload_after_unlock()) {
        for (const auto kind :
             {ChildViewKind::Details, ChildViewKind::MoveToSpace, ChildViewKind::ItemHistory}) {
            (void)remove_child_view(record_, kind);
        }
    }
    if (dropped && !isActiveWindow()) {
        (void)window::restore_ordered_out(*this, context_);
        if (!isVisible()) {
            show();
        }
        raise();
        activateWindow();
    }
    refresh();
    focus_current_view();
}

}  // namespace vorlamen::command
