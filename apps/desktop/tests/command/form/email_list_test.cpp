/*
 * Tests the email suggestion list without widgets: free functions change an EmailSuggestionState
 * and reach the form through the EmailFields interface. FakeFields keeps the texts in a map and
 * records the calls made to it. type() stores the new text before it reports the edit, so matches
 * are worked out from the new text. The tests then move the highlight, dismiss the list or pick
 * from it.
 */
#include "command/form/email_list.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vorlamen::command::form {
namespace {

using vault::FieldId;

class FakeFields final : public EmailFields {
  public:
    std::optional<FieldId> focused_email_field() const override { return focused; }
    // A field without an entry gives nullopt, an empty one an empty view. The view points into the
    // map's string and lasts until that text is replaced.
    std::optional<std::string_view> text(FieldId field) const override {
        const auto it = texts.find(field);
        return it == texts.end() ? std::nullopt : std::optional<std::string_view>(it->second);
    }
    void set_text(FieldId field, std::string_view text) override {
        texts[field] = std::string(text);
    }
    void field_changed(FieldId field) override { changed.push_back(field); }
    void clear_invalid(FieldId field) override { cleared.push_back(field); }
    const KnownEmails& known_emails() const override { return known; }
    void render() override { ++renders; }

    // A pick writes to this field; the last test resets it to show that without it nothing is
    // written.
    std::optional<FieldId> focused = FieldId::Email;
    std::map<FieldId, std::string> texts{{FieldId::Username, ""}, {FieldId::Email, ""}};
    KnownEmails known{std::vector<KnownEmail>{{vault::SecretString("ana@x.io"), 3},
                                              {vault::SecretString("ana@y.io"), 1}}};
    std::vector<FieldId> changed;
    std::vector<FieldId> cleared;
    int renders = 0;
};

class EmailListTest : public ::testing::Test {
  protected:
    void type(std::string_view text, FieldId field = FieldId::Email) {
        fields_.texts[field] = std::string(text);
        email_field_edited(state_, fields_, field);
    }
    FakeFields fields_;
    EmailSuggestionState state_;
};

TEST_F(EmailListTest, TypingOpensOnTheFirstRow) {
    type("ana");
    EXPECT_TRUE(state_.open);
    EXPECT_EQ(state_.choice, 0u);
    EXPECT_EQ(email_matches(state_, fields_, FieldId::Email), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(email_matches(state_, fields_, FieldId::Phone).empty());
    type("  ");
    EXPECT_FALSE(state_.open);
}

TEST_F(EmailListTest, UpWithTheListClosedHighlightsTheLast) {
    type("ana");
    // Focusing the field closes the list but leaves the text, so there are still two matches for
    // the Up key to open.
    email_field_focused(state_);
    EXPECT_FALSE(state_.open);
    EXPECT_TRUE(move_email_highlight(state_, fields_, FieldId::Email, -1));
    EXPECT_TRUE(state_.open);
    // Up on the closed list opens it on the last row, 1 of 0 and 1; Down from there wraps to 0.
    EXPECT_EQ(state_.choice, 1u);
    EXPECT_TRUE(move_email_highlight(state_, fields_, FieldId::Email, +1));
    EXPECT_EQ(state_.choice, 0u);
    // With no suggestions the keys go on to the input.
    type("zed");
    EXPECT_FALSE(move_email_highlight(state_, fields_, FieldId::Email, +1));
}

TEST_F(EmailListTest, EscapeHidesUntilTheNextEdit) {
    type("ana");
    EXPECT_TRUE(dismiss_email_suggestions(state_, fields_));
    EXPECT_TRUE(email_matches(state_, fields_, FieldId::Email).empty());
    EXPECT_FALSE(dismiss_email_suggestions(state_, fields_));  // nothing left to dismiss
    type("ana@");
    EXPECT_EQ(email_matches(state_, fields_, FieldId::Email).size(), 2u);
}

TEST_F(EmailListTest, APickWritesTheAddressAndRunsTheChangeStep) {
    type("ana");
    // Index 7 lies beyond the two matches, so nothing is written and no change is reported.
    pick_email_suggestion(state_, fields_, 7);
    EXPECT_TRUE(fields_.changed.empty());
    pick_email_suggestion(state_, fields_, 1);
    EXPECT_EQ(fields_.texts[FieldId::Email], "ana@y.io");
    EXPECT_EQ(fields_.changed, std::vector<FieldId>{FieldId::Email});
    EXPECT_EQ(fields_.cleared, std::vector<FieldId>{FieldId::Email});
    EXPECT_FALSE(state_.open);
    // The text now is a known address, so the list is empty.
    EXPECT_TRUE(email_matches(state_, fields_, FieldId::Email).empty());

    fields_.focused.reset();
    type("ana");
    pick_email_suggestion(state_, fields_, 0);
    EXPECT_EQ(fields_.texts[FieldId::Email], "ana");
}

}  // namespace
}  // namespace vorlamen::command::form
