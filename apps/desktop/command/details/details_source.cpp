/*
 * Connects the details page to the session. The closures built here look the vault up again at
 * each call instead of keeping it, so a page that outlives an unlock answers with nothing rather
 * than with an old vault. A read takes the vault's lock, copies out plain values and lets the
 * guard go on return. Action flags go through a cache the caller owns, keyed by vault, change
 * count and item, so that repeated questions need no lock while the store stands still.
 */
#include "command/details/details_source.h"

#include <algorithm>
#include <utility>

#include "command/list/list_globals.h"
#include "session/backup/backup_state.h"
#include "session/backup/backup_texts.h"
#include "session/session.h"
#include "vault/store/items.h"
#include "vault/totp/totp.h"

namespace vorlamen::command::details {
namespace {

// The pointer is borrowed from the session, so callers ask again for each read instead of storing
// it. It is null both without a `Session` and when the session holds no vault.
sync::SharedVault* session_vault(const framework::AppContext& context) {
    const Session* session = context.globals().find<Session>();
    return session != nullptr ? session->vault.get() : nullptr;
}

// Call this only with the vault's lock held, since `store` belongs to the guard. The count is read
// from that same store, so the flags are filed under exactly the state they were read from.
std::optional<ItemActionFlags> read_action_flags(const sync::SharedVault& vault,
                                                 vault::VaultStore& store, ActionFlagsCache& cache,
                                                 const vault::ItemId& id) {
    return cache.flags(&vault, store.change_count(), id, [&store](const vault::ItemId& item) {
        return read_item_facts(store, item, std::nullopt);
    });
}

}  // namespace

std::optional<CurrentCode> read_current_code(sync::SharedVault& vault, const vault::ItemId& id,
                                             const platform::Clock& clock) {
    // Held until return, so the trash check and the read below see the same store.
    auto guard = vault.lock();
    if (!guard) {
        return std::nullopt;
    }
    vault::VaultStore& store = guard->store();
    auto trashed = vault::item_trashed_at(store, id);
    // Two layers: the outer is empty when the lookup fails, the inner holds a time when the item
    // is in the trash. Either one ends here, before the item is read.
    if (!trashed || trashed->has_value()) {
        return std::nullopt;
    }
    auto item = vault::read_item(store, id);
    if (!item) {
        return std::nullopt;
    }
    const vault::Login* login = item->content.login();
    if (login == nullptr || !login->totp) {
        return std::nullopt;
    }
    // `login` points into `item`, which therefore has to live until the result is built.
    vault::TotpCode code = vault::current_code(*login->totp, clock);
    return CurrentCode{std::move(code.code), code.seconds_left, login->totp->period()};
}

ReadCurrentCode session_code_reader(framework::AppContext& context, const platform::Clock& clock) {
    return [&context, &clock](const vault::ItemId& id) -> std::optional<CurrentCode> {
        sync::SharedVault* vault = session_vault(context);
        if (vault == nullptr) {
            return std::nullopt;
        }
        return read_current_code(*vault, id, clock);
    };
}

ShareSummary share_summary(const framework::AppContext& context, const vault::ItemId& id) {
    ShareSummary summary;
    const backup::State* state = backup::find_backup_state(context);
    if (state == nullptr) {
        return summary;
    }
    if (const auto own = backup::backup_summary(*state, id); own && own->keeper_count > 0) {
        // Names are listed only when the list is complete. With a count of 3 and 2 keepers loaded,
        // the text is made from the number 3, since two names would look like all of them.
        if (own->keeper_count != own->keepers.size()) {
            summary.keepers_text = backup::backup_people_text(own->keeper_count);
        } else {
            std::string joined;
            for (const backup::Keeper& keeper : own->keepers) {
                if (!joined.empty()) {
                    joined += ", ";
                }
                // An empty name counts as a missing one, and the email stands in for it.
                joined += keeper.name && !keeper.name->empty() ? *keeper.name : keeper.email;
            }
            summary.keepers_text = std::move(joined);
        }
    }
    // The user's own item never counts as kept, even when `keepers` has an entry with an owner for
    // it. A kept item without such an entry simply leaves `kept_for` absent.
    const bool kept = std::any_of(state->account_items.begin(), state->account_items.end(),
                                  [&id](const account::keepers::BackupCodeItem& item) {
                                      return !item.own && item.item_id == id.bytes();
                                  });
    if (kept) {
        if (const auto entry = state->keepers.find(id);
            entry != state->keepers.end() && entry->second.owner) {
            const backup::Keeper& owner = *entry->second.owner;
            summary.kept_for = KeepingPerson{owner.email, owner.name, owner.person_id};
        }
    }
    return summary;
}

std::optional<ItemActionFlags> item_action_flags(framework::AppContext& context,
                                                 ActionFlagsCache& cache, const vault::ItemId& id) {
    sync::SharedVault* vault = session_vault(context);
    if (vault == nullptr) {
        cache.clear();
        return std::nullopt;
    }
    // The count only grows: flags kept at the count the store still has hold without the lock.
    if (const auto* kept = cache.find(vault, vault->change_count(), id)) {
        return *kept;
    }
    // The store can change between the cache lookup and this lock, so the flags are filed under
    // the count read again inside the guard, not the one compared above.
    auto guard = vault->lock();
    if (!guard) {
        // Drops what was read while unlocked, so the cache does not answer from before the lock.
        cache.clear();
        return std::nullopt;
    }
    return read_action_flags(*vault, guard->store(), cache, id);
}

bool action_flags_at_hand(framework::AppContext& context, ActionFlagsCache& cache,
                          const vault::ItemId& id) {
    sync::SharedVault* vault = session_vault(context);
    if (vault == nullptr || cache.find(vault, vault->change_count(), id) != nullptr) {
        return true;
    }
    // Two layers again: no guard means another thread holds the vault, while an empty guard means
    // the lock was free but the vault is locked. The second returns true, as there is nothing to
    // wait for.
    auto guard = vault->try_lock();
    if (!guard) {
        return false;
    }
    if (!*guard) {
        cache.clear();
        return true;
    }
    (void)read_action_flags(*vault, (*guard)->store(), cache, id);
    return true;
}

// The closures hold `context` and `clock` by reference, so both must outlive the source; `region`
// is copied into the model builder.
DetailsSource session_details_source(framework::AppContext& context, const platform::Clock& clock,
                                     std::string region) {
    DetailsSource source;
    source.build_model = [&context, &clock, region](const vault::ItemId& id,
                                                    const std::optional<HeldFor>& held)
        -> std::expected<DetailsModel, std::pair<ReadFailure, std::string>> {
        sync::SharedVault* vault = session_vault(context);
        if (vault == nullptr) {
            return std::unexpected(std::pair{ReadFailure::Locked, std::string()});
        }
        const ReviewContextGlobal* review = context.globals().find<ReviewContextGlobal>();
        // Held so the context outlives the build even if the list replaces the global.
        const std::shared_ptr<const vault::ReviewContext> shared =
            review != nullptr ? review->context : nullptr;
        ModelInputs inputs;
        inputs.held = held;
        // Gathered before the vault is locked, as are the time and the region, so the lock covers
        // only the build itself.
        inputs.share = share_summary(context, id);
        inputs.review = shared.get();
        inputs.now_ms = platform::now_millis(clock);
        inputs.region = region;
        auto guard = vault->lock();
        if (!guard) {
            return std::unexpected(std::pair{ReadFailure::Locked, std::string()});
        }
        auto model = build_details_model(guard->store(), id, inputs);
        if (!model) {
            return std::unexpected(std::pair{ReadFailure::Failed, model.error().message()});
        }
        return std::move(*model);
    };
    source.read_field = [&context](const vault::ItemId& id,
                                   const FieldRef& field) -> std::optional<FieldValue> {
        sync::SharedVault* vault = session_vault(context);
        if (vault == nullptr) {
            return std::nullopt;
        }
        auto guard = vault->lock();
        if (!guard) {
            return std::nullopt;
        }
        // The whole item is read again for one field, so the source keeps no value between calls.
        auto item = vault::read_item(guard->store(), id);
        if (!item) {
            return std::nullopt;
        }
        return field_display_value(*item, field.field, field.index);
    };
    source.share_summary = [&context](const vault::ItemId& id) {
        return share_summary(context, id);
    };
    source.read_code = session_code_reader(context, clock);
    // Counted from the epoch of the scheduler's clock, a different source from the `clock` behind
    // `now_ms`.
    source.now_ns = [&context] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             context.scheduler().now().time_since_epoch())
                                             .count());
    };
    return source;
}

}  // namespace vorlamen::command::details
