#pragma once

// The arithmetic of moving items between the personal vault and spaces: where a selection is
// now, which spaces it may go to, which text describes a move, how the chooser's selection
// moves, which items a confirmed move still has to send, and which toast reports a batch.
// Qt-free and store-free: callers read the places and spaces and hand them in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vault/base/transcript.h"

namespace vorlamen::command {

// Where an item is: none for the personal vault, else the id of its space.
using ItemPlace = std::optional<vault::IdBytes>;

// Where a selection is as a whole.
struct CommonPlace {
    // The one space every item is in; none when they are all personal or in different places.
    ItemPlace current;
    // The items are in different places; only ever set while `current` is none.
    bool mixed = false;
    friend bool operator==(const CommonPlace&, const CommonPlace&) = default;
};

// The common place of `places`: all personal gives {none, false}; all in one space {that space,
// false}; anything else {none, true}. An empty span reads as all personal.
[[nodiscard]] CommonPlace common_place(std::span<const ItemPlace> places) noexcept;

// Whether the personal vault is a target: unless every item is personal already.
[[nodiscard]] bool personal_offered(const CommonPlace& place) noexcept;

// A space the account holds, as the target filter sees it.
struct SpaceCandidate {
    vault::IdBytes id{};
    // The account is the space's owner or an admin.
    bool manages = false;
    // The account's own grant is of the space's current key epoch (never set for a member).
    bool can_manage_keys = false;
};

// The indexes of `spaces` offered as targets, in order: every space where the account is a
// member, an owner's or admin's only with `can_manage_keys`, never the common space.
[[nodiscard]] std::vector<std::size_t> offered_spaces(std::span<const SpaceCandidate> spaces,
                                                      const CommonPlace& place);

// Which text describes moving the selection to one target, and what goes into its `space`
// placeholder. `from` (where used) is always the present space's name, `count` the number of
// items.
struct DescriptionChoice {
    std::string_view key;
    // `space` is the present space's name rather than the target's.
    bool space_is_present = false;
    bool uses_from = false;
    bool uses_count = false;
    friend bool operator==(const DescriptionChoice&, const DescriptionChoice&) = default;
};

// The description of moving `item_count` items (at least 1) from `place` to a target that is the
// personal vault or not.
[[nodiscard]] DescriptionChoice move_description_key(std::size_t item_count,
                                                     const CommonPlace& place,
                                                     bool target_personal) noexcept;

// The confirmation's description: leaving one space for the personal vault has its own warning,
// every other case repeats `move_description_key`.
[[nodiscard]] DescriptionChoice confirm_description_key(std::size_t item_count,
                                                        const CommonPlace& place,
                                                        bool target_personal) noexcept;

// The chooser's selection after a Down (`step` +1) or Up (-1) over `count` targets, wrapping;
// unchanged while confirming or with no targets. Any `selected` is clamped first.
[[nodiscard]] std::size_t step_move_selection(std::size_t selected, std::size_t count, int step,
                                              bool confirming) noexcept;

// The target a digit key chooses (digit `number` picks index `number` - 1); none for 0, a digit
// past `count`, or while confirming.
[[nodiscard]] std::optional<std::size_t> chosen_target(std::uint32_t number, std::size_t count,
                                                       bool confirming) noexcept;

// The digit a row's badge shows: rows 0 to 8 carry 1 to 9, the others none.
[[nodiscard]] std::optional<std::uint32_t> row_digit(std::size_t row) noexcept;

// Whether an item at `from` still has to move to `target`.
[[nodiscard]] bool needs_move(const ItemPlace& from, const ItemPlace& target) noexcept;

// The toast of a finished batch (or a single move: moved 1 or 0, failed the other).
enum class MoveToast : std::uint8_t {
    Failed,     // "spaces.moveFailed"
    MovedOne,   // "spaces.moved"
    MovedMany,  // "bulk.moved"
    MovedSome,  // "bulk.movedSome"
};
[[nodiscard]] MoveToast move_toast(std::size_t moved, std::size_t failed) noexcept;
[[nodiscard]] std::string_view move_toast_key(MoveToast toast) noexcept;

}  // namespace vorlamen::command
