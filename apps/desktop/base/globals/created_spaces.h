#pragma once

// The space the creation flow just made, handed to the command window, which greets it once the
// space is in its list.

#include <cstdint>
#include <optional>

#include "vault/base/transcript.h"

namespace vorlamen {

struct CreatedSpace {
    vault::IdBytes space_id{};
    std::uint32_t invitations_sent = 0;
    friend bool operator==(const CreatedSpace&, const CreatedSpace&) = default;
};

// Set by the creation flow; the command window takes the value out (leaving it empty).
struct CreatedSpaces {
    std::optional<CreatedSpace> value;
};

}  // namespace vorlamen
