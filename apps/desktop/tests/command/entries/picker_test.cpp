/*
 * Checks the choices offered while a "#" or "$" piece is being typed at the end of the search
 * text. Both helpers rebuild the list and reduce the picker to names or kinds with their counts,
 * checking that tags and types are never mixed. Filters set on `input_` outlast each rebuild and
 * so affect the calls after them.
 */
#include "command/entries/picker.h"

#include <gtest/gtest.h>

#include "entries_fixture.h"

namespace vorlamen::command {
namespace {

using testing::EntriesTest;

class PickerTest : public EntriesTest {
  protected:
    std::vector<std::pair<std::string, std::uint64_t>> tags(std::string_view text) {
        rebuild(text);
        std::vector<std::pair<std::string, std::uint64_t>> out;
        for (const PickerChoice& choice : result_.picker) {
            EXPECT_EQ(choice.kind, PickerChoice::Kind::Tag);
            out.emplace_back(std::string(choice.tag), choice.count);
        }
        return out;
    }
    std::vector<std::pair<int, std::uint64_t>> types(std::string_view text) {
        rebuild(text);
        std::vector<std::pair<int, std::uint64_t>> out;
        for (const PickerChoice& choice : result_.picker) {
            EXPECT_EQ(choice.kind, PickerChoice::Kind::Type);
            out.emplace_back(choice.item_kind, choice.count);
        }
        return out;
    }
};

TEST_F(PickerTest, TagsByUseWithoutChosenOnes) {
    add("a").tags = {"Wörk", "Home"};
    add("b").tags = {"work"};
    add("c").tags = {"work", "World"};
    auto& gone = add("d");
    gone.tags = {"World", "World"};
    gone.fields.trashed = true;
    using Tags = std::vector<std::pair<std::string, std::uint64_t>>;
    // Matching folds accents, but differently written tags stay separate choices. "World" counts
    // 1, since the trashed entry adds nothing.
    EXPECT_EQ(tags("x #wo"), (Tags{{"work", 2}, {"Wörk", 1}, {"World", 1}}));
    const std::vector<std::string> chosen{"work"};
    input_.tag_filters = chosen;
    EXPECT_EQ(tags("#WO"), (Tags{{"Wörk", 1}, {"World", 1}}));
    // The space ends the piece, so nothing is left to complete.
    EXPECT_EQ(tags("#work "), Tags{});
    EXPECT_EQ(tags("#zz"), Tags{});
    input_.picker_dismissed = true;
    EXPECT_EQ(tags("#wo"), Tags{});
}

TEST_F(PickerTest, TypesWithScopeCounts) {
    add("a");
    add("b");
    add("c", 2);
    add("d", 5);
    using Types = std::vector<std::pair<int, std::uint64_t>>;
    // Kind 5 is not offered although an entry has it; kinds without entries are, with a count of
    // 0.
    EXPECT_EQ(types("$"), (Types{{0, 2}, {1, 0}, {2, 1}, {3, 0}, {4, 0}, {6, 0}}));
    input_.kind_filter = 2;
    // The chosen kind drops out, leaving five of six.
    EXPECT_EQ(types("$").size(), 5u);
    EXPECT_EQ(types("$cre"), Types{});
    input_.kind_filter.reset();
    EXPECT_EQ(types("$cre"), (Types{{2, 1}}));
    EXPECT_EQ(types("$wi"), (Types{{6, 0}}));
}

}  // namespace
}  // namespace vorlamen::command
