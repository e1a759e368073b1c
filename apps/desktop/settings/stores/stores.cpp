/*
 * Loads the three settings stores from the server and publishes each result as a global. A refresh
 * passes `begin`, which marks the store loading and hands out its generation; the work then runs
 * on the service's run time, and `end_load` applies the answer on the main thread if that
 * generation still stands. Spaces take a second stage, in which missing owner pictures are fetched
 * before the list is published. Stores must be activated by `reload_settings_stores` before a
 * refresh does anything, and a reset makes answers still under way be dropped.
 */
#include "settings/stores/stores.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>

#include "account/accounts.h"
#include "base/i18n/translate.h"
#include "framework/future.h"
#include "settings/stores/store_plans.h"

namespace vorlamen::settings {

namespace {

template <class T>
using AccountResult = std::expected<T, sync::AccountErrorKind>;

// Runs `work` on the service's run time; `done` gets its result on the main thread, or
// `Internal` when the work never ended. Nothing arrives once the context has ended.
template <class T, class Work>
void on_api_runtime(framework::AppContext& context, const sync::Accounts& service, Work work,
                    std::move_only_function<void(AccountResult<T>)> done) {
    auto [promise, future] = framework::make_promise<AccountResult<T>>();
    // The shared pointer keeps the closure copyable as long as `work` is, which a promise captured
    // by move would not allow.
    auto task = [promise =
                     std::make_shared<framework::Promise<AccountResult<T>>>(std::move(promise)),
                 work = std::move(work)]() mutable -> AccountResult<bool> {
        promise->set_value(work());
        // Only satisfies the task's result type; the real result, error included, has already gone
        // through the promise.
        return true;
    };
    (void)sync::run_on_api_runtime(service, std::move(task));
    std::move(future)
        .then(context.root(),
              [done = std::move(done)](framework::TaskResult<AccountResult<T>> result) mutable {
                  // This is the task itself failing to deliver. An error that `work` returned is
                  // inside `*result` and passes through below.
                  if (!result) {
                      done(std::unexpected(
                          sync::AccountErrorKind(sync::AccountErrorKind::Internal{})));
                      return;
                  }
                  done(std::move(*result));
              })
        .detach();
}

// The store's bookkeeping flags change in place: only a new value is worth a notification.
template <class T>
Store<T>* store_of(framework::AppGlobals& globals) {
    return const_cast<Store<T>*>(globals.find<Store<T>>());
}

// The end of a load on the main thread: the result applied and the observers told, unless the
// store was reset meanwhile; one more load when a refresh came during this one.
template <class T>
void end_load(framework::AppContext& context, std::uint64_t generation, std::optional<T> result,
              void (*again)(framework::AppContext&)) {
    // Looked up again, not carried over from the start of the load, because `set` may have
    // replaced the global in between.
    Store<T>* store = store_of<T>(context.globals());
    if (store == nullptr) {
        return;
    }
    const LoadEnd end = finish_store_load(*store, generation, std::move(result));
    // Nothing is touched here, so a newer load that began after the reset keeps its own `loading`
    // flag.
    if (end == LoadEnd::Dropped) {
        return;
    }
    // A copy: an observer round still running may hold the value being replaced.
    context.globals().set(Store<T>(*store));
    // Comes after the flags are cleared and the value is published: `again` goes through `begin`,
    // which would only note another reload if `loading` were still set.
    if (end == LoadEnd::LoadAgain) {
        again(context);
    }
}

void log_failure(const char* what, const sync::AccountErrorKind& error) {
    std::fprintf(stderr, "vorlamen: could not read the %s: %s\n", what, error.debug().c_str());
}

// Fills `images` in step with the returned keys, so `images` must come in empty. A space whose
// picture is missing is not counted as held, which makes the next load try a failed fetch again.
std::vector<PictureKey> held_pictures(const std::vector<Space>& spaces,
                                      std::vector<QImage>& images) {
    std::vector<PictureKey> keys;
    for (const Space& space : spaces) {
        if (space.owner && space.owner->profile.avatar_version && space.owner_picture) {
            const PictureKey key{space.owner->id, *space.owner->profile.avatar_version};
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                keys.push_back(key);
                images.push_back(*space.owner_picture);
            }
        }
    }
    return keys;
}

// The version is part of the key, so an owner's changed picture counts as a new one and is
// fetched.
std::optional<PictureKey> picture_key(const Space& space) {
    if (!space.owner || !space.owner->profile.avatar_version) {
        return std::nullopt;
    }
    return PictureKey{space.owner->id, *space.owner->profile.avatar_version};
}

// One spaces load: the list, then the owner pictures the previous list did not hold, fetched
// side by side and put in the order they were started.
struct SpacesLoad {
    framework::AppContext* context = nullptr;
    std::uint64_t generation = 0;
    std::vector<Space> spaces;
    std::vector<PictureKey> keys;  // held, then fetched
    // Parallel to `keys`; an empty entry is a picture not yet answered, failed or not decodable.
    std::vector<std::optional<QImage>> images;
    // The index of the first fetched key: with two held and three to fetch it is 2, and the
    // answers go to slots 2, 3 and 4.
    std::size_t fetched_from = 0;
    // Fetches still to answer. Only main-thread code changes it, so it needs no lock.
    std::size_t waiting = 0;

