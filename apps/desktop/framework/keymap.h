#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/action.h"
#include "framework/key_context.h"
#include "framework/keystroke.h"

namespace vorlamen::framework {

// A binding as written in a table: keystroke text, context text ("" for every window) and the
// action it dispatches.
struct BindingRow {
    std::string keystroke;
    std::string context;
    ActionBox action;
};

// A parsed binding.
struct Binding {
    Keystroke keystroke;
    ActionBox action;
    std::optional<ContextPredicate> context;  // none: every window
};

// The first row of a table that does not parse.
struct BindingError {
    std::size_t row = 0;  // 0-based position in the table
    std::string keystroke;
    std::string context;
    TextError error;  // which of the two texts failed, and why
};

// "\"<keystroke>\" in \"<context>\": <reason>" (" in every window" without context).
[[nodiscard]] std::string describe(const BindingError& error);

// Keystrokes to actions by key context. The deepest binding wins: the one whose context lies
// innermost in the chain of the focused element; a binding without context lies outside every
// context. Of two at the same depth the one installed first wins.
class Keymap {
  public:
    // Parses every row first, then replaces the whole map in one step. The first row that does
    // not parse is returned and the map stays exactly as it was.
    [[nodiscard]] std::expected<void, BindingError> install(std::span<const BindingRow> rows);

    [[nodiscard]] std::span<const Binding> bindings() const noexcept { return bindings_; }

    // The action of the deepest binding of `keystroke` that matches `contexts` (innermost first),
    // or null.
    [[nodiscard]] const Action* resolve(const Keystroke& keystroke,
                                        std::span<const std::string_view> contexts) const noexcept;

    // The key names of the keystroke that dispatches `action` in `context` (a one-name chain;
    // "" for outside every context), modifiers first; empty when none does.
    [[nodiscard]] std::vector<std::string> keystroke_for(const Action& action,
                                                         std::string_view context) const;

  private:
    struct Range {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    std::vector<Binding> bindings_;
    std::vector<std::uint32_t> by_keystroke_;  // binding positions grouped by keystroke
    std::unordered_map<std::uint64_t, Range> ranges_;
};

}  // namespace vorlamen::framework
