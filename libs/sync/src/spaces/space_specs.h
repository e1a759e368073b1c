#pragma once

// The reading tables of the space answers, for the calls that read them.

#include "sync/client/record_reader.h"

namespace vorlamen::sync::detail {

extern const RecordSpec space_list_json_spec;
extern const RecordSpec space_detail_json_spec;
extern const RecordSpec outside_list_json_spec;
extern const RecordSpec listed_items_json_spec;

}  // namespace vorlamen::sync::detail
