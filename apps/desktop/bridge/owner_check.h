#pragma once

// The in-app check that the person at the computer asked for a passkey use: a prompt naming the
// site with Allow and Refuse. It shows that someone is there; it does not verify who.

#include <string_view>

#include "bridge/bridge_event.h"
#include "framework/app_context.h"
#include "framework/future.h"
#include "window/alert.h"

namespace vorlamen::desktop_bridge {

// Waits for the prompt's answer and sends yes exactly when Allow (the first answer) was chosen;
// no for Refuse or a prompt that went without an answer. A bridge that stopped waiting gets
// nothing.
struct OwnerCheckWait {
    bridge::ConfirmAnswerSender answer;
    void operator()(framework::TaskResult<window::AlertAnswer> chosen);
};

// Brings the application forward and shows the prompt ("Sign in to SITE with a passkey?" or
// "Save a passkey for SITE?", the site as plain text) in the window `alert_window` picks, then
// returns at once while `OwnerCheckWait` waits. With no window the sender is dropped, which the
// bridge takes as "cancelled". Main thread.
void show_owner_check(framework::AppContext& context, bridge::ConfirmKind kind,
                      std::string_view site, bridge::ConfirmAnswerSender answer);

}  // namespace vorlamen::desktop_bridge
