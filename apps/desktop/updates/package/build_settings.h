#pragma once

#include <string_view>

#include "updates/package/release_feed.h"

namespace vorlamen::updates {

// The build's release feed base (https, ending in "/") and update key (checked when the build
// is configured).
[[nodiscard]] std::string_view release_feed_base() noexcept;
[[nodiscard]] std::string_view update_public_key() noexcept;

// Where this build takes its updates from: the settings above and the system's CA store.
[[nodiscard]] UpdateSource built_in_update_source();

}  // namespace vorlamen::updates
