/*
 * Gives the backup keeper a value-initialised set of steps, with none filled in here.
 */
#include "account/backup/keeper_steps.h"

namespace vorlamen::backup {

KeeperSteps account_keeper_steps() {
    return KeeperSteps{};
}

}  // namespace vorlamen::backup
