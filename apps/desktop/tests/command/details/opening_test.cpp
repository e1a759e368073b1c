/*
 * Runs a whole command window on a fake window system and checks the ways an item's details page
 * opens: a key in the search field, the selected row, the strip button, an id, and the notice
 * banner. `unlock` writes a store, hands it to the session and reloads the window, so it comes
 * before anything that needs entries. Opening a received item also takes away its notice and
 * updates the stored record of seen ids, which the tests read back through the session's vault.
 * The last tests cover the banner and the home notices, including which one shows when several
 * apply.
 */
#include "command/details/opening.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <memory>
#include <set>

#include "../../design/design_fixture.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "command/details/details_page.h"
#include "command/details/details_source.h"
#include "command/entries/received.h"
#include "command/list/list_globals.h"
#include "command/notices/notice_actions.h"
#include "command/notices/notice_banner_view.h"
#include "command/row_actions/row_actions.h"
#include "command/window/command_window_view.h"
#include "design/tracked_text.h"
#include "session/backup/account_items.h"
#include "session/backup/backup_state.h"
#include "session/session.h"
#include "session/sync/sync_state.h"
#include "vault/crypto/code_text.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

namespace vorlamen::command::details {
namespace {

using vault::ItemGrantee;
using vault::ItemOwner;
using vault::ItemPermission;

// A page below the details page, as the security list is.
class BottomPage final : public ChildView {
  public:
    [[nodiscard]] ChildViewKind kind() const override { return ChildViewKind::SecurityList; }
    [[nodiscard]] QWidget* widget() override { return &widget_; }
    void focus() override {}

  private:
    // A member, so the widget lives exactly as long as the page that the window holds.
    QWidget widget_;
};

// Writes a server copy of `id` owned by `owner` and granted to `grantee`.
void write_server_row(vault::VaultStore& store, const vault::ItemId& id, ItemOwner owner,
                      ItemGrantee grantee) {
    vault::ServerItemRow row;
    row.id = id;
    row.version = 1;
    row.key_epoch = 1;
    row.ciphertext = vault::Bytes{1};
    row.author = vault::IdBytes{7};
    row.signature.fill(0x55);
    row.permission = ItemPermission::Edit;
    row.level = ItemPermission::Edit;
    row.item_key_epoch = 1;
    row.grantee_key_epoch = 1;
    row.wrapped_key.enc.fill(0x11);
    row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
    row.granted_by = vault::IdBytes{8};
    row.access_signature.fill(0x66);
    row.updated_at = 10;
    row.owner = owner;
    row.access_count = 2;
    row.grantee = grantee;
    ASSERT_TRUE(vault::upsert_server_item(store, row, true).has_value());
}

// Owns the window view and keeps the items that `unlock` saves, so that tests can refer to them by
// id.
class OpeningTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // The globals and the session go in before the window opens, since the window is built on
        // this context. Animations are turned off, so tests don't have to wait for a window to
        // finish moving.
        context_.globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_session(context_);
        install_page_request(context_);
        // Opened without a parent, so the fixture owns the view and has to destroy it itself.
        view_.reset(CommandWindow::open(context_, nullptr));
        view_->show();
    }
    // The view goes first, while the context it was opened with still exists.
    void TearDown() override { view_.reset(); }

