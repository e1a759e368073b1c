/*
 * Carries out what the list, the menus and the details page ask for, mostly by handing the request
 * to a free function. The `ActionCallouts` methods ignore the window they are passed and work on
 * the held `window_` and its record. For a details page, `install_copying_hooks` sets hooks that
 * turn a press on a row into a copy or a website address and report it as a `DetailsEvent`.
 * `answer_details_event` handles the two tags those hooks send, with a toast for a copy and a fill
 * for an address.
 */
#include "command/details/action_callouts.h"

#include <QPointer>

#include "base/globals/app_version.h"
#include "base/i18n/locale.h"
#include "command/details/details_source.h"
#include "command/details/fill_actions.h"
#include "command/details/history_page.h"
#include "command/details/item_actions.h"
#include "command/details/item_form_opener.h"
#include "command/generator/generator_page.h"
#include "command/list_math/menu_addresses.h"
#include "command/menus/command_menus.h"
#include "command/row_actions/bulk_actions.h"
#include "command/row_actions/row_action_runner.h"
#include "command/trash_move/move_window.h"
#include "command/trash_move/trash_actions.h"
#include "command/window/app_menu_targets.h"
#include "command/window/command_window_view.h"
#include "session/session.h"
#include "shared/forward/hide_app.h"
#include "window/toast.h"

