/*
 * Opens the item history over the command window, hands it the server's versions when they arrive
 * and answers its events. Opening reads the item, builds the view with an event callback, pushes a
 * page that owns the view onto the window's child views and then starts the fetch. Events come
 * back through that callback and end in a toast, a queued close or both. Since the fetch and the
 * close finish later, the window and the view are held by guarded pointers that are checked before
 * use.
 */
#include "command/details/history_page.h"

#include <QMetaObject>
#include <QString>

#include "account/accounts.h"
#include "base/i18n/translate.h"
#include "command/details/history/history_services.h"
#include "command/list/list_row.h"
#include "command/window/command_window_view.h"
#include "session/backup/account_items.h"
#include "session/backup/api_task.h"
#include "shared/forward/hide_app.h"
#include "sync/sharing/item_history.h"
#include "vault/store/items.h"
#include "window/press_listeners.h"
#include "window/toast.h"
#include "window/translucent_window.h"

namespace vorlamen::command::details {

// The guarded pointer turns null if the view is destroyed before the page, so it is tested first.
void HistoryPage::focus() {
    if (view_ != nullptr) {
        view_->setFocus();
    }
}

void close_history_page(CommandWindowView& window) {
    QPointer<CommandWindowView> host(&window);
    // Later: the view that sent the event is still on the stack.
    QMetaObject::invokeMethod(
        host,
        [host] {
            if (host.isNull()) {
                return;
            }
            // False when no history page is left, for instance after a second close request; the
            // window is then neither refreshed nor refocused.
            if (remove_child_view(host->record(), ChildViewKind::ItemHistory)) {
                host->refresh();
                host->focus_current_view();
            }
        },
        Qt::QueuedConnection);
}

void on_history_event(CommandWindowView& window, framework::AppContext& context,
                      const ItemHistoryEvent& event) {
    switch (event.kind) {
        case ItemHistoryEvent::Kind::Toast: {
            const std::optional<QString> detail =
                event.detail ? std::optional(QString::fromStdString(*event.detail)) : std::nullopt;
            if (window::show_toast(QString::fromStdString(event.title), detail, &window, context)) {
                hide_app(context);
            }
            return;
        }
        case ItemHistoryEvent::Kind::Close:
            close_history_page(window);
            return;
        case ItemHistoryEvent::Kind::Restored:
            // This only queues the removal, so the toast is requested while the page is still in
            // place. Unlike a Toast event, this one leaves the application visible.
            close_history_page(window);
            (void)window::show_toast(
                QString::fromStdString(i18n::translate("item.versionRestored")), std::nullopt,
                &window, context);
            return;
    }
}

bool open_item_history(CommandWindowView& window, framework::AppContext& context,
                       const vault::ItemId& id, std::shared_ptr<const IconImage> icon,
                       bool can_restore) {
    HistoryServices services = session_history_services(context, id);
    // The same read as every reveal: a trashed, missing or unreadable item opens nothing.
    std::optional<vault::Item> current = services.read_current();
    // Returning before anything in the window is touched leaves an already open history as it was.
    if (!current) {
        return false;
    }
    auto service = account_service(context.globals());
    auto vault = backup::session_vault(context);
    // Passed to the view as well, so that it expects versions only when the fetch below will
    // really be started.
    const bool fetching = service != nullptr && vault != nullptr;
    QPointer<CommandWindowView> host(&window);
    // Held without a guard: the callback relies on the context outliving the page, and tests only
    // the window.
    framework::AppContext* ctx = &context;
    services.send_event = [host, ctx](const ItemHistoryEvent& event) {
        if (!host.isNull()) {
            on_history_event(*host, *ctx, event);
        }
    };
    std::optional<QImage> site_picture;
    if (icon) {
        site_picture = decoded_icon(*icon);
    }
    // Created without a parent; the page pushed below takes ownership and deletes it.
    auto* view = new ItemHistoryView(context.globals(), std::move(*current), can_restore, fetching,
                                     std::move(services), std::move(site_picture));
    view->bind_keys(context.keys());
    window::start_window_drag(*view->header(), context);
    view->set_opaque_backdrop(window::transparency_off(context));
    // Removing the old page before pushing the new one keeps two histories from being stacked.
    remove_child_view(window.record(), ChildViewKind::ItemHistory);
    push_child_view(window.record(), std::make_unique<HistoryPage>(view));
    if (fetching) {
        QPointer<ItemHistoryView> page(view);
        // The task holds its own copies of the service, vault and id, so it does not depend on the
        // page staying open. Its result is delivered to the view, and one that arrives after the
        // view is gone is dropped.
        std::move(
            backup::on_api_runtime<std::vector<sync::ItemVersion>>(
                service, [service, vault, id] { return sync::item_versions(*service, vault, id); }))
            .then(
                view,
                [page](framework::TaskResult<backup::AccountResult<std::vector<sync::ItemVersion>>>
                           result) {
                    if (!page.isNull()) {
                        page->history().set_versions(backup::settled(std::move(result)));
                    }
                })
            .detach();
    }
    window.refresh();
    window.focus_current_view();
    return true;
}

}  // namespace vorlamen::command::details
