/*
 * Carries a move from the opened view to its reported outcome. Opening filters out items already
 * moving and builds the view; the view's events start one move or a batch; each ending clears its
 * ids and tells the user. `CommandWindow::moving` ties these steps together: it owns the running
 * jobs and blocks a second move of the same item. Later steps ask the host for the window again,
 * because it may have gone while a move ran.
 */
#include "command/trash_move/move_flow.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/i18n/translate.h"
#include "command/list_math/move_plan.h"
#include "platform/log.h"

namespace vorlamen::command {
namespace {

using details::move_to::MoveEvent;
using details::move_to::MoveToSpace;

// Folds a task that ended without a `MoveResult` into an internal account error, so later steps
// have one kind of failure to handle.
MoveResult settled(framework::TaskResult<MoveResult> result) {
    if (!result) {
        return std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Internal{}));
    }
    return std::move(*result);
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Holds the waiting task for as long as the item's entry in `moving` exists.
class SingleMove final : public MoveJob {
  public:
    framework::ForegroundTask task;
};

// A batch runs its moves one after the other: the next starts only once the previous ended, as
// the mover starts its work as soon as it is called.
class MoveBatch final : public MoveJob, public std::enable_shared_from_this<MoveBatch> {
  public:
    MoveBatch(std::vector<details::move_to::MoveRequest> requests, MoveCall call,
              std::shared_ptr<MoveHost> host)
        : requests_(std::move(requests)), call_(std::move(call)), host_(std::move(host)) {}

    // Called once to start and again after each result. With three requests it starts indexes 0, 1
    // and 2, then finds `next_` at 3 and finishes.
    void run_next() {
        if (next_ == requests_.size()) {
            finish();
            return;
        }
        // The batch owns `task_`, so a strong pointer in the callback would make the batch keep
        // itself alive.
        std::weak_ptr<MoveBatch> weak = weak_from_this();
        task_ = call_(mover_request(requests_[next_]))
                    .then(host_->owner(), [weak](framework::TaskResult<MoveResult> result) {
                        // A result for a batch already released is dropped. Otherwise `self` holds
                        // the batch through `ended`, which may remove it from `moving`.
                        if (auto self = weak.lock()) {
                            self->ended(settled(std::move(result)));
                        }
                    });
    }

  private:
    // A failure is logged and counted but does not stop the batch: three requests with the second
    // failing end with `moved_` 2 and `failed_` 1.
    void ended(const MoveResult& result) {
        if (result) {
            ++moved_;
        } else {
            ++failed_;
            platform::log_failure("could not move an item", result.error().debug());
        }
        ++next_;
        run_next();
    }

    // Needs at least one request because of `front()`; `move_many` returns before building a batch
    // from none. The ids include those whose move failed, as they were entered in `moving` too.
    void finish() {
        std::vector<vault::ItemId> ids;
        ids.reserve(requests_.size());
        for (const auto& request : requests_) {
            ids.push_back(request.item_id);
        }
        // Handling the result drops this batch from `moving`; the caller's reference keeps it
        // alive until this returns.
        apply_bulk_move_result(*host_, ids, requests_.front().target.name, moved_, failed_);
    }

    std::vector<details::move_to::MoveRequest> requests_;
    MoveCall call_;
    std::shared_ptr<MoveHost> host_;
    // Index of the request to run next; equals `moved_ + failed_` whenever `run_next` is entered.
    std::size_t next_ = 0;
    std::size_t moved_ = 0;
    std::size_t failed_ = 0;
    framework::ForegroundTask task_;
};

void move_one(const std::shared_ptr<MoveHost>& host, const details::move_to::MoveRequest& request) {
    // Comes before the checks, so the view closes even when no move starts.
    host->close_move_view();
    CommandWindow* window = host->window();
    // A second move of an item whose first one still runs would race it on the server.
    if (window == nullptr || is_moving(*window, request.item_id)) {
        return;
    }
    std::optional<MoveCall> mover = host->item_mover();
    if (!mover) {
        host->show_toast(qt(i18n::translate("spaces.moveFailed")));
        return;
    }
    auto job = std::make_shared<SingleMove>();
    // The id and the space's name are captured by value, since the callback runs after `request`
    // may have ended.
    job->task = (*mover)(mover_request(request))
                    .then(host->owner(), [host, id = request.item_id, name = request.target.name](
                                             framework::TaskResult<MoveResult> result) {
                        if (host->window() != nullptr) {
                            apply_move_result(*host, id, name, settled(std::move(result)));
                        }
                    });
    // From here `is_moving` holds for the item, until `apply_move_result` erases the entry.
    window->moving[request.item_id] = std::move(job);
}

void move_many(const std::shared_ptr<MoveHost>& host,
               const std::vector<details::move_to::MoveRequest>& requests) {
    host->close_move_view();
    CommandWindow* window = host->window();
    if (window == nullptr) {
        return;
    }
    // The selection is dropped before filtering, so it ends even when nothing can be moved. That
    // is why the early returns below redraw.
    window->range_anchor.reset();
    window->multi_selection.clear();
    std::vector<details::move_to::MoveRequest> kept;
    for (const auto& request : requests) {
        // Checked again although opening the view did so, because a move may have started while
        // the view was open.
        if (!is_moving(*window, request.item_id)) {
            kept.push_back(request);
        }
    }
    if (kept.empty()) {
        host->redraw();
        return;
    }
    std::optional<MoveCall> mover = host->item_mover();
    if (!mover) {
        host->show_toast(qt(i18n::translate("spaces.moveFailed")));
        host->redraw();
        return;
    }
    auto batch = std::make_shared<MoveBatch>(kept, std::move(*mover), host);
    // The one batch is shared by all its ids, so it lives until the last of them is erased and no
    // caller holds it.
    for (const auto& request : kept) {
        window->moving[request.item_id] = batch;
    }
    // Started only after it is registered: the callback holds the batch weakly, so `moving` is
    // what keeps it alive once this function returns.
    batch->run_next();
    host->redraw();
}

}  // namespace

