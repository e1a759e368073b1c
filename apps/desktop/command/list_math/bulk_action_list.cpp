/*
 * Turns a selection's summary into menu entries, one independent test per action in menu order, so
 * a default summary gives an empty list.
 */
#include "command/list_math/bulk_action_list.h"

namespace vorlamen::command {

std::vector<BulkAction> bulk_action_list(const SelectionSummary& summary) {
    std::vector<BulkAction> actions;
    if (!summary.edit_ids.empty()) {
        actions.push_back(BulkAction::BulkEdit);
    }
    if (!summary.favorite_ids.empty()) {
        actions.push_back(BulkAction::BulkFavorite);
    }
    if (summary.any_move) {
        actions.push_back(BulkAction::BulkMove);
    }
    // `SomeNot` and `All` both pass, so a mixed selection gets the action too.
    if (summary.all_archived != ArchiveState::None) {
        actions.push_back(BulkAction::BulkArchive);
    }
    if (summary.any_managed) {
        actions.push_back(BulkAction::BulkTrash);
    }
    return actions;
}

}  // namespace vorlamen::command
