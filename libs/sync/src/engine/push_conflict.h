#pragma once

#include <expected>

#include "sync/client/client_error.h"
#include "sync/client/transport.h"
#include "sync/records/sync_records.h"

namespace vorlamen::sync::detail {

// The conflict that a non-2xx answer to a push carries: a 409 whose body reads as a conflict with
// the error "item_exists" or "version_conflict". Any other answer gives the error it stands for.
[[nodiscard]] std::expected<ConflictJson, ClientError> read_push_conflict(const RawAnswer& answer);

}  // namespace vorlamen::sync::detail