    // Unlocks a vault of a login, a note and, when `shared`, a login someone else shared with
    // the account; the "received" record then holds `seen` (none: no record).
    void unlock(bool shared = false,
                std::optional<std::set<vault::ItemId>> seen = std::set<vault::ItemId>{}) {
        // The store is a local until it is moved into the session, so all the writes of this
        // method come before `open_session`. Later reads and writes go through `with_store`.
        vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", account_);
        login_ = vault::testing::login_item("Bank", "correct horse battery staple 9!");
        ASSERT_TRUE(vault::save_item(store, login_).has_value());
        note_ = vault::testing::note_item("Mail");
        ASSERT_TRUE(vault::save_item(store, note_).has_value());
        // Made in both cases but saved just when `shared`. Without that its id belongs to no
        // entry.
        gift_ = vault::testing::login_item("Gift", "a shared secret 7?");
        if (shared) {
            ASSERT_TRUE(vault::save_item(store, gift_).has_value());
            // Owned by user 9 and granted to this account: that difference is what makes the item
            // a received one.
            write_server_row(store, gift_.id, {ItemOwner::Kind::User, vault::IdBytes{9}},
                             {ItemGrantee::Kind::User, account_.row.id});
            // Stores a sync position, so the vault looks like one that has already synced. The
            // reload needs that before it fills in a missing record by itself.
            ASSERT_TRUE(vault::write_sync_cursor(store, 4).has_value());
        }
        // An empty set and none are different cases: the empty set writes a record in which
        // nothing is seen yet, so the gift is announced, while none leaves the store without a
        // record.
        if (seen) {
            ASSERT_TRUE(write_seen_received(store, *seen).has_value());
        }
        open_session(context_, std::move(store));
        // The entries and the received notices come from this reload; opening the session alone is
        // not enough for the tests.
        view_->reload_vault_view();
    }
    // Runs `step` while the session's vault is held. ASSERT needs a function that returns nothing,
    // so callers bring results out through captured variables.
    template <class Step>
    void with_store(Step step) {
        const Session* session = context_.globals().find<Session>();
        auto guard = session->vault->lock();
        ASSERT_TRUE(guard.has_value());
        step(guard->store());
    }
    // None means that no record is stored, an empty set that one exists with no ids in it. Tests
    // compare against both.
    std::optional<std::set<vault::ItemId>> seen_record() {
        std::optional<std::set<vault::ItemId>> seen;
        with_store([&](vault::VaultStore& store) { seen = read_seen_received(store).value(); });
        return seen;
    }
    // Compared before and after a call to show that it wrote nothing, even where the stored
    // content would look the same either way.
    std::uint64_t change_count() {
        std::uint64_t count = 0;
        with_store([&](vault::VaultStore& store) { count = store.change_count(); });
        return count;
    }
    // Null when no child view is shown and also when the top one is another kind of page, so it
    // answers whether details are on top.
    DetailsView* shown() {
        auto* page = dynamic_cast<DetailsPage*>(shown_child_view(view_->record()));
        return page != nullptr ? page->view() : nullptr;
    }
    // Throws when the item isn't listed, which fails the test at the lookup instead of opening a
    // wrong row.
    std::size_t entry_index(const vault::ItemId& id) {
        return view_->record().entries->index_of(id).value();
    }
    // Reads the selection the way the window does, with an index past the end brought back to the
    // last row. None when the selected row has no entry.
    std::optional<vault::ItemId> selected_item() {
        const ListEntry* entry = row_entry(view_->record(), clamped_selection(view_->record()));
        return entry != nullptr ? std::optional(entry->id) : std::nullopt;
    }

    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    vault::Item login_;
    vault::Item note_;
    vault::Item gift_;
    std::unique_ptr<CommandWindowView> view_;
};

TEST_F(OpeningTest, RightAtTheEndOfTheSearchOpensTheSelectedEntry) {
    unlock();
    select_list_row(view_->record(), ListRowTarget::item_row(login_.id));
    view_->search_field()->setFocus();
    // The search field is empty, so its caret is already at the end, where Right opens the entry
    // instead of moving the caret.
    QTest::keyClick(view_->search_field(), Qt::Key_Right);
    DetailsView* page = shown();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shown_child_view(view_->record())->kind(), ChildViewKind::Details);
    const Details& state = page->controller().state();
    EXPECT_EQ(state.item_id, login_.id);
    // Checked before the index is used below. The login opens with its password row selected.
    ASSERT_LT(state.selected_row, state.model.rows.size());
    EXPECT_EQ(state.model.rows[state.selected_row].field, DetailField::Password);
}

TEST_F(OpeningTest, AnotherItemReplacesThePageAboveABottomPage) {
    unlock();
    push_child_view(view_->record(), std::make_unique<BottomPage>());
    ASSERT_TRUE(open_item(*view_, context_, entry_index(login_.id)));
    // The second open swaps the details page on top and leaves the page below alone, so the stack
    // stays at two instead of growing to three.
    ASSERT_TRUE(open_item_by_id(*view_, context_, note_.id));
    const auto& children = view_->record().child_views;
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->kind(), ChildViewKind::SecurityList);
    EXPECT_EQ(children[1]->kind(), ChildViewKind::Details);
    EXPECT_EQ(shown()->controller().state().item_id, note_.id);
    // The banner's open puts the list's selection on the item too.
    EXPECT_EQ(selected_item(), note_.id);
}