    // Must run once per load, after the last answer, since it moves `spaces` out. Spaces with the
    // same owner and version all take their picture from one slot.
    void finish() {
        for (Space& space : spaces) {
            if (const auto key = picture_key(space)) {
                const auto at = std::find(keys.begin(), keys.end(), *key);
                if (at != keys.end()) {
                    space.owner_picture = images[static_cast<std::size_t>(at - keys.begin())];
                }
            }
        }
        end_load<std::vector<Space>>(*context, generation, std::move(spaces),
                                     &refresh_spaces_store);
    }
};

// `previous` is the list as it stood when the load began, taken by value because the store's value
// may be replaced before the answer comes.
void start_spaces_load(framework::AppContext& context, const sync::Accounts& service,
                       std::uint64_t generation, std::vector<Space> previous) {
    on_api_runtime<std::vector<sync::Space>>(
        context, service, [service] { return sync::fetch_space_list(*service); },
        [&context, service, generation,
         previous = std::move(previous)](AccountResult<std::vector<sync::Space>> listed) mutable {
            if (!listed) {
                log_failure("spaces", listed.error());
                // No result means failure to `finish_store_load`, which keeps a list already
                // loaded and shows failed only when there is none.
                end_load<std::vector<Space>>(context, generation, std::nullopt,
                                             &refresh_spaces_store);
                return;
            }
            auto load = std::make_shared<SpacesLoad>();
            load->context = &context;
            load->generation = generation;
            for (sync::Space& space : *listed) {
                load->spaces.push_back(Space{std::move(space), std::nullopt});
            }
            std::vector<QImage> held_images;
            load->keys = held_pictures(previous, held_images);
            for (QImage& image : held_images) {
                load->images.emplace_back(std::move(image));
            }
            std::vector<PictureKey> wanted;
            for (const Space& space : load->spaces) {
                if (const auto key = picture_key(space)) {
                    wanted.push_back(*key);
                }
            }
            const std::vector<PictureKey> fetches = picture_fetch_plan(wanted, load->keys);
            // Has to be read before the fetched keys are appended, while the size still counts the
            // held ones alone.
            load->fetched_from = load->keys.size();
            load->waiting = fetches.size();
            load->keys.insert(load->keys.end(), fetches.begin(), fetches.end());
            // Adds the empty slots for the fetches; the vector keeps this size from here on, so
            // each answer can write by index.
            load->images.resize(load->keys.size());
            // With nothing to fetch no callback would ever call `finish`, and the store would stay
            // loading.
            if (fetches.empty()) {
                load->finish();
                return;
            }
            // `waiting` already holds the full count, so an early answer cannot finish the load
            // before the others are started.
            for (std::size_t i = 0; i < fetches.size(); ++i) {
                const PictureKey key = fetches[i];
                on_api_runtime<std::optional<QImage>>(
                    context, service,
                    [service, key]() -> AccountResult<std::optional<QImage>> {
                        auto bytes = sync::fetch_avatar(*service, key.owner, key.version);
                        // A failed fetch becomes an empty picture, not an error: one missing
                        // avatar does not hold back the list.
                        if (!bytes) {
                            return std::optional<QImage>();
                        }
                        return avatar_image(*bytes);
                    },
                    [load,
                     slot = load->fetched_from + i](AccountResult<std::optional<QImage>> image) {
                        if (image) {
                            load->images[slot] = std::move(*image);
                        }
                        // Counted down for failures too, otherwise a single lost fetch would keep
                        // the list from being published.
                        if (--load->waiting == 0) {
                            load->finish();
                        }
                    });
            }
        });
}

// `T` appears in no member; it ties the handed-out generation to the store type it came from.
template <class T>
struct Begun {
    sync::Accounts service;
    std::uint64_t generation = 0;
};

// The start of a refresh (the service, the store marked loading, a new generation): the
// generation to check the answer against, or none when no refresh starts.
template <class T>
std::optional<Begun<T>> begin(framework::AppContext& context) {
    Store<T>* store = store_of<T>(context.globals());
    if (store == nullptr || !store->active) {
        return std::nullopt;
    }
    // Asked before `begin_store_load`, which sets `loading`: returning after that point without a
    // load would leave the flag set and block later refreshes.
    sync::Accounts service = account_service(context.globals());
    if (service == nullptr) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> generation = begin_store_load(store);
    if (!generation) {
        return std::nullopt;
    }
    return Begun<T>{std::move(service), *generation};
}

}  // namespace

