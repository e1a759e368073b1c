/*
 * Reads one space for the open space page in two stages. reload_space fetches the detail, then
 * start_side_reads starts the extra reads that the detail calls for, and the last answer to arrive
 * builds the LoadedSpace and applies it to the page. A shared SideLoad carries the window, the ids
 * and the answers through the callbacks. A failed detail ends the load with its error, while a
 * failed side read just leaves its part out of the result.
 */
#include <QImage>
#include <QPointer>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "account/accounts.h"
#include "platform/log.h"
#include "session/backup/api_task.h"
#include "session/session.h"
#include "settings/space/space_page.h"
#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"
#include "sync/spaces/account_reads.h"
#include "sync/spaces/space_calls.h"

namespace vorlamen::settings::space {
namespace {

using backup::AccountFuture;
using backup::AccountResult;

// One side read's answer, kept in the slot of the order it was started in.
using SideAnswer = std::variant<std::monostate, Picture, bool, std::vector<sync::OutsidePerson>>;

// State of one load, kept alive by the callbacks that hold the shared pointer. Slots and counter
// have no lock, so the callbacks that write them must run one after another.
struct SideLoad {
    QPointer<SettingsWindow> window;
    vault::IdBytes space_id{};
    vault::IdBytes viewer{};
    sync::SpaceDetail detail;
    SideReads reads;
    std::vector<SideAnswer> answers;
    std::size_t waiting = 0;

    // Reads the slots back in the order start_side_reads numbered them: avatars, member checks,
    // then outside people. With 2 avatars, 1 check and outside people, the avatars have slots 0
    // and 1, the check 2 and the people 3. The slot counter advances even when an answer is
    // skipped, or later answers would go to the wrong user.
    void finish() {
        SideResults results;
        std::size_t slot = 0;
        for (const auto& [user, version] : reads.avatars) {
            (void)version;
            if (const auto* picture = std::get_if<Picture>(&answers[slot++]); picture && *picture) {
                results.avatars.emplace_back(user, *picture);
            }
        }
        for (const auto& user : reads.member_checks) {
            if (const auto* empty = std::get_if<bool>(&answers[slot++]); empty && *empty) {
                results.see_nothing.push_back(user);
            }
        }
        if (reads.outside) {
            if (auto* people = std::get_if<std::vector<sync::OutsidePerson>>(&answers[slot])) {
                results.outside = std::move(*people);
            }
        }
        apply(build_loaded_space(detail, results, viewer));
    }

