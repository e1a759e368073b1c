#pragma once

// What one sync round did: the counts of the push, the pull and the apply steps, the account
// state the server reported, and which local stores changed. A round creates it with every count
// 0, every flag false and both options empty, and each step adds to it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sync/engine/backup_check.h"
#include "sync/records/people.h"
#include "sync/records/sync_records.h"

namespace vorlamen::sync {

// A copy this account keeps for another person, whose identity was verified.
struct KeptBackup {
    VerifiedPerson from;
    bool agreed = false;  // the answer carried "agreedAt"
    // The request's id on the server: the id of the item to keep.
    vault::IdBytes id{};
    friend bool operator==(const KeptBackup&, const KeptBackup&) = default;
};

// The account's backup state from a sync answer, after verification, in answer order.
struct Backup {
    std::vector<VerifiedBackupInvitation> invitations;
    std::vector<KeptBackup> keeping;
    friend bool operator==(const Backup&, const Backup&) = default;
};

struct SyncReport {
    std::uint64_t pushed = 0;     // pending changes the server accepted
    std::uint64_t applied = 0;    // server items and named records taken into the working copy
    std::uint64_t conflicts = 0;  // refused pushes merged with the server's newer version
    // Changes refused with a client error or whose keys changed (left pending), pulled items that
    // fail their checks, and server items and records that cannot be opened while applying.
    std::uint64_t failed = 0;
    std::uint64_t pending = 0;  // rows of the pending table when the round ends
    bool locked = false;        // the vault held no unlocked keys at the end of the round
    std::optional<PendingRecovery> recovery;
    std::optional<Backup> backup;
    bool circles_changed = false;
    bool devices_changed = false;
    bool account_changed = false;
    bool people_changed = false;
    bool invitations_changed = false;
    friend bool operator==(const SyncReport&, const SyncReport&) = default;
};

// The log form: "SyncReport { pushed: 1, …, recovery: none, backup: Backup { invitations: 2,
// keeping: 0 }, … }", every field in declaration order; a recovery shows its id hyphenated and
// its times quoted. No secret is part of a report.
[[nodiscard]] std::string to_text(const SyncReport& report);

}  // namespace vorlamen::sync
