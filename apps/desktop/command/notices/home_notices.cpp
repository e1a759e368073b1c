/*
 * Derives the home list's notices and the spare key status from the window's record and the
 * session's globals. notice_sources gathers pointers and a span into those globals, and the two
 * builders copy what they need into plain values. Both builders ask is_home_state first and return
 * nothing outside it. The notices follow a fixed order, while the spare key status is narrowed
 * down step by step, with the most pressing state returned first.
 */
#include "command/notices/home_notices.h"

#include <algorithm>

#include "command/command_window.h"
#include "framework/app_globals.h"
#include "session/backup/backup_texts.h"
#include "session/backup/keeper_tasks.h"
#include "session/sync/sync_state.h"
#include "vault/base/unicode.h"

namespace vorlamen::command {

namespace {

// Turns a blank name into no name, so that readers only have to test whether one is present.
std::optional<std::string> present_name(const std::optional<std::string>& name) {
    if (!name || vault::is_blank(*name)) {
        return std::nullopt;
    }
    return name;
}

// The address as compared between keepers: trimmed and lower-cased.
std::string folded_email(std::string_view email) {
    // Kept in a variable because the view points into it; the characters are copied out before it
    // goes.
    const vault::SecretString lowered = vault::to_lower_case(vault::trim(email));
    return std::string(lowered.view());
}

// The first keeper of an own code item, else the first invitee.
std::optional<SpareKeeper> first_keeper(const backup::State& state, const vault::ItemId& item) {
    // The references below point into this local result, so the returned keeper copies the texts
    // it needs.
    const backup::ItemKeepers found = backup::item_keepers(state, item);
    if (!found.keepers.empty()) {
        const backup::Keeper& keeper = found.keepers.front();
        return SpareKeeper{keeper.email, present_name(keeper.name), SpareKeeper::Progress::Keeps};
    }
    if (!found.invitations.empty()) {
        const sync::VerifiedBackupInvitation& invitation = found.invitations.front();
        std::optional<std::string> name =
            invitation.person ? present_name(invitation.person->name) : std::nullopt;
        // Agreement is tested before the account: an invitation that is agreed but has no person
        // reads Agreed, one with neither reads NoAccount, and one with a person but no agreement
        // stays Invited.
        SpareKeeper::Progress progress = SpareKeeper::Progress::Invited;
        if (invitation.agreed) {
            progress = SpareKeeper::Progress::Agreed;
        } else if (!invitation.person) {
            progress = SpareKeeper::Progress::NoAccount;
        }
        return SpareKeeper{invitation.email, std::move(name), progress};
    }
    return std::nullopt;
}

}  // namespace

bool is_home_notice(const Notice& notice) noexcept {
    return std::holds_alternative<Notice::BackupAsked>(notice.value) ||
           std::holds_alternative<Notice::BackupOnItsWay>(notice.value) ||
           std::holds_alternative<Notice::SpaceInvitation>(notice.value);
}

NoticeSources notice_sources(const framework::AppGlobals& globals) {
    NoticeSources sources;
    if (const auto* sync = globals.find<syncing::Syncing>();
        sync != nullptr && sync->status.recovery) {
        sources.recovery = &*sync->status.recovery;
    }
    if (const auto* invites = globals.find<sync::Invites>()) {
        sources.invitations = invites->invitations;
    }
    sources.backup = globals.find<backup::State>();
    return sources;
}

bool is_home_state(const CommandWindow& window) noexcept {
    return window.scope == ListScope::All && window.tag_filters.empty() &&
           !window.kind_filter.has_value() && window.search_text.isEmpty() &&
           window.lock_view == nullptr;
}

std::vector<Notice> build_home_notices(const CommandWindow& window, const NoticeSources& sources) {
    std::vector<Notice> notices;
    if (!is_home_state(window)) {
        return notices;
    }
    if (sources.recovery != nullptr) {
        notices.push_back(Notice{Notice::Recovery{sources.recovery->available_at}});
    }
    for (const ReceivedNotice& received : window.received_notices) {
        notices.push_back(Notice{Notice::Received{received}});
    }
    if (!sources.invitations.empty()) {
        const sync::SpaceInvitation& first = sources.invitations.front();
        notices.push_back(Notice{Notice::SpaceInvitation{first.invited_by, first.space_name}});
    }
    if (sources.backup != nullptr) {
        // The list is built for this loop, so the email can be moved out of each element. The name
        // is copied first, with blanks dropped.
        for (backup::KeepingNotice& person : backup::keeping_notices(*sources.backup)) {
            std::optional<std::string> name = present_name(person.name);
            if (person.agreed) {
                notices.push_back(Notice{Notice::BackupOnItsWay{
                    std::move(person.email), std::move(name), person.person_id}});
            } else {
                notices.push_back(Notice{Notice::BackupAsked{std::move(person.email),
                                                             std::move(name), person.person_id}});
            }
        }
    }
    return notices;
}

std::optional<SpareKeyStatus> build_spare_key_status(const CommandWindow& window,
                                                     const backup::State* backup) {
    if (!is_home_state(window) || backup == nullptr) {
        return std::nullopt;
    }
    if (!backup->loaded) {
        return SpareKeyStatus{};
    }
    // Finds the user's own first item of a kind, or null. Items that are not the user's own are
    // skipped.
    const auto first_own = [&](backup::CodeKind kind) -> const backup::BackupCodeItem* {
        const auto found = std::find_if(
            backup->account_items.begin(), backup->account_items.end(),
            [kind](const backup::BackupCodeItem& item) { return item.own && item.kind == kind; });
        return found == backup->account_items.end() ? nullptr : &*found;
    };
    // A missing recovery code settles the answer before any keeper is looked at: state 2 with that
    // kind alone, even if an account key exists and has a keeper.
    if (first_own(backup::CodeKind::RecoveryCode) == nullptr) {
        return SpareKeyStatus{2, {backup::CodeKind::RecoveryCode}, std::nullopt};
    }
    struct Kept {
        backup::CodeKind kind;
        std::optional<SpareKeeper> keeper;
    };
    std::vector<Kept> kept;
    std::vector<backup::CodeKind> unkept;
    // The order of this list puts the recovery code first in the results. A missing account key is
    // simply skipped.
    for (const backup::CodeKind kind :
         {backup::CodeKind::RecoveryCode, backup::CodeKind::AccountKey}) {
        const backup::BackupCodeItem* item = first_own(kind);
        if (item == nullptr) {
            continue;
        }
        if (item->access_count >= 2) {
            continue;  // settled: a keeper holds its copy
        }
        std::optional<SpareKeeper> keeper = first_keeper(*backup, vault::ItemId(item->item_id));
        if (!keeper) {
            unkept.push_back(kind);
        } else {
            kept.push_back(Kept{kind, std::move(keeper)});
        }
    }
    // A kind nobody keeps wins over one that has a keeper. If the recovery code has an invitee and
    // the account key has no one, the result is state 2 with the account key only.
    if (!unkept.empty()) {
        return SpareKeyStatus{2, std::move(unkept), std::nullopt};
    }
    // Nothing unkept and nothing kept means the kinds that exist are settled, so there is nothing
    // to show (255).
    if (kept.empty()) {
        return SpareKeyStatus{};
    }
    if (kept.size() == 1) {
        return SpareKeyStatus{0, {kept[0].kind}, std::move(kept[0].keeper)};
    }
    // At this point kept holds exactly two entries, recovery code first, and each has a keeper,
    // because entries without one went to unkept.
    const SpareKeeper& first = *kept[0].keeper;
    const SpareKeeper& second = *kept[1].keeper;
    // The same person counts as one keeper only at the same progress. If they keep the recovery
    // code but are merely invited for the account key, the result is state 1 with the recovery
    // code. Names are not compared.
    if (folded_email(first.email) == folded_email(second.email) &&
        first.progress == second.progress) {
        return SpareKeyStatus{0, {kept[0].kind, kept[1].kind}, std::move(kept[0].keeper)};
    }
    return SpareKeyStatus{1, {kept[0].kind}, std::move(kept[0].keeper)};
}

}  // namespace vorlamen::command
