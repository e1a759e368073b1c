#pragma once

// The create-space wizard's state and every rule that moves it: who the space is for, its name,
// the people to invite, and the phases of the work that creates it. No widgets: the view feeds
// events in and does what the returned effect asks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/space/invite_chips.h"

namespace vorlamen::settings::create_space {

// The longest name, in Unicode scalar values.
inline constexpr std::size_t max_space_name = 100;
// A family holds this many people counting its creator, so the wizard keeps one fewer address.
inline constexpr std::size_t family_people = 6;
inline constexpr std::size_t family_addresses = family_people - 1;
inline constexpr std::size_t wizard_steps = 3;

enum class CreateStep : std::uint8_t { Purpose = 0, Name = 1, People = 2 };
enum class SpaceKind : std::uint8_t { Business = 0, Family = 1 };

struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
};
struct Creating {
    friend bool operator==(const Creating&, const Creating&) = default;
};
struct Sending {
    std::uint32_t current = 0;
    std::uint32_t total = 0;
    friend bool operator==(const Sending&, const Sending&) = default;
};
struct Failed {
    friend bool operator==(const Failed&, const Failed&) = default;
};
using CreatePhase = std::variant<Idle, Creating, Sending, Failed>;

struct CreateSpaceState {
    CreatePhase phase = Idle{};
    CreateStep step = CreateStep::Purpose;
    SpaceKind kind = SpaceKind::Business;
    space::InviteChips chips;
    std::string own_email;
    // The two inputs' texts as the view last reported or was told to show.
    std::string name;
    std::string people_text;
    bool name_required = false;
    bool family_full = false;
    bool from_command_window = false;

    // Creating or sending: the wizard takes no step meanwhile.
    [[nodiscard]] bool busy() const noexcept {
        return std::holds_alternative<Creating>(phase) || std::holds_alternative<Sending>(phase);
    }
};

// What the view does after an operation.
enum class Effect : std::uint8_t {
    None,
    FocusView,  // the purpose step's own focus
    FocusName,
    FocusPeople,
    Close,
    Create,  // every chip is valid: the caller starts the work when it can
};

// Continue: purpose to name; name to people unless the trimmed name is empty (then the name
// error); on the people step every typed address is committed and, when all chips are valid,
// `Create`. Ignored while busy.
Effect next(CreateSpaceState& state);
// Back: clears a failure, then closes from the purpose step or goes one step back, keeping what
// was typed. Ignored while busy.
Effect back(CreateSpaceState& state);
// A purpose card: sets the kind, cuts a family's list to its limit, then continues.
Effect choose_kind(CreateSpaceState& state, SpaceKind kind);

// Turns typed text into chips: with `all` every piece of it (the input is emptied; text of only
// separators changes nothing), else the pieces before its last separator (the rest stays).
// A family stops taking addresses at its limit and says so.
void commit_people(CreateSpaceState& state, bool all);
void remove_chip(CreateSpaceState& state, std::size_t index);
void remove_last_chip(CreateSpaceState& state);

// The name input's new text, cut to `max_space_name` scalar values (the view shows the cut
// text when it differs); clears the name error.
void on_name_text(CreateSpaceState& state, std::string_view text);
// The people input's new text: completed addresses become chips.
void on_people_text(CreateSpaceState& state, std::string_view text);
// Enter in the people input: continues when it is blank, else commits everything and stays.
Effect on_people_enter(CreateSpaceState& state);
// Enter reaching the window: continues on the purpose step only.
Effect on_enter_key(CreateSpaceState& state);
// Escape closes unless busy.
[[nodiscard]] bool may_dismiss(const CreateSpaceState& state) noexcept;

// `text` cut to its first `limit` Unicode scalar values.
[[nodiscard]] std::string cut_to_scalars(std::string_view text, std::size_t limit);

// What the work is given: the kind, the trimmed name, the valid addresses in order.
struct CreateRequest {
    SpaceKind kind = SpaceKind::Business;
    std::string name;
    std::vector<std::string> addresses;
};
[[nodiscard]] CreateRequest create_request(const CreateSpaceState& state);

// The progress after collecting invitation `index` (from 0) of `total`: the next one, capped.
[[nodiscard]] Sending progress_after(std::size_t index, std::size_t total) noexcept;

}  // namespace vorlamen::settings::create_space
