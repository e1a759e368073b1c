#pragma once

// The settings stores: the signed-in person, the account's devices and its spaces, each a
// `Store` global loaded while a settings window uses it, and `SpacesRevision`. Main thread; the
// server calls and picture decoding run on the account service's run time.

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_context.h"
#include "settings/stores/avatar_image.h"
#include "settings/stores/store.h"
#include "sync/spaces/account_reads.h"
#include "sync/spaces/sync_task.h"
#include "vault/base/bytes.h"

namespace vorlamen::settings {

// The signed-in person.
struct Person {
    std::string email;
    std::optional<std::string> name;
    vault::IdBytes id{};
    std::optional<QImage> picture;
};

using Device = sync::Device;

// A space of the account, with its owner's picture when the owner has one.
struct Space : sync::Space {
    std::optional<QImage> owner_picture;
};

using PersonStore = Store<Person>;
using DevicesStore = Store<std::vector<Device>>;
using SpacesStore = Store<std::vector<Space>>;

// Rises when the spaces may have changed, so that an open space page reloads.
struct SpacesRevision {
    std::uint64_t value = 0;
};

// The locale the devices are read in: "pt-BR" while the UI is Portuguese, else "en".
[[nodiscard]] std::string_view devices_locale();

// After a sync round: the stores its flags name are refreshed (see `sync_flag_plan`), and
// `SpacesRevision` rises when spaces may have changed and the spaces store is active.
void refresh_settings_stores(framework::AppContext& context, const sync::SettingsRefresh& flags);

// A load of one store: nothing without the store, while it is inactive or without an account
// service; during a load, one more after it. The result is applied on the main thread unless
// the store was reset meanwhile.
void refresh_person_store(framework::AppContext& context);
void refresh_devices_store(framework::AppContext& context);
void refresh_spaces_store(framework::AppContext& context);

// The window opened or asked to try again: the three stores made when missing, active, back to
// loading, and each refreshed.
void reload_settings_stores(framework::AppContext& context);

// The window closed: each store replaced by a fresh one a generation on.
void reset_settings_stores(framework::AppContext& context);

// The stores' state as a page reads it: a missing store reads as loading.
template <class T>
[[nodiscard]] const StoreValue<T>& store_value(const framework::AppGlobals& globals) {
    static const StoreValue<T> loading = StoreLoading{};
    const Store<T>* store = globals.find<Store<T>>();
    return store != nullptr ? store->value : loading;
}

}  // namespace vorlamen::settings
