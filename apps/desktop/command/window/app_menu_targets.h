#pragma once

// The windows and pages the command window's app menu opens. They belong to areas above the
// command window (settings, import and export, feedback, spaces), so start-up fills these slots;
// an empty slot opens nothing.

#include <QWidget>

#include <functional>
#include <string_view>

#include "framework/app_context.h"
#include "framework/app_globals.h"

namespace vorlamen::command {

struct AppMenuTargets {
    // Each opens its window, or brings an open one forward; `command_window` is the command
    // window the menu belongs to.
    using WindowTarget = std::function<void(framework::AppContext&, QWidget* command_window)>;

    WindowTarget open_settings_window;
    // The settings window at the page named `page` ("about").
    std::function<void(framework::AppContext&, QWidget* command_window, std::string_view page)>
        open_settings_page;
    // The browser extension's page in the web store; a failure is logged by the slot.
    std::function<void()> open_extension_store;
    WindowTarget open_import_window;
    WindowTarget open_export_window;
    WindowTarget open_feedback_window;
    WindowTarget open_create_space_window;
    // `address` in the default browser, as written; a failure is logged by the slot.
    std::function<void(std::string_view address)> open_address;
};

// The installed targets; all empty before start-up installs them.
[[nodiscard]] inline const AppMenuTargets& app_menu_targets(const framework::AppGlobals& globals) {
    static const AppMenuTargets none;
    const AppMenuTargets* found = globals.find<AppMenuTargets>();
    return found != nullptr ? *found : none;
}

}  // namespace vorlamen::command
