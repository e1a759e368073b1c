/*
 * Keeps the rules of the update state machine and reads its phase for display. `advance_phase`
 * maps the current phase and an event to the next phase, or gives an error and leaves the record
 * alone. The usual path is Idle, Checking, Installing, Ready; Checking may also end in UpToDate,
 * and Checking or Installing in Failed. The readers look up the `Updates` record in the app's
 * globals and report Unsupported when there is none.
 */
#include "base/update_phase.h"

namespace vorlamen {

UpdatePhaseReading current_update_phase(const framework::AppGlobals& globals) {
    const Updates* updates = globals.find<Updates>();
    if (updates == nullptr) {
        return {UpdatePhase::Unsupported, std::nullopt};
    }
    UpdatePhaseReading reading{updates->phase, std::nullopt};
    // The version is passed on in these two phases only; in others the reading has none, even if
    // the record holds one.
    if (updates->phase == UpdatePhase::Installing || updates->phase == UpdatePhase::Ready) {
        reading.version = updates->version;
    }
    return reading;
}

std::string_view phase_name(UpdatePhase phase) noexcept {
    switch (phase) {
        case UpdatePhase::Idle:
            return "Idle";
        case UpdatePhase::Checking:
            return "Checking";
        case UpdatePhase::Installing:
            return "Installing";
        case UpdatePhase::UpToDate:
            return "UpToDate";
        case UpdatePhase::Ready:
            return "Ready";
        case UpdatePhase::Failed:
            return "Failed";
        case UpdatePhase::Unsupported:
            return "Unsupported";
    }
    // Reached only for a value outside the enumerators; the switch has no default, so compilers
    // can warn about a missing case.
    return "Unsupported";
}

std::string_view event_name(UpdateEvent event) noexcept {
    switch (event) {
        case UpdateEvent::Check:
            return "check";
        case UpdateEvent::FindNothing:
            return "find_nothing";
        case UpdateEvent::Find:
            return "find";
        case UpdateEvent::Install:
            return "install";
        case UpdateEvent::Fail:
            return "fail";
    }
    return "fail";
}

// Each event is valid from certain phases only: Check from Idle, UpToDate or Failed, so a failed
// update can be retried, but not from Ready. No event leaves Ready or Unsupported.
std::expected<void, PhaseError> advance_phase(Updates& updates, UpdateEvent event) {
    using enum UpdatePhase;
    const UpdatePhase from = updates.phase;
    std::optional<UpdatePhase> to;
    switch (event) {
        case UpdateEvent::Check:
            if (from == Idle || from == UpToDate || from == Failed) {
                to = Checking;
            }
            break;
        case UpdateEvent::FindNothing:
            if (from == Checking) {
                to = UpToDate;
            }
            break;
        case UpdateEvent::Find:
            if (from == Checking) {
                to = Installing;
            }
            break;
        case UpdateEvent::Install:
            if (from == Installing) {
                to = Ready;
            }
            break;
        case UpdateEvent::Fail:
            if (from == Checking || from == Installing) {
                to = Failed;
            }
            break;
    }
    // Still empty when the event does not fit the phase. Install while Idle, for example, gives:
    // no update event "install" from the phase "Idle".
    if (!to) {
        return std::unexpected(PhaseError{"no update event \"" + std::string(event_name(event)) +
                                          "\" from the phase \"" + std::string(phase_name(from)) +
                                          "\""});
    }
    updates.phase = *to;
    // Every successful step drops the stored version, also the one from Installing to Ready, so a
    // version meant for the new phase has to be set after this call.
    updates.version.reset();
    return {};
}

UpdatePhaseReading current_update_phase(const framework::AppContext& context) {
    return current_update_phase(context.globals());
}

}  // namespace vorlamen
