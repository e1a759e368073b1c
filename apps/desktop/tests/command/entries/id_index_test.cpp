#include "command/entries/id_index.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace vorlamen::command {
namespace {

// Sizes around the table's growth steps and one large enough for long probe runs; the last
// entry repeats the first one's id, which then finds the last.
TEST(IdIndex, FindsEveryEntryTheLastOfARepeatedIdAndNoOther) {
    for (const std::size_t count : {0u, 1u, 3u, 4u, 5u, 1000u, 5000u}) {
        SCOPED_TRACE(count);
        std::vector<ListEntry> entries(count);
        for (ListEntry& entry : entries) {
            entry.id = vault::new_item_id();
        }
        if (count > 1) {
            entries.back().id = entries.front().id;
        }
        IdIndex index;
        index.build(entries);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t expected = i == 0 && count > 1 ? count - 1 : i;
            EXPECT_EQ(index.find(entries[i].id, entries), expected) << "at " << i;
        }
        for (int miss = 0; miss < 100; ++miss) {
            EXPECT_FALSE(index.find(vault::new_item_id(), entries).has_value());
        }
        // Built again on the first entry alone, the others are gone.
        if (count >= 3) {
            const std::span<const ListEntry> first(entries.data(), 1);
            index.build(first);
            EXPECT_EQ(index.find(entries[0].id, first), 0u);
            EXPECT_FALSE(index.find(entries[1].id, first).has_value());
        }
    }
    IdIndex unbuilt;
    EXPECT_FALSE(unbuilt.find(vault::ItemId{}, {}).has_value());
}

}  // namespace
}  // namespace vorlamen::command
