/*
 * Builds the default keyboard shortcuts and decides what the quit action does. Each binding ties a
 * keystroke and a context, the view where it applies, to a ready-made action object.
 * `default_key_bindings` gathers them all into one list, taking the command window's range keys
 * from `command_window_range_bindings`. Quitting is separate: `install_quit_handler` registers a
 * handler that calls `on_quit`, which hides the windows or ends the application through the two
 * operations it is given.
 */
#include "base/actions/bindings.h"

#include <QApplication>
#include <QWidget>

#include <array>
#include <cstdint>
#include <utility>

#include "base/globals/globals.h"
#include "base/globals/standard_frame.h"

namespace vorlamen {
namespace {

using framework::BindingRow;

// Makes one binding; `fields` go to the action's constructor in order, and none gives a default
// action. The two texts are copied into strings, so the views passed in need to live only through
// the call.
template <class A, class... Fields>
BindingRow row(std::string_view keystroke, std::string_view context, Fields... fields) {
    return {std::string(keystroke), std::string(context), std::make_unique<A>(fields...)};
}

// One jump shortcut; the last two members follow the parameter order of the `Jump` constructor.
struct JumpKey {
    std::string_view keystroke;
    bool only_empty_search;
    std::uint8_t target;
};

// The keys that move the command window's list cursor by a jump.
constexpr std::array<JumpKey, 6> jump_keys = {{
    {"pageup", false, 2},
    {"pagedown", false, 3},
    {"ctrl-home", false, 0},
    {"ctrl-end", false, 1},
    {"home", true, 0},
    {"end", true, 1},
}};

constexpr std::string_view command_context = "CommandWindow";
// The search input inside the command window has a context of its own, so keys meant to work while
// typing are bound to both.
constexpr std::string_view command_input = "CommandWindow > Input";
// Each digit stands at the index equal to its value, so `substr(n, 1)` is the key text for n.
constexpr std::string_view digits = "0123456789";

// Takes `more` by value so that its bindings, with the actions they hold, can be moved out instead
// of copied.
void append(std::vector<BindingRow>& rows, std::vector<BindingRow> more) {
    for (auto& binding : more) {
        rows.push_back(std::move(binding));
    }
}

}  // namespace

// Gives four bindings for each context, so two contexts make eight and an empty span makes none.
std::vector<BindingRow> command_window_range_bindings(std::span<const std::string_view> contexts) {
    std::vector<BindingRow> rows;
    for (const std::string_view context : contexts) {
        // True makes the handler act only with the caret at the end of the text and nothing
        // selected; elsewhere Delete still edits the search.
        rows.push_back(row<command_window::Delete>("delete", context, true));
        rows.push_back(row<command_window::ToggleArchive>("ctrl-shift-a", context));
        // 0 extends to the previous row, 1 to the next. The explicit type matches the
        // constructor's parameter, where a bare 0 would be passed on as an int.
        rows.push_back(row<command_window::Extend>("shift-up", context, std::uint8_t{0}));
        rows.push_back(row<command_window::Extend>("shift-down", context, std::uint8_t{1}));
    }
    return rows;
}

std::vector<BindingRow> default_key_bindings() {
    std::vector<BindingRow> rows;
    // Exactly the number of bindings added below: 12 for jumps, 10 for choosing a space, 9 for
    // moving to one, 8 for ranges and 73 single ones. It is only a capacity, so a wrong number
    // costs a reallocation or some memory, not a binding.
    rows.reserve(112);

    rows.push_back(row<Quit>("ctrl-q", ""));
    rows.push_back(row<code_field::PasteCode>("ctrl-v", "CodeField"));

    // The views, starting with the command window and its menus.
    rows.push_back(row<command_window::SelectPrevious>("up", command_context));
    rows.push_back(row<command_window::SelectNext>("down", command_context));
    rows.push_back(row<command_window::Dismiss>("escape", command_context));
    rows.push_back(row<command_window::GeneratePassword>("ctrl-g", command_context));
    rows.push_back(row<command_window::CreateItem>("ctrl-n", command_context));
    rows.push_back(row<LockVault>("ctrl-l", command_context));
    rows.push_back(row<OpenSettings>("ctrl-,", command_context));
    // `make_binding` is given only the action type and the context, so a row of this kind shows no
    // keystroke here.
    rows.push_back(make_binding<item_details::OpenActions>(command_context));
    rows.push_back(make_binding<command_window::Confirm>("CommandMenu"));
    rows.push_back(make_binding<command_window::Confirm>(command_context));

    const std::array<std::string_view, 2> command_contexts = {command_context, command_input};
    append(rows, command_window_range_bindings(command_contexts));

    rows.push_back(row<move_to_space::Confirm>("enter", "MoveToSpace"));
    rows.push_back(row<move_to_space::GoBack>("left", "MoveToSpace"));
    // Starts at 1 because `Choose` counts positions from 1 and ignores 0; key "1" picks the first
    // space and "9" the ninth.
    for (std::uint64_t number = 1; number <= 9; ++number) {
        rows.push_back(row<move_to_space::Choose>(digits.substr(number, 1), "MoveToSpace", number));
    }

    rows.push_back(row<item_details::CopySelected>("enter", "ItemDetails"));
    rows.push_back(row<item_details::CopyField>("ctrl-c", "ItemDetails"));
    rows.push_back(row<item_details::ToggleReveal>("space", "ItemDetails"));
    rows.push_back(row<item_details::GoBack>("left", "ItemDetails"));
    rows.push_back(make_binding<item_details::OpenActions>("ItemDetails"));
    rows.push_back(make_binding<item_details::Edit>("ItemDetails"));
    rows.push_back(row<item_details::Fill>("ctrl-enter", "ItemDetails"));
    rows.push_back(make_binding<item_details::ToggleFavorite>("ItemDetails"));
    rows.push_back(make_binding<item_details::TogglePin>("ItemDetails"));
    // The same item actions as in the details view, bound again so they also work from the command
    // window.
    rows.push_back(make_binding<item_details::Edit>(command_context));
    rows.push_back(make_binding<item_details::ToggleFavorite>(command_context));
    rows.push_back(make_binding<item_details::TogglePin>(command_context));

    rows.push_back(make_binding<item_share::Share>("ItemDetails"));
    rows.push_back(make_binding<item_share::Share>("ItemShare"));
    rows.push_back(make_binding<item_share::Share>(command_context));
    rows.push_back(row<item_share::PickLevel>("tab", "ItemShare"));

    rows.push_back(row<item_history::Confirm>("enter", "ItemHistory"));
    rows.push_back(row<item_history::ToggleReveal>("space", "ItemHistory"));
    rows.push_back(row<item_history::GoBack>("left", "ItemHistory"));

    rows.push_back(row<new_item::Choose1>("1", "NewItem"));
    rows.push_back(row<new_item::Choose2>("2", "NewItem"));
    rows.push_back(row<new_item::Choose3>("3", "NewItem"));
    rows.push_back(row<new_item::Choose4>("4", "NewItem"));
    rows.push_back(row<new_item::Choose5>("5", "NewItem"));
    rows.push_back(row<new_item::Choose6>("6", "NewItem"));
    rows.push_back(make_binding<command_window::Confirm>("NewItem"));

    // The form's input has its own context, so moving between fields, saving and pinning are bound
    // to both; generating, opening the actions and Enter are bound to the form alone.
    rows.push_back(make_binding<item_form::NextField>("ItemForm > Input"));
    rows.push_back(make_binding<item_form::PreviousField>("ItemForm > Input"));
    rows.push_back(make_binding<item_form::NextField>("ItemForm"));
    rows.push_back(make_binding<item_form::PreviousField>("ItemForm"));
    rows.push_back(make_binding<item_form::Save>("ItemForm > Input"));
    rows.push_back(make_binding<item_form::Save>("ItemForm"));
    rows.push_back(row<item_form::Generate>("ctrl-g", "ItemForm"));
    rows.push_back(row<item_form::OpenActions>("ctrl-k", "ItemForm"));
    rows.push_back(make_binding<item_form::TogglePin>("ItemForm"));
    rows.push_back(make_binding<item_form::TogglePin>("ItemForm > Input"));
    rows.push_back(row<item_form::Submit>("enter", "ItemForm"));

    rows.push_back(row<security_list::Confirm>("enter", "SecurityList"));
    rows.push_back(row<security_list::ToggleIgnored>("ctrl-backspace", "SecurityList"));
    rows.push_back(row<security_list::GoBack>("left", "SecurityList"));

    rows.push_back(row<generator::CopyPassword>("enter", "Generator"));
    rows.push_back(row<generator::Another>("ctrl-g", "Generator"));
    rows.push_back(make_binding<generator::SaveAsLogin>("Generator"));
    rows.push_back(make_binding<generator::SaveAsLogin>("Generator > Input"));
    rows.push_back(row<generator::TogglePin>("ctrl-p", "Generator"));
    rows.push_back(make_binding<generator::NextField>("Generator"));
    rows.push_back(make_binding<generator::PreviousField>("Generator"));
    rows.push_back(make_binding<generator::NextField>("Generator > Input"));
    rows.push_back(make_binding<generator::PreviousField>("Generator > Input"));

    // Six keys in two contexts give 12 bindings. Plain Home and End carry true, so they jump only
    // while the search is empty and otherwise stay with the text; the Ctrl forms jump either way.
    for (const JumpKey& jump : jump_keys) {
        for (const std::string_view context : command_contexts) {
            rows.push_back(row<command_window::Jump>(jump.keystroke, context,
                                                     jump.only_empty_search, jump.target));
        }
    }
    // Runs from 0, unlike the loop for moving to a space, because 0 is a shortcut number here:
    // "ctrl-0" to "ctrl-9". The digit becomes a string first so that it can be joined to the
    // prefix.
    for (std::uint8_t number = 0; number <= 9; ++number) {
        rows.push_back(row<command_window::ChooseSpace>(
            "ctrl-" + std::string(digits.substr(number, 1)), command_context, number));
    }

    // The windows outside the command window.
    rows.push_back(row<settings_window::Dismiss>("escape", "SettingsWindow"));
    rows.push_back(row<settings_window::CloseWindow>("ctrl-w", "SettingsWindow"));
    rows.push_back(row<transfer_window::Dismiss>("escape", "TransferWindow"));
    rows.push_back(row<transfer_window::CloseWindow>("ctrl-w", "TransferWindow"));
    // Sending feedback is bound under the transfer window's contexts, both for the window and for
    // its input.
    rows.push_back(row<feedback_window::SendFeedback>("ctrl-enter", "TransferWindow"));
    rows.push_back(row<feedback_window::SendFeedback>("ctrl-enter", "TransferWindow > Input"));
    rows.push_back(row<locked::CloseHelp>("escape", "Locked"));

    // These three have an empty context, tied to no view. The first two repeat keys already bound
    // for the command window, so a change of shortcut has to be made in both places.
    rows.push_back(row<OpenSettings>("ctrl-,", ""));
    rows.push_back(row<LockVault>("ctrl-l", ""));
    rows.push_back(row<CloseWindow>("ctrl-w", ""));
    return rows;
}

// The real effects of quitting, kept as two callables so that `on_quit` can be run with others in
// their place.
QuitOperations hide_windows_or_quit() {
    return {
        [] {
            // `topLevelWidgets` returns a list of its own, so hiding windows does not disturb the
            // loop. Windows already hidden, or that `hides_with_app` turns down, are left as they
            // are.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && hides_with_app(*window)) {
                    window->hide();
                }
            }
        },
        [] { QCoreApplication::quit(); },
    };
}

framework::Handling on_quit(const Quit&, framework::AppContext& context,
                            const QuitOperations& operations) {
    // The pinned state is read on each quit, so pinning or unpinning takes effect without
    // installing the handler again. Pinned hides the windows and leaves the application running;
    // both ways count as handled.
    if (is_pinned(context.globals())) {
        operations.hide();
    } else {
        operations.quit();
    }
    return framework::Handling::Handled;
}

framework::Subscription install_quit_handler(framework::AppContext& context,
                                             QuitOperations operations) {
    return context.keys().on_app_action<Quit>(
        [&context, operations = std::move(operations)](const Quit& action) {
            return on_quit(action, context, operations);
        });
}

}  // namespace vorlamen
