#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "icons/icon_client.h"
#include "icons/icon_discovery.h"
#include "vault/item/site_icon.h"

namespace vorlamen::sync {
class ApiRuntime;
}

namespace vorlamen::icons {

// The stored icon of a fetched site: the tile of its bytes, "image/png", the page's name,
// `fetched_at` (milliseconds since 1970) and tile 2. Nothing when the bytes do not normalise.
[[nodiscard]] std::optional<vault::SiteIcon> site_icon_of(const std::string& site,
                                                          const FetchedSite& fetched,
                                                          std::int64_t fetched_at);

// Looks up `site` on the run time's blocking pool (`fetch_site` with `normalize_icon` as its
// test, then the tile) and hands the icon, or nothing, to `done` on that pool's thread.
// False when the run time refuses the job (it is stopping): `done` is then never called.
[[nodiscard]] bool fetch_site_icon(
    sync::ApiRuntime& runtime, std::string site, std::shared_ptr<const IconClient> client,
    std::move_only_function<void(std::optional<vault::SiteIcon>)> done);

}  // namespace vorlamen::icons
