/*
 * Checks that the phase read from the application globals is Unsupported when no Updates value is
 * stored there, and that a stored version is reported just for the Installing and Ready phases.
 */
#include "updates/update_phase.h"

#include <gtest/gtest.h>

#include "framework/app_context.h"

namespace vorlamen {
namespace {

TEST(UpdatePhase, WithoutUpdatesUnsupported) {
    framework::AppGlobals globals;
    EXPECT_EQ(current_update_phase(globals), (UpdatePhaseReading{UpdatePhase::Unsupported, {}}));
}

TEST(UpdatePhase, VersionOnlyWhileInstallingOrReady) {
    framework::AppGlobals globals;
    struct Row {
        UpdatePhase phase;
        std::optional<std::string> version;
    };
    const Row rows[] = {
        {UpdatePhase::Idle, std::nullopt},
        {UpdatePhase::Checking, std::nullopt},
        {UpdatePhase::Installing, "1.2.3"},
        {UpdatePhase::UpToDate, std::nullopt},
        {UpdatePhase::Ready, "1.2.3"},
        {UpdatePhase::Failed, std::nullopt},
        {UpdatePhase::Unsupported, std::nullopt},
    };
    for (const Row& row : rows) {
        // Each round replaces the Updates value and stores a version, so an expected nullopt shows
        // that the version is dropped for that phase, not merely absent.
        globals.set(Updates{row.phase, "1.2.3"});
        EXPECT_EQ(current_update_phase(globals), (UpdatePhaseReading{row.phase, row.version}));
    }
    // Ready with no stored version reads as Ready with an empty version.
    globals.set(Updates{UpdatePhase::Ready, std::nullopt});
    EXPECT_EQ(current_update_phase(globals), (UpdatePhaseReading{UpdatePhase::Ready, {}}));
}

}  // namespace
}  // namespace vorlamen
