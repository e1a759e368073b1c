#pragma once

// The reading tables of records that other records nest.

#include "record_reader.h"

namespace vorlamen::sync::detail {

extern const RecordSpec kdf_spec;
extern const RecordSpec account_json_spec;

}  // namespace vorlamen::sync::detail
