#pragma once

#include <string_view>

namespace vorlamen::command {

// How keys and actions reach the command window's dialogs: the trash and delete-for-good
// confirmations, and the browser pairing prompt laid over everything.

struct DialogState {
    bool unlocked = false;
    bool pairing_pending = false;
    // A trash or delete-for-good confirmation is open.
    bool confirmation_open = false;
};

// What the window's key interceptor does with a plain key while a pairing request waits.
enum class PairingKeyOutcome {
    PassOn,  // not the interceptor's
    Refuse,  // answer "refuse"; the key goes no further
    Ignore,  // swallowed, answering nothing
};

enum class PlainKey { Enter, Escape, Other };

// While the window is unlocked and a pairing request waits, Escape refuses and Enter is
// swallowed: an Enter meant for the search field must never grant an extension access to the
// vault, so only the "Connect" button (clicked, or pressed with Space once focused) accepts.
[[nodiscard]] PairingKeyOutcome pairing_key(const DialogState& state, PlainKey key) noexcept;

// What a dialog's layer does with an action dispatched while it is open.
enum class DialogActionOutcome {
    PassOn,   // no dialog layer, or not one of the actions it takes
    Caught,   // taken and doing nothing, so the list behind cannot change
    Confirm,  // the confirmation's confirm step
    Dismiss,  // the Escape step (cancels the confirmation)
};

// The layer of the topmost dialog: the pairing prompt takes Confirm and Dismiss without doing
// anything (its keys are answered by `pairing_key`); a confirmation confirms and dismisses; both
// catch the actions that would change the list.
[[nodiscard]] DialogActionOutcome dialog_action(const DialogState& state,
                                                std::string_view action) noexcept;

}  // namespace vorlamen::command
