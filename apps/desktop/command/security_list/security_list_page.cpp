/*
 * Puts the security review into the command window and acts on what the review reports. The view
 * is built with an event callback, wrapped in a page that joins the window's child views, then
 * given the window's list entries. Its events come back through the event loop to one function,
 * which finds the open review by walking those child views. No pointer to the review is stored
 * here, so a reload with none open does nothing.
 */
#include "command/security_list/security_list_page.h"

#include <QMetaObject>
#include <QPointer>

#include <optional>
#include <utility>

#include "command/details/item_form_opener.h"
#include "command/window/command_window_view.h"
#include "window/toast.h"

namespace vorlamen::command::security_list {

namespace {

SecurityListView* shown_review(CommandWindowView& window) {
    for (const auto& child : window.record().child_views) {
        if (child->kind() == ChildViewKind::SecurityList) {
            return static_cast<SecurityListPage&>(*child).view();
        }
    }
    return nullptr;
}

void answer(CommandWindowView& window, framework::AppContext& context,
            const SecurityListEvent& event) {
    switch (event.kind) {
        case SecurityListEvent::Kind::Toast: {
            if (SecurityListView* view = shown_review(window)) {
                CommandWindow& record = window.record();
                record.review_items = items_to_review(view->controller().model().entries());
                record.review_count = record.review_items.size();
            }
            window::show_toast(QString::fromStdString(event.text), std::nullopt, &window, context);
            return;
        }
        case SecurityListEvent::Kind::Close:
            // A second Close queued behind the first finds no review to remove and leaves the
            // window alone.
            if (remove_child_view(window.record(), ChildViewKind::SecurityList)) {
                window.refresh_entries();
                window.refresh();
                window.focus_search();
            }
            return;
        case SecurityListEvent::Kind::Open:
            if (const auto opener = details::item_form_opener(context.globals())) {
                opener->edit_item(window, event.item_id);
            }
            return;
    }
}

}  // namespace

SecurityListView* open_security_list(CommandWindowView& window, framework::AppContext& context,
                                     ReviewRunner* runner, const platform::Clock& clock) {
    // Stays null when the caller passes a runner, which the caller must then keep alive as long as
    // the review.
    std::unique_ptr<ReviewRunner> own;
    if (runner == nullptr) {
        own = std::make_unique<PoolReviewRunner>(context.pool());
        runner = own.get();
    }
    // The event waits in the queue, and the window may be destroyed before its turn, so it is held
    // by a pointer that turns null.
    QPointer<CommandWindowView> host(&window);
    framework::AppContext* app = &context;
    auto* view = new SecurityListView(
        context, *runner,
        [host, app](const SecurityListEvent& event) {
            // Later: the answer may drop the view that sends this.
            QMetaObject::invokeMethod(
                host,
                [host, app, event] {
                    if (!host.isNull()) {
                        answer(*host, *app, event);
                    }
                },
                Qt::QueuedConnection);
        },
        nullptr, clock);
    // The controller keeps a reference to the runner, so one made here moves into the page instead
    // of dying with this function.
    push_child_view(window.record(), std::make_unique<SecurityListPage>(view, std::move(own)));
    view->controller().set_list_entries(window.record().entries);
    window.refresh();
    window.focus_current_view();
    return view;
}

void reload_security_list(CommandWindowView& window) {
    if (SecurityListView* view = shown_review(window)) {
        view->controller().set_list_entries(window.record().entries);
    }
}

}  // namespace vorlamen::command::security_list
