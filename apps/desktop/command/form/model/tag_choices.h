#pragma once

// The hashtag input's choices: vault hashtags the item lacks that contain the typed text, and an
// offer to create the typed text as a new hashtag. Qt-free.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vault/base/secret.h"

namespace vorlamen::command::form {

// At most this many vault hashtags are offered.
inline constexpr std::size_t max_tag_suggestions = 4;

struct TagChoices {
    // Views into the vault's hashtags, in their order.
    std::vector<std::string_view> suggestions;
    // The trimmed query as typed, when it is new to both lists.
    std::optional<std::string_view> create;

    [[nodiscard]] std::size_t count() const noexcept {
        return suggestions.size() + (create ? 1 : 0);
    }
    // The text of choice `index`: suggestions first, then the create text; none beyond.
    [[nodiscard]] std::optional<std::string_view> at(std::size_t index) const noexcept;
};

// The choices for `typed` (White_Space trimmed): walking `vault_tags` in order, those not in
// `item_tags` (exact bytes) whose lower-case form (`vault_tags_lower`, made once per form, same
// length) contains the lower-cased query, up to 4; and the query itself when not empty and equal,
// ignoring ASCII case, to no entry of either list. The views point into the arguments and the
// query. One lower-casing per call, none per hashtag.
[[nodiscard]] TagChoices tag_suggestions(std::span<const vault::SecretString> vault_tags,
                                         std::span<const vault::SecretString> vault_tags_lower,
                                         std::span<const vault::SecretString> item_tags,
                                         std::string_view typed);

// `choice` moved by `step` (+1 down, -1 up) over `count` choices with wrap-around, kept below
// `count`; unchanged with no choice.
[[nodiscard]] std::size_t tag_choice_step(std::size_t choice, int step, std::size_t count) noexcept;

}  // namespace vorlamen::command::form
