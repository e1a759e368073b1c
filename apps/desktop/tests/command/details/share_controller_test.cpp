/*
 * Drives the share controller through its public calls over fake services, so that a test decides
 * when and in what order answers arrive. Requests for access lists, resends and cancels are held
 * as promises; sends, level changes and removals are recorded together with the port that takes
 * their answer. A promise's answer shows its effect after a turn of the event loop, while an
 * answer given to a port acts at once. The cases cover late answers, sheets closed or reopened
 * meanwhile, the busy state, menus and keys, name matching and the separate keep sheet.
 */
#include "command/details/share_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "tests/command/details/fake_details_source.h"

namespace vorlamen::command::details {
namespace {

using backup::AccountResult;
using backup::ShareAnswer;
using backup::ShareOperation;
using Error = sync::AccountErrorKind;
using vault::ItemPermission;
using Payload = decltype(ShareOperation{}.payload);

// Repeats one number over all the bytes, so ids made from different numbers differ and an expected
// id can be written as that number alone.
vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id.fill(n);
    return id;
}

// `member` has three states: absent by default, true, or false for a limited person, whose Manage
// option the grantee menu mutes.
sync::AccessPerson person(std::string email, std::uint8_t id, ItemPermission level,
                          std::optional<bool> member = std::nullopt) {
    sync::AccessPerson p;
    p.email = std::move(email);
    p.user_id = id_of(id);
    p.level = level;
    p.member = member;
    return p;
}

// Builds a list of `people` persons at View and no groups, so the grantee count a test expects
// equals its argument. access_of(2) gives p0 with id 40 and p1 with id 41; these stay clear of the
// group ids 9 to 12 used below.
sync::ItemAccess access_of(std::size_t people) {
    sync::ItemAccess access;
    access.owner_space = id_of(1);
    access.space_members = 12;
    for (std::size_t i = 0; i < people; ++i) {
        access.people.push_back(person("p" + std::to_string(i) + "@example.org",
                                       static_cast<std::uint8_t>(40 + i), ItemPermission::View));
    }
    return access;
}

sync::VerifiedBackupInvitation invitation(std::string email) {
    sync::VerifiedBackupInvitation i;
    i.email = std::move(email);
    i.share = true;
    i.permission = ItemPermission::Edit;
    return i;
}

// Several rounds, because handling one event can post another, and a single pass could stop
// halfway through an answer. The number is fixed, so the helper returns even when nothing happens,
// as when a dropped answer is being checked.
void pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Services whose answers the test gives, in any order it likes.
struct FakeWorld {
    // One promise per request, in the order the controller asked: back() is the newest request,
    // and earlier ones can still be answered later, which is how late answers are played.
    std::vector<framework::Promise<AccountResult<sync::ItemAccess>>> loads;
    std::vector<framework::Promise<AccountResult<sync::BackupCopyOutcome>>> resends;
    std::vector<framework::Promise<AccountResult<void>>> cancels;
    struct Started {
        ShareOperation operation;
        bool from_send;
        // Shared, so an operation can be answered after the sheet closed. Holding it also keeps
        // the port alive, which matters to the test that checks its lifetime.
        std::shared_ptr<backup::ShareSheetPort> port;
    };
    std::vector<Started> operations;
    std::vector<sync::VerifiedBackupInvitation> invitations;
    std::vector<std::string> toasts;
    int syncs = 0;
    int invitation_reads = 0;
    // The view's focus hooks and the update of the backup people write to the same list, so a test
    // can check their order against one another.
    std::vector<std::string> focus;
    // Read through the lambda at the time of the call, so a test can change it after the services
    // were handed over.
    bool can_load = true;

