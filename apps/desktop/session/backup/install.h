#pragma once

#include "framework/app_context.h"
#include "session/backup/keeper_steps.h"

namespace vorlamen::backup {

// Start-up's step for the backup state and the known people: `State` installed empty, with
// `read_account_items` run now and after every change of the `Session` global; `People`
// installed as none, with `load_people` run the same way; the sync state's hooks (the refresh
// after a round, the reset when another account starts syncing, which installs an empty
// `State`); and `steps` as the `KeeperSteps` global.
void install_backup_state(framework::AppContext& context, KeeperSteps steps);

}  // namespace vorlamen::backup
