/*
 * Puts an empty page request into the globals at start-up and gives readers a copy, so a missing
 * global reads like an unset request.
 */
#include "shared/requests/page_request.h"

#include "framework/app_context.h"

namespace vorlamen::command {

void install_page_request(framework::AppContext& context) {
    context.globals().set(PageRequest{});
}

std::optional<PageContext> bridge_page_context(const framework::AppGlobals& globals) {
    const PageRequest* request = globals.find<PageRequest>();
    return request != nullptr ? request->context : std::nullopt;
}

}  // namespace vorlamen::command
