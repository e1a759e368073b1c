/*
 * Checks how the update phase is read from the globals and how an event moves it on. The reading
 * tests put an `Updates` value into a fresh `AppGlobals` and compare the phase and version that
 * come back. The transition test runs seven phases against five events and looks each pair up in a
 * table of eight allowed moves, so the other 27 pairs must be refused.
 */
#include "base/update_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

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
        // "1.2.3" is stored in each round, so a row without a version proves that the reading
        // leaves out a version that is there.
        globals.set(Updates{row.phase, "1.2.3"});
        EXPECT_EQ(current_update_phase(globals), (UpdatePhaseReading{row.phase, row.version}));
    }
    // The reverse case: Ready may report a version, but reads without one when none is stored.
    globals.set(Updates{UpdatePhase::Ready, std::nullopt});
    EXPECT_EQ(current_update_phase(globals), (UpdatePhaseReading{UpdatePhase::Ready, {}}));
}

TEST(AdvancePhase, FollowsTheTableForEveryPair) {
    using enum UpdatePhase;
    constexpr UpdatePhase phases[] = {Idle,  Checking, Installing, UpToDate,
                                      Ready, Failed,   Unsupported};
    constexpr UpdateEvent events[] = {UpdateEvent::Check, UpdateEvent::FindNothing,
                                      UpdateEvent::Find, UpdateEvent::Install, UpdateEvent::Fail};
    struct Move {
        UpdatePhase from;
        UpdateEvent event;
        UpdatePhase to;
    };
    // A pair with no row here is expected to fail. Ready with Check, for instance, is refused.
    constexpr Move moves[] = {
        {Idle, UpdateEvent::Check, Checking},      {UpToDate, UpdateEvent::Check, Checking},
        {Failed, UpdateEvent::Check, Checking},    {Checking, UpdateEvent::FindNothing, UpToDate},
        {Checking, UpdateEvent::Find, Installing}, {Installing, UpdateEvent::Install, Ready},
        {Checking, UpdateEvent::Fail, Failed},     {Installing, UpdateEvent::Fail, Failed},
    };
    for (const UpdatePhase from : phases) {
        for (const UpdateEvent event : events) {
            SCOPED_TRACE(std::string(phase_name(from)) + " " + std::string(event_name(event)));
            // Built anew for each pair, since `advance_phase` changes it in place. The version
            // starts filled so that clearing it and keeping it can be told apart.
            Updates updates{from, "1.4.0", "/opt/vorlamen"};
            const auto move = std::find_if(std::begin(moves), std::end(moves), [&](const Move& m) {
                return m.from == from && m.event == event;
            });
            const auto advanced = advance_phase(updates, event);
            if (move != std::end(moves)) {
                ASSERT_TRUE(advanced);
                EXPECT_EQ(updates.phase, move->to);
                // An accepted move drops the old version, even the one from Installing to Ready.
                EXPECT_EQ(updates.version, std::nullopt);
            } else {
                ASSERT_FALSE(advanced);
                EXPECT_EQ(updates.phase, from);
                EXPECT_EQ(updates.version, "1.4.0");
                // The refusal has to name both the phase and the event, whatever the pair.
                EXPECT_NE(advanced.error().text.find(phase_name(from)), std::string::npos);
                EXPECT_NE(advanced.error().text.find(event_name(event)), std::string::npos);
            }
            EXPECT_EQ(updates.app_folder, std::filesystem::path("/opt/vorlamen"));
        }
    }
    Updates ready{Ready, "1.4.0", "/opt/vorlamen"};
    EXPECT_EQ(advance_phase(ready, UpdateEvent::Check).error().text,
              "no update event \"check\" from the phase \"Ready\"");
}

}  // namespace
}  // namespace vorlamen
