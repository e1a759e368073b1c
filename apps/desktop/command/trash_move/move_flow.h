#pragma once

// Moving items from the command window: opening the move view for one item or a selection,
// answering its events, running the moves through the account layer (one batch one move after
// another), keeping the ids whose move runs, and reporting the outcome with toasts, a reload and
// a sync. What the flow needs of the window and the program goes through `MoveHost`, so all of
// it runs without a display or a server.

#include <QObject>
#include <QString>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "command/command_window.h"
#include "command/details/move_to/move_to_space.h"
#include "framework/future.h"
#include "sync/account/account_error.h"
#include "sync/records/shared_vault.h"
#include "sync/sharing/move_calls.h"

namespace vorlamen::command {

using MoveResult = std::expected<sync::SpaceChange, sync::AccountErrorKind>;
// Starts one move on the server; its result arrives on the main thread.
using MoveCall = std::function<framework::Future<MoveResult>(const sync::MoveRequest&)>;

// One running move, single or a batch, held in `CommandWindow::moving` under each of its ids
// until its result was handled.
class MoveJob {
  public:
    virtual ~MoveJob() = default;
};

// What the move flow asks of the window around the record and of the program.
class MoveHost {
  public:
    virtual ~MoveHost() = default;
    // The window's record; null once the window is gone (results are then dropped).
    [[nodiscard]] virtual CommandWindow* window() = 0;
    // Owns the tasks that wait for the moves.
    [[nodiscard]] virtual QObject* owner() = 0;
    // The session's open vault; null while locked.
    [[nodiscard]] virtual std::shared_ptr<sync::SharedVault> vault() = 0;
    // A mover over the open vault and the account service; none without either.
    [[nodiscard]] virtual std::optional<MoveCall> item_mover() = 0;
    // Shows `state` as the window's move view, replacing one already there, and sends its
    // events to `on_move_event`.
    virtual void set_move_view(details::move_to::MoveToSpace state) = 0;
    // Removes the move view; when one was there, the view below (or the search) gets the focus.
    virtual void close_move_view() = 0;
    virtual void open_spaces_settings() = 0;
    virtual void reload_vault_view() = 0;
    virtual void sync_now() = 0;
    virtual void show_toast(const QString& text) = 0;
    virtual void redraw() = 0;
};

// The request the mover takes: into the target's space, or out of the present one.
[[nodiscard]] sync::MoveRequest mover_request(const details::move_to::MoveRequest& request);

// Whether the move of `id` still runs.
[[nodiscard]] bool is_moving(const CommandWindow& window, const vault::ItemId& id);

// The move view for one item, with its list entry's site icon: nothing while its move runs, or
// when the view cannot be built (a locked vault, an item trashed or gone meanwhile).
void open_move_to_space(const std::shared_ptr<MoveHost>& host, const vault::ItemId& id,
                        std::shared_ptr<const IconImage> icon);

// "Move these items", for the bulk bar and the item menu: drops the ids whose move runs; one id
// left opens the single view with its entry's icon, several open the view without one, none
// does nothing.
void open_move_many(const std::shared_ptr<MoveHost>& host, std::span<const vault::ItemId> ids);

// Answers an event of the move view.
void on_move_event(const std::shared_ptr<MoveHost>& host, const details::move_to::MoveEvent& event);

// The end of a single move: the id leaves `moving`; a failure is logged and reported, a
// success reloads the list, is reported with `name` and asks for a sync.
void apply_move_result(MoveHost& host, const vault::ItemId& id, const QString& name,
                       const MoveResult& result);

// The end of a batch: its ids leave `moving`; with anything moved the list reloads and a sync
// is asked for; one toast by the counts.
void apply_bulk_move_result(MoveHost& host, std::span<const vault::ItemId> ids, const QString& name,
                            std::size_t moved, std::size_t failed);

}  // namespace vorlamen::command
