#include "shell/shell.h"

#include "shell/globals/window_globals.h"

namespace vorlamen::shell {

const ShellHooks& shell_hooks(const framework::AppGlobals& globals) {
    static const ShellHooks none;
    const auto* hooks = globals.find<ShellHooks>();
    return hooks == nullptr ? none : *hooks;
}

void set_up_shell(framework::AppContext& context, bool pinned, ShellHooks hooks) {
    set_command_window_handle(context, nullptr);
    set_pinned(context, pinned);
    context.globals().set(std::move(hooks));
}

}  // namespace vorlamen::shell
