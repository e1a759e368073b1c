/*
 * Builds the choices under the hashtag input and moves a position through them. Suggestions come
 * first and the offer to create comes last; `at` and `count` share that order, so a position below
 * `count` has a text.
 */
#include "command/form/model/tag_choices.h"

#include <algorithm>

#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::form {

std::optional<std::string_view> TagChoices::at(std::size_t index) const noexcept {
    if (index < suggestions.size()) {
        return suggestions[index];
    }
    if (create && index == suggestions.size()) {
        return create;
    }
    return std::nullopt;
}

TagChoices tag_suggestions(std::span<const vault::SecretString> vault_tags,
                           std::span<const vault::SecretString> vault_tags_lower,
                           std::span<const vault::SecretString> item_tags, std::string_view typed) {
    TagChoices choices;
    const std::string_view query = vault::trim(typed);
    const vault::SecretString lowered = vault::to_lower_case(query);
    const std::string_view needle = lowered.view();
    const auto on_item = [&](std::string_view tag) {
        return std::ranges::any_of(item_tags,
                                   [&](const vault::SecretString& own) { return own == tag; });
    };
    // The two lists are read in step, so the shorter one sets the limit if their lengths differ.
    const std::size_t walked = std::min(vault_tags.size(), vault_tags_lower.size());
    for (std::size_t i = 0; i < walked && choices.suggestions.size() < max_tag_suggestions; ++i) {
        const std::string_view tag = vault_tags[i].view();
        // An empty needle is found in every text, so with nothing typed the first hashtags the
        // item lacks are offered.
        if (vault_tags_lower[i].view().find(needle) != std::string_view::npos && !on_item(tag)) {
            choices.suggestions.push_back(tag);
        }
    }
    if (query.empty()) {
        return choices;
    }
    const auto same = [&](const vault::SecretString& tag) {
        return vault::equals_ignoring_ascii_case(tag.view(), query);
    };
    // Checks the full lists, not the suggestions, so a hashtag past the limit or already on the
    // item still blocks the offer.
    if (std::ranges::none_of(vault_tags, same) && std::ranges::none_of(item_tags, same)) {
        choices.create = query;
    }
    return choices;
}

std::size_t tag_choice_step(std::size_t choice, int step, std::size_t count) noexcept {
    if (count == 0) {
        return choice;
    }
    const std::size_t at = choice % count;
    if (step >= 0) {
        return (at + static_cast<std::size_t>(step)) % count;
    }
    // Widened before the sign change, since the smallest int has no positive counterpart. Adding
    // `count` first keeps the unsigned difference from wrapping: 0 of 5, one back, gives 4.
    const std::size_t back = static_cast<std::size_t>(-static_cast<long long>(step)) % count;
    return (at + count - back) % count;
}

}  // namespace vorlamen::command::form
