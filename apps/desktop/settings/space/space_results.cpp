/*
 * Turns the end of each space operation into edits of the page plus the steps its caller should
 * take, such as closing the dialog, reloading or showing a toast. Each apply function first calls
 * `started_on`, which gives null when the page is gone or shows another space; page edits are then
 * skipped, while the dialog still gets its answer. Operations run from a dialog report failure
 * there, and the others leave an error notice on the page. A change that can be worked out locally
 * is edited into the loaded space, and the rest ask for a reload.
 */
#include "settings/space/space_results.h"

#include <algorithm>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "settings/space/space_error_texts.h"

namespace vorlamen::settings::space {
namespace {

// The page when it shows the operation's space, with the busy mark taken off; else null.
SpacePageState* started_on(SpacePageState* page, const KeptValues& kept) {
    if (page == nullptr || !page->shows(kept.space_id)) {
        return nullptr;
    }
    // Runs before the caller looks at the outcome, so a failed operation frees its row as well.
    // The revision rises only if an id was really taken off.
    if (kept.busy_id) {
        const auto before = page->busy_ids.size();
        std::erase(page->busy_ids, *kept.busy_id);
        if (page->busy_ids.size() != before) {
            ++page->revision;
        }
    }
    return page;
}

// The loaded space of the page the operation started on, or null.
LoadedSpace* loaded_on(SpacePageState* page) {
    return page != nullptr ? page->loaded() : nullptr;
}

// Call after changing the loaded space: the people order is derived from it and would go stale.
// With nothing loaded, as in a rename during the first load, only the revision rises.
void edited(SpacePageState& page) {
    if (const LoadedSpace* loaded = page.loaded()) {
        page.people = people_order(*loaded);
    }
    ++page.revision;
}

// Expects the page from `started_on`: with null, a wanted reload is dropped, so the page of
// another space is not reloaded for this result.
ResultSteps closed(SpacePageState* page, bool reload) {
    return {.dialog_done = true,
            .close_dialog = true,
            .message = std::nullopt,
            .reload = reload && page != nullptr,
            .refresh_spaces = false,
            .leave_page = false,
            .toast = std::nullopt};
}

// `dialog_done` marks the end of the operation, not its success, so it is set here too; `closed`
// and `left` also set `close_dialog`.
ResultSteps dialog_message(DialogError message) {
    ResultSteps steps;
    steps.dialog_done = true;
    steps.message = std::move(message);
    return steps;
}

ResultSteps dialog_failure(const sync::AccountErrorKind& error) {
    return dialog_message(DialogError::dialog(space_error_text(error)));
}

// For operations without a dialog to answer in. A null page gets no notice, so an error never
// appears on another space's page.
ResultSteps notice_failure(SpacePageState* page, const sync::AccountErrorKind& error) {
    if (page != nullptr) {
        page->notice = Error{space_notice_error(error)};
        ++page->revision;
    }
    return {};
}

// The toast takes the name from the kept values, so it needs no page.
ResultSteps left(const KeptValues& kept, i18n::TextKey toast_key) {
    ResultSteps steps;
    steps.dialog_done = true;
    steps.close_dialog = true;
    steps.leave_page = true;
    steps.toast = i18n::translate(toast_key, {{"space", kept.name}});
    return steps;
}

// `field` picks which id is compared, so one helper serves groups, outside people and invitations.
// An id that is not found leaves the list as it was.
template <class Record, class Id>
void erase_by(std::vector<Record>& records, Id Record::*field, const vault::IdBytes& id) {
    std::erase_if(records, [&](const Record& record) { return record.*field == id; });
}

}  // namespace

ResultSteps apply_space_rename(SpacePageState* page, const KeptValues& kept,
                               const Change& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return dialog_failure(outcome.error());
    }
    if (shown != nullptr) {
        // The summary and the loaded space each hold a name; both change, or they would disagree
        // until the next load.
        shown->name = kept.new_name;
        if (LoadedSpace* loaded = shown->loaded()) {
            loaded->name = kept.new_name;
        }
        edited(*shown);
    }
    ResultSteps steps = closed(shown, false);
    // Asked for even when the page has moved on, since the spaces list shows the name too.
    steps.refresh_spaces = true;
    return steps;
}