    // The recording lambdas hold a pointer to this object, so it has to stay in place and outlive
    // the controller that was given the services.
    ShareServices services() {
        ShareServices s;
        s.can_load = [this] { return can_load; };
        s.load_access = [this](const vault::ItemId&) {
            auto [promise, future] = framework::make_promise<AccountResult<sync::ItemAccess>>();
            loads.push_back(std::move(promise));
            // The move is needed: a name from a structured binding is not moved implicitly on
            // return, so without it the return would ask for a copy.
            return std::move(future);
        };
        s.space_groups =
            [](const std::optional<vault::IdBytes>& space) -> std::optional<SpaceGroups> {
            // An item outside a space has no groups to suggest. access_of sets an owner space, so
            // sheets loaded with its lists get the groups below.
            if (!space) {
                return std::nullopt;
            }
            SpaceGroups groups;
            groups.name = "Team";
            // Two names differ in case alone, so that a typed "SALES" matches both and cannot be
            // resolved by name.
            groups.groups = {
                {"Sales", id_of(10), 0}, {"sales", id_of(11), 0}, {"Ops", id_of(12), 0}};
            groups.key_ring_loaded = true;
            groups.everyone_id = id_of(9);
            return groups;
        };
        s.invitations = [this](const vault::ItemId&) {
            // Counts the reads made through this service; the keepers service below hands out the
            // same invitations without counting.
            ++invitation_reads;
            return invitations;
        };
        s.keepers = [this](const vault::ItemId&) {
            backup::ItemKeepers k;
            k.keepers.push_back({"k@example.org", std::nullopt, id_of(3)});
            k.invitations = invitations;
            return k;
        };
        s.keep_entry = [](const vault::ItemId&) { return std::pair<bool, std::uint32_t>{true, 1}; };
        // As the landed start: dropped without access or while busy, else busy and rendered.
        s.start_operation = [this](const std::shared_ptr<backup::ShareSheetPort>& port,
                                   ShareOperation operation, bool from_send) {
            backup::ShareSheet& sheet = port->sheet();
            // A dropped start leaves no record, so the size of `operations` tells how many submits
            // and menu choices really got through.
            if (!sheet.shows_access || sheet.busy) {
                return;
            }
            sheet.busy = true;
            sheet.from_send = from_send;
            sheet.error.reset();
            // The fake leaves the sheet busy. It stays so until the test calls apply_outcome on
            // the port, and a further operation on that sheet before then is dropped by the check
            // above.
            operations.push_back({std::move(operation), from_send, port});
        };
        s.resend = [this](const sync::VerifiedBackupInvitation&) {
            auto [promise, future] =
                framework::make_promise<AccountResult<sync::BackupCopyOutcome>>();
            resends.push_back(std::move(promise));
            return std::move(future);
        };
        s.cancel = [this](const sync::VerifiedBackupInvitation&) {
            auto [promise, future] = framework::make_promise<AccountResult<void>>();
            cancels.push_back(std::move(promise));
            return std::move(future);
        };
        s.update_backup_people = [this](const vault::ItemId&) { focus.push_back("people"); };
        s.toast = [this](const std::string& text) { toasts.push_back(text); };
        s.sync_now = [this] { ++syncs; };
        s.reference_email = [] { return std::string("me@example.org"); };
        return s;
    }
    // `input` stands for the text field and must outlive the hooks. Writing to it does not report
    // a change back to the controller; a test that needs the echo calls type() itself.
    ShareViewHooks view(std::string* input) {
        ShareViewHooks v;
        v.focus_share_input = [this] { focus.push_back("share input"); };
        v.focus_menu = [this] { focus.push_back("menu"); };
        v.focus_keep_input = [this] { focus.push_back("keep input"); };
        v.focus_view = [this] { focus.push_back("view"); };
        v.set_share_input = [input](const std::string& text) { *input = text; };
        return v;
    }
};

class ShareControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Many expectations compare whole English sentences, so the locale must be set before
        // anything is translated.
        i18n::set_current_locale("en");
        vault_.model = testing::login_model();
        vault_.model.on_server = true;
        // No list loaded in these tests has four grantees, so a count of 4 can be recognised as
        // the record's own and not one taken from a list.
        vault_.model.share_count = 4;
    }
    // Opens the page with the sharing hooks installed; the open-time load is loads[0].
    void open(ShareServices services) {
        details_.emplace(vault_.source(), DetailsHooks{}, [](const DetailsEvent&) {});
        share_ = std::make_shared<ShareController>(*details_, std::move(services), &owner_);
        // The hooks go in before the page opens, because opening is what asks for the first access
        // list through them.
        share_->install_hooks(details_->hooks());
        share_->set_view_hooks(world_.view(&shown_input_));
        ASSERT_TRUE(details_->open(vault::ItemId{}));
    }
    void open() { open(world_.services()); }
    Details& d() { return details_->state(); }
    // Needs an open sheet, since it dereferences the optional. Where the sheet may be closed,
    // tests look at d().share_sheet instead.
    DetailsShareSheet& sheet() { return *d().share_sheet; }
    // Opens the sheet and answers its load with `access`.
    void open_sheet_with(sync::ItemAccess access) {
        share_->toggle_share_sheet();
        // A fatal assertion returns from this helper alone, and the calling test goes on.
        ASSERT_TRUE(d().share_sheet);
        // The newest request is the one the toggle just made. The open-time load stays unanswered,
        // so most tests run with that older request still pending.
        world_.loads.back().set_value(std::move(access));
        pump();
    }
    // Takes the whole text of the field after the change, not the characters that were added.
    void type(const std::string& text) { share_->on_share_input_changed(text); }
    std::string translated(i18n::TextKey key) { return i18n::translate(key); }

    // The order of the members matters. They are destroyed from the last to the first, so the
    // controller goes before the page it refers to, and both go before the fakes that their
    // callbacks point into.
    testing::FakeVault vault_;
    FakeWorld world_;
    QObject owner_;
    std::string shown_input_;
    std::optional<DetailsController> details_;
    std::shared_ptr<ShareController> share_;
};

