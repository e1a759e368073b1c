#pragma once

// The main thread's side of the bridge-event channel: what each event the bridge's threads send
// does in the program.

#include "bridge/bridge_event.h"
#include "framework/app_context.h"
#include "framework/channel.h"
#include "framework/foreground_task.h"

namespace vorlamen::desktop_bridge {

// Acts on one event: activity sets `LastActivity`; a copy goes to the clipboard with its secret
// flag; show-app brings the application forward; a page sets `ForegroundContext` to its parsed
// address (none when it does not parse) and brings the application forward; sync-now asks for
// a round; a pairing prompt is shown (and the application brought forward) or withdrawn; a
// confirmation shows the owner check; a fill is counted as "extension_filled" with its item's
// kind. Main thread.
void handle_bridge_event(framework::AppContext& context, bridge::BridgeEvent event);

// Reads `events` one at a time on the main thread with `handle_bridge_event` until every sender
// is gone. It never waits on a bridge thread.
[[nodiscard]] framework::ForegroundTask bridge_event_loop(
    framework::AppContext& context, framework::Receiver<bridge::BridgeEvent> events);

}  // namespace vorlamen::desktop_bridge
