#pragma once

// The sentences about who keeps the account's codes: the one-line summary under each of the
// account's own code items, the people count of the item details, and the keeping notices.
// Qt-free apart from the State they read; the texts come from the translation tables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/backup/backup_state.h"

namespace vorlamen::backup {

// What the summary of one own code item is built from.
struct BackupSummary {
    // The keepers as last read; empty unless read at the item's current access count.
    std::vector<Keeper> keepers;
    std::vector<std::string> invitation_emails;  // invitations still waiting, in list order
    // The item's access count less its owner (0 for a count of 0): it differs from the number
    // of `keepers` when the list is not current.
    std::uint32_t keeper_count = 0;
};

// The summary of `item` from `state`; none when the item is not one of the account's own code
// items there.
[[nodiscard]] std::optional<BackupSummary> backup_summary(const State& state,
                                                          const vault::ItemId& item);

// "1 person", "N people", or none for 0.
[[nodiscard]] std::optional<std::string> backup_people_text(std::uint32_t count);

// "With <who>." (names when the list is current, else the people count), else "Waiting for
// <first invitation's address>.", else "Nobody keeps it yet.".
[[nodiscard]] std::string backup_summary_text(const BackupSummary& summary);

// The command window's notice for one person asking the account to keep a spare key. Each has
// its own busy flag, set while an answer is under way.
struct KeepingNotice {
    std::string email;
    std::optional<std::string> name;
    vault::IdBytes person_id{};
    bool agreed = false;  // every request of the person was agreed to
    bool busy = false;
    friend bool operator==(const KeepingNotice&, const KeepingNotice&) = default;
};

// The name a notice calls its person: the name when present, else the address.
[[nodiscard]] std::string_view notice_display_name(const KeepingNotice& notice) noexcept;

// One notice per asking person, in the order of their first request in `state`'s keeping list.
[[nodiscard]] std::vector<KeepingNotice> keeping_notices(const State& state);

// The notice's sentence: "<name> asked you to keep a spare key." until agreed, then "You agreed
// to keep <name>'s spare key. It arrives when <short> unlocks Vorlamen.", where `short_name` is
// what the command window calls the person.
[[nodiscard]] std::string keeping_notice_text(const KeepingNotice& notice,
                                              std::string_view short_name);

// The toast after a decline: "You declined to keep <name>'s spare key".
[[nodiscard]] std::string declined_toast_text(const KeepingNotice& notice);

}  // namespace vorlamen::backup