// Two loads overlap: the page's own and the sheet's. The sheet's is answered first with one
// person; when the older one then brings three, list and count must stay at one.
TEST_F(ShareControllerTest, TheOpenTimeAnswerAfterTheSheetsOwnLoadIsDropped) {
    open();
    ASSERT_EQ(world_.loads.size(), 1u);
    // While the list is on its way the count is marked as not known, though share_count() already
    // returns the record's 4.
    EXPECT_FALSE(share_->share_count_known());
    EXPECT_EQ(share_->share_count(), 4u);
    open_sheet_with(access_of(1));
    ASSERT_TRUE(d().share_list);
    world_.loads[0].set_value(access_of(3));
    pump();
    EXPECT_EQ(d().share_list->grantees.size(), 1u);
    EXPECT_EQ(share_->share_count(), 1u);
    EXPECT_TRUE(share_->share_count_known());
}

// The count waits only while a list is on its way: an item opened before its first upload has
// its list read once a later read finds it on the server, and a session that cannot read one
// shows the record's count at once.
TEST_F(ShareControllerTest, TheCountWaitsOnlyForAListOnItsWay) {
    vault_.model.on_server = false;
    open();
    EXPECT_TRUE(world_.loads.empty());
    EXPECT_TRUE(share_->share_count_known());
    vault_.model.on_server = true;
    ASSERT_TRUE(details_->refresh());
    ASSERT_EQ(world_.loads.size(), 1u);
    EXPECT_FALSE(share_->share_count_known());
    world_.loads[0].set_value(access_of(2));
    pump();
    EXPECT_TRUE(share_->share_count_known());
    EXPECT_EQ(share_->share_count(), 2u);
    // Later reads keep the list and ask for none.
    ASSERT_TRUE(details_->refresh());
    EXPECT_EQ(world_.loads.size(), 1u);

    world_.can_load = false;
    // A second open builds a new page and controller, so the list of two is gone and the count is
    // the record's 4 again. `loads` still holds the single request of the first page, which shows
    // that no new one was made.
    open();
    EXPECT_EQ(world_.loads.size(), 1u);
    EXPECT_TRUE(share_->share_count_known());
    EXPECT_EQ(share_->share_count(), 4u);
}

TEST_F(ShareControllerTest, AFailedLoadShowsTheModelsCountWithoutAMessage) {
    open();
    world_.loads[0].set_value(std::unexpected(Error(Error::Offline{})));
    pump();
    // A failure ends the wait as an answer does: the count becomes known and falls back to the
    // record's.
    EXPECT_TRUE(d().share_list_state.failed);
    EXPECT_TRUE(share_->share_count_known());
    EXPECT_EQ(share_->share_count(), 4u);
    // A sheet's reload answered "not_found" fails without a text; another code shows it.
    share_->toggle_share_sheet();
    // Opening the sheet starts a new load, which clears the failure of the earlier one before any
    // answer is in.
    EXPECT_FALSE(d().share_list_state.failed);
    world_.loads.back().set_value(std::unexpected(Error(Error::Server{"not_found"})));
    pump();
    EXPECT_TRUE(d().share_list_state.failed);
    EXPECT_FALSE(sheet().error);
    share_->reload_share_access();
    world_.loads.back().set_value(std::unexpected(Error(Error::Offline{})));
    pump();
    EXPECT_EQ(sheet().error, translated("errors.offline"));
}