std::string_view devices_locale() {
    // Matches by prefix, so any locale starting with "pt" reads as "pt-BR".
    return i18n::current_locale().starts_with("pt") ? "pt-BR" : "en";
}

void refresh_settings_stores(framework::AppContext& context, const sync::SettingsRefresh& flags) {
    const SyncFlagPlan plan = sync_flag_plan(flags);
    // `refreshes` returns a view into `plan`, which therefore has to be a named local that
    // outlives the loop.
    for (const StoreKind kind : plan.refreshes()) {
        switch (kind) {
            case StoreKind::Person:
                refresh_person_store(context);
                break;
            case StoreKind::Devices:
                refresh_devices_store(context);
                break;
            case StoreKind::Spaces:
                refresh_spaces_store(context);
                break;
        }
    }
    if (plan.spaces_may_have_changed) {
        const SpacesStore* spaces = context.globals().find<SpacesStore>();
        if (spaces != nullptr && spaces->active) {
            const SpacesRevision* revision = context.globals().find<SpacesRevision>();
            // The first rise creates the global at 1; after that each adds one to the value found.
            context.globals().set(SpacesRevision{revision != nullptr ? revision->value + 1 : 1});
        }
    }
}

void refresh_person_store(framework::AppContext& context) {
    auto begun = begin<Person>(context);
    if (!begun) {
        return;
    }
    on_api_runtime<Person>(
        context, begun->service,
        [service = begun->service]() -> AccountResult<Person> {
            auto read = sync::read_person(*service);  // logs its failure
            if (!read) {
                return std::unexpected(std::move(read.error()));
            }
            // Positional, in the order of `Person`'s fields; the picture starts empty and stays so
            // when it cannot be decoded, without failing the person.
            Person person{std::move(read->email), std::move(read->name), read->user_id,
                          std::nullopt};
            if (read->picture) {
                person.picture = avatar_image(*read->picture);
            }
            return person;
        },
        [&context, generation = begun->generation](AccountResult<Person> person) {
            end_load<Person>(context, generation,
                             person ? std::optional(std::move(*person)) : std::nullopt,
                             &refresh_person_store);
        });
}

void refresh_devices_store(framework::AppContext& context) {
    auto begun = begin<std::vector<Device>>(context);
    if (!begun) {
        return;
    }
    on_api_runtime<std::vector<Device>>(
        context, begun->service,
        [service = begun->service, locale = std::string(devices_locale())] {
            return sync::read_devices(*service, locale);  // logs its failure
        },
        [&context, generation = begun->generation](AccountResult<std::vector<Device>> devices) {
            end_load<std::vector<Device>>(
                context, generation, devices ? std::optional(std::move(*devices)) : std::nullopt,
                &refresh_devices_store);
        });
}

void refresh_spaces_store(framework::AppContext& context) {
    auto begun = begin<std::vector<Space>>(context);
    if (!begun) {
        return;
    }
    // Needs no null check, because `begin` returns a value only when this store exists.
    const SpacesStore* store = context.globals().find<SpacesStore>();
    // Empty after `reload_settings_stores`, which puts the store back to loading, so every owner
    // picture is then fetched anew.
    std::vector<Space> previous =
        store->loaded() != nullptr ? *store->loaded() : std::vector<Space>{};
    start_spaces_load(context, begun->service, begun->generation, std::move(previous));
}

void reload_settings_stores(framework::AppContext& context) {
    auto activate = [&context]<class T>(std::type_identity<T>) {
        const Store<T>* found = context.globals().find<Store<T>>();
        // Starting from a copy keeps the generation and the `loading` flag: a load already running
        // still applies its result, and the refresh below is noted to follow it.
        Store<T> store = found != nullptr ? *found : Store<T>{};
        activate_store(store);
        context.globals().set(std::move(store));
    };
    // All three are activated before the first refresh, since `begin` turns away a missing or
    // inactive store.
    activate(std::type_identity<Person>{});
    activate(std::type_identity<std::vector<Device>>{});
    activate(std::type_identity<std::vector<Space>>{});
    refresh_person_store(context);
    refresh_devices_store(context);
    refresh_spaces_store(context);
}

void reset_settings_stores(framework::AppContext& context) {
    auto reset = [&context]<class T>(std::type_identity<T>) {
        // A store never made stays missing. For the others, a load begun at generation 4 finds 5
        // and is dropped, and the fresh store is inactive until the next reload. `SpacesRevision`
        // is left as it is.
        if (const Store<T>* found = context.globals().find<Store<T>>()) {
            context.globals().set(reset_store(*found));
        }
    };
    reset(std::type_identity<Person>{});
    reset(std::type_identity<std::vector<Device>>{});
    reset(std::type_identity<std::vector<Space>>{});
}

}  // namespace vorlamen::settings
