/*
 * Runs one share sheet gesture and brings its outcome back to the port. `start_share_operation`
 * marks the sheet busy, then takes one of two routes: a given copy goes through
 * `run_give_keeper_copy` and `as_answer`, the other kinds through `run_access_step`, which calls a
 * function from the `KeeperSteps` global. Both routes end in the same future type, so a single
 * continuation on the context's root serves them. The busy flag is only set here; until the port's
 * `apply_outcome` ends it, further gestures are dropped.
 */
#include "session/backup/share_sheet.h"

#include <algorithm>
#include <utility>

#include "account/accounts.h"
#include "account/share_candidates/share_candidates.h"
#include "session/backup/account_items.h"
#include "session/backup/keeper_steps.h"
#include "session/backup/keeper_tasks.h"

namespace vorlamen::backup {
namespace {

// Runs the step of a kind other than a given copy; `Internal` without the service, the open
// vault or the step.
AccountFuture<ShareAnswer> run_access_step(framework::AppContext& context,
                                           const vault::ItemId& item,
                                           const ShareOperation& operation) {
    auto vault = session_vault(context);
    auto service = account_service(context.globals());
    const KeeperSteps* installed = context.globals().find<KeeperSteps>();
    if (!vault || !service || installed == nullptr) {
        return ready_future<ShareAnswer>(std::unexpected(internal_error()));
    }
    const KeeperSteps steps = *installed;
    // At most one of these is non-null. A payload that doesn't fit the kind leaves `step` empty
    // below and ends as an internal error, not as an exception.
    const auto* email = std::get_if<ShareOperation::Email>(&operation.payload);
    const auto* grantee = std::get_if<ShareOperation::Grantee>(&operation.payload);
    std::function<StepResult<sync::ItemAccess>(sync::AccountService&,
                                               const std::shared_ptr<sync::SharedVault>&)>
        step;
    switch (operation.kind) {
        case ShareOperation::Kind::PersonLevel:
            if (email != nullptr && steps.add_keeper_by_email) {
                // The captures are copies, the item's id included: the step runs later on the run
                // time, when the sheet and the operation may be gone.
                step = [f = steps.add_keeper_by_email, item, address = email->address,
                        level = operation.level](auto& s, auto& v) {
                    return f(s, v, item, address, level);
                };
            }
            break;
        case ShareOperation::Kind::RemovePerson:
            if (grantee != nullptr && steps.remove_keeper) {
                step = [f = steps.remove_keeper, item, g = *grantee](auto& s, auto& v) {
                    return f(s, v, item, g.type, g.id);
                };
            }
            break;
        case ShareOperation::Kind::CircleLevel:
            if (grantee != nullptr && steps.share_with_circle) {
                // The grantee's type travels with its id, so one step serves groups and spaces
                // alike.
                step = [f = steps.share_with_circle, item, g = *grantee, level = operation.level](
                           auto& s, auto& v) { return f(s, v, item, g.type, g.id, level); };
            }
            break;
        case ShareOperation::Kind::RemoveCircle:
            if (grantee != nullptr && steps.revoke_circle_access) {
                step = [f = steps.revoke_circle_access, item, g = *grantee](auto& s, auto& v) {
                    return f(s, v, item, g.type, g.id);
                };
            }
            break;
        // `start_share_operation` sends this kind down the other route; here it would leave `step`
        // empty.
        case ShareOperation::Kind::GiveCopy:
            break;
    }
    if (!step) {
        return ready_future<ShareAnswer>(std::unexpected(internal_error()));
    }
    // The closure shares ownership of the service and the vault, so locking the session in the
    // meantime can close the vault but not destroy it under the running step.
    return on_api_runtime<ShareAnswer>(
        service, [service, vault, step = std::move(step)]() -> AccountResult<ShareAnswer> {
            auto access = step(*service, vault);
            if (!access) {
                return std::unexpected(std::move(access.error()));
            }
            return ShareAnswer(std::move(*access));
        });
}

// Widens a copy's outcome to `ShareAnswer` through a promise that the continuation fulfils on the
// context's root. `settled` folds the task's own failure and the account error into one result, so
// both reach the caller as the same kind of error.
AccountFuture<ShareAnswer> as_answer(framework::AppContext& context,
                                     AccountFuture<sync::BackupCopyOutcome> copy) {
    auto [promise, future] = framework::make_promise<AccountResult<ShareAnswer>>();
    std::move(copy)
        .then(context.root(),
              [promise = std::move(promise)](auto outcome) mutable {
                  AccountResult<sync::BackupCopyOutcome> result = settled(std::move(outcome));
                  if (!result) {
                      promise.set_value(std::unexpected(std::move(result.error())));
                  } else {
                      promise.set_value(ShareAnswer(std::move(*result)));
                  }
              })
        .detach();
    // The move is needed: a structured binding is not moved implicitly on return.
    return std::move(future);
}

}  // namespace

void start_share_operation(framework::AppContext& context,
                           const std::shared_ptr<ShareSheetPort>& port, ShareOperation operation,
                           bool from_send) {
    ShareSheet& sheet = port->sheet();
    // The flag is tested and set on the main thread with nothing in between, so a second click
    // can't start a second operation.
    if (!sheet.shows_access || sheet.busy) {
        return;
    }
    sheet.busy = true;
    sheet.from_send = from_send;
    sheet.error.reset();
    // Empty until a task has started: a given copy fills it before the render, the other kinds
    // after it.
    std::optional<AccountFuture<ShareAnswer>> running;
    if (operation.kind == ShareOperation::Kind::GiveCopy) {
        const auto* email = std::get_if<ShareOperation::Email>(&operation.payload);
        // The copy's task starts now, so that `State` and the round follow even when the sheet
        // closes before the outcome arrives.
        running.emplace(
            email != nullptr
                ? as_answer(context, run_give_keeper_copy(context, sheet.item, email->address,
                                                          operation.level))
                : ready_future<ShareAnswer>(std::unexpected(internal_error())));
    }
    // Shows the busy state and the cleared error before any answer can be applied.
    port->render();
    if (!running) {
        running.emplace(run_access_step(context, sheet.item, operation));
    }
    // A strong pointer in the continuation would keep a closed sheet's port alive until the answer
    // came.
    std::weak_ptr<ShareSheetPort> weak = port;
    std::move(*running)
        .then(context.root(),
              [weak](framework::TaskResult<AccountResult<ShareAnswer>> outcome) {
                  if (auto alive = weak.lock()) {
                      alive->apply_outcome(settled(std::move(outcome)));
                  }
              })
        .detach();
}

}  // namespace vorlamen::backup
