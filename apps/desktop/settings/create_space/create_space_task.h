#pragma once

// The work behind the wizard's confirmation: the space is created, then every address is invited
// at once and the answers are collected in address order, the window told the progress. Closing
// the window stops nothing; its updates are then dropped. Main thread.

#include <QPointer>

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "framework/app_context.h"
#include "settings/create_space/create_space_state.h"
#include "sync/account/account_service.h"
#include "sync/records/shared_vault.h"
#include "vault/base/transcript.h"

namespace vorlamen::settings {
class SettingsWindow;
}

namespace vorlamen::settings::create_space {

class CreateSpace;

void create_space_task(framework::AppContext& context, QPointer<CreateSpace> view,
                       CreateRequest request, std::shared_ptr<sync::AccountService> service,
                       std::shared_ptr<sync::SharedVault> vault);

// How a creation ended: every invitation sent (their number), or the addresses that failed.
struct Sent {
    std::size_t count = 0;
};
using CreatedOutcome = std::variant<Sent, std::vector<std::string>>;

// The settings window at the new space: the Spaces page with no space page or menu open, the
// space waiting to be shown once the refreshed spaces list holds it.
void show_created_space(SettingsWindow& window, const vault::IdBytes& space_id,
                        const CreatedOutcome& outcome);

}  // namespace vorlamen::settings::create_space
