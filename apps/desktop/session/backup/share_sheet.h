#pragma once

// The share sheet's engine room: the operation value the sheet hands over for each gesture, how
// it runs and comes back, and the rule by which a chosen recipient row enters the sheet's list.
// The sheet's view implements `ShareSheetPort`; everything here runs on the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "account/share_candidates/share_rows.h"
#include "framework/app_context.h"
#include "session/backup/api_task.h"
#include "sync/records/item_access.h"
#include "sync/sharing/backup_invitations.h"
#include "sync/sharing/item_sharing.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::backup {

// One gesture of the share sheet. Never renumber the kinds.
struct ShareOperation {
    enum class Kind : std::uint8_t {
        PersonLevel = 0,   // e-mail, level: a listed person given a new level
        GiveCopy = 1,      // e-mail, level: a typed address sent from the sheet
        RemovePerson = 2,  // grantee
        CircleLevel = 3,   // circle, level: a group or space shared, or given a new level
        RemoveCircle = 4,  // circle
    };
    struct Email {
        std::string address;
        friend bool operator==(const Email&, const Email&) = default;
    };
    struct Grantee {
        sync::GranteeType type = sync::GranteeType::User;
        vault::IdBytes id{};
        friend bool operator==(const Grantee&, const Grantee&) = default;
    };
    Kind kind = Kind::PersonLevel;
    vault::ItemPermission level = vault::ItemPermission::View;
    std::variant<Email, Grantee> payload;
    friend bool operator==(const ShareOperation&, const ShareOperation&) = default;
};

// What an operation gives the sheet: the item's access after it, or (a given copy) the share or
// invitation made.
using ShareAnswer = std::variant<sync::ItemAccess, sync::BackupCopyOutcome>;

class ShareSheetPort {
  public:
    virtual ~ShareSheetPort() = default;
    [[nodiscard]] virtual ShareSheet& sheet() = 0;
    virtual void render() = 0;
    // The outcome of one operation; ending the busy state is the sheet's.
    virtual void apply_outcome(AccountResult<ShareAnswer> outcome) = 0;
};

// Starts `operation` from the sheet (`from_send`: the sheet's send, else a row's menu). Dropped
// while the sheet shows no access list or is busy. Otherwise the sheet turns busy, the step runs
// on the run time (a given copy also updates `State` and asks for a round) and its outcome goes
// to the port, or is dropped when the port is gone by then.
void start_share_operation(framework::AppContext& context,
                           const std::shared_ptr<ShareSheetPort>& port, ShareOperation operation,
                           bool from_send);

}  // namespace vorlamen::backup
