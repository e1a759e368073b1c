#pragma once

#include <QWidget>
#include <QWindow>

#include <cstdint>

#include "framework/app_context.h"

namespace vorlamen::command {

class CommandWindowView;

// Which window holds the keyboard focus, as the command window sees it when it loses it.
enum class FrontWindow : std::uint8_t {
    // The command window, or a window it owns (its transient child).
    Command = 0,
    // Another window of this program.
    OtherOfOurs = 1,
    // Another program's window, or none.
    None = 2,
};

// Classifies `focus`, the focus window of this program (null when another program or none holds
// the focus), against `command_window`.
[[nodiscard]] FrontWindow front_window(const QWindow* focus, const QWidget& command_window);

// The command window's reaction to a change of its activation, run once per change of the flag.
//
// Gaining it (`active`): the reset after a long absence, the window back from out of view, kept
// above other windows unless pinned, the list rebuilt when the search is empty and, while
// unlocked with no pairing request waiting, the menu closed, the focus on the current view and a
// redraw.
//
// Losing it to `focus`: under another window of ours (not one it owns) the window sinks from
// above and is placed directly beneath it, and stays; under a menu of ours, or another window the
// window manager does not stack, it stays as it is. Otherwise, with another program or none in
// front, `hidden_at` becomes now, and the window hides unless it is pinned, its lock view asks it
// to stay, or a pairing request waits.
void on_command_window_activation(CommandWindowView& window, framework::AppContext& context,
                                  bool active, QWindow* focus);

}  // namespace vorlamen::command
