/*
 * Holds the edits made to the backup `State`, most of them plain functions on a `State&` that
 * callers run on a copy through `update_backup_state`. Server reports enter through
 * `absorb_backup_report`, which overlays the user's unreported answers before comparing and
 * storing, so a request just answered does not flip back while the server lags. Sharing results,
 * keeping answers and failure counts are written straight into the same lists and maps. The dialog
 * request is a one-slot mailbox, filled by one function and emptied by another.
 */
#include "session/backup/backup_state.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "account/keepers/keeper_calls.h"
#include "platform/log.h"
#include "vault/base/unicode.h"

namespace vorlamen::backup {

State empty_backup_state() {
    return State{};
}

void set_backup_state(framework::AppContext& context, State state) {
    context.globals().set(std::move(state));
}

const State& backup_state(const framework::AppContext& context) {
    const State* state = find_backup_state(context);
    if (state == nullptr) {
        platform::fatal("the backup state is installed", "no global registered of type State");
    }
    return *state;
}

const State* find_backup_state(const framework::AppContext& context) {
    return context.globals().find<State>();
}

void apply_local_answers(std::vector<sync::KeptBackup>& keeping,
                         const std::map<vault::IdBytes, bool>& answers) {
    if (answers.empty()) {
        return;
    }
    // Declined requests go first, so the loop below can take any request that still has an answer
    // as agreed. With answers A declined and B agreed, the list A, B, C becomes B marked agreed,
    // then C untouched.
    std::erase_if(keeping, [&](const sync::KeptBackup& request) {
        const auto answer = answers.find(request.id);
        return answer != answers.end() && answer->second;
    });
    for (sync::KeptBackup& request : keeping) {
        if (answers.contains(request.id)) {
            request.agreed = true;
        }
    }
}

bool same_backup_lists(const sync::Backup& stored, const sync::Backup& reported) {
    return stored.invitations == reported.invitations && stored.keeping == reported.keeping;
}

namespace {

// The answers the server has not caught up with: a decline while the request is still listed,
// an agreement while it is listed and not yet agreed.
void prune_local_answers(std::map<vault::IdBytes, bool>& answers,
                         const std::vector<sync::KeptBackup>& reported) {
    std::erase_if(answers, [&](const auto& answer) {
        const auto& [id, declined] = answer;
        // An answer is dropped when no reported request still contradicts it. An agreement for B
        // stays while B is listed as not agreed, and goes once B is reported agreed or is no
        // longer listed.
        return std::none_of(reported.begin(), reported.end(), [&](const sync::KeptBackup& r) {
            return r.id == id && (declined || !r.agreed);
        });
    });
}

}  // namespace

// Makes the same decisions as `absorb_backup_report` without writing, so a caller can avoid
// copying the whole `State`. The two must be changed together, or updates get lost or observers
// run for nothing.
bool backup_report_changes(const State& state, const std::optional<sync::Backup>& reported) {
    if (!reported) {
        return !state.loaded;
    }
    if (!state.loaded || !state.backup) {
        return true;
    }
    // Without answers the overlay would change nothing, so the report is compared directly and its
    // lists are not copied.
    if (state.local_answers.empty()) {
        return !same_backup_lists(*state.backup, *reported);
    }
    sync::Backup filtered = *reported;
    apply_local_answers(filtered.keeping, state.local_answers);
    return !same_backup_lists(*state.backup, filtered);
}

bool absorb_backup_report(State& state, const std::optional<sync::Backup>& reported) {
    // A round without lists still counts as loaded, but only the first one is a change. `backup`
    // is left as it was, possibly unset, so the next report with lists is stored whatever it
    // holds.
    if (!reported) {
        if (state.loaded) {
            return false;
        }
        state.loaded = true;
        return true;
    }
    sync::Backup filtered = *reported;
    apply_local_answers(filtered.keeping, state.local_answers);
    if (state.loaded && state.backup && same_backup_lists(*state.backup, filtered)) {
        return false;
    }
    // Prunes against the raw report, not `filtered`: declined requests are already missing from
    // the filtered list, so their answers would be dropped too early and the next report would
    // show those requests again.
    prune_local_answers(state.local_answers, reported->keeping);
    state.backup = std::move(filtered);
    state.loaded = true;
    return true;
}

void set_item_keepers(State& state, const vault::ItemId& item,
                      std::span<const sync::AccessPerson> people, std::uint32_t access_count) {
    KeeperEntry entry;
    entry.access_count = access_count;
    for (const sync::AccessPerson& person : people) {
        // Tested before the self and deleted checks, so an owner is recorded even when it is this
        // account. Further owner grants are skipped rather than listed as keepers: owner A, this
        // account, deleted C and D give owner A and the one keeper D.
        if (person.owner_grant) {
            if (!entry.owner) {
                entry.owner = Keeper{person.email, person.name, person.user_id};
            }
            continue;
        }
        if (person.is_self || person.deleted) {
            continue;
        }
        entry.keepers.push_back(Keeper{person.email, person.name, person.user_id});
    }
    state.keepers.insert_or_assign(item, std::move(entry));
}

void apply_keeper_outcome(State& state, const vault::ItemId& item,
                          const sync::BackupCopyOutcome& outcome, std::uint32_t access_count) {
    if (const auto* shared = std::get_if<sync::BackupCopyOutcome::Shared>(&outcome.value)) {
        const auto& people = shared->access.people;
        if (state.backup) {
            // Only the access list's address is trimmed; the invitation's is compared as stored.
            // Invitations of other items stay, even for the same person.
            std::erase_if(state.backup->invitations,
                          [&](const sync::VerifiedBackupInvitation& invitation) {
                              if (invitation.item != item.bytes()) {
                                  return false;
                              }
                              return std::any_of(people.begin(), people.end(), [&](const auto& p) {
                                  return vault::trim(p.email) == invitation.email;
                              });
                          });
        }
        set_item_keepers(state, item, people, access_count);
        return;
    }
    const auto& invited = std::get<sync::BackupCopyOutcome::Invited>(outcome.value).invitation;
    // An invitation can be sent before any report carried lists. `loaded` is not touched, so the
    // first report still replaces this provisional value.
    if (!state.backup) {
        state.backup.emplace();
    }
    auto& invitations = state.backup->invitations;
    auto same = [&](const sync::VerifiedBackupInvitation& other) {
        return other.item == invited.item && other.email == invited.email;
    };
    const auto first = std::find_if(invitations.begin(), invitations.end(), same);
    if (first == invitations.end()) {
        invitations.push_back(invited);
        return;
    }
    *first = invited;
    std::vector<sync::VerifiedBackupInvitation> kept;
    kept.reserve(invitations.size());
    for (auto it = invitations.begin(); it != invitations.end(); ++it) {
        // Keeps everything up to and including the replaced entry, then only what does not match.
        // For X, old, Y, old the result is X, new, Y. The match is tested before the element is
        // moved from.
        if (it <= first || !same(*it)) {
            kept.push_back(std::move(*it));
        }
    }
    invitations = std::move(kept);
}

void record_keeping_answers(State& state, std::span<const vault::IdBytes> ids, bool declined) {
    for (const vault::IdBytes& id : ids) {
        // Recorded even while no lists are stored; `absorb_backup_report` then applies the answer
        // to the first report that arrives. A later answer to the same request replaces the
        // earlier one.
        state.local_answers.insert_or_assign(id, declined);
    }
    if (state.backup) {
        apply_local_answers(state.backup->keeping, state.local_answers);
    }
}

void count_share_failure(State& state, const vault::IdBytes& invitation,
                         const sync::AccountErrorKind& error) {
    // Returns before the `[]` below can create an entry, so being offline leaves no trace in
    // `share_failures`. For any other error a new invitation's count starts at 0.
    if (error.is<sync::AccountErrorKind::Offline>()) {
        return;
    }
    if (account::keepers::count_share_failure(state.share_failures[invitation], error) ==
        account::keepers::ShareFailure::GivenUp) {
        state.given_up.insert(invitation);
    }
}

// Gives copies, so the result stays usable after the `State` it came from is replaced.
std::vector<sync::VerifiedBackupInvitation> invitations_for(const State& state,
                                                            const vault::ItemId& item) {
    std::vector<sync::VerifiedBackupInvitation> found;
    if (state.backup) {
        for (const auto& invitation : state.backup->invitations) {
            if (invitation.item == item.bytes()) {
                found.push_back(invitation);
            }
        }
    }
    return found;
}

void request_backup_dialog(framework::AppContext& context, const vault::ItemId& item) {
    // There is one slot, so a newer request overwrites one not yet taken. Without an installed
    // `State` the request is lost.
    update_backup_state(context, [&](State& state) { state.dialog_request = {1, item}; });
}

std::optional<DialogRequest> take_backup_dialog_request(framework::AppContext& context) {
    const State* state = find_backup_state(context);
    if (state == nullptr || (state->dialog_request.tag != 1 && state->dialog_request.tag != 3)) {
        return std::nullopt;
    }
    // Copied before the update replaces the global. The copy keeps its tag, which lets the caller
    // tell 1 from 3, while the stored request loses only its tag and keeps its item.
    DialogRequest taken = state->dialog_request;
    update_backup_state(context, [](State& next) { next.dialog_request.tag = 0; });
    return taken;
}

}  // namespace vorlamen::backup
