#pragma once

// What the end of a sync round refreshes, and which owner pictures a spaces load fetches.
// Qt-free.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sync/spaces/sync_task.h"
#include "vault/base/transcript.h"

namespace vorlamen::settings {

// The three stores. Fixed numbers: never renumber.
enum class StoreKind : std::uint8_t { Person = 0, Devices = 1, Spaces = 2 };

// The stores a round's flags refresh, in the order they are refreshed.
struct SyncFlagPlan {
    std::array<StoreKind, 3> refresh{};
    std::size_t count = 0;
    // `SpacesRevision` rises when the spaces store is active.
    bool spaces_may_have_changed = false;

    [[nodiscard]] std::span<const StoreKind> refreshes() const noexcept {
        return std::span(refresh).first(count);
    }
};

// The account changed: person, then devices when they changed, then spaces. Otherwise the
// devices when they changed and the spaces when circles changed. Spaces may have changed when
// items were applied or circles changed. `people_changed` is not read.
[[nodiscard]] SyncFlagPlan sync_flag_plan(const sync::SettingsRefresh& flags) noexcept;

// An owner picture: the owner's id and its picture version.
struct PictureKey {
    vault::IdBytes owner{};
    std::uint64_t version = 0;
    bool operator==(const PictureKey&) const = default;
};

// The pictures a spaces load fetches, in the order the spaces name them: each key of `wanted`
// that `held` (the previous list's pictures) does not hold, once.
[[nodiscard]] std::vector<PictureKey> picture_fetch_plan(std::span<const PictureKey> wanted,
                                                         std::span<const PictureKey> held);

}  // namespace vorlamen::settings
