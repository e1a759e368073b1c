/*
 * Looks up the installed requests, falling back to one shared empty instance so the returned
 * reference stays valid.
 */
#include "shared/requests/app_requests.h"

#include "framework/app_globals.h"

namespace vorlamen::requests {

const AppRequests& app_requests(const framework::AppGlobals& globals) {
    static const AppRequests none;
    const auto* found = globals.find<AppRequests>();
    return found == nullptr ? none : *found;
}

}  // namespace vorlamen::requests
