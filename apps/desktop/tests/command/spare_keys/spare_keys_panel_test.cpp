// The spare-keys panel without a display: the card of each status, the card's action, the invite
// part's checks and the answers of several copies or resends, each worded by its own item.

#include "command/spare_keys/spare_keys_panel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorlamen::command::spare_keys {
namespace {

using backup::AccountResult;
using Kind = backup::CodeKind;
using Outcome = sync::BackupCopyOutcome;
using Progress = SpareKeeper::Progress;
using Action = SpareKeysCard::Action;

// Repeats one byte through the whole id, so different numbers give different ids.
vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id.fill(n);
    return id;
}

const vault::ItemId recovery_item{id_of(1)};
const vault::ItemId key_item{id_of(2)};

// Fills in the address and the item only; the other fields keep their defaults.
sync::VerifiedBackupInvitation invitation(std::string email, const vault::ItemId& item) {
    sync::VerifiedBackupInvitation i;
    i.email = std::move(email);
    i.item = item.bytes();
    return i;
}

// An answer that says the copy was shared, with one person in its access list. Without a name,
// only the address is there to word a toast with.
Outcome shared_with(std::string email, std::optional<std::string> name) {
    sync::AccessPerson person;
    person.email = std::move(email);
    person.name = std::move(name);
    Outcome::Shared shared;
    shared.access.people.push_back(std::move(person));
    return Outcome{shared};
}

// Names the recovery item even when it answers for the account key. The tests that use it check
// the address in the toast, not the item.
Outcome invited(std::string email) {
    return Outcome{Outcome::Invited{invitation(std::move(email), recovery_item)}};
}

// The failure travels as the error value of the result, so it goes through the same promise as a
// success.
AccountResult<Outcome> offline() {
    return std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Offline{}));
}

// Runs several rounds, so that work posted by one event still gets its turn before the test looks
// at the outcome.
void pump() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Comparable as a whole, so a test can check the exact list of toasts, and with it that there was
// no extra one.
struct Toast {
    std::string text;
    std::optional<std::string> detail;
    friend bool operator==(const Toast&, const Toast&) = default;
};

// Services whose answers the test gives, and what the panel asked for.
struct World {
    // The panel is built while this is still empty, yet tests set it later and see the card
    // follow. The panel reads this very object, so it has to outlive the panel.
    std::optional<SpareKeyStatus> status;
    // Both kinds have an item at first; a test clears the map to play the case where the items are
    // missing.
    std::map<Kind, vault::ItemId> items{{Kind::RecoveryCode, recovery_item},
                                        {Kind::AccountKey, key_item}};
    std::map<vault::ItemId, backup::ItemKeepers> keepers;
    bool check_due = false;
    std::string own = "owner@example.com";
    std::vector<std::pair<vault::ItemId, std::string>> copies;
    std::vector<std::string> resent;
    // Open requests in the order the panel made them, copies and resends in one list. A request
    // stays unanswered until the test fulfils its promise, which is how the sending state can be
    // observed.
    std::vector<framework::Promise<AccountResult<Outcome>>> answers;
    std::vector<vault::ItemId> opened;
    int settings = 0;
    int menus_closed = 0;
    std::vector<Toast> toasts;
    std::vector<std::string> focus;
    std::string email;
    int renders = 0;
    QObject owner;
    // Declared last, so it is released first, while the owner and all that the services and hooks
    // write to still exist.
    std::shared_ptr<SpareKeysPanel> panel;