TEST_F(OpeningTest, NothingOpensPastTheEntriesOrWhileLocked) {
    ::testing::internal::CaptureStderr();
    // Before `unlock` there is no vault, so each way in must refuse. The captured error output
    // shows that they do so quietly.
    EXPECT_FALSE(open_item(*view_, context_, 0));
    EXPECT_FALSE(open_selected_row(*view_, context_));
    EXPECT_FALSE(open_item_by_id(*view_, context_, vault::ItemId{}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    unlock();
    // The entry count is the first index past the end, the closest one that has to be refused.
    EXPECT_FALSE(open_item(*view_, context_, view_->record().entries->size()));
    EXPECT_EQ(shown_child_view(view_->record()), nullptr);
}

TEST_F(OpeningTest, SelectedRowOpensItsEntry) {
    unlock();
    select_list_row(view_->record(), ListRowTarget::item_row(note_.id));
    ASSERT_EQ(selected_item(), note_.id);
    // Past the end counts as the last row.
    view_->record().selected_index = window_rows(view_->record()).size() + 3;
    const std::optional<vault::ItemId> last = selected_item();
    ASSERT_TRUE(last.has_value());
    ASSERT_TRUE(open_selected_row(*view_, context_));
    EXPECT_EQ(shown()->controller().state().item_id, *last);

    // The row actions' details button opens the row selected when it is clicked.
    ASSERT_TRUE(remove_child_view(view_->record(), ChildViewKind::Details));
    select_list_row(view_->record(), ListRowTarget::item_row(note_.id));
    click_strip_button(view_->record(), *view_, StripState{}, "details", false);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->controller().state().item_id, note_.id);
}

TEST_F(OpeningTest, SelectListRowTargets) {
    unlock();
    CommandWindow& record = view_->record();
    // Rows that aren't entries can come before the entries, so the cases count from this index and
    // not from 0.
    const std::size_t first = first_entry_row(*record.rebuild());
    struct Case {
        const char* name;
        std::size_t before;
        ListRowTarget target;
        // None: the row of `note_`.
        std::optional<std::size_t> after;
    };
    const vault::ItemId unknown = vault::testing::note_item("elsewhere").id;
    // Each case starts on a row that shows its effect: the unknown item starts on the second
    // entry, so staying differs from falling back to the first, and "first item" starts there too,
    // so it has to move.
    const Case cases[] = {
        {"item", first, ListRowTarget::item_row(note_.id), std::nullopt},
        {"unknown item stays", first + 1, ListRowTarget::item_row(unknown), first + 1},
        {"first item", first + 1, ListRowTarget::first_item(), first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.selected_index = c.before;
        select_list_row(record, c.target);
        if (c.after) {
            EXPECT_EQ(record.selected_index, *c.after);
        } else {
            EXPECT_EQ(selected_item(), note_.id);
        }
    }
    // A quick action that is not listed leaves the selection as it was.
    bool listed = false;
    for (const ListRow& row : window_rows(record)) {
        listed = listed || (row.quick_action && row.action == QuickAction::NewLoginWithCode);
    }
    // Skipped when the action happens to be listed, because selecting it would then rightly move
    // the selection.
    if (!listed) {
        record.selected_index = first + 1;
        select_list_row(record, ListRowTarget::action_row(QuickAction::NewLoginWithCode));
        EXPECT_EQ(record.selected_index, first + 1);
    }
}

TEST_F(OpeningTest, AReceivedItemIsRememberedOnceAndStaleIdsGo) {
    const vault::ItemId stale = vault::testing::note_item("no longer shared").id;
    // The record starts with an id that is no longer received, and the gift is missing from it. So
    // the gift is announced, and the stale id should go at the next write.
    unlock(true, std::set<vault::ItemId>{stale});
    ASSERT_EQ(view_->record().received_notices.size(), 1u);
    EXPECT_EQ(view_->record().received_notices[0].item_id, gift_.id);

    ASSERT_TRUE(open_item(*view_, context_, entry_index(gift_.id)));
    EXPECT_TRUE(view_->record().received_notices.empty());
    // The stale id is dropped in the same write that adds the gift, since the record keeps just
    // ids that are still received.
    EXPECT_EQ(seen_record(), std::set<vault::ItemId>{gift_.id});

    // Opened again: no longer unseen, so nothing is read or written.
    const std::uint64_t before = change_count();
    ASSERT_TRUE(open_item(*view_, context_, entry_index(gift_.id)));
    EXPECT_EQ(change_count(), before);
}

TEST_F(OpeningTest, AnIdNotListedIsOnlyRemembered) {
    unlock(true);
    CommandWindow& record = view_->record();
    ASSERT_EQ(record.received_notices.size(), 1u);
    // Announced but not among the entries, as an item gone since the reload.
    const vault::ItemId away = vault::testing::note_item("gone since").id;
    // A copy of the gift's notice is given the id of an item that isn't listed, which makes two
    // notices of which one leads nowhere.
    record.received_notices.push_back(record.received_notices[0]);
    record.received_notices.back().item_id = away;
    const std::uint64_t before = change_count();
    // The open fails, yet the notice for that id still goes, so a banner can't stay on an item
    // that no longer exists. The gift's notice is untouched.
    EXPECT_FALSE(open_item_by_id(*view_, context_, away));
    EXPECT_EQ(shown_child_view(record), nullptr);
    ASSERT_EQ(record.received_notices.size(), 1u);
    EXPECT_EQ(record.received_notices[0].item_id, gift_.id);
    // Not received, so the record stays as it was.
    EXPECT_EQ(change_count(), before);
    EXPECT_EQ(seen_record(), std::set<vault::ItemId>{});
}

TEST_F(OpeningTest, TheRecordIsWrittenOnlyWhenItMust) {
    // Starts without a record, so the first check below sees what the reload itself wrote.
    unlock(true, std::nullopt);
    with_store([&](vault::VaultStore& store) {
        // The reload wrote the record with every received id once the first sync ended.
        ASSERT_EQ(read_seen_received(store).value(), std::set<vault::ItemId>{gift_.id});
        ASSERT_TRUE(write_seen_received(store, {gift_.id}).has_value());
        // The result tells whether something was written. The gift is already recorded and no id
        // is stale, so a write would change nothing.
        EXPECT_EQ(record_seen_received(store, gift_.id), false);
        // Not received: nothing written.
        EXPECT_EQ(record_seen_received(store, login_.id), false);
        // A stale id makes it write, keeping only received ones.
        ASSERT_TRUE(write_seen_received(store, {gift_.id, note_.id}).has_value());
        EXPECT_EQ(record_seen_received(store, gift_.id), true);
        EXPECT_EQ(read_seen_received(store).value(), std::set<vault::ItemId>{gift_.id});
    });
}

TEST_F(OpeningTest, NoRecordMeansNothingToWrite) {
    // A second store that no session or window loads, so no reload can create the record behind
    // the test's back.
    vault::VaultStore store = vault::testing::create_store(dir_ / "lone.sqlite", account_);
    gift_ = vault::testing::login_item("Gift", "a shared secret 7?");
    ASSERT_TRUE(vault::save_item(store, gift_).has_value());
    write_server_row(store, gift_.id, {ItemOwner::Kind::User, vault::IdBytes{9}},
                     {ItemGrantee::Kind::User, account_.row.id});
    // False is a success without a write, not an error. The check after it shows that the call
    // didn't create a record either.
    EXPECT_EQ(record_seen_received(store, gift_.id), false);
    EXPECT_FALSE(read_seen_received(store).value().has_value());
}

TEST_F(OpeningTest, AnAccountItemLoadsThePeopleAnOrdinaryOneDoesNot) {
    unlock();
    std::array<std::uint8_t, vault::code_payload_bytes> bytes{};
    bytes.fill(0x42);
    vault::Item code = vault::testing::note_item("");
    // Content for an account item, built from this account's own email and a code formatted from
    // fixed bytes.
    code.content = vault::AccountCode{vault::SecretString(account_.row.email),
                                      vault::format_secret_key(bytes, vault::recovery_code_prefix)};
    with_store(
        [&](vault::VaultStore& store) { ASSERT_TRUE(vault::save_item(store, code).has_value()); });
    // Saved straight into the open store, so the window has to reload before the item can be found
    // by id.
    view_->reload_vault_view();
    const auto people_loaded = [this] {
        const people::People* found = context_.globals().find<people::People>();
        return found != nullptr && found->people.has_value();
    };
    ASSERT_FALSE(people_loaded());
    // The ordinary item goes first: once the people are loaded, a later check could no longer show
    // that this open had left them alone.
    ASSERT_TRUE(open_item_by_id(*view_, context_, login_.id));
    EXPECT_FALSE(people_loaded());
    ASSERT_TRUE(open_item_by_id(*view_, context_, code.id));
    EXPECT_EQ(shown()->controller().state().model.account_role, 0);
    EXPECT_TRUE(people_loaded());
}

TEST_F(OpeningTest, TheWindowOwnsItsActionFlags) {
    unlock();
    CommandWindow& record = view_->record();
    // The flags are worked out on request and kept in the window's record, one entry per item
    // asked about so far.
    ASSERT_TRUE(item_action_flags(context_, record.action_flags, login_.id).has_value());
    EXPECT_EQ(record.action_flags.size(), 1u);
    // Locking empties them, so nothing learned about an item outlasts the unlocked vault.
    clear_for_lock(record);
    EXPECT_EQ(record.action_flags.size(), 0u);
}

// The banner's widgets after the queued steps of a click have run.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The label names are built from the banner's object name, which changes with the kind of notice.
// For the received one, "-title" finds "received-notice-title".
QString banner_line(const NoticeBannerView& banner, const char* suffix) {
    const auto* label =
        banner.findChild<QLabel*>(banner.objectName() + QString::fromLatin1(suffix));
    return label != nullptr ? label->text() : QString();
}

// The assertion ends just this helper, so after a missing button the test goes on and its later
// checks fail as well.
void click_banner(NoticeBannerView& banner, const char* id) {
    auto* button = banner.findChild<QAbstractButton*>(QString::fromLatin1(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

TEST_F(OpeningTest, TheReceivedBannerOpensTheItemAndRemembersIt) {
    i18n::set_current_locale("en");
    unlock(true);
    view_->refresh();
    NoticeBannerView& banner = *view_->notice_banner();
    ASSERT_TRUE(banner.isVisible());
    EXPECT_EQ(banner.objectName(), QStringLiteral("received-notice"));
    // Just the ending is compared, which leaves the sender's name in front of it open.
    EXPECT_TRUE(banner_line(banner, "-title").endsWith(QStringLiteral(" shared an item with you")));
    // The item's title and the permission from the server row, joined into one line.
    EXPECT_EQ(banner_line(banner, "-detail"), QStringLiteral("Gift · Can edit"));
    // Refreshes that change nothing leave its widgets alone.
    const int builds = banner.builds();
    view_->refresh();
    view_->refresh_notices();
    EXPECT_EQ(banner.builds(), builds);

    click_banner(banner, "received-open");
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->controller().state().item_id, gift_.id);
    EXPECT_EQ(selected_item(), gift_.id);
    EXPECT_EQ(seen_record(), std::set<vault::ItemId>{gift_.id});
    EXPECT_FALSE(banner.isVisible());
}

TEST_F(OpeningTest, OpenOnAnItemGoneOnlyDismissesAndTheCrossRemembers) {
    i18n::set_current_locale("en");
    unlock(true);
    CommandWindow& record = view_->record();
    const vault::ItemId away = vault::testing::note_item("gone since").id;
    // The first notice is the one the banner shows, so the copy goes in at the front, ahead of the
    // gift's.
    record.received_notices.insert(record.received_notices.begin(), record.received_notices[0]);
    record.received_notices.front().item_id = away;
    // The notices were changed behind the window's back; the rebuild makes the banner take them
    // in.
    view_->rebuild_list();
    NoticeBannerView& banner = *view_->notice_banner();
    ASSERT_TRUE(banner.isVisible());

    click_banner(banner, "received-open");
    EXPECT_EQ(shown_child_view(record), nullptr) << "nothing to open";
    ASSERT_EQ(record.received_notices.size(), 1u);
    // The older notice shows next; its cross writes the record and the banner goes.
    ASSERT_TRUE(banner.isVisible());
    // The cross counts as having seen the item: it writes the same record as opening does, but no
    // page opens.
    click_banner(banner, "received-dismiss");
    EXPECT_TRUE(record.received_notices.empty());
    EXPECT_EQ(seen_record(), std::set<vault::ItemId>{gift_.id});
    EXPECT_EQ(shown_child_view(record), nullptr);
    EXPECT_FALSE(banner.isVisible());
}

TEST_F(OpeningTest, APendingRecoveryTakesTheBannerWhileItLasts) {
    i18n::set_current_locale("en");
    unlock(true);
    // The sync state has to be among the globals before a status is published to it.
    context_.globals().set(syncing::Syncing{});
    syncing::SyncStatus status;
    // The received notice is still waiting, so this also shows that a recovery goes before it. The
    // date can't be parsed, and the detail line then shows the text as it came.
    status.recovery = sync::PendingRecovery{vault::IdBytes{1}, "", "not a date"};
    syncing::publish_sync_status(context_, status);
    NoticeBannerView& banner = *view_->notice_banner();
    ASSERT_TRUE(banner.isVisible());
    EXPECT_EQ(banner.objectName(), QStringLiteral("recovery-notice"));
    EXPECT_EQ(banner_line(banner, "-title"),
              QStringLiteral("A recovery of your account was started"));
    EXPECT_EQ(banner_line(banner, "-detail"),
              QStringLiteral("If it wasn't you, cancel it now. Otherwise it can be finished "
                             "from not a date."));
    // Without the account service the cancel starts nothing.
    click_banner(banner, "recovery-cancel");
    EXPECT_FALSE(view_->record().recovery_busy);
    // The label is a child widget of the button, not the button's own text. Both are looked up on
    // each call, since a refresh may have replaced them.
    const auto button_label = [&] {
        auto* button = banner.findChild<QAbstractButton*>(QStringLiteral("recovery-cancel"));
        auto* label = button != nullptr ? button->findChild<design::TrackedText*>() : nullptr;
        return label != nullptr ? label->text() : QString();
    };
    EXPECT_EQ(button_label(), QStringLiteral("Cancel recovery"));
    // While a cancel runs the button says so.
    view_->record().recovery_busy = true;
    view_->refresh();
    EXPECT_EQ(button_label(), QStringLiteral("Canceling…"));
    view_->record().recovery_busy = false;

    // Once it is gone the received item's banner is back.
    syncing::publish_sync_status(context_, syncing::SyncStatus{});
    EXPECT_EQ(banner.objectName(), QStringLiteral("received-notice"));
    // A search leaves the home state: no banner.
    view_->record().search_text = QStringLiteral("Bank");
    view_->rebuild_list();
    EXPECT_FALSE(banner.isVisible());
}

TEST_F(OpeningTest, AKeepingRequestGetsItsBarAndTheAnswerReportsBack) {
    i18n::set_current_locale("en");
    unlock();
    backup::State asking = backup::empty_backup_state();
    asking.backup = sync::Backup{};
    sync::VerifiedPerson ana;
    ana.id = vault::IdBytes{4};
    ana.email = "ana@example.org";
    ana.name = "Ana Maria Souza";
    asking.backup->keeping = {{ana, false, vault::IdBytes{5}}};
    // The window isn't refreshed by hand after this: the bar has to appear because the window
    // watches the backup state.
    backup::set_backup_state(context_, std::move(asking));
    QWidget* block = view_->list_view()->notice_block();
    auto* text = block->findChild<design::TextLabel*>(QStringLiteral("home-notice0-text"));
    ASSERT_NE(text, nullptr) << "the observer brought the bar";
    EXPECT_EQ(text->text(), QStringLiteral("Ana Maria Souza asked you to keep a spare key."));
    auto* accept = block->findChild<QWidget*>(QStringLiteral("home-notice-agree0"));
    ASSERT_NE(accept, nullptr);
    // Each toast raises the generation, so comparing it before and after counts toasts without
    // reading their text. No toast state yet counts as 0.
    const auto toasts = [&] {
        const auto* toast = context_.globals().find<window::ToastState>();
        return toast != nullptr ? toast->generation : 0;
    };
    const std::uint64_t before = toasts();
    // Without the account service the answer fails at once; a toast says why.
    QTest::mouseClick(accept, Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    EXPECT_EQ(toasts(), before + 1);
    // The failed answer must clear its busy mark and leave the button in place, or the request
    // could not be answered again.
    EXPECT_FALSE(notice_busy(view_->record(), ana.id));
    EXPECT_NE(block->findChild<QWidget*>(QStringLiteral("home-notice-agree0")), nullptr);
    // The toast window is the run's; it goes with the context it draws from.
    if (const auto* toast = context_.globals().find<window::ToastState>()) {
        // Deleting a null pointer does nothing, so there is no need to check whether the window
        // still exists.
        delete toast->window.data();
    }
}

}  // namespace
}  // namespace vorlamen::command::details
