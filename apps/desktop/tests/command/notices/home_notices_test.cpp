/*
 * Checks what the command window shows in its home state: a list of notices, a spare key status,
 * and the bars drawn for notices. Small builders make ids, people and backup states, and the tests
 * pass these with a window to the functions under test. The home state gates the first two, since
 * a search text leaves the notice list empty and another scope leaves no status. Notices are
 * compared as plain records first and as bars with text, icon and number last.
 */
#include "command/notices/home_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "command/command_window.h"
#include "command/list/list_view.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen::command {
namespace {

using backup::CodeKind;
using Progress = SpareKeeper::Progress;

// Answers null, zero or false throughout, so the locked case below rests on the window holding a
// lock view at all, not on what the view reports.
class StandInLock final : public LockView {
  public:
    [[nodiscard]] QWidget* widget() override { return nullptr; }
    [[nodiscard]] std::uint64_t wave_generation() const override { return 0; }
    void set_wave_generation(std::uint64_t /*generation*/) override {}
    [[nodiscard]] bool help_shown() const override { return false; }
    [[nodiscard]] bool keeps_window_open() const override { return false; }
};

// Sets the first byte and leaves the rest zero, so the same number gives an equal id wherever it
// is made.
vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id[0] = n;
    return id;
}

sync::VerifiedPerson person(std::uint8_t n, std::string email, std::optional<std::string> name) {
    sync::VerifiedPerson p;
    p.id = id_of(n);
    p.email = std::move(email);
    p.name = std::move(name);
    return p;
}

// Takes the space first and the inviter second, while Notice::SpaceInvitation is filled the other
// way round. Swapped strings would still compile.
sync::SpaceInvitation invitation(std::string space, std::string by) {
    sync::SpaceInvitation invite;
    invite.space_name = std::move(space);
    invite.invited_by = std::move(by);
    return invite;
}

