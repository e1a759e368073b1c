/*
 * Pure decisions for the stores, with no loading of their own: one function turns a round's flags
 * into an ordered list of refreshes, the other reduces the wanted pictures to those worth
 * fetching.
 */
#include "settings/stores/store_plans.h"

#include <algorithm>

namespace vorlamen::settings {

SyncFlagPlan sync_flag_plan(const sync::SettingsRefresh& flags) noexcept {
    SyncFlagPlan plan;
    // Each branch below adds a kind at most once, so `count` stays within the array's three
    // places.
    const auto add = [&plan](StoreKind kind) { plan.refresh[plan.count++] = kind; };
    if (flags.account_changed) {
        add(StoreKind::Person);
        if (flags.devices_changed) {
            add(StoreKind::Devices);
        }
        add(StoreKind::Spaces);
    } else {
        if (flags.devices_changed) {
            add(StoreKind::Devices);
        }
        if (flags.circles_changed) {
            add(StoreKind::Spaces);
        }
    }
    // Applied items alone set this while `refresh` stays empty: open pages reload, no store does.
    plan.spaces_may_have_changed = flags.items_applied || flags.circles_changed;
    return plan;
}

std::vector<PictureKey> picture_fetch_plan(std::span<const PictureKey> wanted,
                                           std::span<const PictureKey> held) {
    std::vector<PictureKey> fetches;
    const auto in = [](std::span<const PictureKey> keys, const PictureKey& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    for (const PictureKey& key : wanted) {
        // The second test drops repeats: wanted A, B, A with B held fetches A once.
        if (!in(held, key) && !in(fetches, key)) {
            fetches.push_back(key);
        }
    }
    return fetches;
}

}  // namespace vorlamen::settings