// The first and third toggles open the sheet and the second closes it, so loads[0] belongs to the
// closed sheet and loads[1] to the open one, whose generation is 2. The first answer, with three
// people, must leave the list empty until the second brings two.
TEST_F(ShareControllerTest, ClosingAndReopeningDuringALoadDropsTheFirstAnswer) {
    vault_.model.on_server = false;  // no open-time load
    open();
    EXPECT_TRUE(world_.loads.empty());
    EXPECT_TRUE(share_->share_count_known());
    share_->toggle_share_sheet();
    share_->toggle_share_sheet();
    EXPECT_FALSE(d().share_sheet);
    EXPECT_EQ(world_.focus.back(), "view");
    share_->toggle_share_sheet();
    ASSERT_EQ(world_.loads.size(), 2u);
    world_.loads[0].set_value(access_of(3));
    pump();
    EXPECT_FALSE(d().share_list);
    world_.loads[1].set_value(access_of(2));
    pump();
    ASSERT_TRUE(d().share_list);
    EXPECT_EQ(d().share_list->grantees.size(), 2u);
    EXPECT_EQ(sheet().generation, 2u);
    EXPECT_EQ(world_.focus.back(), "share input");
}

TEST_F(ShareControllerTest, ATypedAddressIsTrimmedAndSentAtTheChosenLevel) {
    open();
    open_sheet_with(access_of(0));
    share_->open_share_menu(MenuSection::NextShare, 0);
    // The highlight starts at the level in force; a new sheet's next share is at View, option 0.
    EXPECT_EQ(sheet().menu->highlighted, 0u);
    share_->run_share_menu_option(MenuSection::NextShare, 0, ShareMenuOption::Edit);
    EXPECT_FALSE(sheet().menu);
    type(" C@example.org ");
    share_->on_share_input_enter();
    ASSERT_EQ(world_.operations.size(), 1u);
    const auto& op = world_.operations[0];
    EXPECT_EQ(op.operation, (ShareOperation{ShareOperation::Kind::GiveCopy, ItemPermission::Edit,
                                            ShareOperation::Email{"C@example.org"}}));
    EXPECT_TRUE(op.from_send);
    EXPECT_TRUE(sheet().busy);
    // A second submit while busy sends nothing.
    share_->submit_share_input();
    EXPECT_EQ(world_.operations.size(), 1u);

    sync::ItemAccess after = access_of(0);
    after.people.push_back(person("c@example.org", 50, ItemPermission::Edit));
    // No pump here: the port applies the answer during the call, so the sheet can be checked on
    // the next line.
    op.port->apply_outcome(
        ShareAnswer(sync::BackupCopyOutcome{sync::BackupCopyOutcome::Shared{after}}));
    EXPECT_FALSE(sheet().busy);
    EXPECT_EQ(share_->share_count(), 1u);
    EXPECT_EQ(share_->share_input(), "");
    EXPECT_EQ(shown_input_, "");
    EXPECT_EQ(world_.syncs, 1);
    EXPECT_TRUE(world_.toasts.empty());
}

TEST_F(ShareControllerTest, AnInvitationIsToastedAndReadBack) {
    open();
    open_sheet_with(access_of(0));
    type("e@example.org");
    share_->submit_share_input();
    ASSERT_EQ(world_.operations.size(), 1u);
    // Set before the answer, so that the invitations read while it is applied already hold the new
    // one.
    world_.invitations = {invitation("e@example.org")};
    world_.operations[0].port->apply_outcome(ShareAnswer(
        sync::BackupCopyOutcome{sync::BackupCopyOutcome::Invited{invitation("e@example.org")}}));
    EXPECT_EQ(world_.toasts, (std::vector<std::string>{"Invitation sent to e@example.org"}));
    ASSERT_EQ(sheet().invitations.size(), 1u);
    EXPECT_EQ(world_.syncs, 1);
}

TEST_F(ShareControllerTest, NobodyWithThatAddressShowsUnderTheInputAndDoesNotSync) {
    open();
    open_sheet_with(access_of(0));
    type("nobody@example.org");
    share_->submit_share_input();
    // For a send to a typed address this code means that no account has it. It marks the input
    // invalid and, as nothing changed on the server, asks for no sync.
    world_.operations[0].port->apply_outcome(std::unexpected(Error(Error::Server{"not_found"})));
    EXPECT_EQ(sheet().error, "Nobody with that e-mail has a Vorlamen account yet.");
    EXPECT_TRUE(sheet().invalid);
    EXPECT_EQ(world_.syncs, 0);
    // The next keystroke clears both.
    type("nobody@example.or");
    EXPECT_FALSE(sheet().error);
    EXPECT_FALSE(sheet().invalid);
}

