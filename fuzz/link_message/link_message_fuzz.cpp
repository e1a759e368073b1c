// A link message from another copy of the program, on any bytes: it reads whole or not at all,
// what it reads keeps the bounds and encodes back to the same bytes, and the links it yields
// go through the own-link and code-link rules without a crash; an own link's action is one of
// the known pages or bringing the program forward. Every link read is UTF-8. Links cut from the
// input at each NUL, encoded, read back as the ones that fit, in order.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/links/link_rules.h"
#include "base/entry/link_message.h"
#include "fuzz_check.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    OpenedLinks cut;
    bool utf8 = true;
    for (std::size_t from = 0; from <= size && cut.size() < 2 * max_opened_links;) {
        const std::size_t end = std::min(message.find('\0', from), message.size());
        cut.emplace_back(message.substr(from, end - from));
        utf8 = utf8 && fuzz::valid_utf8(cut.back());
        from = end + 1;
    }
    if (utf8) {
        const auto back = read_link_message(encode_link_message(cut));
        require(back.has_value() && back->size() <= cut.size());
        require(std::equal(back->begin(), back->end(), cut.begin()));
        // Only the limits stop the links.
        require(back->size() == cut.size() || back->size() == max_opened_links ||
                cut[back->size()].size() > max_link_bytes ||
                encode_link_message(*back).size() + 4 + cut[back->size()].size() >
                    max_link_message_bytes);
    }
    auto links = read_link_message(message);
    if (!links) {
        return 0;
    }
    require(message.size() <= max_link_message_bytes);
    require(links->size() <= max_opened_links);
    for (const std::string& link : *links) {
        require(link.size() <= max_link_bytes && fuzz::valid_utf8(link));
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
