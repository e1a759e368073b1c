/*
 * The backup operations' main-thread side follows one path: `running` gathers the service, vault
 * and steps, `run_step` sends a step to the run time, and a continuation on `context.root()`
 * writes the outcome into `State` and asks for a sync round where one is due.
 * `refresh_backup_state` drives the automatic part, storing new lists, starting a sharing pass and
 * starting keeper reads; the other entry points answer something the user did. Three marks keep
 * the same work from running twice: `keepers_loading` per item, `sharing_invited` per pass and
 * `busy` per notice. They are set before the work starts and cleared in its continuation, on
 * failure too. Confirming an invitee and reading a safety code work on the vault directly, under
 * its lock.
 */
#include "session/backup/keeper_tasks.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "account/accounts.h"
#include "account/error_text.h"
#include "account/keepers/keeper_calls.h"
#include "account/usage_events.h"
#include "base/i18n/locale.h"
#include "platform/log.h"
#include "session/backup/account_items.h"
#include "session/session.h"
#include "session/sync/sync_triggers.h"
#include "vault/store/people_rows.h"

namespace vorlamen::backup {
namespace {

// What a task needs to run: the service, the open vault and the installed steps.
struct Running {
    // Shared ownership, copied into the tasks, so a task under way keeps the service and the vault
    // alive after the session lets go of them.
    std::shared_ptr<sync::AccountService> service;
    std::shared_ptr<sync::SharedVault> vault;
    // A copy of the installed steps, so an operation does not hold a pointer into the globals.
    KeeperSteps steps;
};

// Empty when the vault, the service or the steps are missing. A caller must still test the one
// function it needs, because a `KeeperSteps` can be installed with some members left empty.
std::optional<Running> running(const framework::AppContext& context) {
    auto vault = session_vault(context);
    auto service = account_service(context.globals());
    const KeeperSteps* steps = context.globals().find<KeeperSteps>();
    if (!vault || !service || steps == nullptr) {
        return std::nullopt;
    }
    return Running{std::move(service), std::move(vault), *steps};
}

// Runs `step(service, vault)` on the run time when `run` holds that step, else `Internal` at once.
template <class T, class Step>
AccountFuture<T> run_step(const Running& run, Step step) {
    // The step is called without a test, and calling an empty `std::function` throws, so the
    // caller checks it first. The lambda is `mutable` so that a step holding a password can move
    // it out.
    return on_api_runtime<T>(
        run.service, [service = run.service, vault = run.vault, step = std::move(step)]() mutable {
            return step(*service, vault);
        });
}

// Awaits `future` on the main thread, applies the outcome with `apply` there, and hands the
// outcome on through the returned future.
template <class T, class Apply>
AccountFuture<T> then_apply(framework::AppContext& context, AccountFuture<T> future, Apply apply) {
    // A second promise is needed because `future` is used up by the continuation. The caller's
    // future is fulfilled only after `apply` has run, so whoever awaits it finds `State` already
    // updated.
    auto [promise, result] = framework::make_promise<AccountResult<T>>();
    std::move(future)
        .then(context.root(),
              [promise = std::move(promise),
               apply = std::move(apply)](framework::TaskResult<AccountResult<T>> outcome) mutable {
                  AccountResult<T> value = settled(std::move(outcome));
                  // Must come before the next line, which moves the value away.
                  apply(value);
                  promise.set_value(std::move(value));
              })
        .detach();
    // `result` is a structured binding, which a plain `return` would copy rather than move.
    return std::move(result);
}

// Being offline is an expected condition, so it leaves no line in the log.
void log_unless_offline(std::string_view what, const sync::AccountErrorKind& error) {
    if (!error.is<sync::AccountErrorKind::Offline>()) {
        platform::log_failure(what, error.debug());
    }
}

// Whether the invitee's stored contact was verified with exactly the invitation's keys.
bool confirmed_invitee(sync::SharedVault& vault, const sync::VerifiedBackupInvitation& invitation) {
    // A lock that cannot be taken or a contact that cannot be read counts as not confirmed, so in
    // doubt the recovery code is held back. The next pass asks again.
    auto guard = vault.lock();
    if (!guard) {
        return false;
    }
    auto confirmed = account::keepers::keeper_identity_confirmed(guard->store(), invitation);
    return confirmed && *confirmed;
}

// The outcome of one invitation of a share-with-invited pass.
struct InvitedOutcome {
    sync::VerifiedBackupInvitation invitation;
    // Three cases: an error, an empty optional when the step shared nothing and did not fail, or
    // the outcome of a share.
    AccountResult<std::optional<sync::BackupCopyOutcome>> result;
};

void finish_sharing_with_invited(framework::AppContext& context,
                                 std::vector<InvitedOutcome> outcomes) {
    update_backup_state(context, [&](State& state) {
        // Cleared even when `outcomes` is empty; otherwise `start_sharing_with_invited` would
        // return early from then on.
        state.sharing_invited = false;
        for (const InvitedOutcome& outcome : outcomes) {
            if (!outcome.result) {
                count_share_failure(state, outcome.invitation.id, outcome.result.error());
            }
        }
    });
    bool any = false;
    for (const InvitedOutcome& outcome : outcomes) {
        // The first test is for success, the second for a share that took place. With three
        // invitations ending in an error, an empty optional and a share, one failure is counted,
        // one outcome is applied and one round is asked for.
        if (outcome.result && *outcome.result) {
            any = true;
            const vault::ItemId item(outcome.invitation.item);
            const std::uint32_t count = item_access_count(context, item);
            update_backup_state(context, [&](State& state) {
                apply_keeper_outcome(state, item, **outcome.result, count);
            });
        }
    }
    // One round covers the whole pass, however many invitations were shared.
    if (any) {
        syncing::sync_now(context);
    }
}

// Common body of the two public variants, which differ in whether a level may be given and whether
// the usage event is counted.
AccountFuture<sync::BackupCopyOutcome> give_keeper_copy(framework::AppContext& context,
                                                        const vault::ItemId& item,
                                                        std::string email,
                                                        std::optional<vault::ItemPermission> level,
                                                        bool count_usage) {
    auto run = running(context);
    if (!run || !run->steps.give_keeper_copy) {
        return ready_future<sync::BackupCopyOutcome>(std::unexpected(internal_error()));
    }
    // The step, item and address are captured by value because this function returns before the
    // step runs.
    auto future = run_step<sync::BackupCopyOutcome>(
        *run, [step = run->steps.give_keeper_copy, item, email = std::move(email), level](
                  sync::AccountService& service, const std::shared_ptr<sync::SharedVault>& vault) {
            return step(service, vault, item, email, level);
        });
    // `context` is captured by reference, so it has to outlive the continuation; the item is a
    // copy because the caller's may be gone by then.
    return then_apply(
        context, std::move(future), [&context, item, count_usage](const auto& result) {
            if (!result) {
                return;
            }
            if (count_usage) {
                record_usage(UsageEvent{UsageEventKind::BackupInvited});
            }
            const std::uint32_t count = item_access_count(context, item);
            update_backup_state(
                context, [&](State& state) { apply_keeper_outcome(state, item, *result, count); });
            syncing::sync_now(context);
        });
}

void answer_keeping(framework::AppContext& context, std::shared_ptr<KeepingNotice> notice,
                    KeepingAnswered answered, bool declined) {
    // A second click while an answer is under way ends here, without `answered` being called.
    if (!notice || notice->busy) {
        return;
    }
    notice->busy = true;
    // A weak pointer, so a pending request does not keep a closed notice alive.
    std::weak_ptr<KeepingNotice> weak = notice;
    // Used both for the immediate `Internal` failure and for the real outcome, so the busy flag is
    // cleared and the owner told in the same way.
    auto finish = [weak, answered = std::move(answered), declined](const AccountResult<void>& r) {
        auto alive = weak.lock();
        if (!alive) {
            return;
        }
        // Cleared before `answered` runs, so the owner sees a notice that can be answered again.
        alive->busy = false;
        std::optional<std::string> toast;
        if (!r) {
            toast = error_message_text(r.error());
        } else if (declined) {
            toast = declined_toast_text(*alive);
        }
        if (answered) {
            answered(*alive, std::move(toast));
        }
    };
    // Both branches must yield the same function type, so a default `KeeperSteps` supplies an
    // empty function when nothing can run. The test below then catches that case and a step left
    // uninstalled alike.
    auto run = running(context);
    auto step = run ? (declined ? run->steps.decline_keeping : run->steps.accept_keeping)
                    : KeeperSteps{}.accept_keeping;
    if (!run || !step) {
        finish(std::unexpected(internal_error()));
        return;
    }
    // With requests 1 and 3 from this person and 2 from another, the list becomes 1, 3. It stays
    // empty when `State` holds no lists, and the step is still started with it.
    std::vector<vault::IdBytes> ids;
    if (const State* state = find_backup_state(context); state != nullptr && state->backup) {
        for (const sync::KeptBackup& request : state->backup->keeping) {
            if (request.from.id == notice->person_id) {
                ids.push_back(request.id);
            }
        }
    }
    // The lambda keeps its own copy of the ids: the step only views them through a span, and the
    // continuation needs them again to record the answers.
    auto future = run_step<void>(*run, [step, ids](sync::AccountService& service,
                                                   const std::shared_ptr<sync::SharedVault>&) {
        return step(service, ids);
    });
    std::move(future)
        .then(context.root(),
              [&context, ids, declined, finish = std::move(finish)](auto outcome) mutable {
                  AccountResult<void> result = settled(std::move(outcome));
                  // After a failure nothing is recorded, even though requests earlier in the list
                  // may have been answered. The round asked for below, on failure as well, brings
                  // the server's view.
                  if (result) {
                      update_backup_state(context, [&](State& state) {
                          record_keeping_answers(state, ids, declined);
                      });
                  }
                  syncing::sync_now(context);
                  // Last, so the owner's callback finds the answers already in `State`.
                  finish(result);
              })
        .detach();
}

}  // namespace

void refresh_backup_state(framework::AppContext& context,
                          const std::optional<sync::Backup>& backup) {
    const State* current = find_backup_state(context);
    if (current == nullptr) {
        return;
    }
    // The State is copied only when the report changes it.
    if (backup_report_changes(*current, backup)) {
        // Work on a copy and set it whole; `current` must not be used after this, since the global
        // it points at is replaced.
        State next = *current;
        (void)absorb_backup_report(next, backup);
        set_backup_state(context, std::move(next));
    }
    // After the lists are stored, because the pass picks its invitations from `State`.
    start_sharing_with_invited(context);
    // Collected first: every read started replaces the global.
    std::vector<vault::ItemId> stale;
    // Fetched anew, as storing the report and starting the pass may both have replaced the global.
    const State& scan = backup_state(context);
    for (const BackupCodeItem& item : scan.account_items) {
        const vault::ItemId id(item.item_id);
        // A read is already under way, and its continuation will store an entry.
        if (scan.keepers_loading.contains(id)) {
            continue;
        }
        const auto entry = scan.keepers.find(id);
        // A known entry is stale when its count differs: read at 2 grants, now 3, so it is read
        // again. Without an entry, an own item with 1 grant is skipped, while an own item with 2,
        // or an item from someone else with 1, is read.
        if (entry != scan.keepers.end() ? entry->second.access_count != item.access_count
                                        : !(item.own && item.access_count <= 1)) {
            stale.push_back(id);
        }
    }
    for (const vault::ItemId& id : stale) {
        update_backup_people(context, id);
    }
}

void update_backup_people(framework::AppContext& context, const vault::ItemId& item) {
    auto run = running(context);
    const State* state = find_backup_state(context);
    if (!run || !run->steps.read_keepers || state == nullptr ||
        state->keepers_loading.contains(item)) {
        return;
    }
    // Marked before the step starts, so a refresh arriving meanwhile does not start the same read
    // again.
    update_backup_state(context, [&](State& next) { next.keepers_loading.insert(item); });
    auto future = run_step<sync::ItemAccess>(
        *run, [step = run->steps.read_keepers, item](
                  sync::AccountService& service, const std::shared_ptr<sync::SharedVault>& vault) {
            return step(service, vault, item);
        });
    std::move(future)
        .then(
            context.root(),
            [&context, item](framework::TaskResult<AccountResult<sync::ItemAccess>> outcome) {
                AccountResult<sync::ItemAccess> result = settled(std::move(outcome));
                // The count is taken when the read ends, not when it began, and is stored with the
                // result for later comparisons.
                const std::uint32_t count = item_access_count(context, item);
                if (!result) {
                    log_unless_offline("could not read who keeps a code", result.error());
                }
                update_backup_state(context, [&](State& state) {
                    // Erased on success and failure alike; an item left in the set would not be
                    // read again.
                    state.keepers_loading.erase(item);
                    if (result) {
                        set_item_keepers(state, item, result->people, count);
                    } else if (!result.error().is<sync::AccountErrorKind::Offline>()) {
                        // The empty entry carries the current count, which stops repeated
                        // attempts: after a failure at 3 grants, a refresh that still sees 3 skips
                        // the item and one that sees 4 reads it. `Offline` stores nothing, so an
                        // item that was stale stays stale and is tried at the next refresh.
                        state.keepers.insert_or_assign(item, KeeperEntry{{}, std::nullopt, count});
                    }
                });
                read_account_items(context);
            })
        .detach();
}

void start_sharing_with_invited(framework::AppContext& context) {
    auto run = running(context);
    const State* state = find_backup_state(context);
    // While a pass runs, this call is dropped, not queued; invitations that became ready meanwhile
    // wait for the next call.
    if (!run || !run->steps.share_with_invited || state == nullptr || !state->backup ||
        state->sharing_invited) {
        return;
    }
    // Stays empty when the account has no recovery-code item of its own, and then no invitation
    // needs a confirmed contact here.
    std::optional<vault::IdBytes> recovery_item;
    for (const BackupCodeItem& item : state->account_items) {
        if (item.own && item.kind == CodeKind::RecoveryCode) {
            recovery_item = item.item_id;
            break;
        }
    }
    std::vector<sync::VerifiedBackupInvitation> invitations;
    for (const sync::VerifiedBackupInvitation& invitation : state->backup->invitations) {
        // Skipped unless the invitee is known and has either `agreed` or `share` set, and the
        // invitation has not been given up after failures.
        if (!invitation.person || !(invitation.agreed || invitation.share) ||
            state->given_up.contains(invitation.id)) {
            continue;
        }
        // The recovery code reaches only someone whose keys the user compared.
        if (recovery_item && *recovery_item == invitation.item &&
            !confirmed_invitee(*run->vault, invitation)) {
            continue;
        }
        invitations.push_back(invitation);
    }
    // Must return before the flag is set, since only the end of a started pass clears it.
    if (invitations.empty()) {
        return;
    }
    update_backup_state(context, [](State& next) { next.sharing_invited = true; });
    auto [promise, future] = framework::make_promise<std::vector<InvitedOutcome>>();
    // The promise sits behind a shared pointer so the lambda can be copied even though a promise
    // itself is move-only. The invitations are moved in, so the pass works on a fixed list
    // whatever happens to `State`.
    auto work = [service = run->service, vault = run->vault, step = run->steps.share_with_invited,
                 invitations = std::move(invitations),
                 promise = std::make_shared<decltype(promise)>(
                     std::move(promise))]() mutable -> AccountResult<bool> {
        std::vector<InvitedOutcome> outcomes;
        // A failure does not end the pass; the remaining invitations are still tried, and each
        // outcome keeps its invitation so failures can be counted by id.
        for (const auto& invitation : invitations) {
            outcomes.push_back({invitation, step(*service, vault, invitation)});
            if (!outcomes.back().result) {
                const auto& error = outcomes.back().result.error();
                if (!error.is<sync::AccountErrorKind::Offline>()) {
                    platform::log_failure("could not share with who was invited", error.debug());
                }
            }
        }
        // The outcomes travel through the promise; the `true` returned below carries no
        // information, and its future is dropped.
        promise->set_value(std::move(outcomes));
        return true;
    };
    (void)sync::run_on_api_runtime(run->service, std::move(work));
    std::move(future)
        .then(context.root(),
              [&context](framework::TaskResult<std::vector<InvitedOutcome>> outcomes) {
                  // If the task ended without outcomes, an empty list is passed on so that the
                  // flag is still cleared.
                  finish_sharing_with_invited(
                      context, outcomes ? std::move(*outcomes) : std::vector<InvitedOutcome>{});
              })
        .detach();
}

AccountFuture<sync::BackupCopyOutcome> start_give_keeper_copy(framework::AppContext& context,
                                                              const vault::ItemId& item,
                                                              std::string email) {
    // No level is given, so the step chooses it, and success counts as a usage event.
    return give_keeper_copy(context, item, std::move(email), std::nullopt, true);
}

AccountFuture<sync::BackupCopyOutcome> run_give_keeper_copy(
    framework::AppContext& context, const vault::ItemId& item, std::string email,
    std::optional<vault::ItemPermission> level) {
    return give_keeper_copy(context, item, std::move(email), level, false);
}

AccountFuture<void> request_new_recovery_code(framework::AppContext& context,
                                              vault::SecretString password) {
    auto run = running(context);
    if (!run || !run->steps.new_recovery_code) {
        return ready_future<void>(std::unexpected(internal_error()));
    }
    // The locale is read here, before the step leaves the main thread, and travels as a plain
    // value.
    const bool portuguese = i18n::current_locale_is_portuguese();
    auto future =
        run_step<void>(*run, [step = run->steps.new_recovery_code, password = std::move(password),
                              portuguese](sync::AccountService& service,
                                          const std::shared_ptr<sync::SharedVault>& vault) mutable {
            return step(service, vault, std::move(password), portuguese);
        });
    return then_apply(context, std::move(future), [&context](const AccountResult<void>& result) {
        if (result) {
            syncing::sync_now(context);
        }
    });
}

AccountFuture<sync::ItemAccess> remove_keeper_with_code(
    framework::AppContext& context, const vault::ItemId& item, const vault::IdBytes& person,
    std::optional<vault::SecretString> password) {
    auto run = running(context);
    if (!run || !run->steps.remove_keeper_with_code) {
        return ready_future<sync::ItemAccess>(std::unexpected(internal_error()));
    }
    const bool portuguese = i18n::current_locale_is_portuguese();
    auto future = run_step<sync::ItemAccess>(
        *run,
        [step = run->steps.remove_keeper_with_code, item, person, password = std::move(password),
         portuguese](sync::AccountService& service,
                     const std::shared_ptr<sync::SharedVault>& vault) mutable {
            return step(service, vault, item, person, std::move(password), portuguese);
        });
    // Three endings: success stores the people the step returned, a wrong password changes
    // nothing, and any other failure reads the keepers again.
    return then_apply(context, std::move(future), [&context, item](const auto& result) {
        if (result) {
            const std::uint32_t count = item_access_count(context, item);
            update_backup_state(context, [&](State& state) {
                set_item_keepers(state, item, result->people, count);
            });
            syncing::sync_now(context);
            return;
        }
        // The password is checked before anything is revoked, so the keepers shown are still
        // right. `template` is required because the type of `result` depends on the generic
        // lambda's parameter.
        if (result.error().template is<sync::AccountErrorKind::WrongPassword>()) {
            return;
        }
        // The grant may already be gone although a later part, such as the new recovery code,
        // failed, so the stored keepers cannot be relied on.
        update_backup_people(context, item);
        syncing::sync_now(context);
    });
}

AccountFuture<sync::ItemAccess> leave_item(framework::AppContext& context,
                                           const vault::ItemId& item) {
    auto run = running(context);
    if (!run || !run->steps.leave_item) {
        return ready_future<sync::ItemAccess>(std::unexpected(internal_error()));
    }
    // The step's future is returned directly, with no continuation in between, so updating what is
    // shown is left to the caller.
    return run_step<sync::ItemAccess>(
        *run, [step = run->steps.leave_item, item](
                  sync::AccountService& service, const std::shared_ptr<sync::SharedVault>& vault) {
            return step(service, vault, item);
        });
}

AccountFuture<sync::BackupCopyOutcome> start_resend_invitation(
    framework::AppContext& context, const sync::VerifiedBackupInvitation& invitation) {
    auto run = running(context);
    if (!run || !run->steps.resend_invitation) {
        return ready_future<sync::BackupCopyOutcome>(std::unexpected(internal_error()));
    }
    auto future = run_step<sync::BackupCopyOutcome>(
        *run, [step = run->steps.resend_invitation, invitation](
                  sync::AccountService& service, const std::shared_ptr<sync::SharedVault>& vault) {
            return step(service, vault, invitation);
        });
    // Taken out now, because the continuation runs after this function has returned and the
    // caller's invitation may no longer exist.
    const vault::ItemId item(invitation.item);
    return then_apply(context, std::move(future), [&context, item](const auto& result) {
        if (!result) {
            return;
        }
        const std::uint32_t count = item_access_count(context, item);
        update_backup_state(
            context, [&](State& state) { apply_keeper_outcome(state, item, *result, count); });
        // Only a share asks for a round here; an invitation sent again is fully covered by the
        // `State` update above.
        if (std::holds_alternative<sync::BackupCopyOutcome::Shared>(result->value)) {
            syncing::sync_now(context);
        }
    });
}

AccountFuture<void> start_cancel_invitation(framework::AppContext& context,
                                            const sync::VerifiedBackupInvitation& invitation) {
    auto run = running(context);
    if (!run || !run->steps.cancel_invitation) {
        return ready_future<void>(std::unexpected(internal_error()));
    }
    auto future = run_step<void>(
        *run, [step = run->steps.cancel_invitation, invitation](
                  sync::AccountService& service, const std::shared_ptr<sync::SharedVault>& vault) {
            return step(service, vault, invitation);
        });
    // Only the id is kept, and the invitation is looked up by it on completion, because a refresh
    // may have replaced the list in the meantime.
    return then_apply(context, std::move(future),
                      [&context, id = invitation.id](const AccountResult<void>& result) {
                          if (!result) {
                              return;
                          }
                          update_backup_state(context, [&](State& state) {
                              // The lists may have been absent or dropped while the request ran;
                              // then there is nothing to remove.
                              if (state.backup) {
                                  std::erase_if(state.backup->invitations,
                                                [&](const auto& i) { return i.id == id; });
                              }
                          });
                          syncing::sync_now(context);
                      });
}

std::optional<std::string> invitee_safety_code(framework::AppContext& context,
                                               const sync::VerifiedBackupInvitation& invitation) {
    auto vault = session_vault(context);
    if (!vault) {
        return std::nullopt;
    }
    // The guard is held to the end of the function, as the code is computed from the store it
    // protects.
    auto guard = vault->lock();
    if (!guard) {
        return std::nullopt;
    }
    // Two layers: an outer failure is logged and becomes none, while a successful read may itself
    // hold none, which is returned without a log line.
    auto code = account::keepers::keeper_safety_code(guard->store(), invitation);
    if (!code) {
        platform::log_failure("could not read who was invited", code.error().message());
        return std::nullopt;
    }
    return std::move(*code);
}

AccountResult<void> confirm_invitee(framework::AppContext& context,
                                    const sync::VerifiedBackupInvitation& invitation) {
    auto vault = session_vault(context);
    if (!vault) {
        return std::unexpected(internal_error());
    }
    {
        // The inner block releases the lock before the calls below; `start_sharing_with_invited`
        // takes it again when it checks the invitee's contact.
        auto guard = vault->lock();
        if (!guard) {
            return std::unexpected(internal_error());
        }
        auto confirmed = account::keepers::confirm_keeper_identity(guard->store(), invitation);
        // The error is handed on unchanged, and neither the change notice nor a sharing pass
        // follows.
        if (!confirmed) {
            return confirmed;
        }
    }
    notice_vault_change(context);
    // The invitation now passes the confirmation check that held it back. If a pass is already
    // running this starts nothing, and the next refresh picks the invitation up.
    start_sharing_with_invited(context);
    return {};
}

ItemKeepers item_keepers(const State& state, const vault::ItemId& item) {
    ItemKeepers found;
    const auto own = std::find_if(
        state.account_items.begin(), state.account_items.end(),
        [&](const BackupCodeItem& entry) { return entry.own && entry.item_id == item.bytes(); });
    // An item the account does not own, or one not in the list, gives no keepers and no
    // invitations.
    if (own == state.account_items.end()) {
        return found;
    }
    // Keepers read at 2 grants are left out once the item reports 3, until a new read is stored.
    // The invitations below are returned either way.
    if (const auto entry = state.keepers.find(item);
        entry != state.keepers.end() && entry->second.access_count == own->access_count) {
        found.keepers = entry->second.keepers;
    }
    found.invitations = invitations_for(state, item);
    return found;
}

void accept_keeping_request(framework::AppContext& context, std::shared_ptr<KeepingNotice> notice,
                            KeepingAnswered answered) {
    answer_keeping(context, std::move(notice), std::move(answered), false);
}

void decline_keeping_request(framework::AppContext& context, std::shared_ptr<KeepingNotice> notice,
                             KeepingAnswered answered) {
    answer_keeping(context, std::move(notice), std::move(answered), true);
}

}  // namespace vorlamen::backup