TEST_F(ShareControllerTest, AnswersAfterTheSheetClosedSyncOrToast) {
    open();
    open_sheet_with(access_of(1));
    type("a@example.org");
    share_->submit_share_input();
    // The answer now comes with no sheet to show it. A success still replaces the list and asks
    // for a sync, and needs no toast.
    share_->toggle_share_sheet();  // closed while sending
    sync::ItemAccess after = access_of(2);
    world_.operations[0].port->apply_outcome(
        ShareAnswer(sync::BackupCopyOutcome{sync::BackupCopyOutcome::Shared{after}}));
    EXPECT_EQ(world_.syncs, 1);
    EXPECT_EQ(d().share_list->grantees.size(), 2u);  // replaced with the sheet closed
    EXPECT_TRUE(world_.toasts.empty());

    share_->toggle_share_sheet();
    EXPECT_FALSE(sheet().busy);  // the reopened sheet is not busy
    world_.loads.back().set_value(access_of(2));
    pump();
    type("b@example.org");
    share_->submit_share_input();
    // Closed and opened again: there is a sheet, but not the one that sent. The failure must not
    // appear in the new sheet as its own error, so it is shown as a toast.
    share_->toggle_share_sheet();
    share_->toggle_share_sheet();
    EXPECT_FALSE(sheet().busy);
    world_.operations[1].port->apply_outcome(std::unexpected(Error(Error::Server{"not_found"})));
    EXPECT_EQ(world_.toasts,
              (std::vector<std::string>{"Nobody with that e-mail has a Vorlamen account yet."}));
    EXPECT_FALSE(sheet().error);
    EXPECT_EQ(world_.syncs, 1);
}

TEST_F(ShareControllerTest, AGoneControllerDropsTheAnswer) {
    open();
    open_sheet_with(access_of(0));
    type("a@example.org");
    share_->submit_share_input();
    // A weak pointer, so the test does not keep the port alive itself. The recorded operation
    // holds a shared one and is cleared first; once the controller is gone too, an expired port
    // shows that nothing else owns it.
    std::weak_ptr<backup::ShareSheetPort> port = world_.operations[0].port;
    world_.operations.clear();
    share_.reset();
    EXPECT_TRUE(port.expired());
}

TEST_F(ShareControllerTest, NamesThatCollideAreRefusedWhilePicksSendTheirOwnId) {
    open();
    open_sheet_with(access_of(0));
    type("SALES");
    EXPECT_EQ(share_->current_share_suggestions().size(), 2u);
    // The typed name fits two groups, so the submit is refused and the input marked rather than
    // one of them chosen.
    share_->submit_share_input();
    EXPECT_TRUE(sheet().invalid);
    EXPECT_TRUE(world_.operations.empty());

    // Enter picks the highlighted suggestion; a second Enter submits it.
    share_->move_share_selection(+1);
    share_->on_share_input_enter();
    EXPECT_EQ(shown_input_, "sales");
    // Reporting the same text again must keep the pick, while a different text drops it, as the
    // next test shows.
    type(shown_input_);  // the view echoes the text it was given
    ASSERT_TRUE(sheet().picked);
    EXPECT_TRUE(share_->current_share_suggestions().empty());
    share_->on_share_input_enter();
    ASSERT_EQ(world_.operations.size(), 1u);
    EXPECT_EQ(world_.operations[0].operation.payload,
              (Payload(ShareOperation::Grantee{sync::GranteeType::Group, id_of(11)})));
}

TEST_F(ShareControllerTest, EditingAPickDropsItAndEveryoneIsTheEveryoneGroup) {
    open();
    open_sheet_with(access_of(0));
    type("EVERY");
    const auto list = share_->current_share_suggestions();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.items[0].candidate->label, "Everyone in the space");
    share_->pick_share_suggestion(0);
    // One letter less than the label, so the text no longer matches the pick and the pick is
    // dropped.
    type("Everyone in the spac");
    EXPECT_FALSE(sheet().picked);
    type("Everyone in the space");
    share_->submit_share_input();  // the exact match carries the id
    ASSERT_EQ(world_.operations.size(), 1u);
    EXPECT_EQ(world_.operations[0].operation.payload,
              (Payload(ShareOperation::Grantee{sync::GranteeType::Group, id_of(9)})));
}

