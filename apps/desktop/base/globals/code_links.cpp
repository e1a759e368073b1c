/*
 * Keeps followed one-time-code links in the `Waiting` global, whose value is replaced whole each
 * time, so an append first copies the current queue and extends the copy.
 */
#include "base/globals/code_links.h"

namespace vorlamen::code_links {

void set_waiting_link(framework::AppContext& context, vault::OtpauthEntry link) {
    Waiting waiting;
    if (const Waiting* current = context.globals().find<Waiting>()) {
        waiting = *current;
    }
    waiting.links.push_back(std::move(link));
    context.globals().set(std::move(waiting));
}

void replace_waiting_links(framework::AppContext& context, std::deque<vault::OtpauthEntry> links) {
    context.globals().set(Waiting{std::move(links)});
}

}  // namespace vorlamen::code_links
