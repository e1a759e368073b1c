#pragma once

// The move calls of the account layer, and the item mover a window calls once per item. Each
// call runs on the API run time inside `authorized`'s two-step form: the request step ends at the
// move POST (with the sync rounds and the one retry the move itself runs), and is repeated from
// its start only when it got 401 "unauthorized"; storing the accepted answer is the trailing
// step, retried on its own, so an accepted move is never sent twice. When storing fails, the move
// still stands: the call succeeds with `sync_pending`, writes "vorlamen: the change was made, but
// the sync after it failed: <error>" and asks the program for another round. Errors reach callers
// as `client_error_code` maps them; without an open vault the call fails as a locked one with
// nothing sent.

#include <functional>
#include <optional>

#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/spaces/space_calls.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"

namespace vorlamen::sync {

// One item to move: where to, and where it is now.
struct MoveRequest {
    vault::ItemId item_id;
    std::optional<vault::IdBytes> destination;  // none: the personal vault
    bool in_space = false;                      // the item belongs to a space now
    friend bool operator==(const MoveRequest&, const MoveRequest&) = default;
};

enum class MoveKind : std::uint8_t {
    IntoSpace,  // POST …/move: a personal item going into a space
    OutOfSpace  // POST …/move-out, with "spaceId" when a destination is given
};

// IntoSpace exactly when a destination is given and the item is personal now.
[[nodiscard]] MoveKind choose_move(const MoveRequest& request) noexcept;

// `move_items_to_space`, then the answer stored (`store_fetched_item`).
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> move_to_space(
    const SpaceCallContext& context, const vault::ItemId& item_id, const vault::IdBytes& space_id);

// `move_items_out`, then the answer stored.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> move_out(
    const SpaceCallContext& context, const vault::ItemId& item_id,
    const std::optional<vault::IdBytes>& destination);

// Moves items for a window: holds the account service, the open vault and the sync hooks, and
// hands each call's task its own copies of them, so calls may overlap.
class ItemMover {
  public:
    ItemMover(Accounts accounts, std::shared_ptr<SharedVault> vault,
              std::shared_ptr<SyncHooks> hooks = nullptr) noexcept;

    using Result = std::expected<SpaceChange, AccountErrorKind>;

    // `move_to_space` or `move_out` as `choose_move` decides, on the API run time. With
    // `deliver`, the result goes there through the service's executor hook (unless the task
    // handle was dropped) instead of to `wait`.
    [[nodiscard]] ApiTask<Result> operator()(
        const MoveRequest& request, std::move_only_function<void(Result)> deliver = {}) const;

  private:
    Accounts accounts_;
    std::shared_ptr<SharedVault> vault_;
    std::shared_ptr<SyncHooks> hooks_;
};

}  // namespace vorlamen::sync
