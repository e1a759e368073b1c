/*
 * Builds backup records in memory from small numbers, without a vault or a server. Records made
 * with the same number refer to the same person or item, which is how tests tie them together.
 */
#pragma once

// Small records for the backup tests: invitations, keeping requests and access entries named
// by one byte.

#include <cstdint>
#include <optional>
#include <string>

#include "session/backup/backup_state.h"

namespace vorlamen::backup::testing {

// The remaining bytes stay zero, so different numbers give different ids.
inline vault::IdBytes id_of(std::uint8_t byte) {
    vault::IdBytes id{};
    id[0] = byte;
    return id;
}

inline vault::ItemId item_of(std::uint8_t byte) {
    return vault::ItemId(id_of(byte));
}

inline sync::VerifiedPerson person(std::uint8_t byte, std::string email,
                                   std::optional<std::string> name = std::nullopt) {
    sync::VerifiedPerson made;
    made.id = id_of(byte);
    made.email = std::move(email);
    made.name = std::move(name);
    return made;
}

inline sync::VerifiedBackupInvitation invitation(std::uint8_t id, std::uint8_t item,
                                                 std::string email) {
    // Fields not set here keep their defaults; `person` is one of them, so a test for an invitee
    // who has joined must set it.
    sync::VerifiedBackupInvitation made;
    made.id = id_of(id);
    made.item = id_of(item);
    made.email = std::move(email);
    made.sent_at = "2026-01-01T00:00:00Z";
    return made;
}

inline sync::KeptBackup keeping(std::uint8_t item, std::uint8_t from, bool agreed = false) {
    return sync::KeptBackup{person(from, "p" + std::to_string(from) + "@example.test"), agreed,
                            id_of(item)};
}

// The three flags are easy to swap at a call: owner, then self, then deleted.
inline sync::AccessPerson access(std::uint8_t byte, std::string email, bool owner = false,
                                 bool self = false, bool deleted = false) {
    sync::AccessPerson made;
    made.email = std::move(email);
    made.user_id = id_of(byte);
    made.owner_grant = owner;
    made.is_self = self;
    made.deleted = deleted;
    return made;
}

inline sync::BackupCopyOutcome shared(std::vector<sync::AccessPerson> people) {
    sync::ItemAccess view;
    view.people = std::move(people);
    return sync::BackupCopyOutcome{sync::BackupCopyOutcome::Shared{std::move(view)}};
}

inline sync::BackupCopyOutcome invited(sync::VerifiedBackupInvitation sent) {
    return sync::BackupCopyOutcome{sync::BackupCopyOutcome::Invited{std::move(sent)}};
}

}  // namespace vorlamen::backup::testing
