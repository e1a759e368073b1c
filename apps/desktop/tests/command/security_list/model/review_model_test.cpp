/*
 * Checks the data side of the security review: how findings become groups, rows, labels, texts and
 * a selection, with no widget involved. The fixture saves items into a temporary store,
 * review_pass reads them, and apply_pass hands the result to a ReviewModel, which takes titles and
 * edit rights from a separate list of entries. Ignoring an alert goes the other way: toggle_target
 * names the item and the kind, the store records the dismissal, and another pass brings it back
 * into the model. Grouping, counting and text functions are also tested on entries made by hand.
 * PassQueue, tested last, decides when a pass may start and whether its result still counts.
 */
#include "command/security_list/model/review_model.h"

#include <gtest/gtest.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/i18n/translate.h"
#include "command/entries/testing/plain_entries.h"
#include "platform/testing/fixed_clock.h"
#include "vault/security/security_review.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::command::security_list {
namespace {

using vault::SecretString;

// 2025-06-01T00:00:00Z.
constexpr std::int64_t now_ms = 1'748'736'000'000;
// The review does not find this password weak, so two logins that share it give reused alerts and
// nothing else.
constexpr std::string_view strong_password = "correct horse battery staple 9!";

// Puts n into the last byte of an id that is otherwise zero. Different values of n give different
// items, and the same n stands for one item with several findings.
vault::ItemId id_of(std::uint8_t n) {
    std::array<std::uint8_t, vault::item_id_bytes> bytes{};
    bytes[15] = n;
    return vault::ItemId(bytes);
}

// The counts are zero and the expiry is unset, so a test fills in just the field that its kind of
// finding uses.
SecurityEntry entry(FindingKind kind, std::uint8_t id, bool ignored = false) {
    return SecurityEntry{kind, id_of(id), 0, 0, std::nullopt, ignored};
}

class ReviewPassTest : public ::testing::Test {
  protected:
    ReviewPassTest() : store_(vault::testing::create_store(dir_ / "vault.sqlite", account_)) {}
    // The locale outlives a test, so it is put back to English here. Without this, a test that
    // ends in pt-BR would change the texts the next one compares.
    ~ReviewPassTest() override { i18n::set_current_locale("en"); }

    // Returns the item as it was saved, so that its id can be compared or passed to list_of. An
    // archived login is dated one second before now_ms, and the review gives it no alert however
    // weak its password is.
    vault::Item login(std::string_view title, std::string_view password, bool archived = false) {
        vault::Item item = vault::testing::note_item(title);
        vault::Login content;
        content.password = SecretString(password);
        item.content = std::move(content);
        if (archived) {
            item.archived_at = now_ms - 1000;
        }
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(vault::save_item(store_, item).has_value());
        return item;
    }
    vault::Item card(std::string_view title, std::uint8_t month, std::uint16_t year) {
        vault::Item item = vault::testing::note_item(title);
        vault::CreditCard content;
        content.number = SecretString("4111111111111111");
        // A card is good through the last day of its month: month 3 of 2025 is shown as
        // 2025-03-31, which lies before now_ms and makes the card expired.
        content.expiry = vault::CardExpiry{month, year};
        item.content = std::move(content);
        EXPECT_TRUE(vault::save_item(store_, item).has_value());
        return item;
    }
    // The list the reload would build: every item editable except those in `view_only`.
    ListEntries list_of(const std::vector<vault::Item>& items,
                        const std::vector<vault::ItemId>& view_only = {}) {
        std::vector<testing::PlainEntry> plain;
        for (const vault::Item& item : items) {
            testing::PlainEntry e = testing::plain_entry(std::string(item.title.view()),
                                                         std::uint8_t(item.content.kind()));
            // The stored item's id replaces the one plain_entry gave, because the model matches
            // its alerts to the list by id.
            e.fields.id = item.id;
            e.fields.can_edit =
                std::find(view_only.begin(), view_only.end(), item.id) == view_only.end();
            plain.push_back(std::move(e));
        }
        return ListEntries(testing::entry_list_of(plain));
    }

