/*
 * Opens and closes the item form, the new-item picker and an item's share sheet in a command
 * window, and acts on what the form and the picker report. The openers build an `ItemForm`, from a
 * draft or from items read under the vault's lock, and pass it to `show_item_form`, which wires
 * its callbacks and places it among the window's child views. Events return through queued calls
 * to the `on_...` handlers, so a handler can remove the view that sent the event.
 * `install_item_form_openers` ties a window to the key action and the global requests, and
 * registers the port through which other views reach the form.
 */
#include "command/form/openers.h"

#include <QLineEdit>
#include <QPointer>

#include <algorithm>

#include "base/actions/actions.h"
#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "base/i18n/translate.h"
#include "command/details/details_events.h"
#include "command/details/details_page.h"
#include "command/details/fill_actions.h"
#include "command/details/item_form_opener.h"
#include "command/details/opening.h"
#include "command/form/form_suggestion_cache.h"
#include "command/form/item_form_view.h"
#include "command/form/picker/new_item_view.h"
#include "command/generator/generator_view.h"
#include "command/window/command_window_view.h"
#include "framework/app_context.h"
#include "platform/log.h"
#include "session/backup/backup_state.h"
#include "session/session.h"
#include "session/sync/sync_triggers.h"
#include "shared/forward/hide_app.h"
#include "sync/keys/key_ring.h"
#include "vault/store/items.h"
#include "window/new_item_requests.h"
#include "window/toast.h"

