#pragma once

#include <optional>

#include "framework/app_context.h"
#include "vault/web/url.h"

namespace vorlamen::command::details {

// The browser page the application was called up for; none when called up any other way.
struct ForegroundContext {
    std::optional<vault::Url> url;
};

// A copy of the page; none when the global holds none or is not installed.
[[nodiscard]] std::optional<vault::Url> foreground_context(const framework::AppGlobals& globals);

// Replaces the page and notifies.
void set_foreground_context(framework::AppContext& context, std::optional<vault::Url> url);

// Takes the application's windows off the screen after a copy or a fill. The page is forgotten
// (its observers hear of it only when one was held). Once the caller's update has run, every
// shown window but the toast (so a toast opened just before stays) is minimised when the command
// window is pinned, else hidden and listed in `OrderedOut`; a window closed meanwhile is
// skipped, and so is the tray's docked icon (`hides_with_app`). `Standalone` is brought up to
// date. No other window is activated: the window manager chooses.
void hide_app(framework::AppContext& context);

}  // namespace vorlamen::command::details
