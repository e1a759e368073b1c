#pragma once

#include <memory>

#include "base/globals/globals.h"
#include "command/list/list_globals.h"
#include "command/window/command_window_view.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "session/sync/sync_state.h"
#include "window/testing/fake_window_system.h"
#include "window/window_animation.h"

namespace vorlamen::command::testing {

// The command window as the program opens it, shown: the design, a fake window system, no
// animation, the start-up globals, the page request and a sync state are set on `context` first.
inline std::unique_ptr<CommandWindowView> open_shown_command_window(
    framework::AppContext& context) {
    design::start_design(context);
    context.globals().set(
        window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
    context.globals().set(window::AnimationSetting{[] { return false; }});
    install_start_up_globals(context);
    install_page_request(context);
    if (context.globals().find<syncing::Syncing>() == nullptr) {
        context.globals().set(syncing::Syncing{});
    }
    std::unique_ptr<CommandWindowView> view(CommandWindow::open(context, nullptr));
    view->show();
    return view;
}

}  // namespace vorlamen::command::testing