namespace vorlamen::command::form {

namespace {

// The open vault, or null while locked.
std::shared_ptr<sync::SharedVault> open_vault(framework::AppContext& context) {
    // The caller gets its own shared reference, so the vault object stays alive for the call even
    // if the session lets go of it.
    const auto* session = context.globals().find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

// The list is copied out of the cache, so it stays valid after the guard is released. A locked
// vault, a failed lock and a cache without a list all give an empty result.
std::vector<SpaceChoice> new_item_spaces(framework::AppContext& context) {
    const auto vault = open_vault(context);
    if (vault == nullptr) {
        return {};
    }
    FormSuggestionCache& cache = form_suggestion_cache(context);
    auto guard = vault->lock();
    if (!guard) {
        return {};
    }
    const auto spaces = cache.spaces(*vault, guard->store());
    return spaces != nullptr ? *spaces : std::vector<SpaceChoice>{};
}

// Looks through the whole stack, so a form covered by another view counts too.
bool form_shown(const CommandWindow& record) {
    return std::ranges::any_of(record.child_views, [](const auto& view) {
        return view->kind() == ChildViewKind::ItemForm;
    });
}

}  // namespace

// Starts a form with no stored item behind it. The spaces are in place before the fields are
// built, and the focus comes last, once there are fields to take it.
ItemForm ItemForm::new_from(const vault::Draft& draft, bool pinned,
                            framework::AppContext& context) {
    std::vector<SpaceChoice> spaces = new_item_spaces(context);
    ItemForm form = make_to_build(draft.kind, pinned, context);
    form.spaces = std::move(spaces);
    form.build_fields(draft);
    form.focus_first_field();
    return form;
}

// Reads under the vault's lock and builds outside it: the item is moved out of the inner block, so
// the guard is gone before the form and its draft are made. Nothing is returned when the vault is
// locked, the read fails or no item comes back, and no window is touched here.
std::optional<ItemForm> open_item_form_for_item(framework::AppContext& context,
                                                const vault::ItemId& id, bool pinned,
                                                std::optional<vault::SecretString> code_link) {
    const auto vault = open_vault(context);
    if (vault == nullptr) {
        return std::nullopt;
    }
    std::optional<vault::Item> item;
    {
        auto guard = vault->lock();
        if (!guard) {
            return std::nullopt;
        }
        // The trash check and the read see one snapshot and take the database's lock once.
        auto reading = guard->store().read_transaction();
        // A transaction that could not begin is turned into a failed read, so the single check
        // below covers both errors.
        auto read =
            reading ? vault::read_live_item(guard->store(), id) : std::unexpected(reading.error());
        if (read && reading) {
            (void)reading->commit();
        }
        if (!read) {
            platform::log_failure("could not read the item", read.error().message());
            return std::nullopt;
        }
        // Only a trashed item is reported as not found; one that is gone says nothing.
        if (read->trashed) {
            platform::log_failure("could not read the item",
                                  vault::VaultError::item_not_found(id).message());
        }
        // Whether a form opens rests on `item` alone; the branch above just writes to the log.
        if (!read->item) {
            return std::nullopt;
        }
        item = std::move(read->item);
    }
    ItemForm form = ItemForm::make_to_build(item->content.kind(), pinned, context);
    form.load_item(*item);
    vault::Draft draft = vault::Draft::from_item(*item, draft_locale());
    if (code_link) {
        // Set after `from_item`, so the link takes the place of the stored code in the draft.
        // `load_item` has already been given the item without it.
        draft.set(vault::FieldId::OneTimeCode, code_link->view());
        code_link.reset();
    }
    form.build_fields(draft);
    form.focus_first_field();
    return form;
}

// An id edits a stored item; a content kind starts a new draft, made for the page in the
// foreground when there is one. Null comes back when the item to edit cannot be read, and the
// window is then left as it was.
ItemFormView* open_item_form(CommandWindowView& window, framework::AppContext& context,
                             const FormTarget& target) {
    const bool pinned = is_pinned(context.globals());
    if (const auto* id = std::get_if<vault::ItemId>(&target)) {
        std::optional<ItemForm> form = open_item_form_for_item(context, *id, pinned);
        if (!form) {
            return nullptr;
        }
        return show_item_form(window, context, *std::move(form));
    }
    const auto kind = std::get<vault::ContentKind>(target);
    const std::optional<vault::Url> page = details::foreground_context(context.globals());
    const vault::Draft draft =
        vault::Draft::new_for_page(kind, page ? &*page : nullptr, draft_locale());
    return show_item_form(window, context, ItemForm::new_from(draft, pinned, context));
}

ItemFormView* open_item_form(CommandWindowView& window, framework::AppContext& context,
                             const vault::Draft& draft) {
    return show_item_form(window, context,
                          ItemForm::new_from(draft, is_pinned(context.globals()), context));
}

// The field is focused before the form is shown, replacing the first-field focus set while the
// form was built. The result of `focus_field` is ignored, so the form opens either way.
ItemFormView* open_item_form_at_field(CommandWindowView& window, framework::AppContext& context,
                                      const vault::ItemId& id, vault::FieldId field) {
    std::optional<ItemForm> form =
        open_item_form_for_item(context, id, is_pinned(context.globals()));
    if (!form) {
        return nullptr;
    }
    (void)form->focus_field(field);
    return show_item_form(window, context, *std::move(form));
}

ItemFormView* open_item_form_with_code(CommandWindowView& window, framework::AppContext& context,
                                       const vault::ItemId& id, vault::SecretString code_link) {
    std::optional<ItemForm> form =
        open_item_form_for_item(context, id, is_pinned(context.globals()), std::move(code_link));
    if (!form) {
        return nullptr;
    }
    ItemFormView* view = show_item_form(window, context, *std::move(form));
    // Set after the form is up, so a failed read leaves no mark behind. A save finds the mark and
    // takes the waiting link, while closing the form clears the mark without taking it.
    window.record().code_link_pending = true;
    return view;
}

// A single id goes to the ordinary form. Several are read under one lock, turned into drafts and
// merged into one form. A trashed item or a read error gives up the whole edit, but an id that
// `read_item` reports as not found is skipped: with one such id among three the edit opens on the
// other two, with one among two nothing opens.
ItemFormView* open_bulk_edit(CommandWindowView& window, framework::AppContext& context,
                             std::span<const vault::ItemId> ids) {
    if (ids.size() == 1) {
        return open_item_form(window, context, FormTarget{ids.front()});
    }
    const auto vault = open_vault(context);
    if (vault == nullptr || ids.empty()) {
        return nullptr;
    }
    std::vector<vault::Item> items;
    {
        auto guard = vault->lock();
        if (!guard) {
            return nullptr;
        }
        for (const vault::ItemId& id : ids) {
            auto trashed = vault::item_trashed_at(guard->store(), id);
            if (!trashed) {
                platform::log_failure("could not read the items", trashed.error().message());
                return nullptr;
            }
            if (trashed->has_value()) {
                platform::log_failure("could not read the items",
                                      vault::VaultError::item_not_found(id).message());
                return nullptr;
            }
            auto read = vault::read_item(guard->store(), id);
            if (!read) {
                if (read.error().kind() == vault::VaultErrorKind::ItemNotFound) {
                    continue;
                }
                platform::log_failure("could not read the items", read.error().message());
                return nullptr;
            }
            items.push_back(*std::move(read));
        }
    }
    if (items.size() < 2) {
        return nullptr;
    }
    // Taken once for all drafts, so `values_differ` below compares the items' values and not two
    // ways of writing them.
    const vault::DraftLocale locale = draft_locale();
    std::vector<vault::Draft> drafts;
    drafts.reserve(items.size());
    for (const vault::Item& item : items) {
        drafts.push_back(vault::Draft::from_item(item, locale));
    }
    std::optional<vault::Draft> merged = vault::Draft::merge_for_bulk_edit(drafts);
    if (!merged) {
        return nullptr;
    }
    ItemForm form = ItemForm::make(merged->kind, is_pinned(context.globals()), context);
    BulkEdit bulk;
    for (const vault::Item& item : items) {
        // The `updated_at` read with the item goes along with its id, so the form knows which
        // state of each item its merged draft was made from.
        bulk.items.push_back({item.id, item.updated_at});
        bulk.kinds_differ = bulk.kinds_differ || item.content.kind() != merged->kind;
        // Comparing with the first title is enough: if each one equals it, they all equal each
        // other. The flags only ever turn on, so one differing item settles them.
        bulk.titles_differ = bulk.titles_differ || !(item.title == items.front().title);
    }
    bulk.merged = *merged;
    form.bulk = std::move(bulk);
    form.build_fields(*merged);
    // Has to follow `build_fields`, because the hint is put on inputs that already exist. A field
    // whose values differ between the items gets the hint as its placeholder; a field without an
    // input is passed over.
    for (const vault::FieldId id : form_fields_of_kind(merged->kind)) {
        if (!vault::values_differ(drafts, id)) {
            continue;
        }
        if (const auto found = form.inputs.find(id); found != form.inputs.end()) {
            found->second.placeholder_key = "bulk.differs";
            found->second.placeholder = i18n::translate_text_key(found->second.placeholder_key);
        }
    }
    form.focus_first_field();
    return show_item_form(window, context, std::move(form));
}

// Takes over the form and returns the view that now shows it, never null. The window's record owns
// that view, so the pointer is good only until the view is removed from the stack.
ItemFormView* show_item_form(CommandWindowView& window, framework::AppContext& context,
                             ItemForm form) {
    QPointer<CommandWindowView> host(&window);
    // The callback can be called after the window is gone, so it holds a `QPointer`, which turns
    // null when the window is deleted. `context` is held by reference and must outlive the
    // callback. `event` is copied into the queued call, as the sender's object may no longer exist
    // when that call runs.
    form.send = [host, &context](const ItemFormEvent& event) {
        if (host.isNull()) {
            return;
        }
        // Later: the form that sends this must not be dropped while it runs.
        QMetaObject::invokeMethod(
            host,
            [host, &context, event] {
                if (!host.isNull()) {
                    on_item_form_event(*host, context, event);
                }
            },
            Qt::QueuedConnection);
    };
    form.hooks.save = [host, &context](ItemForm& shown) {
        // Field problems and changes elsewhere show in the form; any other failure here.
        if (shown.save(context) == SaveOutcome::Failed && !host.isNull()) {
            (void)window::show_toast(QString::fromStdString(i18n::translate("errors.internal")),
                                     std::nullopt, host.data(), context);
        }
        // True for every outcome, a failed save included, so the result does not tell the caller
        // whether anything was stored.
        return true;
    };
    window.close_menu();
    // A form already shown takes the new one in place, keeping the widgets both need.
    ItemFormView* shown = nullptr;
    for (const auto& view : window.record().child_views) {
        if (view->kind() == ChildViewKind::ItemForm) {
            shown = static_cast<ItemFormView*>(view.get());
        }
    }
    if (shown != nullptr) {
        shown->show_form(std::move(form));
    } else {
        auto view = std::make_unique<ItemFormView>(context, std::move(form));
        // Fetched before the move below, which leaves `view` empty.
        shown = view.get();
        push_child_view(window.record(), std::move(view));
    }
    window.refresh();
    window.focus_current_view();
    return shown;
}

void refocus_form(ItemFormView& view) {
    view.focus();
}

// Removes every form in the stack, then brings the views beneath up to date. When there was none
// it returns before touching the link mark, the pin or the focus, so a queued close that arrives
// after the form has gone changes nothing.
void close_item_form(CommandWindowView& window, framework::AppContext& context) {
    CommandWindow& record = window.record();
    bool removed = false;
    while (remove_child_view(record, ChildViewKind::ItemForm)) {
        removed = true;
    }
    if (!removed) {
        return;
    }
    record.code_link_pending = false;
    // The pin may have changed while the form showed: the view beneath shows it as it is now.
    const bool pinned = is_pinned(context.globals());
    // The generator is told through its setter. The details page has its state written first and
    // is rendered afterwards, so that the drawing shows the new value.
    for (const auto& view : record.child_views) {
        if (view->kind() == ChildViewKind::Generator) {
            if (auto* generator = static_cast<generator::GeneratorPage*>(view.get())->view()) {
                generator->set_pinned(pinned);
            }
        } else if (view->kind() == ChildViewKind::Details) {
            if (auto* page = static_cast<details::DetailsPage*>(view.get())->view()) {
                page->controller().state().pinned = pinned;
                page->render();
            }
        }
    }
    window.refresh();
    // The stack is in kind order: the view on top is the generator, else the picker, the
    // details, the review, or none (then the search field).
    window.focus_current_view();
}

namespace {

// A details page anywhere in the stack counts, not just the one on top. A page without a view
// shows no item and does not match.
bool details_show(const CommandWindow& record, const vault::ItemId& id) {
    return std::ranges::any_of(record.child_views, [&id](const auto& view) {
        if (view->kind() != ChildViewKind::Details) {
            return false;
        }
        const auto* page = static_cast<const details::DetailsPage*>(view.get());
        return page->view() != nullptr && page->view()->controller().state().item_id == id;
    });
}

bool holds(const CommandWindow& record, ChildViewKind kind) {
    return std::ranges::any_of(record.child_views,
                               [kind](const auto& view) { return view->kind() == kind; });
}

void show_saved_toast(CommandWindowView& window, framework::AppContext& context,
                      const std::string& message) {
    (void)window::show_toast(QString::fromStdString(message), std::nullopt, &window, context);
}

}  // namespace

// Runs from the queued call made in `show_item_form`, after the sending form's own code has
// returned, which is why the form can be removed here.
void on_item_form_event(CommandWindowView& window, framework::AppContext& context,
                        const ItemFormEvent& event) {
    CommandWindow& record = window.record();
    switch (event.tag) {
        case ItemFormEvent::Closed:
            close_item_form(window, context);
            return;
        case ItemFormEvent::Saved: {
            // Must come before `close_item_form`, which clears the mark; in the other order the
            // waiting link would never be taken.
            if (record.code_link_pending) {
                record.code_link_pending = false;
                // The link the form served is dropped, its secret wiped.
                (void)details::take_code_link_waiting(context);
            }
            // The picker and the generator go before the form does, so the refresh and focus in
            // `close_item_form` work on a stack without them and the focus cannot land on either.
            remove_child_view(record, ChildViewKind::NewItem);
            remove_child_view(record, ChildViewKind::Generator);
            close_item_form(window, context);
            window.reload_vault_view();
            // With the security list up and no details page, the saved item is not opened, so the
            // user stays on that list.
            const bool review_only = holds(record, ChildViewKind::SecurityList) &&
                                     !holds(record, ChildViewKind::Details);
            // Searched after the reload above, because `open_item` takes a position and that
            // position has to belong to the list as it stands now. An item already in a details
            // page is not opened again, and one the list does not hold is left alone.
            if (!review_only && !details_show(record, event.item) && record.entries != nullptr) {
                const auto entries = record.entries->entries();
                const auto found = std::ranges::find_if(
                    entries, [&event](const ListEntry& entry) { return entry.id == event.item; });
                if (found != entries.end()) {
                    details::open_item(window, context,
                                       static_cast<std::size_t>(found - entries.begin()));
                }
            }
            show_saved_toast(window, context, i18n::translate("form.saved"));
            return;
        }
        case ItemFormEvent::SavedMany:
            close_item_form(window, context);
            // Nothing was saved, so the form closes without a reload, a sync or a message.
            if (event.count == 0) {
                return;
            }
            window.reload_vault_view();
            syncing::sync_now(context);
            show_saved_toast(
                window, context,
                event.count == 1
                    ? i18n::translate("bulk.savedOne")
                    : i18n::translate("bulk.saved", {{"count", std::to_string(event.count)}}));
            return;
        case ItemFormEvent::TogglePin: {
            // The window is decorated again and the choice kept in the settings.
            const bool pinned = details::set_view_pinned(window, context);
            // Each form keeps its own `pinned` value, so it has to be given the new one and drawn
            // again.
            for (const auto& view : record.child_views) {
                if (view->kind() == ChildViewKind::ItemForm) {
                    auto* form = static_cast<ItemFormView*>(view.get());
                    form->form().pinned = pinned;
                    form->render();
                }
            }
            return;
        }
    }
}

// Puts the picker on the stack. Its choice reaches `on_new_item_chosen` through a queued call,
// because that handler may remove the picker, which must not happen while the picker's own code is
// still running.
void open_new_item(CommandWindowView& window, framework::AppContext& context) {
    QPointer<CommandWindowView> host(&window);
    picker::NewItem state;
    state.send = [host, &context](const picker::NewItemChosen& chosen) {
        if (host.isNull()) {
            return;
        }
        QMetaObject::invokeMethod(
            host,
            [host, &context, chosen] {
                if (!host.isNull()) {
                    on_new_item_chosen(*host, context, chosen);
                }
            },
            Qt::QueuedConnection);
    };
    window.close_menu();
    push_child_view(window.record(),
                    std::make_unique<picker::NewItemView>(context, std::move(state)));
    window.refresh();
    window.focus_current_view();
}

// A choice without a kind closes the picker and gives the focus to the search field, provided a
// picker was there to remove. With a kind the picker is not removed here, so closing the form can
// lead back to it; a save takes it away.
void on_new_item_chosen(CommandWindowView& window, framework::AppContext& context,
                        const picker::NewItemChosen& chosen) {
    if (chosen.kind) {
        open_item_form(window, context, FormTarget{*chosen.kind});
        return;
    }
    if (remove_child_view(window.record(), ChildViewKind::NewItem)) {
        window.focus_search();
        window.refresh();
    }
}

// Brings up the item's details and then their share sheet. The request is dropped while a lock
// view or a form is up, or when the current list does not hold the item.
void open_item_share(CommandWindowView& window, framework::AppContext& context,
                     const vault::ItemId& id) {
    CommandWindow& record = window.record();
    if (record.lock_view != nullptr || form_shown(record) || record.entries == nullptr) {
        return;
    }
    const auto entries = record.entries->entries();
    if (std::ranges::none_of(entries, [&id](const ListEntry& entry) { return entry.id == id; })) {
        return;
    }
    // Done after the checks, so a refused request leaves the picker, the other views and the
    // prompts as they were.
    remove_child_view(record, ChildViewKind::NewItem);
    remove_child_view(record, ChildViewKind::MoveToSpace);
    remove_child_view(record, ChildViewKind::ItemHistory);
    record.purge_prompt.reset();
    record.trash_prompt.reset();
    // A lambda because the page is looked up twice: `open_details_page` can change the stack, so a
    // pointer found before that call must not be used after it.
    const auto details_of = [&record]() -> details::DetailsPage* {
        for (const auto& view : record.child_views) {
            if (view->kind() == ChildViewKind::Details) {
                return static_cast<details::DetailsPage*>(view.get());
            }
        }
        return nullptr;
    };
    details::DetailsPage* page = details_of();
    // A page already on this item is kept as it is; otherwise, one is opened for the item.
    if (page == nullptr || page->view() == nullptr ||
        !(page->view()->controller().state().item_id == id)) {
        if (!details::open_details_page(window, context, id)) {
            window.refresh();
            return;
        }
        page = details_of();
    }
    window.refresh();
    if (page == nullptr || page->view() == nullptr) {
        return;
    }
    details::DetailsController& controller = page->view()->controller();
    const details::Details& state = controller.state();
    // The hook toggles, so calling it with the share sheet already up would close the sheet. The
    // other tests keep the sheet from opening over a menu, a confirmation or a dialog in progress.
    const bool idle = !state.share_sheet && !state.keep_sheet && !state.menu_open &&
                      !state.confirm_trash && !state.removing_field && !state.keep_dialog;
    if (idle && controller.hooks().toggle_share_sheet) {
        controller.hooks().toggle_share_sheet();
    }
}

namespace {

// The form's side of `details::ItemFormOpener`.
class FormOpener final : public details::ItemFormOpener {
  public:
    explicit FormOpener(framework::AppContext& context) : context_(context) {}
    void edit_item(CommandWindowView& window, const vault::ItemId& id) override {
        open_item_form(window, context_, FormTarget{id});
    }
    void edit_item_at_field(CommandWindowView& window, const vault::ItemId& id,
                            vault::FieldId field) override {
        open_item_form_at_field(window, context_, id, field);
    }
    void edit_item_with_code(CommandWindowView& window, const vault::ItemId& id,
                             vault::SecretString link) override {
        open_item_form_with_code(window, context_, id, std::move(link));
    }
    void open_item_share(CommandWindowView& window, const vault::ItemId& id) override {
        // The `form::` prefix is needed here and in the members below that share a free function's
        // name: the bare name would find the member itself.
        form::open_item_share(window, context_, id);
    }
    void open_new_item(CommandWindowView& window) override {
        form::open_new_item(window, context_);
    }
    vault::DraftLocale draft_locale() const override { return form::draft_locale(); }
    bool open_new_from(CommandWindowView& window, const vault::Draft& draft, bool pinned) override {
        return show_item_form(window, context_, ItemForm::new_from(draft, pinned, context_)) !=
               nullptr;
    }
    // The caller does not own the returned target, which lasts no longer than the form view it
    // comes from.
    generator::GeneratedPasswordTarget* open_new_login(CommandWindowView& window,
                                                       bool pinned) override {
        const std::optional<vault::Url> page = details::foreground_context(context_.globals());
        const vault::Draft draft = vault::Draft::new_for_page(
            vault::ContentKind::Login, page ? &*page : nullptr, form::draft_locale());
        ItemFormView* view =
            show_item_form(window, context_, ItemForm::new_from(draft, pinned, context_));
        return view != nullptr ? &view->password_target() : nullptr;
    }

