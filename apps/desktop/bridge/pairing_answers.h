#pragma once

// The answers the person gives to the command window's pairing prompt, taken to the bridge, and
// what they are shown of the outcome.

#include <cstdint>
#include <functional>
#include <memory>

#include "bridge/connection.h"
#include "framework/app_context.h"
#include "platform/clock.h"
#include "shared/requests/pairing_prompt.h"

namespace vorlamen::desktop_bridge {

// The command window's answerer for the running bridge. Main thread.
class BridgePairingAnswers final : public command::PairingAnswers {
  public:
    // `decide` is `decide_pairing` on the running bridge; tests pass their own.
    using Decide = std::move_only_function<bridge::PairingDecision(
        std::uint32_t request_id, bool accept, platform::RealtimeReading now)>;
    BridgePairingAnswers(framework::AppContext& context, Decide decide)
        : context_(context), decide_(std::move(decide)) {}

    // Decides request `request_id` at the current wall-clock time, then shows the outcome.
    void answer_pairing(std::uint32_t request_id, bool accept) override;

  private:
    framework::AppContext& context_;
    Decide decide_;
};

// What the person sees of a decision: Paired counts "extension_paired" and shows "Extension
// connected."; Refused shows nothing; NotStored and NotPending show that the request is no
// longer valid (also after a Refuse). Toasts go on the window `alert_window` picks.
void show_pairing_outcome(framework::AppContext& context, bridge::PairingDecision decision);

// Keeps a `BridgePairingAnswers` over `shared` for the whole run and installs it as the command
// window's `PairingAnswerer`.
void install_pairing_answers(framework::AppContext& context,
                             std::shared_ptr<bridge::BridgeShared> shared);

}  // namespace vorlamen::desktop_bridge
