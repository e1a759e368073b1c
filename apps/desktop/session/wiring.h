#pragma once

// Start-up's part of the session: the `Session` global and its change watcher, clipboard
// clearing, the computer-lock watch and its thread, the idle check and keystroke activity.

#include <memory>

#include "base/prefs/prefs.h"
#include "framework/app_context.h"
#include "platform/idle_time.h"
#include "sync/records/shared_vault.h"

namespace vorlamen {

// Installs `Session` and starts `watch_store_changes`; creates the system-lock channel, starts
// the "system-lock" thread once per process (a failure is logged as "vorlamen: can't tell when
// the computer locks: " and the error) and `watch_computer_lock`; starts `watch_idle` over
// `idle`, which lives as long as the context; registers `record_keystroke_activity`.
void install_session_wiring(framework::AppContext& context,
                            std::unique_ptr<platform::IdleSource> idle);

// The globals that follow the settings: `LockPolicy` from "lockAfter" and "lockWithComputer",
// `ClearClipboard` from "clearClipboard".
void apply_session_settings(framework::AppContext& context, const Prefs& prefs);

// Takes the vault out of the session for a caller that closes it, notifying the observers; null
// when none is open.
[[nodiscard]] std::shared_ptr<sync::SharedVault> hand_over_vault(framework::AppContext& context);

}  // namespace vorlamen