    // The services and hooks capture this World's address, so it must stay where it was built. The
    // QObject member already rules out copying and moving it.
    World() {
        SpareKeysServices s;
        s.item_for_kind = [this](Kind kind) -> std::optional<vault::ItemId> {
            const auto found = items.find(kind);
            return found == items.end() ? std::nullopt : std::optional(found->second);
        };
        // Asking about an item the test gave no keepers for adds an empty entry and returns it, so
        // that item simply has no invitations.
        s.keepers = [this](const vault::ItemId& item) { return keepers[item]; };
        s.give_copy = [this](const vault::ItemId& item, std::string to) {
            copies.emplace_back(item, std::move(to));
            auto [promise, future] = framework::make_promise<AccountResult<Outcome>>();
            answers.push_back(std::move(promise));
            // A name from a structured binding is not moved by a plain return, so the move is
            // written out.
            return std::move(future);
        };
        s.resend = [this](const sync::VerifiedBackupInvitation& i) {
            resent.push_back(i.email);
            auto [promise, future] = framework::make_promise<AccountResult<Outcome>>();
            answers.push_back(std::move(promise));
            return std::move(future);
        };
        s.check_due = [this](const sync::VerifiedBackupInvitation&) { return check_due; };
        s.own_email = [this] { return own; };
        s.open_item_share = [this](const vault::ItemId& item) { opened.push_back(item); };
        s.open_account_settings = [this] { ++settings; };
        s.close_menu = [this] { ++menus_closed; };
        s.toast = [this](const std::string& text, const std::optional<std::string>& detail) {
            toasts.push_back({text, detail});
        };
        // The services are complete before they are handed over, as the panel takes them by move.
        // The view hooks follow separately once the panel exists.
        panel = std::make_shared<SpareKeysPanel>(status, std::move(s), &owner);
        SpareKeysViewHooks v;
        v.render = [this] { ++renders; };
        v.focus_email = [this] { focus.emplace_back("email"); };
        v.focus_search = [this] { focus.emplace_back("search"); };
        v.email_text = [this] { return email; };
        panel->set_view_hooks(std::move(v));
    }

    // Takes the request's place in the order sent. The bounds-checked access throws if the panel
    // made fewer requests than the test expects, and the pump lets the panel act on the answer
    // before the caller goes on.
    void answer(std::size_t n, AccountResult<Outcome> result) {
        answers.at(n).set_value(std::move(result));
        pump();
    }
};

