#pragma once

// The result steps of the space operations, as functions of the page and the outcome: each
// takes the busy mark off, edits the page's loaded space in place, sets its notice or the
// invite chips, and says what the window does besides (close the dialog or show a message,
// reload, refresh the spaces list, leave the page, toast). A page that shows another space
// than the one the operation started on is left alone. Qt-free; `space_actions` carries the
// steps out.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "settings/dialogs/dialog_state.h"
#include "settings/space/space_page_state.h"
#include "sync/account/account_error.h"
#include "sync/spaces/space_calls.h"

namespace vorlamen::settings::space {

// What an operation keeps from its start for its result.
struct KeptValues {
    vault::IdBytes space_id{};
    std::optional<vault::IdBytes> busy_id;
    std::string name;      // the space's or person's name
    std::string new_name;  // a rename's
    vault::IdBytes group_id{};
    vault::IdBytes user_id{};
    vault::IdBytes invitation_id{};
};

// What the window does after a result step edited the page. A dialog operation's result
// always clears the window's busy flag (`dialog_done`).
struct ResultSteps {
    bool dialog_done = false;
    bool close_dialog = false;
    std::optional<DialogError> message;  // the dialog stays open with it
    bool reload = false;                 // only for the page the operation started on
    bool refresh_spaces = false;
    // Left or deleted: the space goes from the spaces list and its page closes.
    bool leave_page = false;
    std::optional<std::string> toast;
};

using Change = std::expected<sync::SpaceChange, sync::AccountErrorKind>;
using Done = std::expected<void, sync::AccountErrorKind>;

// `page` is the open page or null. Each also raises the page's revision when it edited it.
ResultSteps apply_space_rename(SpacePageState* page, const KeptValues& kept, const Change& outcome);
ResultSteps apply_leave_result(SpacePageState* page, const KeptValues& kept, const Change& outcome);
// A deletion's failure always shows on the password field.
ResultSteps apply_delete_result(SpacePageState* page, const KeptValues& kept,
                                const Change& outcome);
// A wrong password shows on the password field, every other failure as the dialog's message
// in the settings window's words.
ResultSteps apply_role_result(SpacePageState* page, const KeptValues& kept, const Change& outcome);
ResultSteps apply_remove_person_result(
    SpacePageState* page, const KeptValues& kept,
    const std::expected<sync::RemovedPerson, sync::AccountErrorKind>& outcome);
ResultSteps apply_new_group_result(
    SpacePageState* page, const KeptValues& kept,
    const std::expected<sync::CreatedCircle, sync::AccountErrorKind>& outcome);
ResultSteps apply_rename_group_result(SpacePageState* page, const KeptValues& kept,
                                      const Change& outcome);
ResultSteps apply_delete_group_result(SpacePageState* page, const KeptValues& kept,
                                      const Change& outcome);
ResultSteps apply_remove_outside_result(SpacePageState* page, const KeptValues& kept,
                                        const Change& outcome);
ResultSteps apply_confirm_result(SpacePageState* page, const KeptValues& kept, const Done& outcome);

// The list operations: a failure becomes the page's notice.
ResultSteps apply_cancel_invitation_result(SpacePageState* page, const KeptValues& kept,
                                           const Change& outcome);
ResultSteps apply_resend_result(SpacePageState* page, const KeptValues& kept, const Done& outcome);
ResultSteps apply_give_access_result(SpacePageState* page, const KeptValues& kept,
                                     const Done& outcome);
ResultSteps apply_add_to_group_result(SpacePageState* page, const KeptValues& kept,
                                      const Done& outcome);
ResultSteps apply_remove_from_group_result(SpacePageState* page, const KeptValues& kept,
                                           const Done& outcome);

// An invitation round: the addresses that failed, in order, how many were tried, and whether a
// failure was a full family.
struct InviteOutcome {
    std::vector<std::string> failed;
    std::size_t tried = 0;
    bool family_full = false;
    bool space_limited = false;
};

// All sent: the dialog closes and the notice counts them. Some failed: the chips become the
// failed addresses, the dialog keeps them with the family-full, the limited-space or the
// send-failed message.
ResultSteps apply_invite_outcome(SpacePageState* page, const KeptValues& kept,
                                 const InviteOutcome& outcome);

// The spaces list without `space_id`; the list is not read again.
template <class SpaceEntry>
void remove_space_from_store(std::vector<SpaceEntry>& spaces, const vault::IdBytes& space_id) {
    std::erase_if(spaces, [&](const SpaceEntry& space) { return space.id == space_id; });
}

}  // namespace vorlamen::settings::space