  private:
    // Must outlive the opener, which is itself stored in the globals of this context.
    framework::AppContext& context_;
};

}  // namespace

void install_item_form_openers(CommandWindowView& window, framework::AppContext& context) {
    QPointer<CommandWindowView> host(&window);
    context.keys().on_action<command_window::CreateItem>(
        &window, [host, &context](const command_window::CreateItem&) {
            if (host.isNull() || host->record().lock_view != nullptr) {
                return framework::Handling::Declined;
            }
            // The picker opens from the bare window, over the details, or when a picker is already
            // on top. With any other view on top the key is declined.
            const ChildView* top = shown_child_view(host->record());
            if (top != nullptr && top->kind() != ChildViewKind::Details &&
                top->kind() != ChildViewKind::NewItem) {
                return framework::Handling::Declined;
            }
            open_new_item(*host, context);
            return framework::Handling::Handled;
        });
    framework::AppGlobals& globals = context.globals();
    // The subscriptions end with the window.
    auto requests = globals.observe<NewItemRequests>(&window, [host, &context](const auto&) {
        // Wider than the key's rule in one way and narrower in another: a form anywhere in the
        // stack stops the request, but a different view on top does not.
        if (host.isNull() || host->record().lock_view != nullptr ||
            open_vault(context) == nullptr || form_shown(host->record())) {
            return;
        }
        open_new_item(*host, context);
    });
    auto backup = globals.observe<backup::State>(&window, [host, &context](const auto&) {
        if (host.isNull() || host->record().lock_view != nullptr ||
            open_vault(context) == nullptr) {
            return;
        }
        // Looks before it takes, so a request with another tag is left in place. The state is
        // shared by all windows that observe it, so the take can come back empty, and its result
        // is tested again before use.
        const auto* pending = backup::find_backup_state(context);
        if (pending == nullptr || pending->dialog_request.tag != 1) {
            return;
        }
        if (const auto request = backup::take_backup_dialog_request(context);
            request && request->tag == 1) {
            open_item_share(*host, context, request->item);
        }
    });
    // Detached so that the subscriptions do not end with these two local handles when the function
    // returns.
    requests.detach();
    backup.detach();
    // The list and the details reach the form through the port; one opener serves every window.
    if (details::item_form_opener(globals) == nullptr) {
        globals.set(details::ItemFormOpenerGlobal{std::make_shared<FormOpener>(context)});
    }
}

}  // namespace vorlamen::command::form