TEST_F(ShareControllerTest, TheOwnAddressInAnyCaseAndNonAddressesAreRefused) {
    open();
    open_sheet_with(access_of(0));
    // In turn: the reference address in another case, a text without an at sign, and one whose
    // part after the sign has no dot.
    for (const char* text : {"ME@Example.org", "not an address", "a@b"}) {
        type(text);
        share_->submit_share_input();
        EXPECT_TRUE(sheet().invalid) << text;
    }
    // Blank input is ignored, not refused: typing it clears the mark left by the last refusal, and
    // submitting it neither sets a new one nor sends.
    type("   ");
    share_->submit_share_input();
    EXPECT_FALSE(sheet().invalid);
    EXPECT_TRUE(world_.operations.empty());
}

TEST_F(ShareControllerTest, GranteeMenusSendTheGranteesOwnId) {
    open();
    sync::ItemAccess access = access_of(0);
    access.groups = {{"Ops", id_of(12), ItemPermission::View}};
    access.people = {person("lim@example.org", 60, ItemPermission::Edit, false),
                     person("full@example.org", 61, ItemPermission::View, true)};
    // Groups are listed before people: row 0 is Ops, row 1 the limited person at Edit and row 2
    // the full one. The menu calls below use these row numbers.
    open_sheet_with(access);
    // A limited person's Manage is muted: hover and click do nothing, the keys step over it.
    share_->open_share_menu(MenuSection::Grantee, 1);
    EXPECT_EQ(sheet().menu->highlighted, 1u);
    EXPECT_EQ(world_.focus.back(), "menu");
    share_->hover_menu_option(2);
    EXPECT_EQ(sheet().menu->highlighted, 1u);
    // From option 1 the next would be 2, the muted Manage, so the highlight goes on to 3.
    share_->step_share_menu(+1);
    EXPECT_EQ(sheet().menu->highlighted, 3u);
    share_->run_share_menu_option(MenuSection::Grantee, 1, ShareMenuOption::Manage);
    EXPECT_TRUE(sheet().menu);
    // The same level sends nothing and closes the menu.
    share_->run_share_menu_option(MenuSection::Grantee, 1, ShareMenuOption::Edit);
    EXPECT_FALSE(sheet().menu);
    EXPECT_EQ(world_.focus.back(), "share input");
    EXPECT_TRUE(world_.operations.empty());
    share_->open_share_menu(MenuSection::Grantee, 1);
    share_->confirm_share_menu();  // the highlighted Edit again
    EXPECT_TRUE(world_.operations.empty());

    // A removal carries View whatever level the person held, here Edit. The whole operation is
    // compared, so the level counts too.
    share_->run_share_menu_option(MenuSection::Grantee, 1, ShareMenuOption::Remove);
    ASSERT_EQ(world_.operations.size(), 1u);
    EXPECT_EQ(world_.operations[0].operation,
              (ShareOperation{ShareOperation::Kind::RemovePerson, ItemPermission::View,
                              ShareOperation::Grantee{sync::GranteeType::User, id_of(60)}}));
    // The answer ends the busy state, without which the next choice would be dropped. It returns
    // the same list, so row 0 is still Ops.
    world_.operations[0].port->apply_outcome(ShareAnswer(access));
    share_->run_share_menu_option(MenuSection::Grantee, 0, ShareMenuOption::Manage);
    ASSERT_EQ(world_.operations.size(), 2u);
    EXPECT_EQ(world_.operations[1].operation,
              (ShareOperation{ShareOperation::Kind::CircleLevel, ItemPermission::Manage,
                              ShareOperation::Grantee{sync::GranteeType::Group, id_of(12)}}));
    // A circle's "not_found" is not "nobody has that address".
    world_.operations[1].port->apply_outcome(std::unexpected(Error(Error::Server{"not_found"})));
    EXPECT_NE(sheet().error, translated("sharing.noAccount"));
}

