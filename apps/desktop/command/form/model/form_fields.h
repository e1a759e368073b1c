#pragma once

// What the item form shows for each field id, and the keys that name its inputs, Qt-free.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vault/draft/draft.h"
#include "vault/item/item_content.h"

namespace vorlamen::command::form {

// The field ids that get a single-line input for `kind`, ascending: the ids up to 30 of both of
// the kind's row layouts, and for an identity the three name parts. Empty for a secure note, an
// account and any kind outside 0 to 6.
[[nodiscard]] std::vector<vault::FieldId> form_fields_of_kind(vault::ContentKind kind);

// Whether the input of `id` masks its text: 1, 2, 6, 8, 9, 16 and 28.
[[nodiscard]] bool field_is_concealed(vault::FieldId id) noexcept;

// The translation key of the placeholder of `id`'s input, or none.
[[nodiscard]] std::optional<std::string_view> field_placeholder_key(vault::FieldId id) noexcept;

// Which input of the form an edit comes from. The low byte is the role; the bits above carry the
// field id (shifted by 8) or the website or custom field row (shifted by 32). Never renumber.
enum class InputRole : std::uint8_t {
    Title = 0,
    Field = 1,
    Website = 2,
    CustomName = 3,
    CustomValue = 4,
    Tag = 5,
    Excluded = 6,
    CountrySearch = 7,
};

struct InputKey {
    std::uint64_t value = 0;

    [[nodiscard]] static constexpr InputKey title() noexcept { return {0}; }
    [[nodiscard]] static constexpr InputKey field(vault::FieldId id) noexcept {
        return {std::uint64_t(id) * 256 + 1};
    }
    [[nodiscard]] static constexpr InputKey website(std::uint32_t row) noexcept {
        return {(std::uint64_t(row) << 32) + 2};
    }
    [[nodiscard]] static constexpr InputKey custom_name(std::uint32_t row) noexcept {
        return {(std::uint64_t(row) << 32) + 3};
    }
    [[nodiscard]] static constexpr InputKey custom_value(std::uint32_t row) noexcept {
        return {(std::uint64_t(row) << 32) + 4};
    }
    [[nodiscard]] static constexpr InputKey tag() noexcept { return {5}; }
    [[nodiscard]] static constexpr InputKey excluded() noexcept { return {6}; }
    [[nodiscard]] static constexpr InputKey country_search() noexcept { return {7}; }

    [[nodiscard]] constexpr InputRole role() const noexcept {
        return static_cast<InputRole>(value & 0xff);
    }
    // The field id of a field input.
    [[nodiscard]] constexpr vault::FieldId field_id() const noexcept {
        return static_cast<vault::FieldId>((value >> 8) & 0xff);
    }
    // The row of a website or custom field input.
    [[nodiscard]] constexpr std::uint32_t row() const noexcept {
        return static_cast<std::uint32_t>(value >> 32);
    }

    friend constexpr bool operator==(InputKey, InputKey) = default;
    friend constexpr auto operator<=>(InputKey, InputKey) = default;
};

}  // namespace vorlamen::command::form
