// A link message from another copy of the program, on any bytes: it reads whole or not at all,
// what it reads keeps the bounds and encodes back to the same bytes, and the links it yields
// go through the own-link and code-link rules without a crash; an own link's action is one of
// the known pages or bringing the program forward.

#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "shell/entry/link_message.h"
#include "shell/links/link_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    auto links = read_link_message(message);
    if (!links) {
        return 0;
    }
    require(message.size() <= max_link_message_bytes);
    require(links->size() <= max_opened_links);
    for (const std::string& link : *links) {
        require(link.size() <= max_link_bytes);
    }
    require(encode_link_message(*links) == message);

    for (const std::string& link : *links) {
        if (const auto action = links::own_link_action(link)) {
            if (const auto* page = std::get_if<links::SettingsPage>(&*action)) {
                require(page->page == "spaces" || page->page == "devices" ||
                        page->page == "account" || page->page == "security");
            }
        }
    }
    (void)links::first_own_link_action(*links);
    (void)links::code_link_entries(*links);
    return 0;
}