namespace vorlamen::command::details {

void ActionCallouts::run_fill_action(CommandWindow& /*window*/, const ListEntry& entry) {
    const CommandWindow& record = window_.record();
    if (record.entries == nullptr) {
        // Nothing was read yet or the vault is locked, so there is no list to find the item in.
        return;
    }
    // Looked up again by id: the entry given may belong to an older list.
    if (const std::optional<std::size_t> index = record.entries->index_of(entry.id)) {
        // Takes the position in the current list: an entry that stood at 3 when the row was drawn
        // and stands at 5 after a reload is filled as 5. An item no longer listed is skipped.
        details::run_fill_action(window_, context_, *index, ports_);
    }
}

void ActionCallouts::copy_entry_code(CommandWindow& /*window*/, const vault::ItemId& id) {
    details::copy_entry_code(window_, context_, id, ports_);
}

std::optional<ItemMenuSubject> ActionCallouts::item_subject(CommandWindow& /*window*/,
                                                            const ListEntry& entry) {
    return row_fill_availability(window_, context_, entry);
}

// The id is not passed on. The item has to come from the record, whose `item_subject` must
// therefore be set before this call.
void ActionCallouts::run_item_action(CommandWindow& /*window*/, ItemAction action,
                                     const vault::ItemId& /*id*/) {
    command::run_item_action(window_.record(), window_, action);
}

void ActionCallouts::save_site_and_fill(CommandWindow& /*window*/, const vault::ItemId& id,
                                        const vault::Url& page) {
    details::save_site_and_fill(window_, context_, id, page, ports_);
}

// The opener is looked up in the app's globals at each call, and without one the request has no
// effect. The shared pointer keeps the opener alive until the call returns.
void ActionCallouts::edit_item(CommandWindow& /*window*/, const vault::ItemId& id) {
    if (const std::shared_ptr<ItemFormOpener> opener = item_form_opener(context_.globals())) {
        opener->edit_item(window_, id);
    }
}

void ActionCallouts::open_item_share(CommandWindow& /*window*/, const vault::ItemId& id) {
    if (const std::shared_ptr<ItemFormOpener> opener = item_form_opener(context_.globals())) {
        opener->open_item_share(window_, id);
    }
}

void ActionCallouts::open_quick_view(CommandWindow& /*window*/, QuickAction action) {
    generator::open_quick_view(window_, context_, action);
}

// The `command::` prefix is required here and in the other methods that share their name with the
// function they call. Without it the name would resolve to the method itself.
void ActionCallouts::show_menu(CommandWindow& /*window*/, CommandMenuKind kind, bool keyboard) {
    command::show_menu(window_.record(), window_, kind, keyboard);
}

void ActionCallouts::open_item_menu(CommandWindow& /*window*/, bool keyboard) {
    command::open_item_menu(window_.record(), window_, keyboard);
}

void ActionCallouts::open_bulk_menu(CommandWindow& /*window*/, bool keyboard) {
    command::open_bulk_menu(window_.record(), window_, keyboard);
}

// The targets are callables registered in the app's globals, and each may be empty. An empty one
// makes its menu row do nothing, so every case checks before it calls, directly or through the two
// helpers below.
void ActionCallouts::open_menu_target(CommandWindow& /*window*/, MenuTarget target) {
    const AppMenuTargets& targets = app_menu_targets(context_.globals());
    const auto open_window = [this](const AppMenuTargets::WindowTarget& open) {
        if (open) {
            open(context_, &window_);
        }
    };
    // Captures `targets` by reference, which is fine because the helper is used only within this
    // call.
    const auto open_address = [&targets](const std::string& address) {
        if (targets.open_address) {
            targets.open_address(address);
        }
    };
    switch (target) {
        case MenuTarget::Settings:
            open_window(targets.open_settings_window);
            return;
        case MenuTarget::ExtensionStore:
            if (targets.open_extension_store) {
                targets.open_extension_store();
            }
            return;
        case MenuTarget::Feedback:
            open_window(targets.open_feedback_window);
            return;
        case MenuTarget::WhatsNew:
            open_address(changelog_address(site_base_address(), app_version));
            return;
        case MenuTarget::Manual:
            open_address(help_address(site_base_address(), i18n::current_locale_is_portuguese()));
            return;
        case MenuTarget::About:
            // Shares the settings window with `Settings` but names the page to show, so it needs
            // its own callable.
            if (targets.open_settings_page) {
                targets.open_settings_page(context_, &window_, "about");
            }
            return;
        case MenuTarget::Import:
            open_window(targets.open_import_window);
            return;
        case MenuTarget::Export:
            open_window(targets.open_export_window);
            return;
        case MenuTarget::CreateSpace:
            open_window(targets.open_create_space_window);
            return;
        case MenuTarget::Lock:
            // The menu goes with the list; the search, hidden by the lock view, keeps no focus.
            command::close_menu(window_.record());
            lock_and_show(context_, window_);
            return;
    }
}

// `entries` holds positions rather than ids, so a caller must not keep them across a reload. The
// window is redrawn only when the call reports true.
void ActionCallouts::ask_trash(CommandWindow& /*window*/, std::span<const std::size_t> entries) {
    if (command::ask_trash(window_.record(), entries)) {
        window_.redraw();
    }
}

void ActionCallouts::restore_from_trash_or_duplicate(CommandWindow& /*window*/,
                                                     const ListEntry& entry) {
    command::restore_from_trash_or_duplicate(window_, context_, entry);
}

void ActionCallouts::restore_item_from_trash(CommandWindow& /*window*/, const vault::ItemId& id) {
    command::restore_item_from_trash(context_, id);
}

void ActionCallouts::ask_delete_for_good(CommandWindow& /*window*/, const vault::ItemId& id) {
    if (command::ask_delete_for_good(window_.record(), id)) {
        window_.redraw();
    }
}

void ActionCallouts::toggle_favorite(CommandWindow& /*window*/, const vault::ItemId& id) {
    command::toggle_favorite(context_, id);
}

void ActionCallouts::toggle_archive(CommandWindow& /*window*/,
                                    std::span<const std::size_t> entries) {
    command::toggle_archive(window_, context_, entries);
}

void ActionCallouts::favorite_many(CommandWindow& /*window*/, std::span<const vault::ItemId> ids,
                                   bool favorite) {
    command::favorite_many(window_, context_, ids, favorite);
}

// The flags come through the record's cache, since the summary is asked for on every draw. The
// callback refers to the local `record`, so it must not be kept beyond this call.
std::optional<SelectionSummary> ActionCallouts::selection_summary(CommandWindow& /*window*/) {
    CommandWindow& record = window_.record();
    return summarize_selection(record, [this, &record](const vault::ItemId& id) {
        return item_action_flags(context_, record.action_flags, id);
    });
}

// Fills the hooks of `view`'s controller; calling it again for the same view replaces them. The
// window and the page are held through `QPointer`, so a hook that runs after either is gone
// returns early. `context` is captured by plain reference and must outlive the hooks.
void install_copying_hooks(CommandWindowView& window, framework::AppContext& context,
                           DetailsView& view, std::function<void(const DetailsEvent&)> send,
                           CopyPorts ports) {
    QPointer<CommandWindowView> host(&window);
    QPointer<DetailsView> page(&view);
    // Shared by all copies of the hook, so a new copy replaces the pending clear of the one
    // before. Copies at 0 s and 1 s keep the mark until 3 s.
    auto marker = std::make_shared<framework::ForegroundTask>();
    DetailsHooks& hooks = view.controller().hooks();
    hooks.copy_item_field = [host, page, &context, send, ports, marker](const FieldRef& field) {
        if (host.isNull() || page.isNull()) {
            return;
        }
        // Held by value, so the event names the item that was copied even if the page's state
        // changes meanwhile.
        const vault::ItemId id = page->controller().state().item_id;
        std::optional<CopiedText> copied = copy_item_field(*host, context, id, field, ports);
        // A copy that gave nothing sends no event and sets no mark.
        if (!copied) {
            return;
        }
        DetailsEvent event;
        event.tag = DetailsEventTag::Copied;
        event.text = std::move(copied->title);
        event.detail = std::move(copied->detail);
        event.field = field;
        event.item = id;
        if (send) {
            send(event);
        }
        // Checked a second time because the receiver of the event may have closed the page.
        if (page.isNull()) {
            return;
        }
        page->controller().state().copied_field = field;
        page->render();
        *marker = context.scheduler().after(copied_mark_duration, page, [page] {
            // The page may have gone during the wait, so it is checked again before its state is
            // touched.
            if (!page.isNull()) {
                page->controller().state().copied_field.reset();
                page->render();
            }
        });
    };
    hooks.open_row_site = [host, page, &context, send](std::size_t url_index) {
        if (host.isNull() || page.isNull()) {
            return;
        }
        const vault::ItemId id = page->controller().state().item_id;
        // Reads the value by field and index at the time of the press, not from the text drawn in
        // the row. The index counts the item's website fields, not the rows of the page.
        std::optional<FieldValue> value =
            read_field_value(context, id, {DetailField::Url, url_index});
        if (!value) {
            return;
        }
        // A value that gives no website address ends here and no event is sent.
        const std::optional<vault::Url> address = website_row_address(value->text.view());
        if (!address) {
            return;
        }
        DetailsEvent event;
        event.tag = DetailsEventTag::Fill;
        // Sends the parsed address in its text form, which `answer_details_event` parses back
        // before it fills.
        event.text = address->href();
        event.item = id;
        if (send) {
            send(event);
        }
    };
    hooks.activate_row = [page](std::size_t row) {
        if (page.isNull()) {
            return;
        }
        const Details& details = page->controller().state();
        // The row number comes from the caller and may not fit the present model: with 4 rows, 0
        // to 3 pass and 4 is ignored.
        if (row >= details.model.rows.size()) {
            return;
        }
        const FieldRow& shown = details.model.rows[row];
        // Looked up at the press rather than captured, so a hook that was replaced later is the
        // one that runs.
        DetailsHooks& own = page->controller().hooks();
        // The website test comes first, so such a row opens its site even when it is also
        // copyable. Other rows are copied only if marked copyable.
        if (shown.ref().field == DetailField::Url) {
            if (own.open_row_site) {
                own.open_row_site(shown.ref().index);
            }
        } else if (shown.copyable && own.copy_item_field) {
            own.copy_item_field(shown.ref());
        }
    };
    hooks.item_action_codes = [](const ItemActionFlags& flags) { return item_action_codes(flags); };
}

// True means that the event was dealt with here, even if nothing visible came of it. False leaves
// every other tag to the caller.
bool answer_details_event(CommandWindowView& window, framework::AppContext& context,
                          const DetailsEvent& event, const CopyPorts& ports) {
    switch (event.tag) {
        case DetailsEventTag::Copied: {
            std::optional<QString> detail;
            if (event.detail) {
                detail = QString::fromStdString(*event.detail);
            }
            if (vorlamen::window::show_toast(QString::fromStdString(event.text), detail, &window,
                                             context)) {
                // Cancelled before the app hides, so that a fill or code link still under way does
                // not go on behind a hidden window. When `show_toast` answers false, the window
                // stays and the task keeps running.
                window.record().pending_task.cancel();
                hide_app(context);
            }
            return true;
        }
        case DetailsEventTag::Fill:
            // An address that does not parse starts no fill, yet the event still counts as
            // answered.
            if (auto address = vault::parse_url(event.text)) {
                answer_details_fill(window, context, event.item, *address, ports);
            }
            return true;
        default:
            return false;
    }
}

void ActionCallouts::open_history(CommandWindow&, const vault::ItemId& id,
                                  std::shared_ptr<const IconImage> icon, bool may_edit) {
    (void)open_item_history(window_, context_, id, std::move(icon), may_edit);
}

void ActionCallouts::open_move_to_space(CommandWindow& /*window*/, const vault::ItemId& id,
                                        std::shared_ptr<const IconImage> icon) {
    command::open_move_to_space(window_, context_, id, std::move(icon));
}

// Takes ids, which still name the same items after the list is reordered, unlike the positions
// given to `ask_trash`.
void ActionCallouts::open_move_many(CommandWindow& /*window*/, std::span<const vault::ItemId> ids) {
    command::open_move_many(window_, context_, ids);
}

}  // namespace vorlamen::command::details
