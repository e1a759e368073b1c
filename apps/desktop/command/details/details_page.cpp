#include "command/details/details_page.h"

#include <QApplication>
#include <QLineEdit>

#include "base/globals/globals.h"
#include "base/i18n/region.h"
#include "command/details/action_callouts.h"
#include "command/details/details_events.h"
#include "command/details/details_source.h"
#include "command/details/keep/keep_dialog_view.h"
#include "command/details/menu_layer.h"
#include "command/details/share_view.h"
#include "command/window/command_window_view.h"
#include "platform/clock.h"
#include "session/backup/account_items.h"
#include "window/translucent_window.h"

namespace vorlamen::command::details {

void DetailsPage::focus() {
    if (view_ == nullptr) {
        return;
    }
    const QWidget* focused = QApplication::focusWidget();
    const bool inside = focused != nullptr && (focused == view_ || view_->isAncestorOf(focused));
    const Details& details = view_->controller().state();
    auto* share_input = view_->findChild<QLineEdit*>("share-input");
    auto* keep_input = view_->findChild<QLineEdit*>("keep-input");
    // A sheet's input is hidden with its sheet, so the focus left on one is left over.
    const bool on_closed_input =
        (focused == share_input && share_input != nullptr && !details.share_sheet) ||
        (focused == keep_input && keep_input != nullptr && !details.keep_sheet);
    const bool share_menu = details.share_sheet && details.share_sheet->menu;
    const FocusTarget target = focus_when_top(details, inside, on_closed_input, share_menu);
    if (target == FocusTarget::Stay) {
        return;
    }
    QWidget* place = nullptr;
    switch (target) {
        case FocusTarget::ShareInput:
            place = share_input;
            break;
        case FocusTarget::KeepInput:
            place = keep_input;
            break;
        case FocusTarget::SheetFocus:
            // The open row menu of the sheet that shows; the keep sheet comes first.
            place = view_->findChild<QWidget*>(details.keep_sheet ? "keep-menu" : "share-menu");
            break;
        case FocusTarget::MenuFocus:
            place = view_->findChild<QWidget*>("details-menu-box");
            break;
        case FocusTarget::PasswordInput:
            place = view_->findChild<QWidget*>("keep-password");
            break;
        case FocusTarget::Stay:
        case FocusTarget::View:
            break;
    }
    // A place not drawn (a part left out of this page) gives the page itself.
    if (place != nullptr && place->isVisibleTo(view_)) {
        place->setFocus();
    } else {
        view_->setFocus();
    }
}

bool DetailsPage::reload_after_unlock() {
    return view_ != nullptr && view_->refresh_item();
}

bool open_details_page(CommandWindowView& window, framework::AppContext& context,
                       const vault::ItemId& id, std::shared_ptr<const IconImage> icon) {
    QPointer<CommandWindowView> host(&window);
    auto* view = new DetailsView(
        context.globals(), context.scheduler(),
        session_details_source(context, platform::system_clock(), i18n::default_region()),
        DetailsHooks{}, [host, &context](const DetailsEvent& event) {
            if (!host.isNull()) {
                on_details_event(*host, context, event);
            }
        });
    const auto send = [host, &context](const DetailsEvent& event) {
        if (!host.isNull()) {
            on_details_event(*host, context, event);
        }
    };
    install_copying_hooks(window, context, *view, send);
    install_item_action_hooks(context, *view, send);
    install_menu_layer(*view, context);
    view->bind_keys(context.keys(), context.keymap());
    // The header and the sheets; their hooks are in place before the item opens.
    PageSharing sharing = install_sharing(*view, context.globals(),
                                          session_share_services(context, &window), &context);
    (void)install_keeping(*view, sharing, context, session_keep_services(context, &window), true);
    // The window is registered translucent exactly when transparency effects are on.
    view->set_opaque_backdrop(window::transparency_off(context));
    auto page = std::make_unique<DetailsPage>(view);
    if (!view->open_item(id)) {
        return false;
    }
    view->controller().state().icon = std::move(icon);
    view->controller().state().pinned = is_pinned(context.globals());
    // Opening drew the page before it knew the icon and the pin.
    view->render();
    // An account item, own or kept, loads the people its keepers are named from.
    if (view->controller().state().model.account_role <= 1) {
        people::load_people(context);
    }
    push_child_view(window.record(), std::move(page));
    window.refresh();
    window.focus_current_view();
    return true;
}

void refresh_details_page(CommandWindowView& window) {
    for (const auto& child : window.record().child_views) {
        if (child->kind() != ChildViewKind::Details) {
            continue;
        }
        // The reload may have brought the item's site icon, just fetched, or dropped it.
        const auto* page = dynamic_cast<const DetailsPage*>(child.get());
        if (DetailsView* view = page != nullptr ? page->view() : nullptr;
            view != nullptr && window.record().entries) {
            Details& state = view->controller().state();
            const EntryList& entries = *window.record().entries;
            if (const std::optional<std::size_t> at = entries.index_of(state.item_id)) {
                state.icon = entries[*at].icon;
            }
        }
        if (!child->reload_after_unlock()) {
            remove_child_view(window.record(), ChildViewKind::Details);
            window.refresh();
            window.focus_current_view();
        }
        return;
    }
}

}  // namespace vorlamen::command::details
