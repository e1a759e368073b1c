#pragma once

// The account state the sync answers report besides items: named records, a pending recovery, the
// backup arrangements with other people; the groups of the account's spaces; and the body of a
// refused push. The readers check form only: ciphertexts are not opened, signatures not checked,
// times not read.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/records/circle_records.h"
#include "sync/records/item_json.h"
#include "sync/records/people.h"
#include "vault/base/bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"

namespace vorlamen::sync {

// A named record (sealed with the account's record key); all three required, array form of
// exactly three.
struct RecordJson {
    std::string name;
    std::uint64_t version = 0;
    vault::Bytes ciphertext;
    friend bool operator==(const RecordJson&, const RecordJson&) = default;
};

// An account recovery waiting to become available; all three required, array form of three.
struct PendingRecovery {
    vault::IdBytes id{};
    std::string created_at;
    std::string available_at;
    friend bool operator==(const PendingRecovery&, const PendingRecovery&) = default;
};

// An invitation the account sent for a copy of one of its items. The first five are required;
// "agreedAt", "person" (a `PersonJson`, object form) and "purpose" are none when null or absent,
// and the array form may leave them off: five to eight values.
struct BackupInvitationJson {
    vault::IdBytes id{};
    vault::IdBytes item_id{};
    std::string email;
    vault::Bytes signature;
    std::string sent_at;
    std::optional<std::string> agreed_at;
    std::optional<PersonJson> person;
    std::optional<std::string> purpose;  // "backup" or "share" when the system made it
    friend bool operator==(const BackupInvitationJson&, const BackupInvitationJson&) = default;
};

// A copy the account keeps, or is asked to keep, for another person; "agreedAt" none when null or
// absent, "from" required and never null; array form of exactly three.
struct KeepingJson {
    vault::IdBytes id{};
    std::optional<std::string> agreed_at;
    PersonJson from;
    friend bool operator==(const KeepingJson&, const KeepingJson&) = default;
};

// The account's backup arrangements: both lists empty when absent, never null; array form of up
// to two values.
struct BackupJson {
    std::vector<BackupInvitationJson> invitations;
    std::vector<KeepingJson> keeping;
    friend bool operator==(const BackupJson&, const BackupJson&) = default;
};

// The body of a refused push (status 409): "error" required, "item" and "record" none when null or
// absent; array form of exactly three. Read from a generic value only.
struct ConflictJson {
    std::string error;
    std::optional<ItemJson> item;
    std::optional<RecordJson> record;
    friend bool operator==(const ConflictJson&, const ConflictJson&) = default;
};

// Readers of the whole of `text` (a repeated listed key refused), lists in array order with one
// bad element refusing the whole.
[[nodiscard]] std::expected<RecordJson, vault::ReadError> read_record_json(std::string_view text);
[[nodiscard]] std::expected<std::vector<RecordJson>, vault::ReadError> read_record_json_list(
    std::string_view text);
[[nodiscard]] std::expected<BackupJson, vault::ReadError> read_backup_json(std::string_view text);
[[nodiscard]] std::expected<GroupJson, vault::ReadError> read_group_json(std::string_view text);
[[nodiscard]] std::expected<std::vector<GroupJson>, vault::ReadError> read_group_json_list(
    std::string_view text);

// Readers of a generic value (a 409 body): a key given twice there kept its later value.
[[nodiscard]] std::expected<RecordJson, vault::ReadError> read_record_json_value(
    const nlohmann::ordered_json& value);
[[nodiscard]] std::expected<ConflictJson, vault::ReadError> read_conflict_json_value(
    const nlohmann::ordered_json& value);

// The circle list of an answer's two group lists: copies of the "groups" elements that are not
// system groups, in order, then copies of every "everyone" element, in order, marked system. A
// built-in group reaches the list only through "everyone". The given lists are not changed.
[[nodiscard]] std::vector<GroupJson> merge_circle_lists(const std::vector<GroupJson>& groups,
                                                        const std::vector<GroupJson>& everyone);

}  // namespace vorlamen::sync
