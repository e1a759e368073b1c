#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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
};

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
