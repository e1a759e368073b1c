#include "window/new_item_requests.h"

namespace vorlamen {

std::uint64_t raise_new_item_requests(framework::AppContext& context) {
    const std::uint64_t next = new_item_requests(context.globals()) + 1;
    context.globals().set(NewItemRequests{next});
    return next;
}

std::uint64_t new_item_requests(const framework::AppGlobals& globals) {
    const auto* requests = globals.find<NewItemRequests>();
    return requests == nullptr ? 0 : requests->new_item_requests;
}

}  // namespace vorlamen