    // Window and page are both looked up again, since either may have gone while the reads ran.
    // The space id goes along because the page open by now may show another space.
    void apply(std::expected<LoadedSpace, sync::AccountErrorKind> result) const {
        if (window.isNull()) {
            return;
        }
        window->update_state([&](SettingsWindowState& state) {
            if (SpacePage* page = open_space_page(state)) {
                (void)apply_space_load(page->state(), space_id, std::move(result));
            }
        });
    }
};

vault::IdBytes vault_account(const std::shared_ptr<sync::SharedVault>& vault) {
    auto guard = vault->lock();
    if (!guard) {
        return {};  // locked meanwhile: nobody counts as the viewer
    }
    return guard->store().account().id;
}

// Runs work on the API runtime and stores what done makes of the settled result in the given slot.
// The answer that brings waiting to 0 calls finish, whichever slot it belongs to.
template <class T, class Work, class Done>
void side_read(const sync::Accounts& service, const std::shared_ptr<SideLoad>& load,
               std::size_t slot, Work work, Done done) {
    auto future = backup::on_api_runtime<T>(service, std::move(work));
    std::move(future)
        .then(load->window.data(),
              [load, slot, done = std::move(done)](framework::TaskResult<AccountResult<T>> result) {
                  load->answers[slot] = done(backup::settled(std::move(result)));
                  if (--load->waiting == 0) {
                      load->finish();
                  }
              })
        .detach();
}

void start_side_reads(const sync::Accounts& service,
                      const std::shared_ptr<sync::SharedVault>& vault,
                      const std::shared_ptr<SideLoad>& load) {
    load->reads = side_reads(load->detail, load->viewer);
    const std::size_t count = load->reads.avatars.size() + load->reads.member_checks.size() +
                              (load->reads.outside ? 1 : 0);
    load->answers.resize(count);
    // The full count is set before the first read starts, so an early answer can't bring it to 0
    // while others are still to be started.
    load->waiting = count;
    // Without side reads there is no callback that could call finish.
    if (count == 0) {
        load->finish();
        return;
    }
    std::size_t slot = 0;
    for (const auto& [user, version] : load->reads.avatars) {
        side_read<std::optional<QImage>>(
            service, load, slot++,
            [service, user, version]() -> AccountResult<std::optional<QImage>> {
                auto bytes = sync::fetch_avatar(*service, user, version);
                // A failed fetch becomes no image, which turns into an empty Picture below and is
                // skipped by finish.
                return bytes ? avatar_image(*bytes) : std::nullopt;
            },
            [](AccountResult<std::optional<QImage>> image) -> SideAnswer {
                if (!image || !*image) {
                    return Picture();
                }
                return Picture(std::make_shared<const QImage>(std::move(**image)));
            });
    }
    const sync::SpaceCallContext call{*service, vault, nullptr};
    for (const auto& user : load->reads.member_checks) {
        side_read<bool>(
            service, load, slot++,
            [call, space = load->space_id, user]() -> AccountResult<bool> {
                auto items = sync::member_items(call, space, user);
                // A failed read counts as false, so a person lands in see_nothing only after a
                // read that worked and returned no items.
                return items && items->empty();
            },
            [](AccountResult<bool> empty) -> SideAnswer { return empty && *empty; });
    }
    if (load->reads.outside) {
        side_read<std::vector<sync::OutsidePerson>>(
            service, load, slot,
            [call, space = load->space_id]() -> AccountResult<std::vector<sync::OutsidePerson>> {
                auto people = sync::fetch_outside_people(call, space);
                return people ? std::move(*people) : std::vector<sync::OutsidePerson>{};
            },
            [](AccountResult<std::vector<sync::OutsidePerson>> people) -> SideAnswer {
                return people ? std::move(*people) : std::vector<sync::OutsidePerson>{};
            });
    }
}

}  // namespace

void reload_space(SettingsWindow& window) {
    const SpacePage* page = open_space_page(window.state());
    framework::AppGlobals& globals = window.context().globals();
    const auto* session = globals.find<Session>();
    // Accounts held by the window's state take precedence over the global ones.
    const sync::Accounts service =
        window.state().accounts != nullptr ? window.state().accounts : account_service(globals);
    if (page == nullptr || session == nullptr || session->vault == nullptr || service == nullptr) {
        return;
    }
    // An id from a loaded Person store is preferred; without it the viewer is taken from the vault
    // once the detail has arrived.
    std::optional<vault::IdBytes> person;
    if (const auto* loaded = std::get_if<Person>(&store_value<Person>(globals))) {
        person = loaded->id;
    }
    auto load = std::make_shared<SideLoad>();
    load->window = &window;
    load->space_id = page->state().space_id;
    const std::shared_ptr<sync::SharedVault> vault = session->vault;
    auto future = backup::on_api_runtime<sync::SpaceDetail>(
        service, [call = sync::SpaceCallContext{*service, vault, nullptr}, id = load->space_id] {
            return sync::fetch_space_call(call, id);
        });
    std::move(future)
        .then(&window,
              [load, service, vault,
               person](framework::TaskResult<AccountResult<sync::SpaceDetail>> result) {
                  auto detail = backup::settled(std::move(result));
                  if (!detail) {
                      platform::log_failure("could not read the space", detail.error().debug());
                      load->apply(std::unexpected(detail.error()));
                      return;
                  }
                  load->detail = std::move(*detail);
                  load->viewer = person ? *person : vault_account(vault);
                  start_side_reads(service, vault, load);
              })
        .detach();
}

}  // namespace vorlamen::settings::space
