#include "command/list_math/bulk_action_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlamen::command {
namespace {

using enum BulkAction;

TEST(BulkActionList, OffersFollowTheSummary) {
    const vault::ItemId id = vault::new_item_id();
    struct Case {
        std::string name;
        SelectionSummary summary;
        std::vector<BulkAction> actions;
    };
    SelectionSummary everything{.entry_indexes = {0, 1},
                                .edit_ids = {id},
                                .favorite_ids = {id},
                                .move_ids = {id},
                                .any_move = true,
                                .any_managed = true,
                                .all_archived = ArchiveState::SomeNot};
    // View-only items: no edit, no trash, but their own marks.
    SelectionSummary viewed;
    viewed.entry_indexes = {0, 1, 2};
    viewed.favorite_ids = {id, id, id};
    viewed.all_archived = ArchiveState::SomeNot;
    SelectionSummary archived = viewed;
    archived.all_archived = ArchiveState::All;
    // Only the account's key, live: nothing to archive.
    SelectionSummary nothing;
    nothing.entry_indexes = {0, 1};
    // Move offered to managers only: the row is there, with no movable id.
    SelectionSummary managers_move = nothing;
    managers_move.any_move = true;
    for (const Case& c : {
             Case{"everything",
                  everything,
                  {BulkEdit, BulkFavorite, BulkMove, BulkArchive, BulkTrash}},
             Case{"viewed", viewed, {BulkFavorite, BulkArchive}},
             Case{"archived", archived, {BulkFavorite, BulkArchive}},
             Case{"nothing", nothing, {}},
             Case{"managers_move", managers_move, {BulkMove}},
         }) {
        EXPECT_EQ(bulk_action_list(c.summary), c.actions) << c.name;
    }
}

}  // namespace
}  // namespace vorlamen::command