TEST(HomeStateTest, EveryFilterAndTheLockLeaveIt) {
    struct Case {
        const char* name;
        void (*change)(CommandWindow&);
        bool home;
    };
    // Each row changes one field of a fresh window, so a failure names the condition that was
    // missed. A kind filter of 0 is a chosen filter and must not be read as no filter.
    const Case cases[] = {
        {"fresh window", [](CommandWindow&) {}, true},
        {"one typed character", [](CommandWindow& w) { w.search_text = QStringLiteral("a"); },
         false},
        {"scope Mine", [](CommandWindow& w) { w.scope = ListScope::Mine; }, false},
        {"scope Trash", [](CommandWindow& w) { w.scope = ListScope::Trash; }, false},
        {"a tag chip", [](CommandWindow& w) { w.tag_filters.push_back(QStringLiteral("work")); },
         false},
        {"a kind chip", [](CommandWindow& w) { w.kind_filter = 0; }, false},
        {"locked", [](CommandWindow& w) { w.lock_view = std::make_unique<StandInLock>(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWindow window;
        c.change(window);
        EXPECT_EQ(is_home_state(window), c.home);
    }
}

TEST(HomeNoticesTest, OrderAndOneRecordPerSource) {
    CommandWindow window;
    ReceivedNotice received;
    received.sharer_email = "bea@example.com";
    received.title = vault::SecretString("Router");
    // Received notices are not merged: two equal ones must give two records.
    window.received_notices = {received, received};
    const sync::PendingRecovery recovery{id_of(9), "2026-01-01T00:00:00Z", "2026-01-08T00:00:00Z"};
    // Only the first invitation becomes a record, so Home is expected below and Work is not.
    const std::vector<sync::SpaceInvitation> invites = {invitation("Home", "ana@example.com"),
                                                        invitation("Work", "carl@example.com")};
    backup::State state = backup::empty_backup_state();
    state.backup = sync::Backup{};
    // Dora twice, one answer agreed: still asked. Eve agreed to both. Fay's name is blank.
    state.backup->keeping = {
        {person(1, "dora@example.com", "Dora Dias"), true, id_of(21)},
        {person(2, "eve@example.com", "Eve"), true, id_of(22)},
        {person(1, "dora@example.com", "Dora Dias"), false, id_of(23)},
        {person(3, "fay@example.com", "   "), false, id_of(24)},
        {person(2, "eve@example.com", "Eve"), true, id_of(25)},
    };
    const NoticeSources sources{&recovery, invites, &state};

    const std::vector<Notice> notices = build_home_notices(window, sources);
    // Seven records come from one recovery, two received notices, two invitations and five
    // requests. People keep the order of their first request. Dora's requests 21 and 23 fold into
    // one record, which is BackupAsked because 23 is not agreed; Eve's 22 and 25 are both agreed,
    // so hers is BackupOnItsWay.
    const std::vector<Notice> expected = {
        {Notice::Recovery{"2026-01-08T00:00:00Z"}},
        {Notice::Received{received}},
        {Notice::Received{received}},
        {Notice::SpaceInvitation{"ana@example.com", "Home"}},
        {Notice::BackupAsked{"dora@example.com", "Dora Dias", id_of(1)}},
        {Notice::BackupOnItsWay{"eve@example.com", "Eve", id_of(2)}},
        {Notice::BackupAsked{"fay@example.com", std::nullopt, id_of(3)}},
    };
    EXPECT_EQ(notices, expected);
    // Recovery and received notices are not home notices, hence three false values before the four
    // true ones.
    std::vector<bool> home;
    for (const Notice& notice : notices) {
        home.push_back(is_home_notice(notice));
    }
    EXPECT_EQ(home, (std::vector<bool>{false, false, false, true, true, true, true}));

    // A search hides the whole list, the recovery included, though the sources have not changed.
    window.search_text = QStringLiteral("x");
    EXPECT_TRUE(build_home_notices(window, sources).empty());
    window.search_text.clear();
    EXPECT_EQ(build_home_notices(window, sources).size(), expected.size());
}

// The window is in its home state here, so the empty lists come from the sources alone: a null
// state, then a state whose backup is unset.
TEST(HomeNoticesTest, MissingSourcesGiveNoRecords) {
    CommandWindow window;
    backup::State no_lists = backup::empty_backup_state();  // no request list yet
    EXPECT_TRUE(build_home_notices(window, NoticeSources{}).empty());
    EXPECT_TRUE(build_home_notices(window, NoticeSources{nullptr, {}, &no_lists}).empty());
}

// A loaded backup state holding the account's own code items.
struct OwnKey {
    CodeKind kind;
    // In the cases below a key with 1 still wants a keeper, while one with 2 or 3 counts as
    // settled.
    std::uint32_t access_count;
    // Keepers read at `access_count` and invitations waiting for the item.
    std::vector<backup::Keeper> keepers;
    struct Invite {
        std::string email;
        bool agreed = false;
        bool account = true;  // the address belongs to an account
    };
    std::vector<Invite> invitations;
};

// Links the records by item id: the account item, its keepers and its invitations. It sets loaded
// because an unloaded state yields only a default status.
backup::State loaded_state(const std::vector<OwnKey>& keys) {
    backup::State state = backup::empty_backup_state();
    state.loaded = true;
    state.backup = sync::Backup{};
    // Items and invitations share this counter, so their ids differ within one state. As a byte it
    // gives 156 ids, 100 to 255, before it wraps and repeats.
    std::uint8_t n = 100;
    for (const OwnKey& key : keys) {
        const vault::IdBytes item = id_of(n++);
        state.account_items.push_back({item, key.access_count, key.kind, true});
        // A key without keepers gets no map entry, so those cases cover a lookup that finds
        // nothing rather than an empty list.
        if (!key.keepers.empty()) {
            state.keepers[vault::ItemId(item)] = {key.keepers, std::nullopt, key.access_count};
        }
        for (const OwnKey::Invite& waiting : key.invitations) {
            sync::VerifiedBackupInvitation invite;
            invite.email = waiting.email;
            invite.item = item;
            invite.agreed = waiting.agreed;
            // Leaving person unset is what makes the expected progress NoAccount instead of
            // Invited.
            if (waiting.account) {
                invite.person = sync::VerifiedPerson{};
                invite.person->email = waiting.email;
            }
            invite.id = id_of(n++);
            state.backup->invitations.push_back(invite);
        }
    }
    return state;
}

backup::Keeper keeper(std::string email, std::optional<std::string> name = std::nullopt) {
    return backup::Keeper{std::move(email), std::move(name), {}};
}

TEST(SpareKeyStatusTest, StatesFromTheOwnKeysAndTheirKeepers) {
    const SpareKeeper ana{"ana@example.com", std::nullopt, Progress::Keeps};
    struct Case {
        const char* name;
        std::vector<OwnKey> keys;
        SpareKeyStatus expected;
    };
    // In these rows 2 goes with no keeper for the kinds listed, 0 with one keeper or invitee
    // covering them, and 1 with two keys held differently, where the recovery code's keeper is
    // named. A missing recovery code is reported even if Ana keeps the account key. A settled key
    // drops out of the kinds. Two keepers match when address and progress agree: case and outer
    // spaces are ignored, but an agreed invitation is not yet keeping.
    const std::vector<Case> cases = {
        {"no recovery code",
         {{CodeKind::AccountKey, 1, {keeper("ana@example.com")}, {}}},
         {2, {CodeKind::RecoveryCode}, std::nullopt}},
        {"recovery code nobody keeps",
         {{CodeKind::RecoveryCode, 1, {}, {}}},
         {2, {CodeKind::RecoveryCode}, std::nullopt}},
        {"both kept by nobody",
         {{CodeKind::AccountKey, 1, {}, {}}, {CodeKind::RecoveryCode, 1, {}, {}}},
         {2, {CodeKind::RecoveryCode, CodeKind::AccountKey}, std::nullopt}},
        {"one keeper of the recovery code",
         {{CodeKind::RecoveryCode, 1, {keeper("ana@example.com")}, {}}},
         {0, {CodeKind::RecoveryCode}, ana}},
        {"an invitee who has not agreed",
         {{CodeKind::RecoveryCode, 1, {}, {{"bo@example.com", false}}}},
         {0, {CodeKind::RecoveryCode}, SpareKeeper{"bo@example.com", {}, Progress::Invited}}},
        {"an invitee without an account yet",
         {{CodeKind::RecoveryCode, 1, {}, {{"new@example.com", false, false}}}},
         {0, {CodeKind::RecoveryCode}, SpareKeeper{"new@example.com", {}, Progress::NoAccount}}},
        {"one keeper of both kinds, address case and spaces aside",
         {{CodeKind::RecoveryCode, 1, {keeper("ana@example.com")}, {}},
          {CodeKind::AccountKey, 1, {keeper(" ANA@example.com ")}, {}}},
         {0, {CodeKind::RecoveryCode, CodeKind::AccountKey}, ana}},
        {"two keepers",
         {{CodeKind::RecoveryCode, 1, {keeper("ana@example.com")}, {}},
          {CodeKind::AccountKey, 1, {keeper("carl@example.com")}, {}}},
         {1, {CodeKind::RecoveryCode}, ana}},
        {"same address, other progress",
         {{CodeKind::RecoveryCode, 1, {keeper("ana@example.com")}, {}},
          {CodeKind::AccountKey, 1, {}, {{"ana@example.com", true}}}},
         {1, {CodeKind::RecoveryCode}, ana}},
        {"settled recovery code, account key with a keeper",
         {{CodeKind::RecoveryCode, 2, {}, {}},
          {CodeKind::AccountKey, 1, {keeper("carl@example.com", "Carl")}, {}}},
         {0, {CodeKind::AccountKey}, SpareKeeper{"carl@example.com", "Carl", Progress::Keeps}}},
        {"settled recovery code, account key without keeper",
         {{CodeKind::RecoveryCode, 3, {}, {}}, {CodeKind::AccountKey, 1, {}, {}}},
         {2, {CodeKind::AccountKey}, std::nullopt}},
        {"everything settled",
         {{CodeKind::RecoveryCode, 2, {}, {}}, {CodeKind::AccountKey, 2, {}, {}}},
         {255, {}, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWindow window;
        const backup::State state = loaded_state(c.keys);
        EXPECT_EQ(build_spare_key_status(window, &state), c.expected);
    }
}

// Tells two results apart: no state, or a window outside the home state, gives nullopt, while a
// state that is not loaded gives a default status.
TEST(SpareKeyStatusTest, AbsentOutsideTheHomeStateAndBeforeLoading) {
    CommandWindow window;
    EXPECT_EQ(build_spare_key_status(window, nullptr), std::nullopt);
    backup::State unloaded = backup::empty_backup_state();
    EXPECT_EQ(build_spare_key_status(window, &unloaded), SpareKeyStatus{});
    const backup::State state = loaded_state({{CodeKind::RecoveryCode, 1, {}, {}}});
    window.scope = ListScope::Mine;
    EXPECT_EQ(build_spare_key_status(window, &state), std::nullopt);
    // The same state gives a status again under All, so the nullopt above came from the scope.
    window.scope = ListScope::All;
    EXPECT_NE(build_spare_key_status(window, &state), std::nullopt);
}

class HomeNoticeBarTest : public ::testing::Test {
  protected:
    framework::testing::FakeScheduler scheduler_;
    // Must stay below scheduler_, which it is built with: members are constructed in declaration
    // order and destroyed in reverse.
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

TEST_F(HomeNoticeBarTest, BarsSayWhoAskedAndWhoInvited) {
    struct Case {
        Notice notice;
        QString text;
        QString icon;
    };
    // The full name is used for who asked, the first name alone for who unlocks, and the address
    // where there is no name.
    const std::vector<Case> cases = {
        {{Notice::BackupAsked{"dora@example.com", "Dora Dias", id_of(1)}},
         QStringLiteral("Dora Dias asked you to keep a spare key."),
         "icons/clock.svg"},
        {{Notice::BackupAsked{"fay@example.com", std::nullopt, id_of(3)}},
         QStringLiteral("fay@example.com asked you to keep a spare key."),
         "icons/clock.svg"},
        {{Notice::BackupOnItsWay{"dora@example.com", "Dora Dias", id_of(1)}},
         QStringLiteral("You agreed to keep Dora Dias's spare key. It arrives when Dora unlocks "
                        "Vorlamen."),
         "icons/clock.svg"},
        {{Notice::SpaceInvitation{"ana@example.com", "Home"}},
         QStringLiteral("ana@example.com invited you to Home."),
         "icons/info.svg"},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        // The loop index is the bar's number, so the third case must get the id home-notice2.
        const design::NoticeBar bar = home_notice_bar(context_.globals(), cases[n].notice, n);
        EXPECT_EQ(bar.text, cases[n].text);
        EXPECT_EQ(bar.icon, cases[n].icon);
        EXPECT_EQ(bar.id, QStringLiteral("home-notice%1").arg(n));
        EXPECT_TRUE(bar.actions.empty());
    }
}

}  // namespace
}  // namespace vorlamen::command
