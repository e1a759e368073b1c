/*
 * Moves an item into a space or out of one and stores the item the server answers with in the
 * local vault. move_then_store splits this into a request, whose failure fails the call, and a
 * store, whose failure only marks the result as sync pending. ItemMover runs the same calls as a
 * task, choosing the kind of move inside it and passing the result to a callback.
 */
#include "sync/sharing/move_calls.h"

#include <utility>
#include <variant>

#include "platform/log.h"
#include "sync/sharing/item_moves.h"
#include "sync/spaces/space_rotation.h"

namespace vorlamen::sync {
namespace {

using Stored = std::monostate;

// The move (the request step), then its answer stored (the trailing step).
template <class Move>
std::expected<SpaceChange, AccountErrorKind> move_then_store(const SpaceCallContext& context,
                                                             Move&& move) {
    // Checked before anything is sent, and before the callers' lambdas dereference the vault; a
    // null vault is reported as locked.
    if (!context.vault) {
        return std::unexpected(
            client_error_code(ClientError(vault::VaultError(vault::VaultErrorKind::Locked))));
    }
    auto outcome = authorized(context.service, move,
                              [&](ApiClient client, const ServerSession& session,
                                  const ItemJson& item) -> std::expected<Stored, ClientError> {
                                  if (auto stored = store_fetched_item(*context.vault, client,
                                                                       session.token.view(), item);
                                      !stored) {
                                      return std::unexpected(std::move(stored.error()));
                                  }
                                  return Stored{};
                              });
    if (!outcome.request) {
        return std::unexpected(std::move(outcome.request.error()));
    }
    SpaceChange change;
    // The server has already made the move here, so a failed store is not returned as an error,
    // which would read as if the item had stayed where it was.
    if (outcome.trailing && !*outcome.trailing) {
        platform::log_failure("the change was made, but the sync after it failed",
                              outcome.trailing->error().debug());
        change.sync_pending = true;
        if (context.hooks) {
            // The lambda holds its own copy of the hooks pointer, so it does not depend on the
            // context still existing when it runs.
            context.service.hooks().execute([hooks = context.hooks] { hooks->sync_now(); });
        }
    }
    return change;
}

}  // namespace

// With a destination and in_space true the answer is OutOfSpace, and move_out takes that
// destination along; without a destination it is OutOfSpace whatever in_space says.
MoveKind choose_move(const MoveRequest& request) noexcept {
    return request.destination && !request.in_space ? MoveKind::IntoSpace : MoveKind::OutOfSpace;
}

std::expected<SpaceChange, AccountErrorKind> move_to_space(const SpaceCallContext& context,
                                                           const vault::ItemId& item_id,
                                                           const vault::IdBytes& space_id) {
    return move_then_store(context, [&](ApiClient client, const ServerSession& session) {
        return move_items_to_space(*context.vault, client, session, item_id, space_id);
    });
}

std::expected<SpaceChange, AccountErrorKind> move_out(
    const SpaceCallContext& context, const vault::ItemId& item_id,
    const std::optional<vault::IdBytes>& destination) {
    return move_then_store(context, [&](ApiClient client, const ServerSession& session) {
        return move_items_out(*context.vault, client, session, item_id, destination);
    });
}

ItemMover::ItemMover(Accounts accounts, std::shared_ptr<SharedVault> vault,
                     std::shared_ptr<SyncHooks> hooks) noexcept
    : accounts_(std::move(accounts)), vault_(std::move(vault)), hooks_(std::move(hooks)) {}

ApiTask<ItemMover::Result> ItemMover::operator()(
    const MoveRequest& request, std::move_only_function<void(Result)> deliver) const {
    // The task captures copies of the pointers and the request, so neither this ItemMover nor the
    // caller's request has to outlive the call.
    return run_on_api_runtime(
        accounts_,
        [accounts = accounts_, vault = vault_, hooks = hooks_,
         request]() -> std::expected<SpaceChange, AccountErrorKind> {
            const SpaceCallContext context{*accounts, vault, hooks};
            if (choose_move(request) == MoveKind::IntoSpace) {
                // The dereference depends on choose_move giving IntoSpace only when a destination
                // is set.
                return move_to_space(context, request.item_id, *request.destination);
            }
            return move_out(context, request.item_id, request.destination);
        },
        std::move(deliver));
}

}  // namespace vorlamen::sync
