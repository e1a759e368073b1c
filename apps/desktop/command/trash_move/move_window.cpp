/*
 * Lets the move flow act on one command window. The entry points build a fresh host and hand it to
 * the flow, which calls back through it to show the move view, move items and bring the window up
 * to date. An event of the view goes as a queued call to on_move_event, which gets the same host
 * again. The host watches the window and the page watches its view through a QPointer, so either
 * widget may be destroyed first.
 */
#include "command/trash_move/move_window.h"

#include <QMetaObject>

#include <utility>

#include "account/accounts.h"
#include "command/window/app_menu_targets.h"
#include "command/window/command_window_view.h"
#include "session/backup/api_task.h"
#include "session/session.h"
#include "session/sync/sync_triggers.h"
#include "sync/spaces/account_reads.h"
#include "window/toast.h"

namespace vorlamen::command {
namespace {

using details::move_to::MoveToSpace;
using details::move_to::MoveToSpaceController;
using details::move_to::MoveToSpaceView;

// Must be owned by a shared_ptr, as set_move_view calls shared_from_this. The context is a plain
// reference and has to outlive the host, while the window may close at any time, so a method that
// touches view_ checks it first.
class WindowMoveHost final : public MoveHost, public std::enable_shared_from_this<WindowMoveHost> {
  public:
    WindowMoveHost(CommandWindowView& window, framework::AppContext& context)
        : view_(&window), context_(context) {}

    CommandWindow* window() override { return view_.isNull() ? nullptr : &view_->record(); }
    QObject* owner() override { return view_.data(); }

    // Null both without a session and with a session that has no vault open, so callers need a
    // single check.
    std::shared_ptr<sync::SharedVault> vault() override {
        const Session* session = context_.globals().find<Session>();
        return session != nullptr ? session->vault : nullptr;
    }

    // Nothing can be moved without both an open vault and an account service, so either one
    // missing gives nullopt. The mover is bound to the vault open at this moment: a MoveCall kept
    // for later still works on that vault, whatever the session holds by then.
    std::optional<MoveCall> item_mover() override {
        std::shared_ptr<sync::SharedVault> open = vault();
        std::shared_ptr<sync::AccountService> accounts = account_service(context_.globals());
        if (!open || !accounts) {
            return std::nullopt;
        }
        auto mover = std::make_shared<sync::ItemMover>(accounts, std::move(open),
                                                       syncing::desktop_sync_hooks(context_));
        return MoveCall([mover](const sync::MoveRequest& request) {
            auto [promise, future] = framework::make_promise<MoveResult>();
            // The promise sits behind a shared pointer so that the result callback can carry it by
            // handle.
            auto shared = std::make_shared<framework::Promise<MoveResult>>(std::move(promise));
            // The task's handle must live until its result was delivered; the delivery holds it.
            auto holder = std::make_shared<std::optional<sync::ApiTask<MoveResult>>>();
            // The callback holds the task's holder, which keeps the task alive after this lambda
            // returned its future. The reset has to follow set_value: it lets go of the task, and
            // by then the result is already handed over.
            holder->emplace((*mover)(request, [shared, holder](MoveResult result) mutable {
                shared->set_value(std::move(result));
                holder.reset();
            }));
            return std::move(future);
        });
    }

    void set_move_view(MoveToSpace state) override {
        if (view_.isNull()) {
            return;
        }
        // The view holds its host; the host holds the window only weakly.
        std::shared_ptr<MoveHost> self = shared_from_this();
        QPointer<CommandWindowView> window = view_;
        // Stays empty without an account service, and the view then gets no loader. The loader
        // captures the service itself, not the host, so a fetch under way keeps what it reads from
        // alive.
        details::move_to::PeopleLoader people;
        if (std::shared_ptr<sync::AccountService> accounts = account_service(context_.globals())) {
            people = [accounts] {
                return backup::on_api_runtime<std::vector<sync::Space>>(
                    accounts, [accounts] { return sync::fetch_space_list(*accounts); });
            };
        }
        // Created without a parent. The page made below takes charge of it and disposes of it in
        // its destructor.
        auto* view = new MoveToSpaceView(
            context_,
            MoveToSpaceController(std::move(state), details::move_to::vault_place_reader(vault())),
            [self, window](const details::move_to::MoveEvent& event) {
                // Later: the answer drops the view that sends this.
                QMetaObject::invokeMethod(
                    window, [self, event] { on_move_event(self, event); }, Qt::QueuedConnection);
            },
            std::move(people));
        // Pushed before the refresh and the focus call: focus_current_view asks for the child view
        // in front, which has to be this page by then.
        push_child_view(view_->record(), std::make_unique<MoveToSpacePage>(view));
        view_->refresh();
        view_->focus_current_view();
    }

    void close_move_view() override {
        if (view_.isNull()) {
            return;
        }
        // The window is redrawn and the focus moved only if a page was really removed, so closing
        // twice does not pull the focus away from where it is.
        if (remove_child_view(view_->record(), ChildViewKind::MoveToSpace)) {
            view_->refresh();
            view_->focus_current_view();
        }
    }

    void open_spaces_settings() override {
        const AppMenuTargets& targets = app_menu_targets(context_.globals());
        // The slot is empty until start-up fills it, and calling an empty std::function throws.
        if (targets.open_settings_page && !view_.isNull()) {
            targets.open_settings_page(context_, view_, "spaces");
        }
    }

    void reload_vault_view() override {
        if (!view_.isNull()) {
            view_->reload_vault_view();
        }
    }
    void sync_now() override { syncing::sync_now(context_); }
    void show_toast(const QString& text) override {
        (void)window::show_toast(text, std::nullopt, view_, context_);
    }
    void redraw() override {
        if (!view_.isNull()) {
            view_->refresh();
        }
    }

  private:
    QPointer<CommandWindowView> view_;
    framework::AppContext& context_;
};

}  // namespace

// Hidden at once because deleteLater leaves the widget alive until control is back in the event
// loop. The pointer is null when a parent widget already deleted the view.
MoveToSpacePage::~MoveToSpacePage() {
    if (!view_.isNull()) {
        view_->hide();
        view_->deleteLater();
    }
}

void MoveToSpacePage::focus() {
    if (!view_.isNull()) {
        view_->setFocus(Qt::OtherFocusReason);
    }
}

std::shared_ptr<MoveHost> window_move_host(CommandWindowView& window,
                                           framework::AppContext& context) {
    return std::make_shared<WindowMoveHost>(window, context);
}

void open_move_to_space(CommandWindowView& window, framework::AppContext& context,
                        const vault::ItemId& id, std::shared_ptr<const IconImage> icon) {
    open_move_to_space(window_move_host(window, context), id, std::move(icon));
}

void open_move_many(CommandWindowView& window, framework::AppContext& context,
                    std::span<const vault::ItemId> ids) {
    open_move_many(window_move_host(window, context), ids);
}

// The kind decides the cast, so no other ChildView class may answer MoveToSpace. The result can be
// null even with a page present, once the page's view has been destroyed.
MoveToSpaceView* shown_move_view(const CommandWindow& window) {
    for (const auto& child : window.child_views) {
        if (child->kind() == ChildViewKind::MoveToSpace) {
            return static_cast<MoveToSpacePage*>(child.get())->view();
        }
    }
    return nullptr;
}

}  // namespace vorlamen::command