    // store_ has to stay below dir_ and account_: the constructor uses both to create the store,
    // and members are built in the order they are declared.
    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    vault::VaultStore store_;
};

TEST_F(ReviewPassTest, FixtureVaultGroupsAndTexts) {
    const vault::Item beta = login("beta", strong_password);
    const vault::Item alpha = login("Alpha", strong_password);
    const vault::Item weak = login("guest", "password");
    const vault::Item expired = card("Visa", 3, 2025);
    const vault::Item shared = login("team", "qwerty");
    const vault::Item archived = login("old", "abc123", true);

    ReviewModel model;
    EXPECT_FALSE(model.has_result());
    // Two of the six items must give no row although their passwords are weak: "team", because it
    // is view only in this list, and "old", because it is archived.
    model.set_list_entries(list_of({beta, alpha, weak, expired, shared, archived}, {shared.id}));
    model.apply_pass(review_pass(store_, now_ms));
    ASSERT_TRUE(model.has_result());
    EXPECT_FALSE(model.breach_check());

    ASSERT_EQ(model.groups().size(), 3u);
    EXPECT_EQ(model.groups()[0].kind, FindingKind::Reused);
    EXPECT_EQ(model.groups()[1].kind, FindingKind::Weak);
    EXPECT_EQ(model.groups()[2].kind, FindingKind::Expired);
    std::vector<std::string> labels;
    std::vector<std::string> sides;
    for (const ReviewRow& row : model.rows()) {
        ASSERT_EQ(row.kind, ReviewRow::Kind::Alert);
        labels.emplace_back(model.entry_label(row.entry));
        sides.push_back(side_text(model.entries()[row.entry], row.kind));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Alpha", "beta", "guest", "Visa"}));
    // The reused text counts the other items and not the item itself: two logins with one password
    // each say "Same as 1 item".
    EXPECT_EQ(sides, (std::vector<std::string>{"Same as 1 item", "Same as 1 item", "Easy to guess",
                                               "Expired on 2025-03-31"}));
    EXPECT_EQ(count_items_to_review(model.entries()), 4u);
    EXPECT_EQ(to_review_text(4), "4 items to review");
    EXPECT_EQ(i18n::translate(group_caption_key(FindingKind::Reused)), "Reused passwords");

    // side_text reads the current locale at each call, so the same entry changes its words and its
    // date order without another pass. Row 3 is "Visa".
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(side_text(model.entries()[model.rows()[3].entry], ReviewRow::Kind::Alert),
              "Venceu em 31/03/2025");
}

// An entry shows its list entry's title, or its kind's label when the title is empty, and sorts
// by it lower-cased; a new list relabels the alerts; an item missing from the list is dropped.
TEST_F(ReviewPassTest, LabelsAreTheListTitlesOrTheKindLabels) {
    // This login and "zed" share a weak password, so each has two findings, one reused and one
    // weak. With the expired card that makes five rows.
    const vault::Item untitled = login("", "password");
    vault::Item zed = login("zed", "password");
    const vault::Item untitled_card = card("", 3, 2025);
    const vault::Item unlisted = login("gone", "qwerty");
    const auto row_labels = [](const ReviewModel& model) {
        std::vector<std::string> labels;
        for (const ReviewRow& row : model.rows()) {
            labels.emplace_back(model.entry_label(row.entry));
        }
        return labels;
    };

    ReviewModel model;
    // "gone" is left out of the list. Its weak password would otherwise add a sixth row.
    model.set_list_entries(list_of({untitled, zed, untitled_card}));
    model.apply_pass(review_pass(store_, now_ms));
    // Reused, then weak, then expired.
    EXPECT_EQ(row_labels(model),
              (std::vector<std::string>{"Login", "zed", "Login", "zed", "Card"}));

    // Just the list gets the new title: the store is not written and no pass is applied.
    // set_list_entries must therefore relabel and sort by itself, and "aardvark" now comes before
    // "login", where "zed" came after it.
    zed.title = SecretString("Aardvark");
    model.set_list_entries(list_of({untitled, zed, untitled_card}));
    EXPECT_EQ(row_labels(model),
              (std::vector<std::string>{"Aardvark", "Login", "Aardvark", "Login", "Card"}));
}

TEST_F(ReviewPassTest, IgnoreThroughTheLandedDismissalMovesTheAlert) {
    const vault::Item weak = login("guest", "password");
    const vault::Item other = login("mail", "qwerty");
    ReviewModel model;
    // No list was set in this test, and both alerts are still there. Alerts are dropped for
    // missing from the list once a list has been given.
    model.apply_pass(review_pass(store_, now_ms));
    ASSERT_EQ(count_items_to_review(model.entries()), 2u);
    model.select_row(0);
    ASSERT_EQ(model.selected(), 0u);
    const auto target = model.toggle_target();
    ASSERT_TRUE(target.has_value());
    EXPECT_FALSE(target->show_again);

    platform::testing::FixedClock clock(now_ms);
    // The dismissal goes into the store and not into the model, so a new pass has to be applied
    // before the counts can move.
    ASSERT_TRUE(vault::dismiss_finding(store_, target->item_id, target->kind, clock).has_value());
    model.apply_pass(review_pass(store_, now_ms));
    EXPECT_EQ(count_items_to_review(model.entries()), 1u);
    EXPECT_EQ(model.ignored_count(), 1u);
    // One row for the alert that is left and one for the header. While the section is closed, the
    // ignored alert has no row of its own.
    ASSERT_EQ(model.rows().size(), 2u);
    EXPECT_EQ(model.rows()[1].kind, ReviewRow::Kind::IgnoredHeader);
    EXPECT_EQ(i18n::translate("security.ignoredSection", {{"count", "1"}}), "Ignored (1)");

    // Up from the first row reaches the closed header; confirming there opens the section.
    model.select_row(0);
    ASSERT_EQ(model.selected(), 0u);
    model.select_previous();
    EXPECT_EQ(model.selected_row()->kind, ReviewRow::Kind::IgnoredHeader);
    // A header has no item behind it, so there is nothing to ignore or to show again.
    EXPECT_FALSE(model.toggle_target().has_value());
    EXPECT_EQ(model.confirm().kind, ConfirmResult::Kind::SectionToggled);
    EXPECT_TRUE(model.ignored_open());
    // Opening the section adds one row: 0 is the alert, 1 the header and 2 the ignored alert.
    ASSERT_EQ(model.rows().size(), 3u);
    ASSERT_TRUE(model.select_row(2));
    const auto again = model.toggle_target();
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->show_again);
    // An ignored alert names its finding, while the same entry in the main groups says "Easy to
    // guess".
    EXPECT_EQ(side_text(model.entries()[model.rows()[2].entry], ReviewRow::Kind::IgnoredAlert),
              "Weak password");
    EXPECT_EQ(ignore_label_key(ReviewRow::Kind::IgnoredAlert).view(), "security.showAgain");

    ASSERT_TRUE(vault::show_finding_again(store_, again->item_id, again->kind).has_value());
    // Row 2 is selected when this pass takes the ignored section away. Two rows are left, so the
    // selection has to become row 1.
    model.apply_pass(review_pass(store_, now_ms));
    EXPECT_EQ(count_items_to_review(model.entries()), 2u);
    EXPECT_EQ(model.ignored_count(), 0u);
    // The selection is clamped to the rows that are left.
    EXPECT_EQ(model.selected(), model.rows().size() - 1);
}

// The record an ignore writes, read by python3's json: the dismissal's keys in their order, an
// unknown key kept in its place and a new 24-character salt.
TEST_F(ReviewPassTest, IgnoredRecordReadsBackInPython) {
    const vault::Item weak = login("guest", "password");
    // The record starts with neither a list of dismissals nor a salt, so dismiss_finding has to
    // add both and leave these two keys in front.
    const std::string before = R"({"future_key":{"kept":true},"breach_check":false})";
    ASSERT_TRUE(
        vault::write_record(
            store_, vault::security_record_name,
            vault::ByteView(reinterpret_cast<const std::uint8_t*>(before.data()), before.size()))
            .has_value());
    ReviewModel model;
    model.apply_pass(review_pass(store_, now_ms));
    // Applying the first result selects row 0, so there is a target without a call to select_row.
    const auto target = model.toggle_target();
    ASSERT_TRUE(target.has_value());
    platform::testing::FixedClock clock(now_ms);
    ASSERT_TRUE(vault::dismiss_finding(store_, target->item_id, target->kind, clock).has_value());
    auto record = vault::read_record(store_, vault::security_record_name);
    ASSERT_TRUE(record.has_value() && record->has_value());
    const std::filesystem::path dump = dir_ / "security.json";
    {
        // The inner block ends the stream's life, which writes out and closes the file before
        // Python opens it.
        std::ofstream out(dump, std::ios::binary);
        out.write(reinterpret_cast<const char*>((*record)->data()),
                  std::streamsize((*record)->size()));
    }
    // A failing assert ends Python with a status other than 0 and prints the value after the
    // comma. list(d) gives the keys in the order of the file, because json.load fills a dict and a
    // dict keeps the order of insertion.
    const std::string script =
        "import json,sys\n"
        "r=json.load(open(sys.argv[1]))\n"
        "d=r['dismissed'][-1]\n"
        "assert list(d)==['item_id','kind','basis'], list(d)\n"
        "assert d['item_id']==sys.argv[2] and d['kind']=='weak', d\n"
        "assert list(r)[:2]==['future_key','breach_check'], list(r)\n"
        "assert r['future_key']=={'kept':True}\n"
        "assert len(r['salt'])==24, r['salt']\n";
    const std::filesystem::path check = dir_ / "check.py";
    // The stream is a temporary, so the script is written and closed by the end of this statement.
    std::ofstream(check) << script;
    // The script sees the dump's path as sys.argv[1] and the item's id as sys.argv[2].
    const std::string command =
        "/usr/bin/python3 " + check.string() + " " + dump.string() + " " + weak.id.to_string();
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(ReviewPassTest, LockedStoreGivesAnEmptyPass) {
    // This password would give a weak alert if the store could be read, so the empty pass below
    // comes from the lock. A locked store gives an empty result and not an error.
    login("guest", "password");
    store_.lock();
    const ReviewPass pass = review_pass(store_, now_ms);
    EXPECT_TRUE(pass.entries.empty());
    EXPECT_FALSE(pass.breach_check);
}

TEST(ReviewModel, GroupsSortByKindThenLoweredLabelBytes) {
    // Labels: entries 0..5 by index.
    const std::vector<SecurityEntry> entries{
        entry(FindingKind::Weak, 1), entry(FindingKind::Breached, 2),
        entry(FindingKind::Weak, 3), entry(FindingKind::Weak, 4, true),
        entry(FindingKind::Weak, 5), entry(FindingKind::ExpiringSoon, 6),
    };
    // The keys run parallel to the entries, and groups hold indexes into both. Entry 3 has the key
    // "a", which would sort first among the weak ones, but it is ignored and so belongs to no
    // group.
    const std::vector<std::string_view> keys{"beta", "z", "alpha", "a", "alpha", ""};
    const auto groups = review_groups(entries, keys);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (ReviewGroup{FindingKind::Breached, {1}}));
    // Equal keys keep their order; a prefix sorts first.
    EXPECT_EQ(groups[1], (ReviewGroup{FindingKind::Weak, {2, 4, 0}}));
    EXPECT_EQ(groups[2], (ReviewGroup{FindingKind::ExpiringSoon, {5}}));

    // Five alerts that are not ignored and the header make 6 rows. Opening the section adds entry
    // 3 as the seventh.
    const auto closed = review_rows(groups, entries, false);
    ASSERT_EQ(closed.size(), 6u);
    // The 0 does not mean entry 0, since a header stands for no entry. Check the row's kind before
    // using its index.
    EXPECT_EQ(closed.back(), (ReviewRow{ReviewRow::Kind::IgnoredHeader, 0}));
    const auto open = review_rows(groups, entries, true);
    ASSERT_EQ(open.size(), 7u);
    EXPECT_EQ(open.back(), (ReviewRow{ReviewRow::Kind::IgnoredAlert, 3}));
}

TEST(ReviewModel, SelectionWrapsAndIgnoresMissingRows) {
    ReviewModel model;
    // With no rows there is nothing to move to: both moves return false and confirming does
    // nothing.
    EXPECT_FALSE(model.select_next());
    EXPECT_FALSE(model.select_previous());
    EXPECT_EQ(model.confirm().kind, ConfirmResult::Kind::Nothing);
    model.apply_pass({{entry(FindingKind::Weak, 1), entry(FindingKind::Weak, 2)}, false});
    EXPECT_EQ(model.selected(), 0u);
    // With two rows, a step up from row 0 wraps to row 1, and the step down after it wraps back to
    // row 0.
    model.select_previous();
    EXPECT_EQ(model.selected(), 1u);
    model.select_next();
    EXPECT_EQ(model.selected(), 0u);
    // A row past the end is refused and the selection stays where it was, so the confirm that
    // follows opens row 0.
    EXPECT_FALSE(model.select_row(5));
    const ConfirmResult open = model.confirm();
    EXPECT_EQ(open.kind, ConfirmResult::Kind::Open);
    EXPECT_EQ(open.item_id, model.entries()[model.rows()[0].entry].item_id);
}

TEST(ReviewModel, CountsDistinctNotIgnoredItems) {
    const std::vector<SecurityEntry> entries{
        entry(FindingKind::Reused, 1), entry(FindingKind::Weak, 1),
        entry(FindingKind::Weak, 2, true), entry(FindingKind::Expired, 3)};
    // Item 1 has two findings and counts once, item 2 is ignored, and item 3 counts: 2 in all.
    EXPECT_EQ(count_items_to_review(entries), 2u);
    EXPECT_EQ(count_items_to_review({}), 0u);
    // Zero gives an empty text and not "0 items to review", so the header shows no count when
    // nothing is left.
    EXPECT_EQ(to_review_text(0), "");
    EXPECT_EQ(to_review_text(1), "1 item to review");
}

// ICU's own decimal format of `value` in `locale`, as UTF-8.
std::string icu_grouped(std::int64_t value, const char* locale) {
    // ICU functions do nothing when the status already holds an error, so one check at the end
    // covers all the calls.
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, locale, nullptr, &status);
    // The longest signed 64-bit value has 19 digits, 6 separators and a sign, 26 units in all, so
    // 64 are enough.
    std::array<UChar, 64> wide{};
    const int32_t length =
        unum_formatInt64(format, value, wide.data(), int32_t(wide.size()), nullptr, &status);
    unum_close(format);
    // One UTF-16 unit takes at most three bytes in UTF-8, so this size holds any result. The
    // string is cut to its real length afterwards.
    std::string out(std::size_t(length) * 3, '\0');
    int32_t out_length = 0;
    u_strToUTF8(out.data(), int32_t(out.size()), &out_length, wide.data(), length, &status);
    out.resize(std::size_t(out_length));
    return U_SUCCESS(status) ? out : std::string("ICU failed");
}

