#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "framework/app_context.h"

namespace vorlamen {

// Replaces `Pinned` and notifies.
void set_pinned(framework::AppContext& context, bool on);

}  // namespace vorlamen

// In the shell's namespace: `vorlamen::command_window` names the command window's actions.
namespace vorlamen::shell {

// The command window, while it exists.
struct CommandWindowHandle {
    QPointer<QWidget> window;
};

// Raised by one each time the command window is brought forward (the first time to 1).
struct ShowGeneration {
    std::uint64_t value = 0;
};

// Records `window` as the command window and notifies.
void set_command_window_handle(framework::AppContext& context, QWidget* window);
// The command window while it still exists; null otherwise or when none was recorded.
[[nodiscard]] QWidget* command_window(const framework::AppGlobals& globals);

// Raises `ShowGeneration` by one (from 0 when absent), notifies, and answers the new value.
std::uint64_t raise_show_generation(framework::AppContext& context);
// The current value; 0 when absent.
[[nodiscard]] std::uint64_t show_generation(const framework::AppGlobals& globals);

// The windows that stand on their own beside the command window, and whether the application
// presents itself as a program of its own windows (a flag for the desktop's presentation hooks,
// which need nothing on Linux).
struct Standalone {
    std::vector<QPointer<QWidget>> windows;
    bool presenting = false;
};

// `Standalone`, installed empty (flag clear) when first asked for.
[[nodiscard]] const Standalone& standalone(framework::AppContext& context);

// Adds `window` to `Standalone` (once) and notifies.
void add_standalone_window(framework::AppContext& context, QWidget* window);

// Drops the windows that went; then the flag is cleared when the list is empty and the command
// window is not pinned, else set. Notifies only when the list or the flag changed.
void update_standalone(framework::AppContext& context);

}  // namespace vorlamen::shell