ResultSteps apply_leave_result(SpacePageState* page, const KeptValues& kept,
                               const Change& outcome) {
    (void)started_on(page, kept);
    if (!outcome) {
        return dialog_failure(outcome.error());
    }
    return left(kept, "spaceWindow.left");
}

ResultSteps apply_delete_result(SpacePageState* page, const KeptValues& kept,
                                const Change& outcome) {
    (void)started_on(page, kept);
    if (!outcome) {
        // Every failure goes to input 0 here, whereas most dialogs show theirs on the dialog as a
        // whole.
        return dialog_message(DialogError::input(0, settings_error_text(outcome.error())));
    }
    return left(kept, "spaceWindow.deleted");
}

ResultSteps apply_role_result(SpacePageState* page, const KeptValues& kept, const Change& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        const std::string text = settings_error_text(outcome.error());
        // Only a wrong password belongs to the input; other errors concern the whole dialog.
        return dialog_message(outcome.error().is<sync::AccountErrorKind::WrongPassword>()
                                  ? DialogError::input(0, text)
                                  : DialogError::dialog(text));
    }
    return closed(shown, true);
}

ResultSteps apply_remove_person_result(
    SpacePageState* page, const KeptValues& kept,
    const std::expected<sync::RemovedPerson, sync::AccountErrorKind>& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return dialog_failure(outcome.error());
    }
    // The notice needs a known count above zero: 3 known items give `Removed` with 3, while 0 or
    // an unknown count gives none.
    if (shown != nullptr && outcome->items_known && outcome->item_count != 0) {
        shown->notice = Removed{kept.name, outcome->item_count};
        ++shown->revision;
    }
    ResultSteps steps = closed(shown, true);
    steps.refresh_spaces = true;
    return steps;
}

ResultSteps apply_new_group_result(
    SpacePageState* page, const KeptValues& kept,
    const std::expected<sync::CreatedCircle, sync::AccountErrorKind>& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return dialog_failure(outcome.error());
    }
    // The created group in `outcome` is not read; the reload brings it in.
    return closed(shown, true);
}

ResultSteps apply_rename_group_result(SpacePageState* page, const KeptValues& kept,
                                      const Change& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return dialog_failure(outcome.error());
    }
    if (LoadedSpace* loaded = loaded_on(shown)) {
        for (SpaceGroup& group : loaded->groups) {
            if (group.group_id == kept.group_id) {
                group.name = kept.new_name;
            }
        }
        edited(*shown);
    }
    return closed(shown, false);
}

ResultSteps apply_delete_group_result(SpacePageState* page, const KeptValues& kept,
                                      const Change& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return dialog_failure(outcome.error());
    }
    if (LoadedSpace* loaded = loaded_on(shown)) {
        erase_by(loaded->groups, &SpaceGroup::group_id, kept.group_id);
        edited(*shown);
    }
    return closed(shown, false);
}

ResultSteps apply_remove_outside_result(SpacePageState* page, const KeptValues& kept,
                                        const Change& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return dialog_failure(outcome.error());
    }
    if (LoadedSpace* loaded = loaded_on(shown)) {
        erase_by(loaded->outside, &OutsidePerson::user_id, kept.user_id);
        edited(*shown);
    }
    return closed(shown, false);
}

ResultSteps apply_confirm_result(SpacePageState* page, const KeptValues& kept,
                                 const Done& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return dialog_failure(outcome.error());
    }
    if (LoadedSpace* loaded = loaded_on(shown)) {
        for (SpaceMember& member : loaded->members) {
            if (member.user_id == kept.user_id) {
                // Set before `edited`, because the people order depends on who still waits for
                // confirmation.
                member.confirmed = true;
            }
        }
        edited(*shown);
    }
    return closed(shown, false);
}

