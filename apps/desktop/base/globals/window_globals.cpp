/*
 * Keeps the command window, its show count, the pinned flag and the standalone windows as globals,
 * each changed by setting a whole new value. Adding a standalone window leaves `presenting` as it
 * was; `update_standalone` works it out again, and has to run after a window goes or the pin
 * changes for the flag to follow.
 */
#include "base/globals/window_globals.h"

#include <algorithm>

#include "base/globals/globals.h"

namespace vorlamen {

void set_pinned(framework::AppContext& context, bool on) {
    context.globals().set(Pinned{on});
}

}  // namespace vorlamen

namespace vorlamen::shell {

void set_command_window_handle(framework::AppContext& context, QWidget* window) {
    context.globals().set(CommandWindowHandle{window});
}

QWidget* command_window(const framework::AppGlobals& globals) {
    const CommandWindowHandle* handle = globals.find<CommandWindowHandle>();
    return handle != nullptr ? handle->window.data() : nullptr;
}

void set_pinned(framework::AppContext& context, bool on) {
    context.globals().set(Pinned{on});
}

std::uint64_t raise_show_generation(framework::AppContext& context) {
    const std::uint64_t next = show_generation(context.globals()) + 1;
    context.globals().set(ShowGeneration{next});
    return next;
}

std::uint64_t show_generation(const framework::AppGlobals& globals) {
    const ShowGeneration* found = globals.find<ShowGeneration>();
    return found != nullptr ? found->value : 0;
}

const Standalone& standalone(framework::AppContext& context) {
    framework::AppGlobals& globals = context.globals();
    if (globals.find<Standalone>() == nullptr) {
        globals.set(Standalone{});
    }
    return *globals.find<Standalone>();
}

void add_standalone_window(framework::AppContext& context, QWidget* window) {
    // Works on a copy, since the reference is to the stored value that `set` replaces below.
    Standalone next = standalone(context);
    if (std::find(next.windows.begin(), next.windows.end(), window) == next.windows.end()) {
        next.windows.emplace_back(window);
    }
    context.globals().set(std::move(next));
}

void update_standalone(framework::AppContext& context) {
    Standalone next = standalone(context);
    const auto before = next.windows.size();
    std::erase_if(next.windows, [](const QPointer<QWidget>& w) { return w.isNull(); });
    // True when a window is left or the command window is pinned: no windows but pinned still
    // gives true.
    const bool presenting = !(next.windows.empty() && !is_pinned(context.globals()));
    // Comparing sizes is enough to see a changed list, as erasing is the only edit made here.
    if (next.windows.size() == before && presenting == next.presenting) {
        return;
    }
    next.presenting = presenting;
    context.globals().set(std::move(next));
}

}  // namespace vorlamen::shell
