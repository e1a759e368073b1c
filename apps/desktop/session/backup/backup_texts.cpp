/*
 * Turns the backup state into sentences in two steps: one set of functions picks plain values out
 * of `State`, the other words them. For a code item, `backup_summary` copies out keepers and
 * waiting invitations, and `backup_summary_text` then needs only that copy. For requests to keep a
 * key, `keeping_notices` folds the list by person and the notice functions word one entry. Nothing
 * here changes `State`, so the results are snapshots that have to be rebuilt after it changes.
 */
#include "session/backup/backup_texts.h"

#include <algorithm>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"

namespace vorlamen::backup {

std::optional<BackupSummary> backup_summary(const State& state, const vault::ItemId& item) {
    // An entry with the right id but `own` unset does not match, so such an item gets no summary.
    const auto own = std::find_if(
        state.account_items.begin(), state.account_items.end(),
        [&](const BackupCodeItem& entry) { return entry.own && entry.item_id == item.bytes(); });
    if (own == state.account_items.end()) {
        return std::nullopt;
    }
    BackupSummary summary;
    // The zero test keeps the unsigned subtraction from wrapping round to a huge count.
    summary.keeper_count = own->access_count == 0 ? 0 : own->access_count - 1;
    // A keeper list read at another access count is left out. With a count of 3 now and a list
    // read at 2, `keeper_count` is 2 and `keepers` stays empty, so the text falls back to the
    // number.
    if (const auto entry = state.keepers.find(item);
        entry != state.keepers.end() && entry->second.access_count == own->access_count) {
        summary.keepers = entry->second.keepers;
    }
    for (const auto& invitation : invitations_for(state, item)) {
        summary.invitation_emails.push_back(invitation.email);
    }
    return summary;
}

std::optional<std::string> backup_people_text(std::uint32_t count) {
    if (count == 0) {
        return std::nullopt;
    }
    if (count == 1) {
        return i18n::translate("backup.onePerson");
    }
    const std::string number = std::to_string(count);
    return i18n::translate("backup.people", {{"count", number}});
}

std::string backup_summary_text(const BackupSummary& summary) {
    std::optional<std::string> who;
    // A mismatch means the names can't be relied on. When the count is 0 both branches leave `who`
    // empty, which lets the invitations have their say below.
    if (summary.keeper_count != summary.keepers.size()) {
        who = backup_people_text(summary.keeper_count);
    } else if (summary.keeper_count != 0) {
        std::vector<std::string_view> names;
        // The views point into `summary`, which outlives them here.
        names.reserve(summary.keepers.size());
        for (const Keeper& keeper : summary.keepers) {
            names.push_back(keeper.name ? std::string_view(*keeper.name)
                                        : std::string_view(keeper.email));
        }
        who = settings::join_names(names);
    }
    if (who) {
        return i18n::translate("backup.with", {{"who", *who}});
    }
    if (!summary.invitation_emails.empty()) {
        return i18n::translate("backup.waitingFor", {{"email", summary.invitation_emails.front()}});
    }
    return i18n::translate("backup.nobody");
}

std::string_view notice_display_name(const KeepingNotice& notice) noexcept {
    return notice.name ? std::string_view(*notice.name) : std::string_view(notice.email);
}

std::vector<KeepingNotice> keeping_notices(const State& state) {
    std::vector<KeepingNotice> notices;
    if (!state.backup) {
        return notices;
    }
    for (const sync::KeptBackup& request : state.backup->keeping) {
        auto known = std::find_if(notices.begin(), notices.end(), [&](const KeepingNotice& n) {
            return n.person_id == request.from.id;
        });
        if (known == notices.end()) {
            notices.push_back(KeepingNotice{request.from.email, request.from.name, request.from.id,
                                            request.agreed, false});
        } else {
            // One open request is enough to keep the person's notice at asking: true then false
            // gives false, and a later true does not bring it back.
            known->agreed = known->agreed && request.agreed;
        }
    }
    return notices;
}

std::string keeping_notice_text(const KeepingNotice& notice, std::string_view short_name) {
    const std::string_view name = notice_display_name(notice);
    if (notice.agreed) {
        return i18n::translate("backup.onItsWay", {{"name", name}, {"short", short_name}});
    }
    return i18n::translate("backup.asked", {{"name", name}});
}

std::string declined_toast_text(const KeepingNotice& notice) {
    return i18n::translate("backup.declined", {{"name", notice_display_name(notice)}});
}

}  // namespace vorlamen::backup
