/*
 * Copies what the open vault knows into main-thread globals: the people table becomes the `People`
 * map, and the code items become `account_items` in the backup state. Both paths start from
 * `session_vault`, where null means locked and leads to emptying instead of reading. People are
 * read on the calling thread under the vault lock, then handed on to the hook and to the keepers'
 * names. Code items are listed on the pool, and a shared `PassBookkeeping` record keeps passes
 * from overlapping and remembers requests that arrive meanwhile.
 */
#include "session/backup/account_items.h"

#include <algorithm>
#include <string>
#include <utility>

#include "account/keepers/account_code_items.h"
#include "platform/log.h"
#include "session/session.h"
#include "vault/store/server_rows.h"
#include "vault/store/sql.h"

namespace vorlamen {

namespace people {

void set_people(framework::AppContext& context, std::optional<PeopleMap> people) {
    context.globals().set(People{std::move(people)});
}

// Steps through the rows until `step` gives false. An error at any point drops the rows gathered
// so far, so a caller gets the whole table or an error, never part of it.
std::expected<PeopleMap, vault::VaultError> read_people(vault::VaultStore& store) {
    auto statement = store.conn().prepare(
        "SELECT id, email, name, avatar_version FROM people ORDER BY email, id");
    if (!statement) {
        return std::unexpected(std::move(statement.error()));
    }
    PeopleMap people;
    for (;;) {
        auto row = statement->step();
        if (!row) {
            return std::unexpected(std::move(row.error()));
        }
        if (!*row) {
            return people;
        }
        auto person = vault::map_person_row(*statement);
        if (!person) {
            return std::unexpected(std::move(person.error()));
        }
        // The id is copied out first because the row that holds it is moved away in the same call.
        vault::IdBytes id = person->id;
        people.insert_or_assign(id, std::move(*person));
    }
}

namespace {

// Gives every keeper of `state` known in `people` its name from there; true when any changed.
bool follow_names(backup::State& state, const PeopleMap& people) {
    bool changed = false;
    auto follow = [&](backup::Keeper& keeper) {
        const auto known = people.find(keeper.person_id);
        // Someone missing from `people` keeps the name already stored, and an equal name leaves
        // `changed` alone so that nobody is notified for nothing.
        if (known != people.end() && known->second.name != keeper.name) {
            keeper.name = known->second.name;
            changed = true;
        }
    };
    for (auto& [item, entry] : state.keepers) {
        if (entry.owner) {
            follow(*entry.owner);
        }
        for (backup::Keeper& keeper : entry.keepers) {
            follow(keeper);
        }
    }
    return changed;
}

}  // namespace

void load_people(framework::AppContext& context) {
    const People* current = context.globals().find<People>();
    // Taken before `People` is replaced below, since it decides between a first load, which only
    // stores the map, and a reload, which also passes the names on.
    const bool held = current != nullptr && current->people.has_value();
    auto vault = backup::session_vault(context);
    if (!vault) {
        if (held) {
            set_people(context, std::nullopt);
        }
        return;
    }
    // Starts out as `Locked`, so a vault that refuses its lock takes the same logging path as a
    // failed query. The guard lives only inside the `if`, which releases the vault before any
    // global is set.
    std::expected<PeopleMap, vault::VaultError> read =
        std::unexpected(vault::VaultError(vault::VaultErrorKind::Locked));
    if (auto guard = vault->lock()) {
        read = read_people(guard->store());
    }
    if (!read) {
        platform::log_failure("could not read who is known", read.error().message());
        return;
    }
    if (!held) {
        set_people(context, std::move(*read));
        return;
    }
    // Copied rather than moved, because the hook and `follow_names` still read the map afterwards.
    set_people(context, *read);
    if (const auto* hook = context.globals().find<PeopleNamesHook>(); hook && hook->names_changed) {
        hook->names_changed(context, *read);
    }
    // Looked up after the hook has run, so a backup state the hook replaced is the one copied
    // here.
    if (const backup::State* state = backup::find_backup_state(context);
        state != nullptr && !state->keepers.empty()) {
        backup::State next = *state;
        if (follow_names(next, *read)) {
            backup::set_backup_state(context, std::move(next));
        }
    }
}

}  // namespace people

namespace backup {

std::shared_ptr<sync::SharedVault> session_vault(const framework::AppContext& context) {
    const Session* session = context.globals().find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

namespace {

// Whether a pass runs, and whether another was asked for meanwhile.
struct PassBookkeeping {
    bool running = false;
    bool again = false;
};

struct AccountItemPasses {
    std::shared_ptr<PassBookkeeping> passes = std::make_shared<PassBookkeeping>();
};

// Creates the record on first use. It is held by `shared_ptr` so that the global and the
// completion callback of a running pass see the same two flags.
std::shared_ptr<PassBookkeeping> passes_of(framework::AppContext& context) {
    if (const AccountItemPasses* found = context.globals().find<AccountItemPasses>()) {
        return found->passes;
    }
    AccountItemPasses made;
    auto passes = made.passes;
    context.globals().set(std::move(made));
    return passes;
}

// Stores `list` unless it equals the stored one and nothing lock-cleared is left.
void store_account_items(framework::AppContext& context, std::vector<BackupCodeItem> list,
                         bool locked) {
    const State* state = find_backup_state(context);
    if (state == nullptr) {
        return;
    }
    // Comparing lists is not enough on locking: with an empty stored list and one entry in
    // `given_up`, the lists are equal, yet the entry must still go. Once cleared, failure counts
    // start from zero after the next unlock.
    const bool forced = locked && (!state->given_up.empty() || !state->share_failures.empty());
    if (!forced && state->account_items == list) {
        return;
    }
    update_backup_state(context, [&](State& next) {
        next.account_items = std::move(list);
        if (locked) {
            next.given_up.clear();
            next.share_failures.clear();
        }
    });
}

void start_pass(framework::AppContext& context, std::shared_ptr<sync::SharedVault> vault,
                std::shared_ptr<PassBookkeeping> passes) {
    // Set before the work is queued, so a request made from here on sets `again` instead of
    // starting a second pass.
    passes->running = true;
    auto listed = context.pool().run(
        [vault]() -> std::expected<std::vector<BackupCodeItem>, vault::VaultError> {
            // Runs on a pool thread, so it touches only the captured vault and leaves the globals
            // to the callback. The guard is held until the listing is done.
            auto guard = vault->lock();
            if (!guard) {
                return std::unexpected(vault::VaultError(vault::VaultErrorKind::Locked));
            }
            return account::keepers::list_backup_code_items(guard->store());
        });
    std::move(listed)
        .then(
            context.root(),
            [&context, vault, passes](
                framework::TaskResult<std::expected<std::vector<BackupCodeItem>, vault::VaultError>>
                    result) {
                // Both flags are reset before `read_account_items` is called below; with `running`
                // still true that call would only set `again` and no pass would follow. Three
                // requests during one pass collapse into the single flag and give one more pass.
                passes->running = false;
                const bool again = std::exchange(passes->again, false);
                // Locking during the pass has already emptied the list, and storing this result
                // would bring the locked vault's items back.
                if (session_vault(context) == vault) {
                    std::vector<BackupCodeItem> list;
                    // Two layers can fail: the task may end without a result, or it may deliver a
                    // vault error. Either way `list` stays empty and is stored as such.
                    if (!result) {
                        platform::log_failure("could not read the account items",
                                              "the listing ended without a result");
                    } else if (!*result) {
                        platform::log_failure("could not read the account items",
                                              result->error().message());
                    } else {
                        list = std::move(**result);
                    }
                    store_account_items(context, std::move(list), false);
                }
                // Checked even when the result was dropped: if another vault was opened during the
                // pass, this is what gets its items listed.
                if (again) {
                    read_account_items(context);
                }
            })
        .detach();
}

}  // namespace

void read_account_items(framework::AppContext& context) {
    if (find_backup_state(context) == nullptr) {
        return;
    }
    auto vault = session_vault(context);
    // Locking does not wait for a running pass. The list is emptied here at once, and the pass
    // finds on its end that its vault is no longer the session's.
    if (!vault) {
        store_account_items(context, {}, true);
        return;
    }
    auto passes = passes_of(context);
    if (passes->running) {
        passes->again = true;
        return;
    }
    start_pass(context, std::move(vault), std::move(passes));
}

std::uint32_t item_access_count(framework::AppContext& context, const vault::ItemId& item) {
    auto vault = session_vault(context);
    if (!vault) {
        return 1;
    }
    auto guard = vault->lock();
    if (!guard) {
        return 1;
    }
    auto row = vault::read_server_item(guard->store(), item);
    // The first test catches a failed read, the second a read that found no row.
    if (!row || !*row) {
        return 1;
    }
    // A stored count of 0 is raised to 1, the same value the fallbacks above give.
    return std::max<std::uint32_t>((*row)->access_count, 1);
}

}  // namespace backup

}  // namespace vorlamen
