/*
 * Gives the record tables external linkage, so that record_field, optional_record_field and
 * list_field in any source file can store the address of the same table.
 */
#pragma once

// The reading tables of records that other records nest.

#include "sync/client/record_reader.h"

namespace vorlamen::sync::detail {

// Taking a table's address is valid at any time; copying one, as unique_keys does, in another
// source file's dynamic initialization may read it still zeroed unless it is constant-initialized.
extern const RecordSpec kdf_spec;
extern const RecordSpec account_json_spec;
extern const RecordSpec person_json_spec;
extern const RecordSpec owner_json_spec;
extern const RecordSpec access_json_spec;
extern const RecordSpec item_json_spec;
extern const RecordSpec key_wrap_json_spec;
extern const RecordSpec circle_key_json_spec;
extern const RecordSpec space_json_spec;
extern const RecordSpec group_detail_json_spec;
extern const RecordSpec record_json_spec;
extern const RecordSpec backup_invitation_json_spec;
extern const RecordSpec pending_recovery_spec;
extern const RecordSpec backup_json_spec;
extern const RecordSpec group_json_spec;

}  // namespace vorlamen::sync::detail
