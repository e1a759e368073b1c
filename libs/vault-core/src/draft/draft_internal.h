#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "vault/draft/draft.h"

namespace vorlamen::vault::draft_detail {

// `Draft::build_content` over a login taken by value (an existing item's, moved out of it, so
// nothing is copied). With `skip_unreadable` the three values that can fail read as absent, so
// the build cannot fail.
[[nodiscard]] std::expected<ItemContent, FieldId> build_content(const Draft& draft,
                                                                std::optional<Login> base,
                                                                std::int64_t now,
                                                                bool skip_unreadable);

}  // namespace vorlamen::vault::draft_detail