// The grouped forms, checked against ICU's unum_formatInt64 in en_US and pt_BR up to the
// signed maximum (ICU takes no unsigned 64-bit value).
TEST(ReviewTexts, GroupThousands) {
    struct Row {
        std::uint64_t value;
        std::string_view english;
        std::string_view portuguese;
    } rows[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1,000", "1.000"},
        {1234567, "1,234,567", "1.234.567"},
        {4294967295, "4,294,967,295", "4.294.967.295"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615",
         "18.446.744.073.709.551.615"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // The flag picks the separator: false gives a comma and true a full stop.
        EXPECT_EQ(group_thousands(row.value, false), row.english);
        EXPECT_EQ(group_thousands(row.value, true), row.portuguese);
        // ICU agrees for everything a signed 64-bit integer holds.
        if (row.value <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            EXPECT_EQ(icu_grouped(std::int64_t(row.value), "en_US"), row.english);
            EXPECT_EQ(icu_grouped(std::int64_t(row.value), "pt_BR"), row.portuguese);
        }
    }
}

TEST(ReviewTexts, SideTextsByKindAndLocale) {
    SecurityEntry leaked = entry(FindingKind::Breached, 1);
    leaked.breach_count = 1234567;
    SecurityEntry few = entry(FindingKind::Breached, 2);
    few.breach_count = 999;
    SecurityEntry reused = entry(FindingKind::Reused, 3);
    reused.reuse_count = 2;
    // No expiry is set, so the expected text ends right after "Expires on " instead of showing a
    // made-up date.
    SecurityEntry soon = entry(FindingKind::ExpiringSoon, 4);
    SecurityEntry far = entry(FindingKind::Expired, 5);
    // The smallest 64-bit time lies far outside any calendar in use. The test asks for some text
    // and does not fix which.
    far.expiry = std::numeric_limits<std::int64_t>::min();
    struct Row {
        std::string_view locale;
        SecurityEntry entry;
        std::string_view text;
    } rows[] = {
        {"en", leaked, "Leaked 1,234,567 times"},
        {"pt-BR", leaked, "Vazou 1.234.567 vezes"},
        {"en", few, "Leaked 999 times"},
        {"en", reused, "Same as 2 items"},
        {"en", soon, "Expires on "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        i18n::set_current_locale(row.locale);
        EXPECT_EQ(side_text(row.entry, ReviewRow::Kind::Alert), row.text);
    }
    // This test has no fixture whose destructor puts the locale back, so it does so itself.
    i18n::set_current_locale("en");
    EXPECT_FALSE(side_text(far, ReviewRow::Kind::Alert).empty());
    // Of these three cases, just the leaked password that is not ignored is shown as an error.
    // Ignoring the alert takes that away.
    EXPECT_TRUE(side_text_is_error(leaked, ReviewRow::Kind::Alert));
    EXPECT_FALSE(side_text_is_error(leaked, ReviewRow::Kind::IgnoredAlert));
    EXPECT_FALSE(side_text_is_error(reused, ReviewRow::Kind::Alert));
    EXPECT_EQ(primary_label_key(FindingKind::Expired).view(), "security.update");
    EXPECT_EQ(primary_label_key(FindingKind::Weak).view(), "security.changePassword");
}

TEST(PassQueue, OnePassAtATimeAndOnlyTheNewestApplies) {
    PassQueue queue;
    // request gives a number when a pass may start now, and nothing while another one is running.
    const auto first = queue.request();
    ASSERT_TRUE(first.has_value());
    // Ten requests during a pass are remembered as one: the single number in `next` below answers
    // them all.
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(queue.request().has_value());
    }
    std::optional<std::uint64_t> next;
    // finished returns whether this result may be applied. It may not here, because newer requests
    // came in while the pass ran, and `next` receives the number of the pass to start at once.
    EXPECT_FALSE(queue.finished(*first, next));
    ASSERT_TRUE(next.has_value());
    // The older result arriving again changes nothing.
    std::optional<std::uint64_t> none;
    EXPECT_FALSE(queue.finished(*first, none));
    EXPECT_FALSE(none.has_value());
    EXPECT_TRUE(queue.finished(*next, none));
    EXPECT_FALSE(none.has_value());
    EXPECT_FALSE(queue.running());

    const auto last = queue.request();
    ASSERT_TRUE(last.has_value());
    // Closing the queue makes the result of the running pass worthless and refuses new requests,
    // so nothing is applied after the view has gone.
    queue.close();
    EXPECT_FALSE(queue.finished(*last, none));
    EXPECT_FALSE(queue.request().has_value());
}

}  // namespace
}  // namespace vorlamen::command::security_list
