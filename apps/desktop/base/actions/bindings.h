#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/actions/actions.h"
#include "framework/app_context.h"
#include "framework/keymap.h"

namespace vorlamen {

// What start-up reports, after "vorlamen: ", when a row of the built-in table does not parse.
inline constexpr std::string_view key_bindings_failure =
    "the key bindings built into the app parse";

namespace detail {

// The keystroke of each action that `make_binding` binds.
template <class A>
struct MadeBinding;

template <>
struct MadeBinding<item_details::OpenActions> {
    static constexpr std::string_view keystroke = "ctrl-k";
};
template <>
struct MadeBinding<command_window::Confirm> {
    static constexpr std::string_view keystroke = "enter";
};
template <>
struct MadeBinding<item_details::Edit> {
    static constexpr std::string_view keystroke = "ctrl-e";
};
template <>
struct MadeBinding<item_details::ToggleFavorite> {
    static constexpr std::string_view keystroke = "ctrl-d";
};
template <>
struct MadeBinding<item_details::TogglePin> {
    static constexpr std::string_view keystroke = "ctrl-p";
};
template <>
struct MadeBinding<item_share::Share> {
    static constexpr std::string_view keystroke = "ctrl-i";
};
template <>
struct MadeBinding<item_form::NextField> {
    static constexpr std::string_view keystroke = "tab";
};
template <>
struct MadeBinding<item_form::PreviousField> {
    static constexpr std::string_view keystroke = "shift-tab";
};
template <>
struct MadeBinding<item_form::Save> {
    static constexpr std::string_view keystroke = "ctrl-enter";
};
template <>
struct MadeBinding<item_form::TogglePin> {
    static constexpr std::string_view keystroke = "ctrl-p";
};
template <>
struct MadeBinding<generator::SaveAsLogin> {
    static constexpr std::string_view keystroke = "ctrl-enter";
};
template <>
struct MadeBinding<generator::NextField> {
    static constexpr std::string_view keystroke = "tab";
};
template <>
struct MadeBinding<generator::PreviousField> {
    static constexpr std::string_view keystroke = "shift-tab";
};

}  // namespace detail

// The binding of action `A` (one of the thirteen above, each with its fixed keystroke) in the
// context `context`.
template <class A>
[[nodiscard]] framework::BindingRow make_binding(std::string_view context) {
    return {std::string(detail::MadeBinding<A>::keystroke), std::string(context),
            std::make_unique<A>()};
}

// For each context in turn: "delete" (`command_window::Delete` with `caret_at_end`),
// "ctrl-shift-a" (`command_window::ToggleArchive`), "shift-up" and "shift-down"
// (`command_window::Extend` 0 and 1).
[[nodiscard]] std::vector<framework::BindingRow> command_window_range_bindings(
    std::span<const std::string_view> contexts);

// The application's whole key binding table, 112 rows in installation order. Nothing else adds,
// changes or removes a binding.
[[nodiscard]] std::vector<framework::BindingRow> default_key_bindings();

// How `on_quit` leaves: hide the application, or end its loop.
struct QuitOperations {
    std::function<void()> hide;
    std::function<void()> quit;
};

// Until the application's own hide exists: hides every visible top-level window but the tray's
// docked icon (`hides_with_app`); quits the loop with status 0.
[[nodiscard]] QuitOperations hide_windows_or_quit();

// The application's handler of `vorlamen::Quit`: hides when the `Pinned` global is present and
// true, quits otherwise (an absent `Pinned` counts as false). Always takes the action.
framework::Handling on_quit(const Quit& action, framework::AppContext& context,
                            const QuitOperations& operations);

// Registers `on_quit` as an app-wide handler, so it runs after the views on the chain.
[[nodiscard]] framework::Subscription install_quit_handler(framework::AppContext& context,
                                                           QuitOperations operations);

}  // namespace vorlamen
