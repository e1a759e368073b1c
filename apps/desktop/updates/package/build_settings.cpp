/*
 * Wraps two build-time macros as string views and bundles them into an UpdateSource, leaving its
 * other fields at their defaults.
 */
#include "updates/package/build_settings.h"

namespace vorlamen::updates {

std::string_view release_feed_base() noexcept {
    return VORLAMEN_RELEASE_FEED_BASE;
}

std::string_view update_public_key() noexcept {
    return VORLAMEN_UPDATE_PUBLIC_KEY;
}

UpdateSource built_in_update_source() {
    UpdateSource source;
    source.feed_base = release_feed_base();
    source.public_key = update_public_key();
    return source;
}

}  // namespace vorlamen::updates