// Calls the card function directly, with no panel and so no remembered card in between. Before
// acceptance a keeper goes by the full name ("Bo Lima"), after it by the first one ("Ana Souza"
// becomes "Ana"), and by the address when there is no name.
TEST(SpareKeysCardTest, TextsAndActionOfEachStatus) {
    const SpareKeeper none{"e@x.example", std::nullopt, Progress::NoAccount};
    const SpareKeeper waiting{"bo@example.com", "Bo Lima", Progress::Invited};
    const SpareKeeper waiting_unnamed{"bo@example.com", std::nullopt, Progress::Invited};
    const SpareKeeper agreed{"ana@example.com", "Ana Souza", Progress::Agreed};
    const SpareKeeper keeps{"ana@example.com", std::nullopt, Progress::Keeps};
    struct Case {
        const char* name;
        SpareKeyStatus status;
        bool check_due;
        SpareKeysCard expected;
    };
    // State 2 gives the cards that say nobody keeps the key, state 1 adds "1 of 2", and state 0
    // leaves that out. An empty list of kinds is worded as the recovery code, and two kinds share
    // the title "Your spare keys".
    const std::vector<Case> cases = {
        {"nobody, no kinds",
         {2, {}, std::nullopt},
         false,
         {"Recovery code", false,
          "Nobody keeps it. If you forget your password, there's no way back in.", std::nullopt,
          Action::Leave, "Leave with someone"}},
        {"nobody keeps the account key",
         {2, {Kind::AccountKey}, std::nullopt},
         false,
         {"Account key", false,
          "Nobody keeps it. Without it, signing in on another device takes 24 hours.", std::nullopt,
          Action::Leave, "Leave with someone"}},
        {"nobody keeps either",
         {2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt},
         false,
         {"Your spare keys", true, "Nobody keeps your recovery code or your account key.",
          std::nullopt, Action::Leave, "Leave with someone"}},
        {"one of two, no account yet",
         {1, {Kind::RecoveryCode}, none},
         false,
         {"Recovery code", false, "e@x.example hasn't created an account yet.", "1 of 2",
          Action::Resend, "Resend invitation"}},
        {"not accepted, full name",
         {0, {Kind::AccountKey}, waiting},
         false,
         {"Account key", false, "Bo Lima hasn't accepted the invitation yet.", std::nullopt,
          Action::Resend, "Resend invitation"}},
        {"not accepted, no name",
         {0, {Kind::AccountKey}, waiting_unnamed},
         false,
         {"Account key", false, "bo@example.com hasn't accepted the invitation yet.", std::nullopt,
          Action::Resend, "Resend invitation"}},
        {"accepted both, first name",
         {0, {Kind::RecoveryCode, Kind::AccountKey}, agreed},
         false,
         {"Your spare keys", true, "Ana accepted. Sending…", std::nullopt, Action::None, ""}},
        {"keeper without a name",
         {0, {Kind::RecoveryCode}, keeps},
         false,
         {"Recovery code", false, "ana@example.com accepted. Sending…", std::nullopt, Action::None,
          ""}},
        {"accepted, safety code to compare",
         {0, {Kind::RecoveryCode}, agreed},
         true,
         {"Recovery code", false, "Ana accepted. Check their safety code to send it.", std::nullopt,
          Action::Check, "Check safety code"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spare_keys_card(c.status, c.check_due), c.expected);
    }
}

TEST(SpareKeysCardTest, WorkedOutAgainOnlyWhenTheStatusChanges) {
    World world;
    EXPECT_FALSE(world.panel->card().has_value());
    world.status = SpareKeyStatus{
        0, {Kind::RecoveryCode}, SpareKeeper{"ana@example.com", "Ana", Progress::Agreed}};
    // The service that says whether a check is due is asked about an invitation, so the item needs
    // one here.
    world.keepers[recovery_item].invitations = {invitation("ana@example.com", recovery_item)};
    ASSERT_TRUE(world.panel->card().has_value());
    EXPECT_EQ(world.panel->card()->action, Action::None);
    // The code became due under the same status: the card shown keeps its texts.
    world.check_due = true;
    EXPECT_EQ(world.panel->card()->action, Action::None);
    // "Ana" and "Ana Souza" shorten to the same first name, so the sentence would not need new
    // words. The changed status is still enough to work the card out again, and only then does the
    // due check show.
    world.status->keeper->name = "Ana Souza";
    EXPECT_EQ(world.panel->card()->action, Action::Check);
    // A state for which the panel has no card: the one shown before must go away and not be kept.
    world.status->state = 255;
    EXPECT_FALSE(world.panel->card().has_value());
}

TEST(SpareKeysPanelTest, ActionOfANobodyCardOpensTheItemOrTheSettings) {
    struct Case {
        const char* name;
        std::vector<Kind> kinds;
        bool item_missing;
        std::vector<vault::ItemId> opened;
        int settings;
    };
    const std::vector<Case> cases = {
        {"no kinds: the recovery code", {}, false, {recovery_item}, 0},
        {"the account key", {Kind::AccountKey}, false, {key_item}, 0},
        {"missing item: the settings", {Kind::RecoveryCode}, true, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        if (c.item_missing) {
            world.items.clear();
        }
        // With at most one kind nobody keeps, the action leads to that item's sharing and never
        // opens the invite part. An empty list of kinds again stands for the recovery code.
        world.status = SpareKeyStatus{2, c.kinds, std::nullopt};
        world.panel->primary_action();
        EXPECT_EQ(world.opened, c.opened);
        EXPECT_EQ(world.settings, c.settings);
        // The menu closes only on the way to the settings: once in the case with the missing item,
        // and not at all when an item's sharing is opened.
        EXPECT_EQ(world.menus_closed, c.settings);
        EXPECT_FALSE(world.panel->invite_state().has_value());
    }
}

TEST(SpareKeysPanelTest, LeaveTogglesTheInvitePartAndABackdropPressClosesIt) {
    World world;
    // Two kinds at once are what makes the action open the invite part here, with both keys ticked
    // from the start.
    world.status = SpareKeyStatus{2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt};
    world.panel->primary_action();
    ASSERT_TRUE(world.panel->invite_state().has_value());
    EXPECT_TRUE(world.panel->invite_state()->recovery);
    EXPECT_TRUE(world.panel->invite_state()->key);
    EXPECT_EQ(world.menus_closed, 1);
    EXPECT_EQ(world.focus, (std::vector<std::string>{"email"}));
    world.panel->primary_action();
    EXPECT_FALSE(world.panel->invite_state().has_value());
    EXPECT_EQ(world.focus.back(), "search");
    world.panel->primary_action();
    world.panel->close_invite();
    EXPECT_FALSE(world.panel->invite_state().has_value());
    // Opening asks for focus on the e-mail field and closing gives it back to the search, by
    // whichever way the part is closed: two rounds give these four entries.
    EXPECT_EQ(world.focus, (std::vector<std::string>{"email", "search", "email", "search"}));
    // Closed already: nothing to focus.
    world.panel->close_invite();
    EXPECT_EQ(world.focus.size(), 4U);
}

TEST(SpareKeysPanelTest, InviteChecksBeforeSending) {
    struct Case {
        const char* name;
        std::string typed;
        bool recovery;
        bool key;
        bool items;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"empty: nothing", "   ", true, true, true, std::nullopt},
        {"not an address", "ana at example", true, true, true, "Check the e-mail and try again."},
        {"own address, case and spaces", "  OWNER@Example.COM ", true, true, true,
         "That's your own e-mail. Pick someone else."},
        {"nothing ticked", "ana@example.com", false, false, true, "Choose at least one key"},
        {"ticked items missing", "ana@example.com", true, true, false, "Choose at least one key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        if (!c.items) {
            world.items.clear();
        }
        world.status = SpareKeyStatus{2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt};
        // The ticks belong to the invite part, so it has to be open before they can be set.
        world.panel->primary_action();
        world.panel->set_spare_key(Kind::RecoveryCode, c.recovery);
        world.panel->set_spare_key(Kind::AccountKey, c.key);
        world.email = c.typed;
        world.panel->on_email_event(EmailEvent::Enter);
        EXPECT_TRUE(world.copies.empty());
        // Checked after a failed Enter: the part is still open, and the error sits in its state
        // and not in a toast.
        EXPECT_EQ(world.panel->invite_state()->error, c.error);
        EXPECT_FALSE(world.panel->invite_state()->sending);
        // A ticked key or a keystroke clears the error.
        world.panel->on_email_event(EmailEvent::Changed);
        EXPECT_FALSE(world.panel->invite_state()->error.has_value());
        // Brings the error back first, so that the tick below has something to clear. The event
        // above cleared it although the text itself had not changed.
        world.panel->on_email_event(EmailEvent::Enter);
        world.panel->set_spare_key(Kind::AccountKey, true);
        EXPECT_FALSE(world.panel->invite_state()->error.has_value());
    }
}

TEST(SpareKeysPanelTest, InviteSendsEachTickedKeyOnceAndAwaitsThemAll) {
    struct Case {
        const char* name;
        bool key_only;
        // In the order the copies are sent, recovery code first. The number of answers is also the
        // number of copies expected.
        std::vector<AccountResult<Outcome>> answers;
        bool open_after;
        std::optional<std::string> error;
        std::vector<Toast> toasts;
    };
    // Several answers make at most one toast. If some succeed, the toast names only the keys that
    // got through and carries the failure as its detail; if all fail, there is no toast and the
    // part stays open with the error.
    const std::vector<Case> cases = {
        {"both shared with one person",
         false,
         {shared_with("ana@example.com", "Ana Souza"), shared_with("ana@example.com", "Ana Souza")},
         false,
         std::nullopt,
         {{"Ana now keeps your spare keys", std::nullopt}}},
        {"both invited",
         false,
         {invited("ana@example.com"), invited("ana@example.com")},
         false,
         std::nullopt,
         {{"Invitation sent to ana@example.com", std::nullopt}}},
        {"the account key alone, worded by its kind",
         true,
         {shared_with("ana@example.com", "Ana Souza")},
         false,
         std::nullopt,
         {{"Ana now keeps your account key", std::nullopt}}},
        {"the second fails: the first still counts",
         false,
         {shared_with("ana@example.com", "Ana"), offline()},
         false,
         std::nullopt,
         {{"Ana now keeps your recovery code",
           "Couldn't reach the Vorlamen server. Check your connection and try again."}}},
        {"the first fails: the second still counts, worded by its kind",
         false,
         {offline(), shared_with("ana@example.com", "Ana")},
         false,
         std::nullopt,
         {{"Ana now keeps your account key",
           "Couldn't reach the Vorlamen server. Check your connection and try again."}}},
        {"both fail: the error line",
         false,
         {offline(), offline()},
         true,
         "Couldn't reach the Vorlamen server. Check your connection and try again.",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.status = SpareKeyStatus{2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt};
        world.panel->primary_action();
        if (c.key_only) {
            world.panel->set_spare_key(Kind::RecoveryCode, false);
        }
        // The spaces around the address must be gone in the request, which is checked below.
        world.email = " ana@example.com ";
        world.panel->invite();
        world.panel->invite();  // sending: ignored
        world.panel->on_email_event(EmailEvent::Enter);
        // Three attempts were made, but only the first may send: two copies for two keys, not six.
        // This has to stop the test on failure, because the next lines read the first copy.
        ASSERT_EQ(world.copies.size(), c.answers.size());
        EXPECT_EQ(world.copies.front().second, "ana@example.com");
        EXPECT_EQ(world.copies.front().first, c.key_only ? key_item : recovery_item);
        EXPECT_TRUE(world.panel->invite_state()->sending);
        // Answers arriving out of order are still taken in the order sent.
        for (std::size_t i = c.answers.size(); i-- > 0;) {
            world.answer(i, c.answers[i]);
        }
        EXPECT_EQ(world.panel->invite_state().has_value(), c.open_after);
        if (c.open_after) {
            EXPECT_EQ(world.panel->invite_state()->error, c.error);
            EXPECT_FALSE(world.panel->invite_state()->sending);
        } else {
            // A part that closes itself after a success hands the focus back just as a closed one
            // does.
            EXPECT_EQ(world.focus.back(), "search");
        }
        EXPECT_EQ(world.toasts, c.toasts);
    }
}

TEST(SpareKeysPanelTest, AFailureAfterThePartClosedIsAToastAndSparesTheNewPart) {
    World world;
    world.status = SpareKeyStatus{2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt};
    world.panel->primary_action();
    world.email = "ana@example.com";
    world.panel->invite();
    // Closing does not take back the two requests already sent; their answers are still to come.
    world.panel->close_invite();
    world.panel->primary_action();  // a new part, idle
    world.answer(0, offline());
    // The last answer completes the batch, and two equal failures make one toast. The old part is
    // gone, so the error cannot go on its line, and it must not land in the new one either.
    world.answer(1, offline());
    ASSERT_TRUE(world.panel->invite_state().has_value());
    EXPECT_FALSE(world.panel->invite_state()->error.has_value());
    EXPECT_FALSE(world.panel->invite_state()->sending);
    EXPECT_EQ(world.toasts,
              (std::vector<Toast>{
                  {"Couldn't reach the Vorlamen server. Check your connection and try again.",
                   std::nullopt}}));
}

TEST(SpareKeysPanelTest, ResendRunsOncePerWaitingKeyAndToastsTheOutcome) {
    struct Case {
        const char* name;
        std::vector<Kind> kinds;
        std::vector<AccountResult<Outcome>> answers;
        std::vector<Toast> toasts;
    };
    // Outcomes are worded by what the answer says, not by what was asked: a resend answered with a
    // share is told as a key now kept. As with copies, a success takes the main text and a failure
    // beside it becomes the detail.
    const std::vector<Case> cases = {
        {"one invitation resent",
         {Kind::RecoveryCode},
         {invited("e@x.example")},
         {{"Invitation resent to e@x.example", std::nullopt}}},
        {"the account key's invitee joined meanwhile",
         {Kind::AccountKey},
         {shared_with("e@x.example", "Eva Reis")},
         {{"Eva now keeps your account key", std::nullopt}}},
        {"both kinds joined meanwhile",
         {Kind::RecoveryCode, Kind::AccountKey},
         {shared_with("e@x.example", "Eva"), shared_with("e@x.example", "Eva")},
         {{"Eva now keeps your spare keys", std::nullopt}}},
        {"one of two fails",
         {Kind::RecoveryCode, Kind::AccountKey},
         {offline(), invited("e@x.example")},
         {{"Invitation resent to e@x.example",
           "Couldn't reach the Vorlamen server. Check your connection and try again."}}},
        {"the only one fails",
         {Kind::RecoveryCode},
         {offline()},
         {{"Couldn't reach the Vorlamen server. Check your connection and try again.",
           std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.status = SpareKeyStatus{
            0, c.kinds, SpareKeeper{"e@x.example", std::nullopt, Progress::NoAccount}};
        // Both items have an invitation in every case, even when the status names one kind. The
        // count below thus shows that only the kinds in the status are resent.
        world.keepers[recovery_item].invitations = {invitation("e@x.example", recovery_item)};
        world.keepers[key_item].invitations = {invitation("e@x.example", key_item)};
        world.panel->primary_action();
        world.panel->primary_action();  // resending: ignored
        // The second press must add nothing, so the requests match the kinds one to one. Answer i
        // then belongs to kind i.
        ASSERT_EQ(world.resent.size(), c.kinds.size());
        EXPECT_TRUE(world.panel->resending());
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            world.answer(i, c.answers[i]);
        }
        // Looked at after the last answer, since the panel resends as one batch and reports it
        // with one toast.
        EXPECT_FALSE(world.panel->resending());
        EXPECT_EQ(world.toasts, c.toasts);
    }
}

TEST(SpareKeysPanelTest, PendingCardWithoutAnInvitationOrWithACheckSendsNothing) {
    World world;
    world.status = SpareKeyStatus{
        0, {Kind::RecoveryCode}, SpareKeeper{"ana@example.com", "Ana", Progress::Invited}};
    // The status says an invitation is waiting, but the item's keepers hold none, so there is
    // nothing to resend. The panel must not be left in its resending state, where later presses
    // would be ignored.
    world.panel->primary_action();
    EXPECT_TRUE(world.resent.empty());
    EXPECT_FALSE(world.panel->resending());
    World check;
    check.status = SpareKeyStatus{
        0, {Kind::RecoveryCode}, SpareKeeper{"ana@example.com", "Ana", Progress::Agreed}};
    check.keepers[recovery_item].invitations = {invitation("ana@example.com", recovery_item)};
    check.check_due = true;
    // With a safety code to compare, the same press opens the item's sharing and sends nothing.
    check.panel->primary_action();
    EXPECT_TRUE(check.resent.empty());
    EXPECT_EQ(check.opened, (std::vector<vault::ItemId>{recovery_item}));
}

TEST(SpareKeysPanelTest, AnswersForAGonePanelAreDropped) {
    auto world = std::make_unique<World>();
    world->status = SpareKeyStatus{2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt};
    world->panel->primary_action();
    world->email = "ana@example.com";
    world->panel->invite();
    // Takes the promises out of the World so they can be fulfilled after the panel is let go. The
    // World itself stays alive, and a late answer that still got through would show up in its
    // toasts.
    auto answers = std::move(world->answers);
    world->panel.reset();
    answers[0].set_value(invited("ana@example.com"));
    answers[1].set_value(invited("ana@example.com"));
    pump();
    EXPECT_TRUE(world->toasts.empty());
}

}  // namespace
}  // namespace vorlamen::command::spare_keys
