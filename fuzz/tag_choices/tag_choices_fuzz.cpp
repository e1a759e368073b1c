// The hashtag choices of vault hashtags, item hashtags, a query and key presses from arbitrary
// bytes: a count byte with that many sized vault tags, the same for the item's, a sized query,
// then key bytes (even down, odd up). At most four suggestions, none on the item; a create text
// only for a trimmed query new to both lists by ASCII case; the choice stays below the count;
// removing a hashtag leaves no equal entry.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "command/form/model/tag_choices.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using fuzz::require;

std::vector<vault::SecretString> texts(fuzz::FuzzInput& input) {
    std::vector<vault::SecretString> out;
    const std::uint8_t count = input.byte() % 32;
    for (std::uint8_t i = 0; i < count; ++i) {
        out.emplace_back(input.sized_text());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::vector<vault::SecretString> vault_tags = texts(input);
    std::vector<vault::SecretString> item_tags = texts(input);
    const std::string_view typed = input.sized_text();
    std::vector<vault::SecretString> lower;
    for (const vault::SecretString& tag : vault_tags) {
        lower.push_back(vault::to_lower_case(tag.view()));
    }
    const command::form::TagChoices choices =
        command::form::tag_suggestions(vault_tags, lower, item_tags, typed);
    require(choices.suggestions.size() <= command::form::max_tag_suggestions);
    const auto on_item = [&](std::string_view text) {
        return std::ranges::any_of(item_tags, [&](const auto& tag) { return tag == text; });
    };
    for (const std::string_view suggestion : choices.suggestions) {
        require(!on_item(suggestion));
    }
    const std::string_view query = vault::trim(typed);
    const auto same = [&](const vault::SecretString& tag) {
        return vault::equals_ignoring_ascii_case(tag.view(), query);
    };
    const bool fresh = !query.empty() && std::ranges::none_of(vault_tags, same) &&
                       std::ranges::none_of(item_tags, same);
    require(choices.create.has_value() == fresh);
    require(!choices.create || *choices.create == query);

    std::size_t choice = 0;
    while (!input.empty()) {
        choice =
            command::form::tag_choice_step(choice, (input.byte() & 1) ? -1 : 1, choices.count());
        require(choices.count() == 0 || choice < choices.count());
    }
    if (!item_tags.empty()) {
        const vault::SecretString removed(item_tags.front().view());
        std::erase_if(item_tags, [&](const auto& tag) { return tag == removed.view(); });
        require(!on_item(removed.view()));
    }
    return 0;
}