sync::MoveRequest mover_request(const details::move_to::MoveRequest& request) {
    return sync::MoveRequest{request.item_id, request.target.place, request.from_space};
}

// An item of a batch counts as moving until the whole batch ends, even when its own move ended
// earlier, because the ids are erased together.
bool is_moving(const CommandWindow& window, const vault::ItemId& id) {
    return window.moving.contains(id);
}

void open_move_to_space(const std::shared_ptr<MoveHost>& host, const vault::ItemId& id,
                        std::shared_ptr<const IconImage> icon) {
    CommandWindow* window = host->window();
    if (window == nullptr || is_moving(*window, id)) {
        return;
    }
    const std::shared_ptr<sync::SharedVault> vault = host->vault();
    if (!vault) {
        return;
    }
    if (auto state = MoveToSpace::make(*vault, {id}, std::move(icon))) {
        host->set_move_view(std::move(*state));
    }
}

void open_move_many(const std::shared_ptr<MoveHost>& host, std::span<const vault::ItemId> ids) {
    CommandWindow* window = host->window();
    if (window == nullptr) {
        return;
    }
    std::vector<vault::ItemId> left;
    for (const vault::ItemId& id : ids) {
        if (!is_moving(*window, id)) {
            left.push_back(id);
        }
    }
    // Counted after filtering: three selected items of which two are moving open the single view.
    if (left.size() == 1) {
        // Stays null when there is no list or the item is not in it; the view is opened all the
        // same.
        std::shared_ptr<const IconImage> icon;
        if (window->entries) {
            if (const auto index = window->entries->index_of(left.front())) {
                icon = (*window->entries)[*index].icon;
            }
        }
        open_move_to_space(host, left.front(), std::move(icon));
        return;
    }
    if (left.empty()) {
        return;
    }
    const std::shared_ptr<sync::SharedVault> vault = host->vault();
    if (!vault) {
        return;
    }
    if (auto state = MoveToSpace::make(*vault, std::move(left), nullptr)) {
        host->set_move_view(std::move(*state));
    }
}

void on_move_event(const std::shared_ptr<MoveHost>& host, const MoveEvent& event) {
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, MoveEvent::Cancel>) {
                host->close_move_view();
            } else if constexpr (std::is_same_v<T, MoveEvent::OpenSpaces>) {
                host->open_spaces_settings();
            } else if constexpr (std::is_same_v<T, MoveEvent::MoveOne>) {
                // The last branch takes the remaining event type by its `requests` member, so a
                // new event without that member fails to compile until it gets its own branch.
                move_one(host, value.request);
            } else {
                move_many(host, value.requests);
            }
        },
        event.value);
}

void apply_move_result(MoveHost& host, const vault::ItemId& id, const QString& name,
                       const MoveResult& result) {
    CommandWindow* window = host.window();
    if (window == nullptr) {
        return;
    }
    // Keeps the job (and the task running this) alive until the end of this step.
    const std::shared_ptr<MoveJob> job =
        window->moving.contains(id) ? window->moving.at(id) : nullptr;
    // Erased before anything is reported, so the redraw below already sees the item as no longer
    // moving.
    window->moving.erase(id);
    if (!result) {
        platform::log_failure("could not move the item", result.error().debug());
        host.show_toast(qt(i18n::translate("spaces.moveFailed")));
    } else {
        host.reload_vault_view();
        host.show_toast(qt(i18n::translate("spaces.moved", {{"name", name.toStdString()}})));
        host.sync_now();
    }
    host.redraw();
}

void apply_bulk_move_result(MoveHost& host, std::span<const vault::ItemId> ids, const QString& name,
                            std::size_t moved, std::size_t failed) {
    CommandWindow* window = host.window();
    if (window == nullptr) {
        return;
    }
    for (const vault::ItemId& id : ids) {
        // Failed ids are erased as well, which lets the user try them again.
        window->moving.erase(id);
    }
    // With 2 moved and 1 failed the list reloads and a sync is asked for; with 0 moved neither
    // happens and only the toast and redraw follow.
    if (moved > 0) {
        host.reload_vault_view();
        host.sync_now();
    }
    // The counts choose the text; the same three values are passed whichever text it is.
    const std::string text =
        i18n::fill_placeholders(i18n::translate_text_key(move_toast_key(move_toast(moved, failed))),
                                std::vector<i18n::NamedValue>{{"count", std::to_string(moved)},
                                                              {"name", name.toStdString()},
                                                              {"failed", std::to_string(failed)}});
    host.show_toast(qt(text));
    host.redraw();
}

}  // namespace vorlamen::command
