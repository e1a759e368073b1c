/*
 * Tests editing several items at once. The drafts of all items are merged into one that holds what
 * they share; the user edits a copy, and saving compares the copy with the merged draft to learn
 * what changed. Only those changes are applied to each item, so the merged draft must be kept
 * unaltered as the baseline. The first tests cover the merge and its helper functions, the fixture
 * tests the whole path from items to saved items.
 */
#include <gtest/gtest.h>

#include <string>

#include "draft_items.h"
#include "platform/testing/fixed_clock.h"
#include "vault/draft/draft.h"

namespace vorlamen::vault {
namespace {

using namespace vorlamen::vault::testing;
using platform::testing::FixedClock;

Draft login_draft(std::string_view username, std::string_view password,
                  std::initializer_list<std::string_view> urls) {
    Draft draft = Draft::make(ContentKind::Login, english);
    draft.set(FieldId::Username, username);
    draft.set(FieldId::Password, password);
    // Replaces whatever rows make() put there, so a test sees exactly the URLs it lists, blank
    // ones included.
    draft.urls = texts(urls);
    return draft;
}

TEST(MergeForBulkEdit, KeepsWhatEveryDraftShares) {
    // The second list has the shared URLs in the other order. The result is {"a", "b"}, so the
    // order is that of the first draft, and "c" goes because the second lacks it. The differing
    // passwords leave no value at all.
    const std::vector<Draft> logins = {login_draft("ana", "one", {"a", "b", "c"}),
                                       login_draft("ana", "two", {"b", "a"})};
    const Draft merged = *Draft::merge_for_bulk_edit(logins);
    EXPECT_EQ(merged.kind, ContentKind::Login);
    EXPECT_EQ(merged.value(FieldId::Username), "ana");
    EXPECT_FALSE(merged.values.has(FieldId::Password));
    EXPECT_EQ(views(merged.urls), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_TRUE(merged.kept_passkeys.empty());

    // With no URL in common the merged login still has one blank row, so a test for "nothing
    // shared" has to expect {""} and not an empty list.
    const std::vector<Draft> disjoint = {login_draft("", "", {"a"}), login_draft("", "", {"b"})};
    EXPECT_EQ(views(Draft::merge_for_bulk_edit(disjoint)->urls), std::vector<std::string_view>{""});

    // Drafts of different kinds merge into a secure note. It gets no URL rows, not even the blank
    // one.
    const std::vector<Draft> mixed = {login_draft("ana", "", {"a"}),
                                      Draft::make(ContentKind::CreditCard, english)};
    const Draft note = *Draft::merge_for_bulk_edit(mixed);
    EXPECT_EQ(note.kind, ContentKind::SecureNote);
    EXPECT_TRUE(note.urls.empty());
}

// Even a single draft goes through the merge rules: the blank URL goes, repeated URLs, fields and
// tags collapse to one, and the kept positions are cleared, since they index one item's own list.
// A blank custom field, unlike a blank URL, stays. Without any draft there is no result.
TEST(MergeForBulkEdit, OfOneDraftIsThatDraftWithoutBlankRowsOrPositions) {
    Draft only = login_draft("ana", "pw", {" ", "a", "a"});
    only.title = SecretString("T");
    only.fields = {row("l", "v"), row("l", "v"), row("", "")};
    only.tags = texts({"x", "x", "y"});
    only.kept_passkeys = {0, 1};
    only.entity = IdentityEntity::Company;
    only.password_recipe = PasswordRecipe{};
    const Draft merged = *Draft::merge_for_bulk_edit(std::span(&only, 1));
    EXPECT_EQ(merged.title.view(), "T");
    EXPECT_EQ(merged.values, only.values);
    EXPECT_EQ(views(merged.urls), std::vector<std::string_view>{"a"});
    EXPECT_EQ(merged.fields, (std::vector<DraftField>{row("l", "v"), row("", "")}));
    EXPECT_EQ(views(merged.tags), (std::vector<std::string_view>{"x", "y"}));
    EXPECT_TRUE(merged.kept_passkeys.empty());
    EXPECT_EQ(merged.entity, IdentityEntity::Company);
    EXPECT_EQ(merged.password_recipe, PasswordRecipe{});
    EXPECT_EQ(Draft::merge_for_bulk_edit({}), std::nullopt);
}

TEST(MergeForBulkEdit, KeepsChoicesOnlyWhenAllAgree) {
    // The three drafts start out equal, so each assignment below creates one particular agreement
    // or disagreement.
    std::vector<Draft> drafts(3, Draft::make(ContentKind::Wifi, english));
    drafts[0].wifi_security = WifiSecurity::Wep;
    drafts[1].wifi_security = WifiSecurity::Wep;
    drafts[0].title = SecretString("x");
    drafts[1].title = SecretString("x");
    drafts[2].title = SecretString("x");
    // Only the third draft differs here. A region cannot be left unset like the optional choices,
    // so disagreement gives "US".
    drafts[2].phone_region = "PT";
    PasswordRecipe longer;
    longer.length = 30;
    drafts[1].password_recipe = longer;
    // Fields match on label, value and concealment together, whatever their position. "a" is in
    // all three lists; "b" is concealed in two and plain in the third, so it is not shared.
    drafts[0].fields = {row("a", "1"), row("b", "2", true)};
    drafts[1].fields = {row("b", "2", true), row("a", "1")};
    drafts[2].fields = {row("a", "1"), row("b", "2")};
    drafts[0].tags = texts({"t", "u"});
    drafts[1].tags = texts({"u", "t"});
    drafts[2].tags = texts({"u"});
    const Draft merged = *Draft::merge_for_bulk_edit(drafts);
    EXPECT_EQ(merged.title.view(), "x");
    EXPECT_EQ(merged.wifi_security, std::nullopt) << "absence counts as a value";
    EXPECT_EQ(merged.password_recipe, std::nullopt);
    EXPECT_EQ(merged.phone_region, "US");
    EXPECT_EQ(merged.fields, std::vector<DraftField>{row("a", "1")});
    EXPECT_EQ(views(merged.tags), std::vector<std::string_view>{"u"});
}

// With the usernames 1, 1, 2 the first two agree and the third differs. One draft alone never
// differs, nor does a field that is unset everywhere. A single space counts as a value, so it
// differs from unset; nothing is trimmed first.
TEST(ValuesDiffer, ComparesNeighbours) {
    std::vector<Draft> drafts(3, Draft::make(ContentKind::Login, english));
    drafts[0].set(FieldId::Username, "1");
    drafts[1].set(FieldId::Username, "1");
    drafts[2].set(FieldId::Username, "2");
    EXPECT_TRUE(values_differ(drafts, FieldId::Username));
    EXPECT_FALSE(values_differ(std::span(drafts).first(2), FieldId::Username));
    EXPECT_FALSE(values_differ(std::span(drafts).first(1), FieldId::Username));
    EXPECT_FALSE(values_differ(drafts, FieldId::Password));
    drafts[2].set(FieldId::Password, " ");
    EXPECT_TRUE(values_differ(drafts, FieldId::Password));
}

// A field of an item is dropped only if it was shown and is missing from the edited rows, which is
// how a removal by the user looks. One that was never shown was not shared by all items, so the
// user could not have meant to remove it.
TEST(KeepCustomField, KeepsWhatTheUserKeptOrNeverSaw) {
    const std::vector<DraftField> shown = {row("kept", "1"), row("removed", "2")};
    const std::vector<DraftField> edited = {row("kept", "1"), row("added", "3")};
    struct Row {
        const char* name;
        DraftField field;
        bool keep;
    };
    const Row rows[] = {
        {"shown and kept", row("kept", "1"), true},
        {"shown and removed", row("removed", "2"), false},
        {"not shown", row("own", "4"), true},
        {"added", row("added", "3"), true},
        {"same text, other concealment", row("removed", "2", true), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(keep_custom_field(edited, shown, r.field), r.keep);
    }
}

// Two items that share a username and a tag and differ in their passwords, edited in bulk.
class BulkSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        items_.push_back(login_item("ana", "one", {"https://a", "https://shared"}, "A"));
        items_.push_back(login_item("ana", "two", {"https://shared"}, "B"));
        items_[0].tags = texts({"work", "own"});
        items_[1].tags = texts({"work"});
        items_[0].fields.push_back(
            CustomField{SecretString("k"), SecretString("v"), FieldKind::Text});
        items_[1].fields.push_back(
            CustomField{SecretString("k"), SecretString("v"), FieldKind::Text});
        items_[1].fields.push_back(
            CustomField{SecretString("only"), SecretString("b"), FieldKind::Text});
        for (const Item& item : items_) {
            drafts_.push_back(Draft::from_item(item, english));
        }
        merged_ = *Draft::merge_for_bulk_edit(drafts_);
        edited_ = merged_;
    }

    // Starts from items_ as they are, not from an earlier result, so one test can edit and save
    // several times. A failed build is recorded as a test failure and yields an empty list.
    std::vector<Item> save() {
        auto saved = build_bulk_items(items_, edited_, merged_, english, FixedClock(9000));
        EXPECT_TRUE(saved.has_value());
        return saved ? std::move(*saved) : std::vector<Item>{};
    }

    std::vector<Item> items_;
    std::vector<Draft> drafts_;
    Draft merged_;
    Draft edited_;
};

// The password and title are empty in the merged draft and stay empty in the edited one. That is
// no change, so each item keeps its own. The notes differ from the baseline and go to both items.
TEST_F(BulkSaveTest, UntouchedValuesKeepEachItemsOwn) {
    EXPECT_FALSE(merged_.values.has(FieldId::Password));
    EXPECT_TRUE(merged_.title.empty());
    edited_.set(FieldId::Notes, "bulk note");
    const std::vector<Item> saved = save();
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_EQ(saved[0].content.login()->password.view(), "one");
    EXPECT_EQ(saved[1].content.login()->password.view(), "two");
    EXPECT_EQ(saved[0].title.view(), "A");
    EXPECT_EQ(saved[1].notes.view(), "bulk note");
    EXPECT_EQ(saved[0].id, items_[0].id);
    EXPECT_EQ(saved[0].updated_at, 9000);
}

TEST_F(BulkSaveTest, AnEmptiedSharedValueIsRemovedEverywhere) {
    // Here empty does mean removal, because the merged draft held "ana". The same empty text in a
    // field that was not shared would change nothing.
    edited_.set(FieldId::Username, "");
    // If the build fails the loop has no rounds; the expectation inside save() is what reports it.
    for (const Item& item : save()) {
        EXPECT_EQ(item.content.login()->username.view(), "");
    }
}

TEST_F(BulkSaveTest, AppliesRowChanges) {
    // The shared URL is replaced, the shared tag removed and a custom field added.
    ASSERT_EQ(views(merged_.urls), std::vector<std::string_view>{"https://shared"});
    edited_.urls = texts({"https://new", " "});
    edited_.tags = texts({"home"});
    edited_.fields = {row("k", "v"), row("added", "x"), row(" ", "")};
    const std::vector<Item> saved = save();
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_EQ(views(saved[0].content.login()->urls),
              (std::vector<std::string_view>{"https://a", "https://new"}));
    EXPECT_EQ(views(saved[1].content.login()->urls), std::vector<std::string_view>{"https://new"});
    EXPECT_EQ(views(saved[0].tags), (std::vector<std::string_view>{"own", "home"}));
    EXPECT_EQ(views(saved[1].tags), std::vector<std::string_view>{"home"});
    ASSERT_EQ(saved[1].fields.size(), 3U);
    EXPECT_EQ(saved[1].fields[1].label.view(), "only") << "a field not shown stays";
    EXPECT_EQ(saved[1].fields[2].label.view(), "added");
    ASSERT_EQ(saved[0].fields.size(), 2U);

    // Removing the shared field removes it from both.
    edited_.fields.clear();
    const std::vector<Item> without = save();
    EXPECT_TRUE(without[0].fields.empty());
    ASSERT_EQ(without[1].fields.size(), 1U);
    EXPECT_EQ(without[1].fields[0].label.view(), "only");
}

// The second item had only the shared URL. Once saved it has an empty list, whereas the draft
// after the same edit shows one blank row.
TEST_F(BulkSaveTest, ALoginLeftWithoutSitesKeepsNone) {
    edited_.urls = texts({""});
    const std::vector<Item> saved = save();
    EXPECT_EQ(views(saved[1].content.login()->urls), std::vector<std::string_view>{});
    Draft own = drafts_[1];
    own.apply_bulk_edit(edited_, merged_);
    EXPECT_EQ(views(own.urls), std::vector<std::string_view>{""});
}

TEST_F(BulkSaveTest, OneFailingItemFailsTheWholeBatch) {
    // Changed after SetUp, so the drafts, the merged draft and the edited copy are all rebuilt to
    // match.
    items_[1].content.login()->totp = sample_totp();
    drafts_[1] = Draft::from_item(items_[1], english);
    merged_ = *Draft::merge_for_bulk_edit(drafts_);
    edited_ = merged_;
    edited_.set(FieldId::OneTimeCode, "not base32!");
    // The result is either all the items or the id of the field that could not be read, so a
    // caller never gets a partly saved batch.
    const auto saved = build_bulk_items(items_, edited_, merged_, english, FixedClock(9000));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), FieldId::OneTimeCode);
    // With no items there is nothing to apply the unreadable code to, so the same edit succeeds
    // with an empty list.
    EXPECT_EQ(build_bulk_items({}, edited_, merged_, english)->size(), 0U);
}

TEST(MergeForBulkEdit, StaysLinearForLongLists) {
    // Rows from sync can be many; a quadratic merge would take minutes here.
    Draft big = Draft::make(ContentKind::Login, english);
    // Comparing every row with every other would take up to 400 million comparisons for each list.
    // No time limit is asserted; a quadratic merge would show only as a very slow test.
    for (int i = 0; i < 20'000; ++i) {
        big.urls.emplace_back("https://site" + std::to_string(i));
        big.tags.emplace_back("tag" + std::to_string(i));
    }
    const std::vector<Draft> drafts = {big, big};
    const Draft merged = *Draft::merge_for_bulk_edit(drafts);
    EXPECT_EQ(merged.urls.size(), 20'000U);
    Draft own = big;
    Draft edited = merged;
    // Removing one row makes the apply step work through the long lists too, not only the merge.
    edited.urls.pop_back();
    own.apply_bulk_edit(edited, merged);
    EXPECT_EQ(own.urls.size(), 19'999U);
}

}  // namespace
}  // namespace vorlamen::vault
