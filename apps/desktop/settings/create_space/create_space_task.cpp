/*
 * Creates the space on the API runtime, then comes back through continuations owned by the
 * application object to start the invitations and collect their answers one after another. The
 * state of that collection lives in one shared Invitations object, which each continuation keeps
 * alive for the next. The wizard is held only as a QPointer and tested before each use, so the run
 * reaches its end with or without it. show_created_space is the separate last step, called by the
 * wizard to hand the new space to the settings window.
 */
#include "settings/create_space/create_space_task.h"

#include <utility>

#include "framework/application.h"
#include "platform/log.h"
#include "session/backup/api_task.h"
#include "settings/create_space/create_space_window.h"
#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"
#include "sync/spaces/space_calls.h"

namespace vorlamen::settings::create_space {
namespace {

// What the collection holds while the invitations come back.
struct Invitations {
    QPointer<CreateSpace> view;
    vault::IdBytes space_id{};
    std::vector<std::string> addresses;
    // One slot per address, at the same index; optional so that a future can be moved out and its
    // slot emptied.
    std::vector<std::optional<backup::AccountFuture<bool>>> pending;
    std::vector<std::string> failed;
};

// Outlives any window, so the work goes on once the window has closed.
QObject* work_owner() {
    return framework::Application::instance();
}

// Handles one index and calls itself for the next from the continuation, so failures are listed in
// address order even when a later call answers first. With no addresses it finishes at once.
void collect(const std::shared_ptr<Invitations>& run, std::size_t index) {
    const std::size_t total = run->addresses.size();
    if (index == total) {
        if (!run->view.isNull()) {
            run->view->finish_create_space(run->failed, run->space_id, total);
        }
        return;
    }
    auto future = std::move(*run->pending[index]);
    run->pending[index].reset();
    std::move(future)
        .then(work_owner(),
              [run, index, total](framework::TaskResult<backup::AccountResult<bool>> result) {
                  const auto sent = backup::settled(std::move(result));
                  // A call that did not settle and one that answered false both count as a failed
                  // invitation; neither stops the rest.
                  if (!sent || !*sent) {
                      run->failed.push_back(run->addresses[index]);
                  }
                  if (!run->view.isNull()) {
                      run->view->set_phase(progress_after(index, total));
                  }
                  collect(run, index + 1);
              })
        .detach();
}

}  // namespace

// The service and the vault are captured again by the continuation, because the invitations need
// them after this function has returned.
void create_space_task(framework::AppContext&, QPointer<CreateSpace> view, CreateRequest request,
                       std::shared_ptr<sync::AccountService> service,
                       std::shared_ptr<sync::SharedVault> vault) {
    const bool family = request.kind == SpaceKind::Family;
    auto future = backup::on_api_runtime<sync::CreatedCircle>(
        service, [call = sync::SpaceCallContext{*service, vault, nullptr}, name = request.name,
                  family] { return sync::create_space(call, name, family); });
    std::move(future)
        .then(
            work_owner(),
            [view, service, vault, addresses = std::move(request.addresses)](
                framework::TaskResult<backup::AccountResult<sync::CreatedCircle>> result) mutable {
                auto created = backup::settled(std::move(result));
                if (!created) {
                    platform::log_failure("could not create the space", created.error().debug());
                    if (!view.isNull()) {
                        // Failed is not a busy phase, so the wizard accepts input again and
                        // Continue on the people step can start a new attempt.
                        view->set_phase(Failed{});
                    }
                    return;
                }
                auto run = std::make_shared<Invitations>();
                run->view = view;
                run->space_id = created->id;
                run->addresses = std::move(addresses);
                if (!view.isNull()) {
                    // The first invitation is shown as under way before any answer; collect moves
                    // the number on from there.
                    view->set_phase(Sending{1, static_cast<std::uint32_t>(run->addresses.size())});
                }
                // Every invitation starts before the first answer is awaited.
                for (const std::string& email : run->addresses) {
                    // The calls run away from the main thread, so each takes its own copy of the
                    // address and the space id. Appending in loop order keeps pending in step with
                    // addresses, which collect relies on.
                    run->pending.emplace_back(backup::on_api_runtime<bool>(
                        service,
                        [call = sync::SpaceCallContext{*service, vault, nullptr},
                         id = run->space_id, email]() -> backup::AccountResult<bool> {
                            // Only whether it went out counts; the error itself is dropped.
                            return sync::send_invitations(call, id, email, vault::SpaceRole::Member)
                                .has_value();
                        }));
                }
                collect(run, 0);
            })
        .detach();
}

void show_created_space(SettingsWindow& window, const vault::IdBytes& space_id,
                        const CreatedOutcome& outcome) {
    std::variant<space::Created, space::CreatedFailed> notice;
    if (const auto* sent = std::get_if<Sent>(&outcome)) {
        notice = space::Created{.invitations_sent = sent->count};
    } else {
        // CreatedOutcome has two alternatives, so once Sent is ruled out this get cannot throw.
        notice = space::CreatedFailed{.emails = std::get<std::vector<std::string>>(outcome)};
    }
    window.select_page(SettingsPage::Spaces);
    window.update_state([&](SettingsWindowState& state) {
        // The open space page and menu go in the same update that stores the pending space, so no
        // state in between shows the old page with the new space waiting.
        state.open_space.reset();
        state.open_menu.reset();
        state.pending_space = PendingSpace{.space = space_id, .notice = std::move(notice)};
    });
    // Asked for last, so the pending space is already stored when the refreshed list arrives.
    refresh_spaces_store(window.context());
}

}  // namespace vorlamen::settings::create_space
