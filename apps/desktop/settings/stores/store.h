#pragma once

// A cache of server data for the settings window, and its refresh rules. Qt-free: the stores'
// values and the loads that fill them live in `settings/stores/stores.h`.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace vorlamen::settings {

// Nothing loaded yet.
struct StoreLoading {
    bool operator==(const StoreLoading&) const = default;
};
// The first load failed.
struct StoreFailed {
    bool operator==(const StoreFailed&) const = default;
};

// What the pages show: loading, the loaded value, or failed.
template <class T>
using StoreValue = std::variant<StoreLoading, T, StoreFailed>;

// One store. `generation` rises at every reset, so that a load started before it cannot apply
// its result; refreshes start loads only while `active`; `loading` while one runs, and
// `reload_after` when a refresh came meanwhile.
template <class T>
struct Store {
    StoreValue<T> value = StoreLoading{};
    std::uint64_t generation = 0;
    bool active = false;
    bool loading = false;
    bool reload_after = false;

    [[nodiscard]] const T* loaded() const noexcept { return std::get_if<T>(&value); }
    [[nodiscard]] bool failed() const noexcept {
        return std::holds_alternative<StoreFailed>(value);
    }
};

// A refresh: nothing without a store or while it is inactive (none); while a load runs, one
// more is noted (none); else `loading` is set and the generation to check the result against
// comes back.
template <class T>
[[nodiscard]] std::optional<std::uint64_t> begin_store_load(Store<T>* store) noexcept {
    if (store == nullptr || !store->active) {
        return std::nullopt;
    }
    if (store->loading) {
        store->reload_after = true;
        return std::nullopt;
    }
    store->loading = true;
    return store->generation;
}

// What the end of a load did.
enum class LoadEnd : std::uint8_t {
    Dropped,    // the store was reset meanwhile: nothing changed
    Applied,    // the result (or the failure) is in
    LoadAgain,  // applied, and a refresh came during the load: refresh again
};

// The end of a load started at `generation`: a success replaces the value whole, a failure
// shows as failed only while nothing is loaded.
template <class T>
[[nodiscard]] LoadEnd finish_store_load(Store<T>& store, std::uint64_t generation,
                                        std::optional<T> result) {
    if (store.generation != generation) {
        return LoadEnd::Dropped;
    }
    store.loading = false;
    if (result) {
        store.value = std::move(*result);
    } else if (store.loaded() == nullptr) {
        store.value = StoreFailed{};
    }
    if (store.reload_after) {
        store.reload_after = false;
        return LoadEnd::LoadAgain;
    }
    return LoadEnd::Applied;
}

// The window opened or asked to try again: the store active and back to loading (a load still
// running keeps its flag, so the refresh that follows notes one more).
template <class T>
void activate_store(Store<T>& store) {
    store.active = true;
    store.value = StoreLoading{};
}

// The window closed: a fresh store one generation on, so that running loads are dropped.
template <class T>
[[nodiscard]] Store<T> reset_store(const Store<T>& store) {
    Store<T> fresh;
    fresh.generation = store.generation + 1;
    return fresh;
}

}  // namespace vorlamen::settings
