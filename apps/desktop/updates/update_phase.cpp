#include "updates/update_phase.h"

namespace vorlamen {

UpdatePhaseReading current_update_phase(const framework::AppGlobals& globals) {
    const Updates* updates = globals.find<Updates>();
    if (updates == nullptr) {
        return {UpdatePhase::Unsupported, std::nullopt};
    }
    UpdatePhaseReading reading{updates->phase, std::nullopt};
    if (updates->phase == UpdatePhase::Installing || updates->phase == UpdatePhase::Ready) {
        reading.version = updates->version;
    }
    return reading;
}

}  // namespace vorlamen
