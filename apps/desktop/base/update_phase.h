#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app_context.h"
#include "framework/app_globals.h"

namespace vorlamen {

// Where automatic updating stands. Fixed numbers: never renumber.
enum class UpdatePhase : std::uint8_t {
    Idle = 0,
    Checking = 1,
    Installing = 2,  // carries the version being fetched and installed, when known
    UpToDate = 3,
    Ready = 4,  // carries the version that starts at the next launch, when known
    Failed = 5,
    Unsupported = 6,
};

// The app-wide update state, kept up to date by the update check and installation. Only a
// program that can update itself installs it.
struct Updates {
    UpdatePhase phase = UpdatePhase::Idle;
    // Held for Installing and Ready only.
    std::optional<std::string> version;
    // The program's folder, which updates replace files in; none when it cannot take updates.
    std::optional<std::filesystem::path> app_folder = std::nullopt;
    // When `check_for_updates` last started a check; none before the first.
    std::optional<std::chrono::steady_clock::time_point> last_check = std::nullopt;
};

// What moves the phase on.
enum class UpdateEvent : std::uint8_t { Check, FindNothing, Find, Install, Fail };

// An impossible (state, event) pair: "no update event \"check\" from the phase \"Ready\"".
struct PhaseError {
    std::string text;
};

[[nodiscard]] std::string_view phase_name(UpdatePhase phase) noexcept;
[[nodiscard]] std::string_view event_name(UpdateEvent event) noexcept;

// Applies `event`: check from Idle, UpToDate or Failed to Checking; find_nothing from Checking to
// UpToDate; find from Checking to Installing and install from Installing to Ready (without a
// version: the caller sets it); fail from Checking or Installing to Failed. The old state's
// version goes. Any other pair leaves `updates` as it was and names both.
[[nodiscard]] std::expected<void, PhaseError> advance_phase(Updates& updates, UpdateEvent event);

struct UpdatePhaseReading {
    UpdatePhase phase = UpdatePhase::Unsupported;
    std::optional<std::string> version;

    bool operator==(const UpdatePhaseReading&) const = default;
};

// A copy of the phase of `Updates`, with its version for Installing and Ready; Unsupported when
// there is no `Updates` global. Main thread.
[[nodiscard]] UpdatePhaseReading current_update_phase(const framework::AppGlobals& globals);
[[nodiscard]] UpdatePhaseReading current_update_phase(const framework::AppContext& context);

}  // namespace vorlamen
