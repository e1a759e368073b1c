/*
 * Compares the texts shown for backups, and the summaries and notices they are made from, with
 * expected values. The text tests run once per locale and pick the expected string by the test
 * parameter. The last two tests need no locale: they derive the summary and the notices from a
 * `State` filled in by hand.
 */
#include "session/backup/backup_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup_fixtures.h"
#include "base/i18n/translate.h"

namespace vorlamen::backup {
namespace {

using namespace testing;

// Runs each case in English, then in Brazilian Portuguese.
class BackupTexts : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { i18n::set_current_locale(GetParam()); }
    // The locale is not a member of the fixture and would outlast the test, so English is put back
    // for whatever runs next.
    void TearDown() override { i18n::set_current_locale("en"); }
    bool portuguese() const { return std::string(GetParam()) == "pt-BR"; }
};

Keeper keeper(std::uint8_t byte, std::string email, std::optional<std::string> name = {}) {
    return Keeper{std::move(email), std::move(name), id_of(byte)};
}

// A summary holds the keepers, the invited addresses and the keeper count, in that order. Names
// are used when the list is as long as the count. One keeper at count 3 gives "With 3 people.",
// while three keepers at count 3 give the first name and 3 - 1 = 2 more.
TEST_P(BackupTexts, Summaries) {
    struct Row {
        const char* name;
        BackupSummary summary;
        const char* en;
        const char* pt;
    };
    const std::vector<Row> rows = {
        {"two named keepers",
         {{keeper(1, "a@x", "Ana"), keeper(2, "b@x", "Bruno")}, {}, 2},
         "With Ana and Bruno.",
         "Com Ana e Bruno."},
        {"a keeper without a name by address",
         {{keeper(1, "a@x")}, {}, 1},
         "With a@x.",
         "Com a@x."},
        {"a list read at another count",
         {{keeper(1, "a@x", "Ana")}, {}, 3},
         "With 3 people.",
         "Com 3 pessoas."},
        {"three keepers",
         {{keeper(1, "a@x", "Ana"), keeper(2, "b@x"), keeper(3, "c@x")}, {}, 3},
         "With Ana and 2 more.",
         "Com Ana e mais 2."},
        {"invitations waiting",
         {{}, {"x@y.z", "w@y.z"}, 0},
         "Waiting for x@y.z.",
         "Aguardando x@y.z."},
        {"nobody", {{}, {}, 0}, "Nobody keeps it yet.", "Ninguém guarda ainda."},
    };
    // The trace names the failing row, which the shared comparison line could not tell.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(backup_summary_text(row.summary), portuguese() ? row.pt : row.en);
    }
}

// Zero gives no text at all rather than "0 people", so a caller has to handle the missing value.
TEST_P(BackupTexts, PeopleCounts) {
    EXPECT_EQ(backup_people_text(0), std::nullopt);
    EXPECT_EQ(backup_people_text(1), portuguese() ? "1 pessoa" : "1 person");
    EXPECT_EQ(backup_people_text(2), portuguese() ? "2 pessoas" : "2 people");
}

TEST_P(BackupTexts, KeepingNotices) {
    const KeepingNotice ana{"ana@x", "Ana", id_of(1), false, false};
    EXPECT_EQ(declined_toast_text(ana), portuguese() ? "Você recusou guardar a chave reserva de Ana"
                                                     : "You declined to keep Ana's spare key");
    // Without a name the notice falls back to the person's address.
    const KeepingNotice unnamed{"b@x", std::nullopt, id_of(2), false, false};
    EXPECT_EQ(keeping_notice_text(unnamed, "b"),
              portuguese() ? "b@x pediu que você guarde uma chave reserva."
                           : "b@x asked you to keep a spare key.");
}

INSTANTIATE_TEST_SUITE_P(Locales, BackupTexts, ::testing::Values("en", "pt-BR"));

// Item 1 has an access count of 4, and one of those is the owner, so 3 keepers are reported. Its
// entry was read at count 2, so the names are out of date and left out. Of the invitations, the
// one for item 1 is listed.
TEST(BackupSummary, CountsAndListsComeFromTheStateOfOwnItems) {
    State state;
    state.account_items = {BackupCodeItem{id_of(1), 4, CodeKind::RecoveryCode, true},
                           BackupCodeItem{id_of(2), 3, CodeKind::AccountKey, false}};
    state.keepers[item_of(1)] = KeeperEntry{{keeper(7, "k@x")}, std::nullopt, 2};
    state.backup = sync::Backup{{invitation(1, 1, "w@x"), invitation(2, 2, "v@x")}, {}};
    auto summary = backup_summary(state, item_of(1));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->keeper_count, 3u);
    EXPECT_TRUE(summary->keepers.empty());  // read at another count
    EXPECT_EQ(summary->invitation_emails, std::vector<std::string>{"w@x"});
    EXPECT_FALSE(backup_summary(state, item_of(2)));  // kept for someone else

    // With the entry's count equal to the item's 4, the stored keeper is listed again.
    state.keepers[item_of(1)].access_count = 4;
    EXPECT_EQ(backup_summary(state, item_of(1))->keepers.size(), 1u);
}

// Requests 5 and 7 come from person 1 and are merged into one notice at the place of the first.
// Since 7 is not agreed, neither is the notice.
TEST(BackupNotices, OnePerPersonAgreedOnlyWhenAllAre) {
    State state;
    state.backup = sync::Backup{{}, {keeping(5, 1, true), keeping(6, 2), keeping(7, 1)}};
    const auto notices = keeping_notices(state);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].person_id, id_of(1));
    EXPECT_FALSE(notices[0].agreed);
    EXPECT_EQ(notices[1].person_id, id_of(2));
}

}  // namespace
}  // namespace vorlamen::backup
