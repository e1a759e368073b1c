/*
 * Turns input on the details page's share and keep sheets into changes of the shared `Details`
 * state, starts account work through the injected service callbacks, and redraws. An operation
 * runs from `start` through a `Ticket` to `apply_started`, while a list load runs through `await`
 * to one of the two load handlers; both deliver a new access answer to `apply_share_answer`. Late
 * answers are sorted by the generation number that each opening of the share sheet takes, and the
 * sheet's `busy` flag keeps a second operation from starting beside a running one. Callbacks hold
 * the controller weakly, so it has to be owned by a `shared_ptr`. The last function binds the
 * callbacks to the running session.
 */
#include "command/details/share_controller.h"

#include <QString>
#include <algorithm>
#include <utility>
#include <variant>

#include "account/accounts.h"
#include "account/error_text.h"
#include "base/i18n/translate.h"
#include "session/backup/account_items.h"
#include "session/backup/backup_state.h"
#include "session/backup/keeper_steps.h"
#include "session/sync/sync_triggers.h"
#include "sync/records/people.h"
#include "vault/base/unicode.h"
#include "window/toast.h"

namespace vorlamen::command::details {
namespace {

using backup::ShareOperation;
using backup::ShareRow;

// An error that carries no server code is never taken for "not_found"; the pointer has to be
// tested before the comparison reads it.
bool is_not_found(const sync::AccountErrorKind& error) {
    const std::string* code = error.server_code();
    return code != nullptr && *code == "not_found";
}

std::string error_text(const sync::AccountErrorKind& error) {
    return i18n::translate(error_message_key(error));
}

// The task is detached and `apply` runs after the caller has returned, so `apply` must own what it
// captures: a weak pointer and values, never references to the caller's locals.
template <class T, class Apply>
void await(backup::AccountFuture<T> future, QObject* owner, Apply apply) {
    std::move(future)
        .then(
            owner,
            [apply = std::move(apply)](framework::TaskResult<backup::AccountResult<T>> r) mutable {
                // `settled` folds the task's own result and the account result inside it into one
                // `AccountResult`, so the handlers have a single error path.
                apply(backup::settled(std::move(r)));
            })
        .detach();
}

}  // namespace

// One started operation: the port the landed start holds weakly, carrying the generation and
// address of its start, so answers of a closed or reopened sheet are told apart.
class ShareController::Ticket final : public backup::ShareSheetPort {
  public:
    Ticket(std::weak_ptr<ShareController> owner, Started started)
        : owner_(std::move(owner)), started_(std::move(started)) {}
    backup::ShareSheet& sheet() override {
        if (auto alive = owner_.lock()) {
            return alive->sheet();
        }
        // A reference has to be returned even when the controller is gone. Writes then land in
        // this ticket's own blank record, which lives as long as the ticket does.
        return gone_;
    }
    void render() override {
        if (auto alive = owner_.lock()) {
            alive->render();
        }
    }
    void apply_outcome(backup::AccountResult<backup::ShareAnswer> outcome) override {
        auto alive = owner_.lock();
        if (!alive) {
            return;
        }
        // Keep this ticket alive while its answer is applied.
        auto self = std::find_if(alive->tickets_.begin(), alive->tickets_.end(),
                                 [this](const auto& t) { return t.get() == this; });
        // `tickets_` may hold the last strong reference, because the running start keeps its port
        // weakly. Erasing the entry without `held` could destroy this object, and `started_` with
        // it, before the call below reads it.
        std::shared_ptr<Ticket> held;
        if (self != alive->tickets_.end()) {
            held = *self;
            alive->tickets_.erase(self);
        }
        alive->apply_started(started_, std::move(outcome));
    }

