#include "command/details/details_events.h"

#include <QMetaObject>
#include <QPointer>

#include "account/accounts.h"
#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "base/i18n/translate.h"
#include "base/prefs/prefs.h"
#include "command/details/action_callouts.h"
#include "command/details/details_page.h"
#include "command/details/item_changes.h"
#include "command/details/item_form_opener.h"
#include "command/details/opening.h"
#include "command/row_actions/bulk_actions.h"
#include "command/trash_move/trash_actions.h"
#include "command/window/command_window_view.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/session.h"
#include "session/sync/sync_triggers.h"
#include "vault/draft/item_helpers.h"
#include "vault/store/items.h"
#include "window/frameless_window.h"
#include "window/toast.h"

namespace vorlamen::command::details {

namespace {

// The form input a notice's "edit this field" lands on: the fields a notice can ask to change.
std::optional<vault::FieldId> form_field_of(DetailField field) {
    switch (field) {
        case DetailField::Password:
            return vault::FieldId::Password;
        case DetailField::CardExpiry:
            return vault::FieldId::Expiry;
        case DetailField::ExpiresOn:
            return vault::FieldId::ExpiresAt;
        default:
            return std::nullopt;
    }
}

std::shared_ptr<sync::SharedVault> vault_of(const framework::AppContext& context) {
    const Session* session = context.globals().find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

std::int64_t now_ms() {
    return std::max<std::int64_t>(platform::now_millis(), 0);
}

void toast(CommandWindowView& window, framework::AppContext& context, const std::string& title,
           std::optional<std::string> detail = std::nullopt) {
    std::optional<QString> shown;
    if (detail) {
        shown = QString::fromStdString(*detail);
    }
    vorlamen::window::show_toast(QString::fromStdString(title), shown, &window, context);
}

// Removes the details page and the history and move views above it, after the current step: the
// page that sent the event is still on the stack.
void close_detail_pages(CommandWindowView& window) {
    QPointer<CommandWindowView> host(&window);
    QMetaObject::invokeMethod(
        host,
        [host] {
            if (host.isNull()) {
                return;
            }
            // The history and the move view belong to the item the details show.
            bool removed = false;
            for (const ChildViewKind kind :
                 {ChildViewKind::ItemHistory, ChildViewKind::MoveToSpace, ChildViewKind::Details}) {
                removed = remove_child_view(host->record(), kind) || removed;
            }
            if (removed) {
                host->refresh();
                host->focus_current_view();
            }
        },
        Qt::QueuedConnection);
}

// The shown item's id and icon, from the page on the window's stack.
DetailsView* shown_details(CommandWindowView& window) {
    for (const auto& view : window.record().child_views) {
        if (view->kind() == ChildViewKind::Details) {
            return dynamic_cast<DetailsView*>(view->widget());
        }
    }
    return nullptr;
}

// Flips the archive time of the live item `id`: set to now when absent, cleared when set.
void toggle_item_archive(framework::AppContext& context, const vault::ItemId& id) {
    const std::shared_ptr<sync::SharedVault> vault = vault_of(context);
    if (vault == nullptr) {
        return;
    }
    std::expected<void, vault::VaultError> saved;
    {
        auto guard = vault->lock();
        if (!guard) {
            return;
        }
        auto item = vault::read_item_if_present(guard->store(), id);
        if (!item) {
            saved = std::unexpected(item.error());
        } else {
            item->archived_at = item->archived_at ? std::nullopt : std::optional(now_ms());
            saved = vault::save_item(guard->store(), *item);
        }
    }
    notice_vault_change(context);
    if (!saved) {
        platform::log_failure("could not save the item", saved.error().message());
    }
}

}  // namespace

std::optional<vault::ItemId> duplicate_item(framework::AppContext& context,
                                            const vault::ItemId& id) {
    const std::shared_ptr<sync::SharedVault> vault = vault_of(context);
    if (vault == nullptr) {
        return std::nullopt;
    }
    std::expected<vault::ItemId, vault::VaultError> copied =
        std::unexpected(vault::VaultError(vault::VaultErrorKind::Locked));
    {
        auto guard = vault->lock();
        if (!guard) {
            return std::nullopt;
        }
        copied = copy_item(guard->store(), id, now_ms());
    }
    notice_vault_change(context);
    if (!copied) {
        platform::log_failure("could not copy the item", copied.error().message());
        return std::nullopt;
    }
    syncing::sync_now(context);
    return *copied;
}

bool set_view_pinned(CommandWindowView& window, framework::AppContext& context) {
    const bool pinned = !is_pinned(context.globals());
    set_pinned(context, pinned);
    // A pinned window keeps a task-bar entry and stays among the other windows.
    vorlamen::window::set_shows_in_taskbar(window, context, pinned);
    shell::update_standalone(context);
    if (const auto service = account_service(context.globals())) {
        const std::filesystem::path path = service->settings_path();
        Prefs prefs = load_prefs(path);
        prefs.pinned = pinned;
        if (auto saved = save_prefs(prefs, path); !saved) {
            platform::log_failure("could not save the settings", saved.error().message());
        }
    }
    if (DetailsView* page = shown_details(window)) {
        page->controller().state().pinned = pinned;
        page->render();
    }
    return pinned;
}

void install_item_action_hooks(framework::AppContext& context, DetailsView& view,
                               std::function<void(const DetailsEvent&)> send) {
    QPointer<DetailsView> page(&view);
    DetailsHooks& hooks = view.controller().hooks();
    const auto shown_id = [page]() -> std::optional<vault::ItemId> {
        if (page.isNull()) {
            return std::nullopt;
        }
        return page->controller().state().item_id;
    };
    hooks.toggle_favorite = [&context, shown_id] {
        if (const auto id = shown_id()) {
            command::toggle_favorite(context, *id);
        }
    };
    hooks.toggle_archive = [&context, shown_id] {
        if (const auto id = shown_id()) {
            toggle_item_archive(context, *id);
        }
    };
    hooks.restore_item_from_trash = [&context, shown_id] {
        if (const auto id = shown_id()) {
            (void)command::restore_item_from_trash(context, *id);
        }
    };
    hooks.request_field_removal = [&context, page, send](const FieldRef& field) {
        if (page.isNull()) {
            return;
        }
        Details& details = page->controller().state();
        const DetailsModel& model = details.model;
        if (details.confirm_trash || details.removing_field || details.menu_open ||
            details.share_sheet || details.keep_sheet || details.keep_dialog) {
            return;
        }
        const bool ordinary = model.account_role == 2;
        if (model.trashed) {
            if (model.access == 2 && ordinary && send) {
                DetailsEvent event;
                event.tag = DetailsEventTag::AskDeleteForGood;
                event.item = details.item_id;
                send(event);
            }
            return;
        }
        if (model.access >= 1 && ordinary && details.selected() != nullptr) {
            std::optional<RemovalTarget> target;
            if (const std::shared_ptr<sync::SharedVault> vault = vault_of(context)) {
                if (auto guard = vault->lock()) {
                    auto item = vault::read_item_if_present(guard->store(), details.item_id);
                    if (item) {
                        target = removal_target(*item, field);
                    }
                }
            }
            if (target) {
                details.removing_field = std::move(target);
                page->render();
                return;
            }
        }
        if (model.access == 2 && ordinary && model.kind != 5) {
            details.confirm_trash = true;
            page->render();
        }
    };
    hooks.confirm_field_removal = [&context, page, send] {
        if (page.isNull()) {
            return;
        }
        Details& details = page->controller().state();
        std::optional<RemovalTarget> target = std::exchange(details.removing_field, std::nullopt);
        if (!target) {
            return;
        }
        page->render();
        const std::size_t remembered = details.selected_row;
        const std::shared_ptr<sync::SharedVault> vault = vault_of(context);
        if (vault == nullptr) {
            return;
        }
        std::expected<bool, vault::VaultError> changed = false;
        {
            auto guard = vault->lock();
            if (!guard) {
                return;
            }
            auto item = vault::read_item_if_present(guard->store(), details.item_id);
            if (!item) {
                changed = std::unexpected(item.error());
            } else if (clear_field(*item, *target)) {
                vault::touch_item(*item);
                auto saved = vault::save_item(guard->store(), *item);
                changed = saved ? std::expected<bool, vault::VaultError>(true)
                                : std::unexpected(saved.error());
            }
        }
        notice_vault_change(context);
        if (!changed) {
            platform::log_failure("could not save the item", changed.error().message());
            return;
        }
        if (!*changed || page.isNull()) {
            return;
        }
        std::erase_if(page->controller().state().revealed, [&target](const RevealedValue& shown) {
            return shown.field == target->field;
        });
        (void)page->refresh_item();
        Details& now = page->controller().state();
        const std::size_t rows = now.model.rows.size();
        now.selected_row = rows == 0 ? 0 : std::min(remembered, rows - 1);
        page->render();
        syncing::sync_now(context);
        if (send) {
            DetailsEvent event;
            event.tag = DetailsEventTag::FieldRemoved;
            event.item = now.item_id;
            send(event);
        }
    };
    hooks.trash_shown_item = [&context, page, send] {
        if (page.isNull()) {
            return;
        }
        page->controller().state().confirm_trash = false;
        page->render();
        const vault::ItemId id = page->controller().state().item_id;
        const std::shared_ptr<sync::SharedVault> vault = vault_of(context);
        if (vault == nullptr) {
            return;
        }
        std::expected<void, vault::VaultError> trashed;
        {
            auto guard = vault->lock();
            if (!guard) {
                return;
            }
            trashed = vault::trash_item(guard->store(), id, now_ms());
        }
        notice_vault_change(context);
        if (!trashed) {
            platform::log_failure("could not move the item to the trash",
                                  trashed.error().message());
            return;
        }
        syncing::sync_now(context);
        DetailsEvent event;
        event.tag = DetailsEventTag::Trashed;
        event.item = id;
        if (send) {
            send(event);
        }
    };
}

void on_details_event(CommandWindowView& window, framework::AppContext& context,
                      const DetailsEvent& event) {
    CommandWindow& record = window.record();
    DetailsView* page = shown_details(window);
    switch (event.tag) {
        case DetailsEventTag::GoBack:
            if (record.purge_prompt) {
                record.purge_prompt.reset();
                window.refresh();
                return;
            }
            close_detail_pages(window);
            return;
        case DetailsEventTag::Copied:
        case DetailsEventTag::Fill:
            (void)answer_details_event(window, context, event);
            return;
        case DetailsEventTag::Edit:
        case DetailsEventTag::EditField: {
            const auto opener = item_form_opener(context.globals());
            if (page == nullptr || opener == nullptr) {
                return;
            }
            const vault::ItemId id = page->controller().state().item_id;
            const std::optional<vault::FieldId> field = event.tag == DetailsEventTag::EditField
                                                            ? form_field_of(event.field.field)
                                                            : std::nullopt;
            if (field) {
                opener->edit_item_at_field(window, id, *field);
            } else {
                opener->edit_item(window, id);
            }
            return;
        }
        case DetailsEventTag::Move:
            if (page != nullptr) {
                const Details& shown = page->controller().state();
                window.callouts().open_move_to_space(record, shown.item_id, shown.icon);
            }
            return;
        case DetailsEventTag::History:
            if (page != nullptr) {
                const Details& shown = page->controller().state();
                window.callouts().open_history(
                    record, shown.item_id, shown.icon,
                    shown.model.access != 0 && shown.model.account_role == 2);
            }
            return;
        case DetailsEventTag::Duplicate:
            if (const std::optional<vault::ItemId> copy = duplicate_item(context, event.item)) {
                window.reload_vault_view();
                if (record.entries != nullptr) {
                    if (const auto index = record.entries->index_of(*copy)) {
                        (void)open_item(window, context, *index);
                    }
                }
                toast(window, context, i18n::translate("sharing.duplicated"));
            }
            return;
        case DetailsEventTag::Trashed:
            close_detail_pages(window);
            toast(window, context, i18n::translate("trash.moved"));
            return;
        case DetailsEventTag::FieldRemoved:
            toast(window, context, i18n::translate("details.fieldRemoved"),
                  i18n::translate("details.fieldRemovedHint"));
            return;
        case DetailsEventTag::AskDeleteForGood:
            if (ask_delete_for_good(record, event.item)) {
                window.refresh();
            }
            return;
        case DetailsEventTag::SearchTag:
            close_detail_pages(window);
            record.tag_filters = {QString::fromStdString(event.text)};
            record.kind_filter.reset();
            record.search_text.clear();
            window.show_search_text();
            window.rebuild_list();
            return;
        case DetailsEventTag::TogglePin:
            (void)set_view_pinned(window, context);
            return;
    }
}

}  // namespace vorlamen::command::details