ResultSteps apply_cancel_invitation_result(SpacePageState* page, const KeptValues& kept,
                                           const Change& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return notice_failure(shown, outcome.error());
    }
    if (LoadedSpace* loaded = loaded_on(shown)) {
        erase_by(loaded->invitations, &SentInvitation::invitation_id, kept.invitation_id);
        edited(*shown);
    }
    return {};
}

ResultSteps apply_resend_result(SpacePageState* page, const KeptValues& kept, const Done& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return notice_failure(shown, outcome.error());
    }
    ResultSteps steps;
    if (shown != nullptr) {
        // One resent invitation, told with the same notice as a new invite. The reload then
        // fetches the list again.
        shown->notice = Invited{1};
        ++shown->revision;
        steps.reload = true;
    }
    return steps;
}

ResultSteps apply_give_access_result(SpacePageState* page, const KeptValues& kept,
                                     const Done& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return notice_failure(shown, outcome.error());
    }
    ResultSteps steps;
    steps.reload = shown != nullptr;
    return steps;
}

ResultSteps apply_add_to_group_result(SpacePageState* page, const KeptValues& kept,
                                      const Done& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return notice_failure(shown, outcome.error());
    }
    if (LoadedSpace* loaded = loaded_on(shown)) {
        for (SpaceGroup& group : loaded->groups) {
            // A load that ended in the meantime may already list the person; without this check
            // the id would stand in the group twice.
            if (group.group_id == kept.group_id &&
                std::ranges::find(group.member_ids, kept.user_id) == group.member_ids.end()) {
                group.member_ids.push_back(kept.user_id);
            }
        }
        for (SpaceMember& member : loaded->members) {
            if (member.user_id == kept.user_id) {
                // Cleared by hand because this path asks for no reload.
                member.sees_nothing = false;
            }
        }
        edited(*shown);
    }
    return {};
}

ResultSteps apply_remove_from_group_result(SpacePageState* page, const KeptValues& kept,
                                           const Done& outcome) {
    SpacePageState* shown = started_on(page, kept);
    if (!outcome) {
        return notice_failure(shown, outcome.error());
    }
    if (LoadedSpace* loaded = loaded_on(shown)) {
        for (SpaceGroup& group : loaded->groups) {
            if (group.group_id == kept.group_id) {
                std::erase(group.member_ids, kept.user_id);
            }
        }
        edited(*shown);
    }
    return {};
}

ResultSteps apply_invite_outcome(SpacePageState* page, const KeptValues& kept,
                                 const InviteOutcome& outcome) {
    SpacePageState* shown = started_on(page, kept);
    // Success means no address failed: 3 tried and none failed gives `Invited` with 3, a closed
    // dialog and a reload.
    if (outcome.failed.empty()) {
        if (shown != nullptr) {
            shown->notice = Invited{outcome.tried};
            ++shown->revision;
        }
        return closed(shown, true);
    }
    if (shown != nullptr) {
        // Keeps only the addresses that failed, so a second try does not invite the others again:
        // of 3 tried with 1 failed, one chip stays.
        shown->invite_chips.clear();
        for (const std::string& email : outcome.failed) {
            add_invite_chip(shown->invite_chips, email, KnownEmails{});
        }
        // Drops any note the adds left behind; the dialog message below gives the reason instead.
        shown->invite_chips.note = InviteNote::None;
        ++shown->revision;
    }
    // The first matching reason wins: a full family is named even if the space is limited as well.
    ResultSteps steps = dialog_message(
        DialogError::dialog(outcome.family_full     ? i18n::translate("spaceWindow.familyFull")
                            : outcome.space_limited ? i18n::translate("spaceWindow.limitedRefused")
                                                    : i18n::translate("spaceWindow.sendFailed")));
    // Reloads despite the failure, because some of the invitations may have gone out.
    steps.reload = shown != nullptr;
    return steps;
}

}  // namespace vorlamen::settings::space