TEST_F(ShareControllerTest, DownAndUpWalkGranteesThenInvitations) {
    world_.invitations = {invitation("i@example.org")};
    open();
    open_sheet_with(access_of(2));
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        share_->move_share_selection(+1);
        // The row number has meaning while the focus is on a row, so the input is recorded by
        // name.
        seen.push_back(sheet().focus == ShareFocus::Input ? "input"
                                                          : std::to_string(sheet().selected_row));
    }
    // Two grantees and one invitation share one numbering: 0 and 1 are the people, 2 is the
    // invitation, and the step after the last returns to the input. Stepping up from the input
    // wraps to row 2.
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2", "input"}));
    share_->move_share_selection(-1);
    EXPECT_EQ(sheet().selected_row, 2u);
    // Enter on a selected invitation opens its menu.
    share_->on_share_input_enter();
    ASSERT_TRUE(sheet().menu);
    EXPECT_EQ(sheet().menu->section, MenuSection::Invitation);
    // A menu counts rows within its own section: selected row 2 less the two grantees is
    // invitation 0.
    EXPECT_EQ(sheet().menu->row, 0u);
    share_->close_share_menu();
    EXPECT_FALSE(sheet().menu);
}

TEST_F(ShareControllerTest, ResendAndCancelEndWithInvitationsAndAReload) {
    world_.invitations = {invitation("i@example.org")};
    open();
    open_sheet_with(access_of(0));
    // Runs one resend to its end. Whatever the answer, it must release the sheet, read the
    // invitations once and ask for one new list; that list is answered here too, so the next call
    // starts with nothing pending from this one.
    const auto resend = [&](AccountResult<sync::BackupCopyOutcome> answer) {
        const std::size_t loads = world_.loads.size();
        const int reads = world_.invitation_reads;
        share_->run_share_menu_option(MenuSection::Invitation, 0, ShareMenuOption::Resend);
        // The fakes for resend and cancel do not touch the sheet, so here the controller itself
        // sets and clears the busy state.
        EXPECT_TRUE(sheet().busy);
        // While it runs, a second resend, a cancel or a submit does nothing.
        share_->run_share_menu_option(MenuSection::Invitation, 0,
                                      ShareMenuOption::CancelInvitation);
        EXPECT_TRUE(world_.cancels.empty());
        world_.resends.back().set_value(std::move(answer));
        pump();
        EXPECT_FALSE(sheet().busy);
        EXPECT_EQ(world_.loads.size(), loads + 1);
        EXPECT_EQ(world_.invitation_reads, reads + 1);
        world_.loads.back().set_value(access_of(0));
        pump();
    };
    resend(sync::BackupCopyOutcome{sync::BackupCopyOutcome::Shared{access_of(0)}});
    resend(sync::BackupCopyOutcome{sync::BackupCopyOutcome::Invited{invitation("i@example.org")}});
    EXPECT_EQ(world_.toasts,
              (std::vector<std::string>{"i@example.org already has an account and got the item",
                                        "Invitation resent to i@example.org"}));
    world_.toasts.clear();
    resend(std::unexpected(Error(Error::Offline{})));
    // The reload inside the helper has succeeded by now, and the error of the resend must still
    // stand.
    EXPECT_EQ(sheet().error, translated("errors.offline"));
    EXPECT_TRUE(world_.toasts.empty());

    // A cancel answered after the sheet closed: the result as a toast.
    for (const bool ok : {true, false}) {
        world_.toasts.clear();
        share_->run_share_menu_option(MenuSection::Invitation, 0,
                                      ShareMenuOption::CancelInvitation);
        share_->toggle_share_sheet();
        if (ok) {
            world_.cancels.back().set_value(AccountResult<void>{});
        } else {
            world_.cancels.back().set_value(std::unexpected(Error(Error::Offline{})));
        }
        pump();
        EXPECT_EQ(world_.toasts, (std::vector<std::string>{ok ? "Invitation canceled"
                                                              : translated("errors.offline")}));
        // A new sheet for the next pass, not busy although the cancel was started from the one
        // before.
        share_->toggle_share_sheet();
        EXPECT_FALSE(sheet().busy);
        world_.loads.back().set_value(access_of(0));
        pump();
    }
}

