/*
 * Runs a site's icon lookup as a background job and builds the record to store from the result.
 * The lookup tries each download with the same normalisation that later makes the tile, so an icon
 * is accepted only if a tile can be made of it.
 */
#include "icons/site_icon_task.h"

#include "icons/normalize_icon.h"
#include "platform/clock.h"
#include "sync/client/api_runtime.h"

namespace vorlamen::icons {

std::optional<vault::SiteIcon> site_icon_of(const std::string& site, const FetchedSite& fetched,
                                            std::int64_t fetched_at) {
    // The acceptance test returns only yes or no, so the tile is made again here from the accepted
    // bytes.
    auto tile = normalize_icon(fetched.data, fetched.content_type);
    if (!tile) {
        return std::nullopt;
    }
    vault::SiteIcon icon;
    icon.site = site;
    icon.media_type = std::move(tile->media_type);
    icon.data = std::move(tile->png);
    icon.name = fetched.name;
    icon.fetched_at = fetched_at;
    icon.tile = site_icon_tile;
    return icon;
}

bool fetch_site_icon(sync::ApiRuntime& runtime, std::string site,
                     std::shared_ptr<const IconClient> client,
                     std::move_only_function<void(std::optional<vault::SiteIcon>)> done) {
    // A null client is refused just as a stopping run time is: false, and `done` is not called.
    if (!client) {
        return false;
    }
    // The job owns all it uses, including a share of the client, so the caller's copies may go
    // away before it runs.
    return runtime.run_blocking([site = std::move(site), client = std::move(client),
                                 done = std::move(done), stop = runtime.stop_token()]() mutable {
        const IconAcceptance usable = [](std::span<const std::uint8_t> bytes,
                                         const std::optional<std::string>& content_type) {
            return normalize_icon(bytes, content_type).has_value();
        };
        std::optional<vault::SiteIcon> icon;
        // A stop of the run time ends the lookup at its next request.
        if (auto fetched = fetch_site(site, *client, usable, stop)) {
            icon = site_icon_of(site, *fetched, platform::now_millis());
        }
        // Called for a failed lookup too, with an empty optional, so the caller learns that the
        // job has ended.
        done(std::move(icon));
    });
}

}  // namespace vorlamen::icons