  private:
    std::weak_ptr<ShareController> owner_;
    Started started_;
    backup::ShareSheet gone_;
};

ShareController::ShareController(DetailsController& controller, ShareServices services,
                                 QObject* owner)
    : controller_(controller), services_(std::move(services)), owner_(owner) {}

void ShareController::install_hooks(DetailsHooks& hooks) {
    // `weak_from_this` gives an empty pointer until a `shared_ptr` owns the controller, so the
    // hooks are set by this separate call and not by the constructor. Once the controller is gone,
    // a hook does nothing.
    std::weak_ptr<ShareController> weak = weak_from_this();
    hooks.toggle_share_sheet = [weak] {
        if (auto c = weak.lock()) {
            c->toggle_share_sheet();
        }
    };
    hooks.move_share_selection = [weak](int step) {
        if (auto c = weak.lock()) {
            c->move_share_selection(step);
        }
    };
    // The page has dropped the sheet already.
    hooks.close_share_sheet = [weak] {
        // `close_share_sheet` would not do here: it returns early when no sheet is open, and the
        // focus move and redraw would be skipped.
        if (auto c = weak.lock()) {
            if (c->view_.focus_view) {
                c->view_.focus_view();
            }
            c->redraw();
        }
    };
    hooks.start_share_list_load = [weak] {
        if (auto c = weak.lock()) {
            c->start_share_list_load();
        }
    };
    hooks.close_share_menu = [weak] {
        if (auto c = weak.lock()) {
            c->close_share_menu();
        }
    };
    hooks.close_keep_sheet = [weak] {
        if (auto c = weak.lock()) {
            c->close_keep_sheet();
        }
    };
    hooks.close_row_menu = [weak] {
        if (auto c = weak.lock()) {
            c->close_row_menu();
        }
    };
}

// Every callback in `view_` may be unset, here and in the other methods, so each is tested before
// it is called.
void ShareController::redraw() const {
    if (view_.render) {
        view_.render();
    }
}

// --- opening and closing ------------------------------------------------------------------------

void ShareController::toggle_share_sheet() {
    Details& d = state();
    // Role 2 gets the share sheet and any other role is routed to the keep sheet, which
    // `open_keep_sheet` refuses unless the role is 0. With role 1 and no keep sheet open, the
    // toggle therefore changes nothing.
    if (d.model.account_role != 2) {
        if (d.keep_sheet) {
            close_keep_sheet();
        } else {
            open_keep_sheet();
        }
        return;
    }
    if (d.share_sheet) {
        close_share_sheet();
        return;
    }
    // The access test comes after the closing branch, so a sheet that is already open can still be
    // closed when access is no longer 2.
    if (d.model.access != 2) {
        return;
    }
    d.menu_open = false;
    // Each opening takes a fresh number. If a sheet opened as 4 is closed and reopened as 5, an
    // answer that still carries 4 fails `sheet_matches` and leaves the new sheet alone.
    d.share_generation += 1;
    DetailsShareSheet sheet;
    sheet.item = d.item_id;
    sheet.generation = d.share_generation;
    // A list kept from an earlier load is shown at once while the reload runs. Without one,
    // `shows_access` stays false until `apply_share_answer` delivers the first list.
    sheet.shows_access = d.share_list.has_value();
    if (d.share_list) {
        sheet.rows = d.share_list->grantees;
    }
    if (services_.invitations) {
        sheet.invitations = services_.invitations(d.item_id);
    }
    d.share_sheet = std::move(sheet);
    d.share_list_state.failed = false;
    // The new sheet and its generation are stored before this call, because the reload takes its
    // number from the state and its answer is dropped unless a sheet with that number is open.
    reload_share_access();
    share_input_.clear();
    if (view_.set_share_input) {
        view_.set_share_input(share_input_);
    }
    if (view_.focus_share_input) {
        view_.focus_share_input();
    }
    redraw();
}

// Closing cancels no running operation and keeps the share list. A late success still updates that
// list, and a late failure is told by a toast instead of on the sheet.
void ShareController::close_share_sheet() {
    if (!state().share_sheet) {
        return;
    }
    state().share_sheet.reset();
    if (view_.focus_view) {
        view_.focus_view();
    }
    redraw();
}

void ShareController::open_keep_sheet() {
    Details& d = state();
    if (d.model.account_role != 0 || d.model.trashed || d.keep_sheet || d.keep_dialog) {
        return;
    }
    d.menu_open = false;
    // The share sheet is dropped directly and not through `close_share_sheet`, since the focus
    // move and the redraw at the end of this method serve both changes.
    d.share_sheet.reset();
    d.keep_counter += 1;
    DetailsKeepSheet sheet;
    if (services_.keepers) {
        const backup::ItemKeepers rows = services_.keepers(d.item_id);
        std::vector<std::string> keepers;
        std::vector<std::string> invited;
        for (const auto& keeper : rows.keepers) {
            keepers.push_back(keeper.email);
        }
        for (const auto& invitation : rows.invitations) {
            invited.push_back(invitation.email);
        }
        // Keepers and invitations go in as two lists because a key carries its kind as a prefix:
        // the same address in both gives two different keys.
        sheet.row_keys = row_keys(keepers, invited);
    }
    sheet.generation = d.keep_counter;
    d.keep_sheet = std::move(sheet);
    // The page's flag repeats the sheet's `row_menu_open`. The methods here change the two
    // together; setting one alone would leave the page and the sheet disagreeing about an open
    // menu.
    d.keep_row_menu_open = false;
    if (services_.update_backup_people) {
        services_.update_backup_people(d.item_id);
    }
    if (view_.focus_keep_input) {
        view_.focus_keep_input();
    }
    redraw();
}

void ShareController::close_keep_sheet() {
    if (!state().keep_sheet) {
        return;
    }
    state().keep_sheet.reset();
    state().keep_row_menu_open = false;
    if (view_.focus_view) {
        view_.focus_view();
    }
    redraw();
}

void ShareController::close_row_menu() {
    Details& d = state();
    if (!d.keep_sheet || !d.keep_sheet->row_menu_open) {
        return;
    }
    d.keep_sheet->row_menu_open = false;
    d.keep_row_menu_open = false;
    if (view_.focus_keep_input) {
        view_.focus_keep_input();
    }
    redraw();
}

// --- the access list ----------------------------------------------------------------------------

void ShareController::start_share_list_load() {
    // An unset `can_load` counts as a yes. Marking the load as failed makes `share_count_known`
    // true, so the count does not wait for a list that will not come.
    if (!services_.load_access || (services_.can_load && !services_.can_load())) {
        // No list comes: the count stands as the item's own record gives it.
        state().share_list_state.failed = true;
        return;
    }
    std::weak_ptr<ShareController> weak = weak_from_this();
    // No generation is captured because this load belongs to the page and may end with no sheet
    // open. Its handler decides by what the state holds when the answer arrives.
    await(services_.load_access(state().item_id), owner_.data(), [weak](auto result) {
        if (auto c = weak.lock()) {
            c->on_share_list_loaded(std::move(result));
        }
    });
}

// Unlike the page's own load, a reload that cannot start changes nothing: the list on show stays
// and no failure is recorded. Its answer counts only for the sheet opened under the current
// generation.
void ShareController::reload_share_access() {
    if (!services_.load_access || (services_.can_load && !services_.can_load())) {
        return;
    }
    state().share_list_state.failed = false;
    const std::uint64_t generation = state().share_generation;
    std::weak_ptr<ShareController> weak = weak_from_this();
    await(services_.load_access(state().item_id), owner_.data(), [weak, generation](auto result) {
        if (auto c = weak.lock()) {
            c->on_share_sheet_loaded(std::move(result), generation);
        }
    });
}

void ShareController::on_share_list_loaded(backup::AccountResult<sync::ItemAccess> result) {
    Details& d = state();
    // Set before the branches, so the load counts as ended whether it failed, was dropped or was
    // applied.
    d.share_list_state.ended = true;
    if (!result) {
        // A failed load is told by the count alone; nothing is logged.
        d.share_list_state.failed = true;
        redraw();
        return;
    }
    // The page's load gives way to anything newer. A list already present came from the sheet's
    // load or from an operation, and a busy sheet has an operation running that this older answer
    // must not overtake.
    if (d.share_list || (d.share_sheet && d.share_sheet->busy)) {
        return;
    }
    apply_share_answer(*result);
    redraw();
}

void ShareController::on_share_sheet_loaded(backup::AccountResult<sync::ItemAccess> result,
                                            std::uint64_t generation) {
    Details& d = state();
    // `sheet_matches` has to come first, since it also proves that `share_sheet` holds a value
    // before `busy` is read. An answer that meets a running operation is dropped.
    if (!sheet_matches(generation) || d.share_sheet->busy) {
        return;
    }
    d.share_list_state.ended = true;
    if (!result) {
        d.share_list_state.failed = true;
        // A "not_found" answer marks the load as failed like any other error, but puts no error
        // text on the sheet.
        if (!is_not_found(result.error())) {
            d.share_sheet->error = error_text(result.error());
        }
        redraw();
        return;
    }
    apply_share_answer(*result);
    redraw();
}

std::optional<SpaceGroups> ShareController::space_groups_of(const sync::ItemAccess& answer) const {
    if (!answer.owner_space || !services_.space_groups) {
        return std::nullopt;
    }
    return services_.space_groups(answer.owner_space);
}

// The sheet keeps its own copy of the rows, so list and copy are replaced together. Row numbers
// are checked against the list, and a stale copy would let a number mean another grantee on the
// sheet. `share_names` goes into the same build, so that typed names are looked up among the names
// of the latest answer.
void ShareController::apply_share_answer(const sync::ItemAccess& answer) {
    Details& d = state();
    d.share_list = build_share_access(answer, space_groups_of(answer), d.share_names);
    if (d.share_sheet) {
        d.share_sheet->shows_access = true;
        d.share_sheet->rows = d.share_list->grantees;
    }
}

// --- the panel ----------------------------------------------------------------------------------

ShareSuggestionList ShareController::current_share_suggestions() const {
    // The suggestions are worked out anew on each call from the sheet, the list and the text. An
    // index is good only until one of these changes, which is why `pick_share_suggestion` checks
    // its index again.
    const Details& d = details();
    return details::current_share_suggestions(d.share_sheet ? &*d.share_sheet : nullptr,
                                              d.share_list ? &*d.share_list : nullptr, share_input_,
                                              i18n::translate("details.everyone"));
}

void ShareController::move_share_selection(int delta) {
    Details& d = state();
    if (!d.share_sheet) {
        return;
    }
    // The window's up and down reach the page first: with a menu open they move its highlight.
    if (d.share_sheet->menu) {
        step_share_menu(delta);
        return;
    }
    const std::size_t suggestions = current_share_suggestions().size();
    const std::size_t grantees = d.share_list ? d.share_list->grantees.size() : 0;
    // Only the grantees are counted here; the sheet passed along holds the invitations itself. A
    // returned row is the one to scroll into view, and no value means there is nothing to scroll.
    const auto row = details::move_share_selection(*d.share_sheet, grantees, suggestions, delta);
    if (row && view_.scroll_to_row) {
        view_.scroll_to_row(*row);
    }
    redraw();
}

void ShareController::on_share_input_changed(const std::string& text) {
    // The methods that set the text themselves change `share_input_` before they tell the view. If
    // the view reports that text back, it compares equal here, and the pick just made and the
    // sheet's error are left as they are.
    if (text == share_input_) {
        return;
    }
    share_input_ = text;
    Details& d = state();
    if (!d.share_sheet) {
        return;
    }
    DetailsShareSheet& sheet = *d.share_sheet;
    sheet.focus = ShareFocus::Input;
    sheet.invalid = false;
    sheet.error.reset();
    sheet.highlighted_suggestion = 0;
    // A pick lasts only while the text is exactly its label. After picking "Team", typing one more
    // letter drops it, and sending then goes by the text.
    if (sheet.picked && sheet.picked->label != text) {
        sheet.picked.reset();
    }
    redraw();
}

void ShareController::on_share_input_enter() {
    Details& d = state();
    if (!d.share_sheet) {
        return;
    }
    const DetailsShareSheet& sheet = *d.share_sheet;
    if (sheet.focus == ShareFocus::Row) {
        const std::size_t grantees = d.share_list ? d.share_list->grantees.size() : 0;
        // Grantees and invitations share one row numbering, grantees first. With 3 grantees,
        // selected row 4 is invitation 4 - 3 = 1. `open_share_menu` checks the upper bound, so a
        // row past the end opens no menu.
        if (sheet.selected_row < grantees) {
            open_share_menu(MenuSection::Grantee, sheet.selected_row);
        } else {
            open_share_menu(MenuSection::Invitation, sheet.selected_row - grantees);
        }
        return;
    }
    const std::size_t count = current_share_suggestions().size();
    if (count == 0) {
        submit_share_input();
    } else {
        // The highlight may point past a list that has become shorter: with 2 suggestions and a
        // highlight of 5, index 1 is picked. `count - 1` cannot wrap, because zero was handled
        // above.
        pick_share_suggestion(std::min(count - 1, sheet.highlighted_suggestion));
    }
}

void ShareController::pick_share_suggestion(std::size_t index) {
    Details& d = state();
    if (!d.share_sheet) {
        return;
    }
    const ShareSuggestionList list = current_share_suggestions();
    if (index >= list.size()) {
        return;
    }
    const auto& candidate = *list.items[index].candidate;
    d.share_sheet->picked = PickedRecipient{candidate.label, candidate.recipient};
    d.share_sheet->focus = ShareFocus::Input;
    // Stored before the view is told, so that a change reported back by the view is recognised as
    // no change and does not reset the sheet.
    share_input_ = candidate.label;
    if (view_.set_share_input) {
        view_.set_share_input(share_input_);
    }
    redraw();
}

// The recipient is looked for in a fixed order: the picked suggestion, a suggestion whose label
// equals the trimmed text, a group name among `share_names`, and last an e-mail address. The first
// hit decides, so text that matches a group's name is never treated as an address.
void ShareController::submit_share_input() {
    Details& d = state();
    const std::string trimmed(vault::trim(share_input_));
    std::optional<account::sharing::ShareRecipient> exact;
    if (d.share_list) {
        const ShareSuggestionList list = current_share_suggestions();
        for (const auto& item : list.items) {
            if (item.candidate->label == trimmed) {
                exact = item.candidate->recipient;
                break;
            }
        }
    }
    if (trimmed.empty() || !d.share_sheet || d.share_sheet->busy) {
        return;
    }
    DetailsShareSheet& sheet = *d.share_sheet;
    std::optional<account::sharing::ShareRecipient> recipient;
    if (sheet.picked) {
        recipient = std::move(sheet.picked->recipient);
        sheet.picked.reset();
    } else {
        recipient = std::move(exact);
    }
    // Captures by reference, which holds because it is called only before this method returns. It
    // sends no e-mail along, since a group is addressed by its id.
    const auto circle = [&](const vault::IdBytes& id) {
        ShareOperation operation;
        operation.kind = ShareOperation::Kind::CircleLevel;
        operation.level = sheet.level;
        operation.payload = ShareOperation::Grantee{sync::GranteeType::Group, id};
        start(std::move(operation), true, std::nullopt);
    };
    if (recipient) {
        // A suggestion carries its own id: no name is looked up.
        if (const auto id = reference_id(recipient->reference)) {
            circle(*id);
        } else {
            sheet.invalid = true;
            redraw();
        }
        return;
    }
    // The key is built by the same function whose form the stored names follow, so a name typed in
    // other letter case still finds its group.
    const std::string key =
        account::sharing::recipient_key({account::sharing::RecipientKind::Group, trimmed, {}});
    if (const auto id = d.share_names.find(key)) {
        circle(*id);
        return;
    }
    const std::string reference = services_.reference_email ? services_.reference_email() : "";
    // Both sides are normalized, so another spelling of the user's own address is recognised too.
    // An empty reference means the address is not known, and then no input is refused for being
    // one's own.
    const bool own =
        !reference.empty() && sync::normalize_email(trimmed) == sync::normalize_email(reference);
    // `find` gives nothing both for an absent and for an ambiguous name, so ambiguity is asked for
    // separately. Otherwise a name claimed by two groups would go on to be tried as an address.
    if (d.share_names.ambiguous(key) || !is_share_address(trimmed) || own) {
        sheet.invalid = true;
        redraw();
        return;
    }
    ShareOperation operation;
    operation.kind = ShareOperation::Kind::GiveCopy;
    operation.level = sheet.level;
    operation.payload = ShareOperation::Email{trimmed};
    // The address travels twice: in the operation as its payload, and beside it for the toast that
    // `apply_started` shows when an invitation was the result.
    start(std::move(operation), true, trimmed);
}

// Hovering is ignored while a menu is open, so the selection stays on the row that the menu
// belongs to. The comparison below spares a redraw for each mouse move inside one row.
void ShareController::hover_share_row(std::size_t row) {
    Details& d = state();
    if (!d.share_sheet || d.share_sheet->menu) {
        return;
    }
    DetailsShareSheet& sheet = *d.share_sheet;
    if (sheet.focus == ShareFocus::Row && sheet.selected_row == row) {
        return;
    }
    sheet.focus = ShareFocus::Row;
    sheet.selected_row = row;
    redraw();
}

void ShareController::hover_suggestion(std::size_t index) {
    Details& d = state();
    if (!d.share_sheet || d.share_sheet->highlighted_suggestion == index) {
        return;
    }
    d.share_sheet->highlighted_suggestion = index;
    redraw();
}

// The pointer leads into `share_list` and dies when `apply_share_answer` replaces the list, so it
// must not be kept across a call that can deliver an answer. Null means no list or a row past its
// end.
const ShareRow* ShareController::grantee(std::size_t row) const {
    const Details& d = details();
    if (!d.share_list || row >= d.share_list->grantees.size()) {
        return nullptr;
    }
    return &d.share_list->grantees[row];
}

vault::ItemPermission ShareController::open_menu_highest_level() const {
    const Details& d = details();
    if (!d.share_sheet || !d.share_sheet->menu) {
        return vault::ItemPermission::Manage;
    }
    const RowMenu& menu = *d.share_sheet->menu;
    return menu_highest_level(menu.section,
                              menu.section == MenuSection::Grantee ? grantee(menu.row) : nullptr);
}

// Sets the selection and the menu together. A row that no longer exists ends the call before
// anything has changed, which matters because the row may come from a selection older than the
// list.
void ShareController::open_share_menu(MenuSection section, std::size_t row) {
    Details& d = state();
    if (!d.share_sheet) {
        return;
    }
    DetailsShareSheet& sheet = *d.share_sheet;
    std::optional<vault::ItemPermission> current;
    switch (section) {
        case MenuSection::NextShare:
            current = sheet.level;
            // This section has a single row, so the number passed in is dropped.
            row = 0;
            break;
        case MenuSection::Grantee:
            if (grantee(row) == nullptr) {
                return;
            }
            current = grantee(row)->level;
            sheet.focus = ShareFocus::Row;
            sheet.selected_row = row;
            break;
        case MenuSection::Invitation:
            if (row >= sheet.invitations.size()) {
                return;
            }
            current = sheet.invitations[row].permission;
            sheet.focus = ShareFocus::Row;
            // The reverse of the split in `on_share_input_enter`: with 3 grantees, invitation 1
            // becomes selected row 4. The menu itself keeps the section's own number, 1.
            sheet.selected_row = (d.share_list ? d.share_list->grantees.size() : 0) + row;
            break;
    }
    // The row's present level is handed over so that the starting highlight can depend on it.
    sheet.menu = RowMenu{section, row, menu_open_highlight(section, current)};
    if (view_.focus_menu) {
        view_.focus_menu();
    }
    redraw();
}

void ShareController::close_share_menu() {
    Details& d = state();
    if (!d.share_sheet || !d.share_sheet->menu) {
        return;
    }
    d.share_sheet->menu.reset();
    if (view_.focus_share_input) {
        view_.focus_share_input();
    }
    redraw();
}

void ShareController::step_share_menu(int delta) {
    Details& d = state();
    if (!d.share_sheet || !d.share_sheet->menu) {
        return;
    }
    details::step_share_menu(*d.share_sheet->menu, open_menu_highest_level(), delta);
    redraw();
}

void ShareController::hover_menu_option(std::size_t index) {
    Details& d = state();
    if (!d.share_sheet || !d.share_sheet->menu) {
        return;
    }
    RowMenu& menu = *d.share_sheet->menu;
    const auto options = share_menu_options(menu.section);
    // The bounds test has to stay first, since the last test reads `options[index]`. An option
    // above the row's highest level never takes the highlight.
    if (index >= options.size() || index == menu.highlighted ||
        !option_allowed(options[index], open_menu_highest_level())) {
        return;
    }
    menu.highlighted = index;
    redraw();
}

void ShareController::confirm_share_menu() {
    Details& d = state();
    if (!d.share_sheet || !d.share_sheet->menu) {
        return;
    }
    // A copy, because running the option resets `sheet.menu`, and a reference into it would then
    // dangle.
    const RowMenu menu = *d.share_sheet->menu;
    const auto options = share_menu_options(menu.section);
    if (menu.highlighted < options.size()) {
        run_share_menu_option(menu.section, menu.row, options[menu.highlighted]);
    }
}

void ShareController::run_share_menu_option(MenuSection section, std::size_t row,
                                            ShareMenuOption option) {
    Details& d = state();
    if (!d.share_sheet) {
        return;
    }
    // The row is looked up again and its limit tested again, because an answer may have replaced
    // the list while the menu was open. The highlight alone proves nothing about the present list.
    const ShareRow* target = section == MenuSection::Grantee ? grantee(row) : nullptr;
    if (!option_allowed(option, menu_highest_level(section, target))) {
        return;
    }
    DetailsShareSheet& sheet = *d.share_sheet;
    const auto level = option_level(option);
    // Focus returns to the input only if a menu was really open, but the redraw happens either
    // way, because some branches have changed the sheet already.
    const auto close_menu = [&] {
        if (d.share_sheet && d.share_sheet->menu) {
            d.share_sheet->menu.reset();
            if (view_.focus_share_input) {
                view_.focus_share_input();
            }
        }
        redraw();
    };
    switch (section) {
        case MenuSection::NextShare:
            // This menu sends nothing. It sets the level that the next send from the input will
            // carry.
            if (level) {
                sheet.level = *level;
            }
            break;
        case MenuSection::Grantee: {
            // Nothing is sent for a row without an id or when the chosen level is the one already
            // held. Choosing Edit for a grantee who has Edit just closes the menu.
            if (target == nullptr || !target->id || (level && *level == target->level)) {
                break;
            }
            ShareOperation operation;
            std::optional<std::string> email;
            const bool person = target->kind == ShareRow::Kind::Person;
            const auto type = person ? sync::GranteeType::User : sync::GranteeType::Group;
            if (level) {
                operation.level = *level;
                // A person's level is changed by address and a group's by id, while removal goes
                // by id for both. `apply_started` relies on this split when it reads a "not_found"
                // as an address without an account.
                if (person) {
                    operation.kind = ShareOperation::Kind::PersonLevel;
                    operation.payload = ShareOperation::Email{target->recipient};
                    email = target->recipient;
                } else {
                    operation.kind = ShareOperation::Kind::CircleLevel;
                    operation.payload = ShareOperation::Grantee{type, *target->id};
                }
            } else if (option == ShareMenuOption::Remove) {
                operation.kind = person ? ShareOperation::Kind::RemovePerson
                                        : ShareOperation::Kind::RemoveCircle;
                operation.payload = ShareOperation::Grantee{type, *target->id};
            } else {
                break;
            }
            // The operation is complete by now and holds copies, so `target` is not read again. It
            // points into the list, which an answer delivered during `start` could replace.
            close_menu();
            start(std::move(operation), false, std::move(email));
            return;
        }
        case MenuSection::Invitation: {
            // Invitation tasks do not pass through `start`, so they test and set `busy`
            // themselves, and `end_invitation_task` clears it.
            if (row >= sheet.invitations.size() || sheet.busy ||
                (option != ShareMenuOption::Resend &&
                 option != ShareMenuOption::CancelInvitation)) {
                break;
            }
            // Copied, because the sheet's invitations can be replaced by a refresh while the task
            // runs.
            const sync::VerifiedBackupInvitation invitation = sheet.invitations[row];
            const std::uint64_t generation = sheet.generation;
            sheet.busy = true;
            sheet.error.reset();
            std::weak_ptr<ShareController> weak = weak_from_this();
            if (option == ShareMenuOption::Resend) {
                // Without a service, a ready future carries an internal error. The failure takes
                // the same way as a real one, so `busy` is cleared and the text is shown.
                auto future = services_.resend ? services_.resend(invitation)
                                               : backup::ready_future<sync::BackupCopyOutcome>(
                                                     std::unexpected(backup::internal_error()));
                await(std::move(future), owner_.data(),
                      [weak, email = invitation.email, generation](auto result) {
                          if (auto c = weak.lock()) {
                              c->apply_invitation_resent(std::move(result), email, generation);
                          }
                      });
            } else {
                auto future =
                    services_.cancel
                        ? services_.cancel(invitation)
                        : backup::ready_future<void>(std::unexpected(backup::internal_error()));
                await(std::move(future), owner_.data(), [weak, generation](auto result) {
                    if (auto c = weak.lock()) {
                        c->apply_invitation_canceled(std::move(result), generation);
                    }
                });
            }
            break;
        }
    }
    close_menu();
}

// --- starting and applying operations -----------------------------------------------------------

void ShareController::start(ShareOperation operation, bool from_send,
                            std::optional<std::string> email) {
    Details& d = state();
    // A busy sheet silently refuses a second operation. `busy` is not set here but by the start
    // path, through the ticket's `sheet()`.
    if (!d.share_sheet || d.share_sheet->busy || !services_.start_operation) {
        return;
    }
    d.share_sheet->invalid = false;
    // The kind is copied now because `operation` is moved away below, and `apply_started` needs it
    // to word an error.
    Started started{d.share_sheet->generation, std::move(email), operation.kind, from_send};
    last_started_ = started;
    auto ticket = std::make_shared<Ticket>(weak_from_this(), std::move(started));
    // The list keeps the ticket alive until its answer comes, since the running start holds it
    // only weakly. It is filled before the call, so an answer delivered during the call already
    // finds its entry.
    tickets_.push_back(ticket);
    services_.start_operation(ticket, std::move(operation), from_send);
    // A start the landed path dropped (no access shown) gives no answer.
    if (!state().share_sheet || !state().share_sheet->busy) {
        // If the answer came during the call, the ticket has already removed itself and this
        // erases nothing.
        std::erase(tickets_, ticket);
    }
}

// The shared list is updated whatever has become of the sheet, but the sheet's fields change only
// if it is still the same opening. A failure whose sheet is gone is shown as a toast, so it is not
// lost.
void ShareController::apply_started(const Started& started,
                                    backup::AccountResult<backup::ShareAnswer> outcome) {
    std::optional<std::string> message;
    if (outcome) {
        if (const auto* access = std::get_if<sync::ItemAccess>(&*outcome)) {
            apply_share_answer(*access);
        } else if (const auto* copy = std::get_if<sync::BackupCopyOutcome>(&*outcome)) {
            // A `Shared` result brings the new access with it. Any other result leaves the list as
            // it is, and only the invitations are read again.
            if (const auto* shared = std::get_if<sync::BackupCopyOutcome::Shared>(&copy->value)) {
                apply_share_answer(shared->access);
            } else {
                refresh_invitations();
                if (started.email && services_.toast) {
                    services_.toast(i18n::translate("backup.invited", {{"email", *started.email}}));
                }
            }
        }
    } else {
        // Only a look-up by address means nobody has that address; for a removal or a circle
        // the same code means something else.
        const bool by_address = started.kind == ShareOperation::Kind::PersonLevel ||
                                started.kind == ShareOperation::Kind::GiveCopy;
        message = by_address && is_not_found(outcome.error()) ? i18n::translate("sharing.noAccount")
                                                              : error_text(outcome.error());
    }
    if (sheet_matches(started.generation)) {
        DetailsShareSheet& sheet = *state().share_sheet;
        sheet.busy = false;
        sheet.from_send = false;
        sheet.focus = ShareFocus::Input;
        sheet.picked.reset();
        // On success `message` is empty, which also clears an error left by an earlier try.
        sheet.error = message;
        // The input is marked only when the operation was sent from it. A failed level change from
        // a row's menu shows its error but leaves the input unmarked.
        sheet.invalid = started.from_send && message.has_value();
        // The text is cleared only after a successful send. After a failure it stays, so the user
        // can correct it.
        if (outcome && started.from_send) {
            share_input_.clear();
            if (view_.set_share_input) {
                view_.set_share_input(share_input_);
            }
        }
    } else if (message && services_.toast) {
        services_.toast(*message);
    }
    // Runs after each success, even when the sheet has been closed in the meantime, because the
    // change itself was made.
    if (outcome && services_.sync_now) {
        services_.sync_now();
    }
    redraw();
}

void ShareController::apply_invitation_canceled(backup::AccountResult<void> result,
                                                std::uint64_t generation) {
    std::optional<std::string> failure;
    if (result) {
        if (services_.toast) {
            services_.toast(i18n::translate("sharing.invitationCanceled"));
        }
    } else {
        failure = error_text(result.error());
    }
    end_invitation_task(failure, generation);
}

void ShareController::apply_invitation_resent(backup::AccountResult<sync::BackupCopyOutcome> result,
                                              const std::string& email, std::uint64_t generation) {
    std::optional<std::string> failure;
    if (result) {
        // A resend can end with access given at once instead of a new invitation, so the toast
        // tells the two apart.
        const bool joined = std::holds_alternative<sync::BackupCopyOutcome::Shared>(result->value);
        if (services_.toast) {
            services_.toast(joined ? i18n::translate("sharing.joined", {{"email", email}})
                                   : i18n::translate("backup.resent", {{"email", email}}));
        }
    } else {
        failure = error_text(result.error());
    }
    end_invitation_task(failure, generation);
}

// Common end of resend and cancel, for success and failure alike. `busy` is cleared before the
// reload, because `on_share_sheet_loaded` drops an answer that meets a busy sheet. Invitations and
// access are both read again, since either may have changed.
void ShareController::end_invitation_task(const std::optional<std::string>& failure,
                                          std::uint64_t generation) {
    if (sheet_matches(generation)) {
        state().share_sheet->busy = false;
        state().share_sheet->error = failure;
    } else if (failure && services_.toast) {
        services_.toast(*failure);
    }
    refresh_invitations();
    reload_share_access();
    redraw();
}

void ShareController::refresh_invitations() {
    Details& d = state();
    if (d.share_sheet && services_.invitations) {
        d.share_sheet->invitations = services_.invitations(d.item_id);
    }
}

// True only for the opening that took this number; a closed sheet matches none. Callers rely on it
// before they dereference `share_sheet`.
bool ShareController::sheet_matches(std::uint64_t generation) const {
    return details().share_sheet && details().share_sheet->generation == generation;
}

// --- counts and keep rows -----------------------------------------------------------------------

std::uint64_t ShareController::share_count() const {
    const Details& d = details();
    // Until a list is loaded, the item's own record gives the number, so the count can change when
    // the list arrives.
    return d.share_list ? d.share_list->grantees.size() : d.model.share_count;
}

bool ShareController::share_count_known() const {
    const Details& d = details();
    // The count is settled once a list is there, once a load has failed and the record's number
    // has to do, or when the item is not on the server. An item on the server whose first load is
    // still running is the open case.
    return d.share_list || d.share_list_state.failed || !d.model.on_server;
}

std::uint64_t ShareController::keep_count() const {
    const Details& d = details();
    if (!services_.keep_entry) {
        return 0;
    }
    // The first value tells a missing entry from one whose count is 0; `keep_count` gets both, and
    // the invitations beside them.
    const auto [has_entry, access_count] = services_.keep_entry(d.item_id);
    const std::size_t invitations =
        services_.invitations ? services_.invitations(d.item_id).size() : 0;
    return details::keep_count(has_entry, access_count, invitations);
}

void ShareController::hover_keep_row(std::size_t row) {
    Details& d = state();
    // An unset target equals no row, so the first hover over row 0 still counts as a change.
    if (!d.keep_sheet || d.keep_sheet->row_menu_open || d.keep_sheet->target == row) {
        return;
    }
    d.keep_sheet->target = row;
    redraw();
}

void ShareController::open_keep_entry_menu(std::size_t row) {
    Details& d = state();
    if (!d.keep_sheet || d.keep_sheet->busy || !services_.keepers) {
        return;
    }
    const backup::ItemKeepers entries = services_.keepers(d.item_id);
    // Rows cover keepers and invitations together: with 2 keepers and 1 invitation, rows 0 to 2
    // are accepted and row 3 is refused. The entries are read afresh, because the sheet stores
    // only their keys.
    if (row >= entries.keepers.size() + entries.invitations.size()) {
        return;
    }
    d.keep_sheet->target = row;
    d.keep_sheet->row_menu_open = true;
    d.keep_sheet->menu_choice = 0;
    d.keep_row_menu_open = true;
    if (view_.focus_menu) {
        view_.focus_menu();
    }
    redraw();
}

void ShareController::hover_keep_option(std::size_t position) {
    Details& d = state();
    // The menu has two positions, 0 and 1; any other is ignored.
    if (!d.keep_sheet || !d.keep_sheet->row_menu_open || position > 1 ||
        d.keep_sheet->menu_choice == position) {
        return;
    }
    d.keep_sheet->menu_choice = position;
    redraw();
}

// --- the landed port ----------------------------------------------------------------------------

backup::ShareSheet& ShareController::sheet() {
    // Returned as its base type, so an operation sees the common record and none of the panel's
    // own fields, such as the menu or the invitations.
    if (state().share_sheet) {
        return *state().share_sheet;
    }
    // Blanked on each call, so that what one operation wrote after closing, such as `busy`, is not
    // read by the next.
    closed_sheet_ = backup::ShareSheet{};
    return closed_sheet_;
}

void ShareController::render() {
    redraw();
}

void ShareController::apply_outcome(backup::AccountResult<backup::ShareAnswer> outcome) {
    // An answer given to the controller itself, and not to a ticket, carries no start of its own,
    // so it is taken as belonging to the operation started last.
    apply_started(last_started_, std::move(outcome));
}

// --- the real services --------------------------------------------------------------------------

ShareServices session_share_services(framework::AppContext& context, QWidget* window) {
    // The callbacks keep this bare pointer, so the context has to outlive the returned services.
    framework::AppContext* ctx = &context;
    // A `QPointer` turns null when the window is destroyed, so a toast that comes later gets a
    // null parent instead of a dangling one.
    QPointer<QWidget> toast_window(window);
    ShareServices services;
    services.can_load = [ctx] {
        return backup::session_vault(*ctx) != nullptr && account_service(ctx->globals()) != nullptr;
    };
    services.load_access = [ctx](const vault::ItemId& item) {
        auto vault = backup::session_vault(*ctx);
        auto service = account_service(ctx->globals());
        const auto* steps = ctx->globals().find<backup::KeeperSteps>();
        // Tested again although `can_load` asks about the vault and the service too, because
        // either may have gone since. A ready error keeps the caller on its normal failure path.
        if (!vault || !service || steps == nullptr || !steps->read_keepers) {
            return backup::ready_future<sync::ItemAccess>(
                std::unexpected(backup::internal_error()));
        }
        // The work outlives this call, so it owns the service, the vault, the item and a copy of
        // the read function. Nothing in it goes back to the context's globals.
        return backup::on_api_runtime<sync::ItemAccess>(
            service, [service, vault, read = steps->read_keepers, item] {
                return read(*service, vault, item);
            });
    };
    services.space_groups =
        [ctx](const std::optional<vault::IdBytes>& space) -> std::optional<SpaceGroups> {
        auto vault = backup::session_vault(*ctx);
        if (!vault) {
            return std::nullopt;
        }
        // The groups are returned by value and built while the guard is still held. If no guard is
        // given, the answer is the same as without a vault.
        auto guard = vault->lock();
        if (!guard) {
            return std::nullopt;
        }
        return read_space_groups(guard->store(), space);
    };
    services.invitations = [ctx](const vault::ItemId& item) {
        // Without backup state the result is an empty list and not an error, so the sheet opens
        // with no invitations.
        const backup::State* state = backup::find_backup_state(*ctx);
        return state != nullptr ? backup::invitations_for(*state, item)
                                : std::vector<sync::VerifiedBackupInvitation>{};
    };
    services.keepers = [ctx](const vault::ItemId& item) {
        const backup::State* state = backup::find_backup_state(*ctx);
        return state != nullptr ? backup::item_keepers(*state, item) : backup::ItemKeepers{};
    };
    // `{false, 0}` stands for no entry as well as for no backup state, while `{true, 0}` is an
    // entry with no one counted.
    services.keep_entry = [ctx](const vault::ItemId& item) -> std::pair<bool, std::uint32_t> {
        const backup::State* state = backup::find_backup_state(*ctx);
        if (state == nullptr) {
            return {false, 0};
        }
        const auto it = state->keepers.find(item);
        return it == state->keepers.end()
                   ? std::pair<bool, std::uint32_t>{false, 0}
                   : std::pair<bool, std::uint32_t>{true, it->second.access_count};
    };
    services.start_operation = [ctx](const std::shared_ptr<backup::ShareSheetPort>& port,
                                     ShareOperation operation, bool from_send) {
        backup::start_share_operation(*ctx, port, std::move(operation), from_send);
    };
    services.resend = [ctx](const sync::VerifiedBackupInvitation& invitation) {
        return backup::start_resend_invitation(*ctx, invitation);
    };
    services.cancel = [ctx](const sync::VerifiedBackupInvitation& invitation) {
        return backup::start_cancel_invitation(*ctx, invitation);
    };
    services.update_backup_people = [ctx](const vault::ItemId& item) {
        backup::update_backup_people(*ctx, item);
    };
    services.toast = [ctx, toast_window](const std::string& message) {
        (void)window::show_toast(QString::fromStdString(message), std::nullopt, toast_window.data(),
                                 *ctx);
    };
    services.sync_now = [ctx] { syncing::sync_now(*ctx); };
    // An empty string means that the address could not be read, and `submit_share_input` then
    // skips its test for the user's own address.
    services.reference_email = [ctx]() -> std::string {
        auto vault = backup::session_vault(*ctx);
        if (!vault) {
            return {};
        }
        auto guard = vault->lock();
        // The address is copied out before the guard is released, so the result does not refer
        // into the store.
        return guard ? guard->store().account().email : std::string();
    };
    return services;
}

}  // namespace vorlamen::command::details
