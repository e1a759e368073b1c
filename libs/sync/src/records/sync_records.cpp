/*
 * Maps the JSON records of the sync service onto structs by way of constant tables. A table ties
 * each JSON name to a struct member and says whether it is required, and a RecordSpec wraps the
 * table with its struct name and array rules. Specs nest: a table may point at another spec for an
 * inner record or list. The public read functions only pick the spec and hand it to read_record or
 * read_list, so a change in what is accepted belongs in the tables. merge_circle_lists works on
 * groups already read.
 */
#include "sync/records/sync_records.h"

#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"

namespace vorlamen::sync {
namespace detail {
namespace {

constexpr FieldSpec record_json_fields[] = {
    field<&RecordJson::name>("name", required),
    field<&RecordJson::version>("version", required),
    field<&RecordJson::ciphertext>("ciphertext", required),
};

// An invitation nobody has agreed to yet can still be read, since "agreedAt", "person" and
// "purpose" may be missing while the signature and the sending time may not.
constexpr FieldSpec backup_invitation_json_fields[] = {
    field<&BackupInvitationJson::id>("id", required),
    field<&BackupInvitationJson::item_id>("itemId", required),
    field<&BackupInvitationJson::email>("email", required),
    field<&BackupInvitationJson::signature>("signature", required),
    field<&BackupInvitationJson::sent_at>("sentAt", required),
    field<&BackupInvitationJson::agreed_at>("agreedAt", optional),
    optional_record_field<&BackupInvitationJson::person>("person", person_json_spec),
    field<&BackupInvitationJson::purpose>("purpose", optional),
};

}  // namespace

// One spec serves the single record, the list and the "record" inside a conflict, so an edit to
// its table changes all three readings.
const RecordSpec record_json_spec{"struct RecordJson", record_json_fields};
const RecordSpec backup_invitation_json_spec{"struct BackupInvitationJson",
                                             backup_invitation_json_fields, ArrayForm::AtMost};

namespace {

constexpr FieldSpec pending_recovery_fields[] = {
    field<&PendingRecovery::id>("id", required),
    field<&PendingRecovery::created_at>("createdAt", required),
    field<&PendingRecovery::available_at>("availableAt", required),
};
}  // namespace
const RecordSpec pending_recovery_spec{"struct PendingRecovery", pending_recovery_fields};
namespace {

constexpr FieldSpec keeping_json_fields[] = {
    field<&KeepingJson::id>("id", required),
    field<&KeepingJson::agreed_at>("agreedAt", optional),
    record_field<&KeepingJson::from>("from", person_json_spec, required),
};
// Has to be defined ahead of backup_json_fields, which refers to it for the entries of "keeping".
constexpr RecordSpec keeping_json_spec{"struct KeepingJson", keeping_json_fields};

// Both lists are optional, so an account with neither invitations nor kept items can be answered
// with an empty object.
constexpr FieldSpec backup_json_fields[] = {
    refusing_null(
        list_field<&BackupJson::invitations>("invitations", backup_invitation_json_spec, optional)),
    refusing_null(list_field<&BackupJson::keeping>("keeping", keeping_json_spec, optional)),
};
}  // namespace
const RecordSpec backup_json_spec{"struct BackupJson", backup_json_fields, ArrayForm::AtMost};
namespace {

// The order of entries counts here, because the array form may be cut short at its end: "system"
// must stay last.
constexpr FieldSpec group_json_fields[] = {
    field<&GroupJson::id>("id", required),
    field<&GroupJson::space_id>("spaceId", required),
    field<&GroupJson::name>("name", required),
    field<&GroupJson::key_epoch>("keyEpoch", required),
    field<&GroupJson::public_key>("publicKey", required),
    field<&GroupJson::public_key_signature>("publicKeySignature", required),
    field<&GroupJson::signed_by>("signedBy", required),
    refusing_null(field<&GroupJson::rotation_pending>("rotationPending", optional)),
    field<&GroupJson::role>("role", optional),
    optional_record_field<&GroupJson::key>("key", key_wrap_json_spec),
    optional_record_field<&GroupJson::space_key>("spaceKey", key_wrap_json_spec),
    refusing_null(field<&GroupJson::system>("system", optional)),
};
// Only "system" may be left off the end of the array form.
}  // namespace
// The table has twelve entries and 11 is the number that must be present, so a new required field
// placed before "system" has to raise it to 12.
const RecordSpec group_json_spec{"struct GroupJson", group_json_fields, ArrayForm::AtMost, nullptr,
                                 11};
namespace {

// Only the error text is certain; a caller has to check "item" and "record" before using either.
constexpr FieldSpec conflict_json_fields[] = {
    field<&ConflictJson::error>("error", required),
    optional_record_field<&ConflictJson::item>("item", item_json_spec),
    optional_record_field<&ConflictJson::record>("record", record_json_spec),
};
constexpr RecordSpec conflict_json_spec{"struct ConflictJson", conflict_json_fields};

}  // namespace
}  // namespace detail

std::expected<RecordJson, vault::ReadError> read_record_json(std::string_view text) {
    return detail::read_record<RecordJson>(text, detail::record_json_spec);
}

std::expected<std::vector<RecordJson>, vault::ReadError> read_record_json_list(
    std::string_view text) {
    return detail::read_list<RecordJson>(text, detail::record_json_spec);
}

std::expected<BackupJson, vault::ReadError> read_backup_json(std::string_view text) {
    return detail::read_record<BackupJson>(text, detail::backup_json_spec);
}

std::expected<GroupJson, vault::ReadError> read_group_json(std::string_view text) {
    return detail::read_record<GroupJson>(text, detail::group_json_spec);
}

std::expected<std::vector<GroupJson>, vault::ReadError> read_group_json_list(
    std::string_view text) {
    return detail::read_list<GroupJson>(text, detail::group_json_spec);
}

// For a record that sits inside JSON already parsed; it applies the same spec as the text form, so
// both accept the same fields.
std::expected<RecordJson, vault::ReadError> read_record_json_value(
    const nlohmann::ordered_json& value) {
    return detail::read_record<RecordJson>(value, detail::record_json_spec);
}

std::expected<ConflictJson, vault::ReadError> read_conflict_json_value(
    const nlohmann::ordered_json& value) {
    return detail::read_record<ConflictJson>(value, detail::conflict_json_spec);
}

// Joins two lists into one, with the ordinary groups first and the entries of `everyone` after
// them, each list keeping its own order. With three groups, one of them marked system, and one
// entry in `everyone`, room is reserved for four and three come back.
std::vector<GroupJson> merge_circle_lists(const std::vector<GroupJson>& groups,
                                          const std::vector<GroupJson>& everyone) {
    std::vector<GroupJson> circles;
    circles.reserve(groups.size() + everyone.size());
    for (const GroupJson& group : groups) {
        // System groups are taken from `everyone` alone; copying them here too would list a group
        // twice when both answers contain it.
        if (!group.system) {
            circles.push_back(group);
        }
    }
    for (const GroupJson& group : everyone) {
        circles.push_back(group);
        // Set on the copy whatever the answer said, so callers can tell these entries apart even
        // when "system" was left out.
        circles.back().system = true;
    }
    return circles;
}

}  // namespace vorlamen::sync
