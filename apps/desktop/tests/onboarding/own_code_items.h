#pragma once

#include <initializer_list>

#include "session/backup/backup_state.h"

namespace vorlamen::onboarding::testing {

// A backup state in which the account holds its own code items of the given kinds, with ids
// 1, 2, ... in that order.
[[nodiscard]] inline backup::State backup_with_own_items(
    std::initializer_list<account::keepers::CodeKind> kinds) {
    backup::State state = backup::empty_backup_state();
    unsigned char id = 0;
    for (const account::keepers::CodeKind kind : kinds) {
        backup::BackupCodeItem item;
        item.item_id[0] = ++id;
        item.kind = kind;
        state.account_items.push_back(item);
    }
    return state;
}

}  // namespace vorlamen::onboarding::testing
