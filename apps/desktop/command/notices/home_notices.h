#pragma once

// What the home list shows beside its sections: the notices (a recovery under way, items shared
// with the user, keeping requests, a space invitation) and the state of the user's own spare
// keys. Both are rebuilt with the sections and only in the home state, so a search, a filter or
// another scope hides them. No Qt: the builders read plain copies of the globals they need.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "command/entries/list_entry.h"
#include "session/backup/backup_state.h"
#include "sync/records/sync_records.h"
#include "sync/spaces/space_invites.h"
#include "vault/base/transcript.h"

namespace vorlamen::framework {
class AppGlobals;
}

namespace vorlamen::command {

struct CommandWindow;

// One notice of the home list.
struct Notice {
    // An account recovery waiting to become available, at this server time text.
    struct Recovery {
        std::string available_at;
        friend bool operator==(const Recovery&, const Recovery&) = default;
    };
    struct Received {
        ReceivedNotice notice;
        friend bool operator==(const Received&, const Received&) = default;
    };
    // Someone asked the user to keep their spare key; no name when theirs is blank.
    struct BackupAsked {
        std::string email;
        std::optional<std::string> name;
        vault::IdBytes person_id{};
        friend bool operator==(const BackupAsked&, const BackupAsked&) = default;
    };
    // The same, once the user agreed to every request of that person.
    struct BackupOnItsWay {
        std::string email;
        std::optional<std::string> name;
        vault::IdBytes person_id{};
        friend bool operator==(const BackupOnItsWay&, const BackupOnItsWay&) = default;
    };
    struct SpaceInvitation {
        std::string invited_by;
        std::string space_name;
        friend bool operator==(const SpaceInvitation&, const SpaceInvitation&) = default;
    };

    std::variant<Recovery, Received, BackupAsked, BackupOnItsWay, SpaceInvitation> value;
    friend bool operator==(const Notice&, const Notice&) = default;
};

// Whether the notice is drawn at the top of the list (keeping requests and invitations); the
// recovery and received notices are drawn under it.
[[nodiscard]] bool is_home_notice(const Notice& notice) noexcept;

// Who keeps one of the user's spare keys, or was asked to. `NoAccount`: invited at an address
// that has no account yet.
struct SpareKeeper {
    enum class Progress : std::uint8_t { Keeps = 0, Agreed = 1, Invited = 2, NoAccount = 3 };
    std::string email;
    std::optional<std::string> name;
    Progress progress = Progress::Keeps;
    friend bool operator==(const SpareKeeper&, const SpareKeeper&) = default;
};

// The state of the user's spare keys: 0 `keeper` keeps `kinds` (one kind, or both with the same
// keeper), 1 the two kinds have different keepers and only the first is listed, 2 nobody keeps
// `kinds`, 255 nothing to show. Kinds are listed recovery code first.
struct SpareKeyStatus {
    std::uint8_t state = 255;
    std::vector<backup::CodeKind> kinds;
    std::optional<SpareKeeper> keeper;
    friend bool operator==(const SpareKeyStatus&, const SpareKeyStatus&) = default;
};

// The globals the notices are built from; null or empty for one that is not there.
struct NoticeSources {
    const sync::PendingRecovery* recovery = nullptr;
    std::span<const sync::SpaceInvitation> invitations;
    const backup::State* backup = nullptr;
};

// Reads the sources from the installed globals; they stay valid until the globals change.
[[nodiscard]] NoticeSources notice_sources(const framework::AppGlobals& globals);

// All items, no tag or kind filter, no search text and no lock view.
[[nodiscard]] bool is_home_state(const CommandWindow& window) noexcept;

// Outside the home state none. Otherwise the recovery, the window's received items in order,
// the first space invitation, then one keeping notice per asking person in the order of their
// first request.
[[nodiscard]] std::vector<Notice> build_home_notices(const CommandWindow& window,
                                                     const NoticeSources& sources);

// None outside the home state or without a backup state; 255 until it is loaded. Otherwise the
// first own key of each kind (recovery code, then account key) is settled once it has a keeper
// copy (two grants or more), else its first keeper or invitee keeps it; kinds with no keeper
// give state 2, settled kinds are then left out.
[[nodiscard]] std::optional<SpareKeyStatus> build_spare_key_status(const CommandWindow& window,
                                                                   const backup::State* backup);

}  // namespace vorlamen::command