TEST_F(ShareControllerTest, WithoutTheAccountServiceASubmitAndARemoveFailAtOnce) {
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context{*framework::Application::instance(), scheduler};
    ShareServices services = session_share_services(context, nullptr);
    ShareServices fakes = world_.services();
    // These five are replaced so that a list can load and a valid address gets past the checks.
    // Starting an operation stays the program's own service, which has no account service to call.
    services.load_access = fakes.load_access;
    services.can_load = fakes.can_load;
    services.space_groups = fakes.space_groups;
    services.toast = fakes.toast;
    services.reference_email = fakes.reference_email;
    open(std::move(services));
    open_sheet_with(access_of(2));
    // A copy, compared at the end: a removal that fails must not have taken the person out of the
    // list.
    const auto before = d().share_list->grantees;
    type("new@example.org");
    share_->submit_share_input();
    pump();
    EXPECT_EQ(sheet().error, "Something went wrong. Try again.");
    EXPECT_FALSE(sheet().busy);
    share_->run_share_menu_option(MenuSection::Grantee, 0, ShareMenuOption::Remove);
    pump();
    EXPECT_EQ(sheet().error, "Something went wrong. Try again.");
    EXPECT_EQ(d().share_list->grantees, before);
}

TEST_F(ShareControllerTest, TheKeepSheetOpensForTheOwnAccountItemOnly) {
    vault_.model.account_role = 0;
    vault_.model.keep_hint = 1;
    open();
    EXPECT_EQ(share_->keep_count(), 0u);  // access count 1, no invitations
    // The menu and an empty share sheet are set by hand, to show that opening the keep sheet
    // closes both.
    d().menu_open = true;
    d().share_sheet = DetailsShareSheet{};
    share_->toggle_share_sheet();
    ASSERT_TRUE(d().keep_sheet);
    EXPECT_FALSE(d().share_sheet);
    EXPECT_FALSE(d().menu_open);
    EXPECT_EQ(d().keep_sheet->row_keys, (std::vector<std::string>{"keeper k@example.org"}));
    EXPECT_EQ(d().keep_sheet->generation, 1u);
    EXPECT_EQ(world_.focus, (std::vector<std::string>{"people", "keep input"}));
    // Hover moves the target; a click opens its menu, which a dismiss closes alone.
    share_->hover_keep_row(0);
    EXPECT_EQ(d().keep_sheet->target, 0u);
    // There is one keeper, so row 5 is past the end and no menu opens.
    share_->open_keep_entry_menu(5);
    EXPECT_FALSE(d().keep_sheet->row_menu_open);
    share_->open_keep_entry_menu(0);
    EXPECT_TRUE(d().keep_sheet->row_menu_open);
    share_->hover_keep_option(1);
    EXPECT_EQ(d().keep_sheet->menu_choice, 1u);
    EXPECT_EQ(details_->on_key(DetailsKey::Dismiss), KeyAnswer::Handled);
    EXPECT_TRUE(d().keep_sheet);
    EXPECT_FALSE(d().keep_sheet->row_menu_open);
    EXPECT_EQ(world_.focus.back(), "keep input");
    // Each dismiss closes one layer: the first took the row's menu, this one takes the sheet and
    // returns the focus to the view.
    EXPECT_EQ(details_->on_key(DetailsKey::Dismiss), KeyAnswer::Handled);
    EXPECT_FALSE(d().keep_sheet);
    EXPECT_EQ(world_.focus.back(), "view");

    world_.invitations = {invitation("a@x.org"), invitation("b@x.org")};
    // The item's own count of 1 adds nothing, as the 0 above showed, so the two invitations make
    // 2.
    EXPECT_EQ(share_->keep_count(), 2u);
    // Busy holds the menu shut.
    share_->open_keep_sheet();
    d().keep_sheet->busy = true;
    share_->open_keep_entry_menu(0);
    EXPECT_FALSE(d().keep_sheet->row_menu_open);
}

// Two separate reasons to refuse: first an access of 1, then an access of 2 with an account role
// of 1. In both cases neither the share sheet nor the keep sheet may open.
TEST_F(ShareControllerTest, NoSheetOpensBelowManageOrForAKeptItem) {
    vault_.model.access = 1;
    open();
    share_->toggle_share_sheet();
    EXPECT_FALSE(d().share_sheet);
    EXPECT_FALSE(d().keep_sheet);
    vault_.model.access = 2;
    vault_.model.account_role = 1;
    // Opened again so that the page reads the changed model.
    open();
    share_->toggle_share_sheet();
    EXPECT_FALSE(d().share_sheet);
    EXPECT_FALSE(d().keep_sheet);
}

}  // namespace
}  // namespace vorlamen::command::details
