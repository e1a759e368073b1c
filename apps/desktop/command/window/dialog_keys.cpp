/*
 * Decides, from a snapshot of the dialog state, whether a key or a named action goes on to the
 * window or is taken by an open dialog. Both functions are pure: they return an outcome and leave
 * carrying it out to the caller. While the window is locked, everything passes on.
 */
#include "command/window/dialog_keys.h"

#include <algorithm>
#include <array>

namespace vorlamen::command {

namespace {

// The actions a dialog catches so that the list behind it cannot be changed from the keyboard.
constexpr std::array<std::string_view, 14> caught_actions = {
    "command_window::SelectPrevious",
    "command_window::SelectNext",
    "command_window::Jump",
    "command_window::Extend",
    "command_window::Delete",
    "command_window::ToggleArchive",
    "command_window::ChooseSpace",
    "command_window::GeneratePassword",
    "command_window::CreateItem",
    "item_details::OpenActions",
    "item_details::Edit",
    "item_details::ToggleFavorite",
    "item_details::TogglePin",
    "item_share::Share",
};

}  // namespace

PairingKeyOutcome pairing_key(const DialogState& state, PlainKey key) noexcept {
    if (!state.unlocked || !state.pairing_pending) {
        return PairingKeyOutcome::PassOn;
    }
    switch (key) {
        case PlainKey::Escape:
            return PairingKeyOutcome::Refuse;
        case PlainKey::Enter:
            return PairingKeyOutcome::Ignore;
        case PlainKey::Other:
            break;
    }
    return PairingKeyOutcome::PassOn;
}

DialogActionOutcome dialog_action(const DialogState& state, std::string_view action) noexcept {
    // Pairing wins when a confirmation is open as well: Confirm is then caught and does not reach
    // the confirmation underneath.
    const bool pairing = state.unlocked && state.pairing_pending;
    if (!pairing && !(state.unlocked && state.confirmation_open)) {
        return DialogActionOutcome::PassOn;
    }
    if (action == "command_window::Confirm") {
        return pairing ? DialogActionOutcome::Caught : DialogActionOutcome::Confirm;
    }
    if (action == "command_window::Dismiss") {
        return pairing ? DialogActionOutcome::Caught : DialogActionOutcome::Dismiss;
    }
    if (std::find(caught_actions.begin(), caught_actions.end(), action) != caught_actions.end()) {
        return DialogActionOutcome::Caught;
    }
    return DialogActionOutcome::PassOn;
}

}  // namespace vorlamen::command
