/*
 * Runs the list's item operations against a shown command window and a vault file on disk, then
 * checks each result in up to three places: the toast, the window's record and the stored rows.
 * The fixture hands its store to the session, so later reads go through the session's lock or
 * through raw queries on the file. Tests name items by their place in ids_ and turn that into a
 * list position when they need one. A write does not count as visible in the list here until
 * reload_vault_view has run, so the tests reload before they read an entry's new state. The later
 * tests go through the details page and the pin setting, where the page is fetched again once an
 * operation may have replaced it.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <string>
#include <vector>

#include "../design/design_fixture.h"
#include "account/accounts.h"
#include "base/actions/actions.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "base/prefs/prefs.h"
#include "command/details/details_events.h"
#include "command/details/details_page.h"
#include "command/generator/generator_page.h"
#include "command/list/list_globals.h"
#include "command/row_actions/bulk_actions.h"
#include "command/trash_move/trash_actions.h"
#include "command/window/command_window_view.h"
#include "design/menu.h"
#include "session/session.h"
#include "sync/account/account_service.h"
#include "vault/base/encoding.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

namespace vorlamen::command {
namespace {

namespace vt = vault::testing;

// The window over an unlocked vault of four notes: "a" to "c" in the list, "t" in the trash.
class ListItemOperationsTest : public design::testing::DesignTest {
  protected:
    // Shared with the context's globals, so that a test can read back what the window asked of the
    // window system.
    std::shared_ptr<window::testing::FakeWindowSystem> system_ =
        std::make_shared<window::testing::FakeWindowSystem>();
    // The globals, session and key map go in before the window opens on the same context. The
    // vault is filled and unlocked after that, so the list needs the reload at the end to show the
    // four notes.
    void SetUp() override {
        DesignTest::SetUp();
        context_.globals().set(window::WindowSystemChoice{system_});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_session(context_);
        install_page_request(context_);
        ASSERT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
        view_.reset(CommandWindow::open(context_, nullptr));
        view_->show();
        vault::VaultStore store = vt::create_store(path_, account_);
        for (const char* title : {"a", "b", "c", "t"}) {
            vault::Item item = vt::note_item(title);
            EXPECT_TRUE(vault::save_item(store, item).has_value());
            // Pushed in title order, which fixes the numbers used in every test: 0 is "a", 1 is
            // "b", 2 is "c" and 3 is "t".
            ids_.push_back(item.id);
        }
        EXPECT_TRUE(vault::trash_item(store, ids_[3], 5).has_value());
        // The store is moved from here, so the local one must not be used again. Tests that need
        // it later lock the session's vault.
        open_session(context_, std::move(store));
        view_->reload_vault_view();
    }
    // The toast is a window of its own, reached through the globals rather than through view_, so
    // it is deleted separately. Deleting null does nothing, which covers a test whose toast is
    // already gone.
    void TearDown() override {
        if (const auto* state = context_.globals().find<window::ToastState>()) {
            delete state->window.data();
        }
        view_.reset();
    }

    CommandWindow& record() { return view_->record(); }
    // Looks the position up afresh on each call, since a reload can give an item another place. An
    // id that is not in the list makes value() throw, which fails the test.
    std::size_t index_of(std::size_t item) {
        return record().entries->index_of(ids_[item]).value();
    }
    // Gives the toast's message as plain text. No toast state, a closed toast window and a window
    // of another type all give "", so an empty result stands for "nothing was shown".
    std::string toast_title() const {
        const auto* state = context_.globals().find<window::ToastState>();
        if (state == nullptr || state->window.isNull()) {
            return "";
        }
        const auto* toast = qobject_cast<const toast::ToastView*>(state->window.data());
        return toast != nullptr ? toast->toast().message.toStdString() : "";
    }
    // Makes the database itself refuse the item: the trigger aborts each UPDATE of that one row
    // with an error, while other rows, inserts and deletes go on as before. The item's number is
    // part of the trigger's name, so two items can be refused in one test. Refusing the same item
    // twice would clash on that name.
    void refuse_writes_to(std::size_t item) {
        const std::string hex = vault::encode_hex(ids_[item].span());
        vt::raw_exec(path_, "CREATE TRIGGER refuse" + std::to_string(item) +
                                " BEFORE UPDATE ON items WHEN OLD.id = X'" + hex +
                                "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    // Reads the file directly, so it sees what was stored and not what the window believes. NULL
    // comes back as "-", which is how the tests spell "not in the trash". The column name is
    // pasted into the SQL and must be a plain literal.
    std::string column(std::size_t item, const char* name) {
        return vt::raw_query(path_, std::string("SELECT coalesce(") + name + ", '-') FROM items " +
                                        "WHERE id = X'" + vault::encode_hex(ids_[item].span()) +
                                        "'");
    }

    // The order of these members matters: path_ is built from dir_, and members are destroyed in
    // reverse, so the directory outlives the window that works on files in it.
    vt::TempDir dir_;
    std::filesystem::path path_ = dir_.path() / "vault.sqlite";
    vt::TestAccount account_ = vt::make_account();
    std::vector<vault::ItemId> ids_;
    // Reset in TearDown, while the context's globals are still there.
    std::unique_ptr<CommandWindowView> view_;
};

TEST_F(ListItemOperationsTest, ConfirmingATrashPromptCountsWhatWent) {
    // All four are offered on purpose, the trashed one included, to show that the prompt filters
    // its input: 4 go in and 3 ids are kept.
    const std::vector<std::size_t> all = {index_of(0), index_of(1), index_of(2), index_of(3)};
    ASSERT_TRUE(ask_trash(record(), all));
    ASSERT_EQ(record().trash_prompt->ids.size(), 3u) << "the trashed entry is left out";
    // One of the two selected items will be refused. The selection is emptied all the same,
    // because at least one item of the prompt did move.
    record().multi_selection = {ids_[0], ids_[1]};
    // Set after the prompt was made, so the refusal comes at the write. Of the 3 ids in the prompt
    // "b" fails, which leaves the 2 the toast must name.
    refuse_writes_to(1);
    ::testing::internal::CaptureStderr();
    confirm_trash(*view_, context_);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(toast_title(), "2 items in the trash for 30 days.");
    // The toast counts successes only, so the log is where the refused item shows up.
    EXPECT_NE(log.find("vorlamen: could not move the item to the trash: "), std::string::npos);
    EXPECT_FALSE(record().trash_prompt);
    EXPECT_TRUE(record().multi_selection.empty());
    EXPECT_EQ(column(0, "trashed_at"), column(2, "trashed_at")) << "one time per confirmation";
    // "b" is untouched in the file: one refusal neither stops the others nor leaves a half-made
    // change.
    EXPECT_EQ(column(1, "trashed_at"), "-");
}

TEST_F(ListItemOperationsTest, AFullyRefusedTrashKeepsTheSelectionAndShowsNothing) {
    const std::vector<std::size_t> one = {index_of(1)};
    ASSERT_TRUE(ask_trash(record(), one));
    record().multi_selection = {ids_[1]};
    // The prompt's only item is refused, so 0 of 1 moves. That is the border between this case and
    // the partly refused one: no toast, and the selection of 1 stays.
    refuse_writes_to(1);
    ::testing::internal::CaptureStderr();
    confirm_trash(*view_, context_);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(toast_title(), "");
    EXPECT_EQ(record().multi_selection.size(), 1u);
    EXPECT_FALSE(record().trash_prompt) << "the prompt is used up all the same";
}

TEST_F(ListItemOperationsTest, FavouriteManyCountsOnlyTheItemsItChanged) {
    favorite_many(*view_, context_, std::vector{ids_[0], ids_[1]}, true);
    EXPECT_EQ(toast_title(), "2 items in favorites.");
    // "a" and "b" are favourites already, so 1 of the 3 ids changes and the toast takes its
    // singular form.
    favorite_many(*view_, context_, std::vector{ids_[0], ids_[1], ids_[2]}, true);
    EXPECT_EQ(toast_title(), "Item in favorites.");
    // By now all three are favourites, so turning them off changes 3.
    favorite_many(*view_, context_, std::vector{ids_[0], ids_[1], ids_[2]}, false);
    EXPECT_EQ(toast_title(), "3 items out of favorites.");
}

TEST_F(ListItemOperationsTest, ArchivingTogglesTheSelectionWithItsToast) {
    // "b" archived first: archiving "a" and "b" then changes "a" only.
    toggle_archive(*view_, context_, std::vector{index_of(1)});
    EXPECT_EQ(toast_title(), "Moved to the archive.");
    // The toggle takes list positions, and the direction depends on the entries' archived marks,
    // so the list must know about "b" before the next call.
    view_->reload_vault_view();
    record().multi_selection = {ids_[0], ids_[1]};
    // A mixed selection goes one way and is not flipped item by item: "a" is live, so the toggle
    // archives, and "b" stays archived. Flipping each would have brought "b" back here.
    toggle_archive(*view_, context_, std::vector{index_of(0), index_of(1)});
    EXPECT_EQ(toast_title(), "1 items moved to the archive.");
    EXPECT_TRUE(record().multi_selection.empty());
    view_->reload_vault_view();
    // Alone, "b" is a fully archived selection, so the same call now takes it out of the archive.
    toggle_archive(*view_, context_, std::vector{index_of(1)});
    EXPECT_EQ(toast_title(), "Back in the list.");
    view_->reload_vault_view();
    EXPECT_FALSE((*record().entries)[index_of(1)].archived);
    EXPECT_TRUE((*record().entries)[index_of(0)].archived);
}

TEST_F(ListItemOperationsTest, RestoringAndDeletingForGoodFromTheTrash) {
    // A copy, not a reference, so the entry keeps its trashed state whatever happens to the list.
    const ListEntry trashed = (*record().entries)[index_of(3)];
    ASSERT_TRUE(trashed.trashed);
    // The entry's state picks the operation: a trashed one is restored.
    restore_from_trash_or_duplicate(*view_, context_, trashed);
    EXPECT_EQ(toast_title(), "Restored from the trash.");
    EXPECT_EQ(column(3, "trashed_at"), "-");

    // Only a managed entry in the trash may be deleted for good.
    view_->reload_vault_view();
    EXPECT_FALSE(ask_delete_for_good(record(), ids_[3]));
    const std::vector<std::size_t> one = {index_of(3)};
    // Goes through the ordinary trash prompt again, so the entry reaches the trash as it would in
    // use. The reload after it lets the next question see the entry as trashed.
    ASSERT_TRUE(ask_trash(record(), one));
    confirm_trash(*view_, context_);
    view_->reload_vault_view();
    // Set by hand to show that asking the question also closes an open menu.
    record().open_menu = CommandMenuKind::Item;
    ASSERT_TRUE(ask_delete_for_good(record(), ids_[3]));
    EXPECT_FALSE(record().open_menu);
    EXPECT_EQ(record().purge_prompt->title, QStringLiteral("t"));
    // The prompt is only data in the record. The refresh builds the panel from it, so the panel is
    // looked up afterwards.
    view_->refresh();
    ASSERT_NE(view_->purge_panel(), nullptr);
    EXPECT_EQ(view_->purge_panel()->findChild<QWidget*>(QStringLiteral("dialog-panel"))->width(),
              400);
    // The server never had the item: it goes here, at once.
    confirm_delete_for_good(*view_, context_);
    EXPECT_EQ(toast_title(), "Deleted for good.");
    // Counts the row itself: a deletion that merely marked the item would still give "1".
    EXPECT_EQ(vt::raw_query(path_, "SELECT count(*) FROM items WHERE id = X'" +
                                       vault::encode_hex(ids_[3].span()) + "'"),
              "0");
    EXPECT_FALSE(record().purge_prompt);
}

TEST_F(ListItemOperationsTest, TheDetailsPageTrashesAndCopiesItsItem) {
    ASSERT_TRUE(details::open_details_page(*view_, context_, ids_[0], nullptr));
    auto* page = dynamic_cast<details::DetailsView*>(shown_child_view(record())->widget());
    ASSERT_NE(page, nullptr);

    details::DetailsEvent duplicate;
    duplicate.tag = details::DetailsEventTag::Duplicate;
    duplicate.item = ids_[0];
    details::on_details_event(*view_, context_, duplicate);
    EXPECT_EQ(toast_title(), "Copy saved to your items.");
    // Four notes from the set-up, the trashed one among them, and the copy.
    EXPECT_EQ(vt::raw_query(path_, "SELECT count(*) FROM items"), "5");

    // Duplicating moves on to the copy's page, so the earlier pointer may no longer be the shown
    // page and is fetched anew.
    page = dynamic_cast<details::DetailsView*>(shown_child_view(record())->widget());
    ASSERT_NE(page, nullptr);
    // Held by value, because the page and its state are gone by the time the id is looked up in
    // the list.
    const vault::ItemId shown = page->controller().state().item_id;
    EXPECT_NE(shown, ids_[0]) << "the copy's page opens";
    // Stands in for the open confirmation, so that the hook can be called without going through
    // the card.
    page->controller().state().confirm_trash = true;
    page->controller().hooks().trash_shown_item();
    EXPECT_EQ(toast_title(), "In the trash for 30 days.");
    // The pages may close through posted events, so these must run before the check that nothing
    // is shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown_child_view(record()), nullptr) << "the pages close";
    view_->reload_vault_view();
    EXPECT_TRUE((*record().entries)[*record().entries->index_of(shown)].trashed);
}

TEST_F(ListItemOperationsTest, TheDetailsMenuAndItsTrashConfirmation) {
    // A known window size before the page opens, so the check of the menu's height does not hang
    // on a default.
    view_->resize(800, 540);
    ASSERT_TRUE(details::open_details_page(*view_, context_, ids_[0], nullptr));
    auto* page = dynamic_cast<details::DetailsView*>(shown_child_view(record())->widget());
    ASSERT_NE(page, nullptr);
    details::DetailsController& controller = page->controller();
    ASSERT_EQ(controller.on_key(details::DetailsKey::OpenActions), details::KeyAnswer::Handled);
    // The key changes the controller's state. The widgets follow at the next render, so the box is
    // looked for after it.
    page->render();
    auto* box = page->findChild<design::menu::MenuView*>(QStringLiteral("details-menu-box"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->menu().selected, 0u) << "opened by the keyboard";
    EXPECT_EQ(box->height(), box->fitting_height(box->width())) << "every row in view";
    // The controller's selection is an index into this list, so its last valid value is the size
    // less one. The size is unsigned, which is why an empty list is ruled out first.
    const std::vector<std::uint8_t> codes = controller.menu_codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), std::uint8_t{3}), 0)
        << "the favourite is the header's";

    // Up from the first wraps to the last, down from the last to the first.
    EXPECT_TRUE(context_.keys().dispatch(command_window::SelectPrevious{}, box));
    EXPECT_EQ(controller.state().menu_selected, codes.size() - 1);
    // The controller and the box each hold a selected row, so both are checked: a key that moved
    // one alone would highlight one row and run another.
    EXPECT_EQ(box->menu().selected, codes.size() - 1);
    EXPECT_TRUE(context_.keys().dispatch(command_window::SelectNext{}, box));
    EXPECT_EQ(controller.state().menu_selected, 0u);
    // Space reveals nothing while the menu has the keys.
    EXPECT_TRUE(context_.keys().dispatch(item_details::ToggleReveal{}, box));
    EXPECT_TRUE(controller.state().revealed.empty());
    // A press on the box keeps the menu; one beside it closes it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(controller.state().menu_open);
    QWidget* layer = page->findChild<QWidget*>(QStringLiteral("details-menu-layer"));
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(controller.state().menu_open);

    // The trash entry asks first, naming the item in curly quotes.
    controller.run_menu_action(8);
    page->render();
    QWidget* card = page->findChild<QWidget*>(QStringLiteral("trash-card"));
    ASSERT_NE(card, nullptr);
    bool quoted = false;
    // The name sits inside a longer sentence, so each label is searched for it rather than
    // compared whole.
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        quoted = quoted || label->text().contains(QStringLiteral("“a”"));
    }
    EXPECT_TRUE(quoted);
    auto* confirm = card->findChild<QAbstractButton*>(QStringLiteral("trash-confirm"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    EXPECT_EQ(toast_title(), "In the trash for 30 days.");
    QCoreApplication::processEvents();
    EXPECT_EQ(shown_child_view(record()), nullptr);
}

TEST_F(ListItemOperationsTest, RemovingAFieldAsItsRowShowedIt) {
    vault::Item login;
    login.id = vault::new_item_id();
    login.title = vault::SecretString("Bank");
    vault::Login fields;
    fields.username = vault::SecretString("ana");
    fields.password = vault::SecretString("hunter2");
    fields.urls = {vault::SecretString("https://a.example/"),
                   vault::SecretString("https://b.example/")};
    // The fields are moved away, but login itself stays complete. It is the base for the changed
    // version saved further down.
    login.content = vault::ItemContent(std::move(fields));
    // The lock lasts for this call only, which leaves the vault free for the page's own work. An
    // ASSERT in here leaves the lambda and not the test, so the lines after a failed save still
    // run.
    const auto save = [this](const vault::Item& item) {
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(vault::save_item(guard->store(), item).has_value());
    };
    save(login);
    view_->reload_vault_view();
    ASSERT_TRUE(details::open_details_page(*view_, context_, login.id, nullptr));
    auto* page = dynamic_cast<details::DetailsView*>(shown_child_view(record())->widget());
    ASSERT_NE(page, nullptr);
    details::Details& state = page->controller().state();
    // Finds the row by what it shows instead of by a fixed row number. The index counts within one
    // kind of field, so Url 1 is the second website. With no match it records a failure and
    // returns an empty reference, since ASSERT cannot be used in a function that returns a value.
    const auto select = [&](details::DetailField field, std::size_t index) {
        for (std::size_t row = 0; row < state.model.rows.size(); ++row) {
            if (state.model.rows[row].ref() == details::FieldRef{field, index}) {
                state.selected_row = row;
                return state.model.rows[row].ref();
            }
        }
        ADD_FAILURE() << "no row";
        return details::FieldRef{};
    };

    // The second website, after another device put one before it: the named one goes.
    const details::FieldRef second = select(details::DetailField::Url, 1);
    // Asked while the websites are a, b, so index 1 stands for b.
    page->controller().hooks().request_field_removal(second);
    ASSERT_TRUE(state.removing_field);
    {
        vault::Item moved = login;
        auto& urls = moved.content.login()->urls;
        // Stored order is now z, a, b, and index 1 means a. Removing by index alone would delete
        // a. The expected result z, a shows that b, the website the row named, was the one to go.
        urls.insert(urls.begin(), vault::SecretString("https://z.example/"));
        save(moved);
    }
    page->controller().hooks().confirm_field_removal();
    EXPECT_EQ(toast_title(), "Field removed");
    {
        auto guard = context_.globals().find<Session>()->vault->lock();
        const vault::Item stored = vault::read_item(guard->store(), login.id).value();
        ASSERT_EQ(stored.content.login()->urls.size(), 2u);
        EXPECT_EQ(stored.content.login()->urls[0].view(), "https://z.example/");
        EXPECT_EQ(stored.content.login()->urls[1].view(), "https://a.example/");
    }

    // The password, changed elsewhere before the confirmation: nothing goes.
    page = dynamic_cast<details::DetailsView*>(shown_child_view(record())->widget());
    const details::FieldRef password = select(details::DetailField::Password, 0);
    page->controller().hooks().request_field_removal(password);
    page->render();
    QWidget* card = page->findChild<QWidget*>(QStringLiteral("remove-field-card"));
    ASSERT_NE(card, nullptr);
    bool named = false;
    // The title must match as a whole here, so the field's own label "Password" cannot pass for
    // it.
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        named = named || label->text() == QStringLiteral("Remove Password?");
    }
    EXPECT_TRUE(named);
    {
        auto guard = context_.globals().find<Session>()->vault->lock();
        // Starts from the stored item and not from login, whose websites are out of date by now.
        // The guard's scope ends before the confirmation, which needs the vault as well.
        vault::Item changed = vault::read_item(guard->store(), login.id).value();
        changed.content.login()->password = vault::SecretString("changed");
        ASSERT_TRUE(vault::save_item(guard->store(), changed).has_value());
    }
    // The row showed "hunter2" when the question was asked and the vault holds "changed" now, so
    // the confirmation must leave the password alone.
    page->controller().hooks().confirm_field_removal();
    auto guard = context_.globals().find<Session>()->vault->lock();
    EXPECT_EQ(vault::read_item(guard->store(), login.id).value().content.login()->password.view(),
              "changed");
}

TEST_F(ListItemOperationsTest, PinningWritesTheSettingAndKeepsTheShownWindow) {
    auto base = vault::parse_url("http://127.0.0.1:9/");
    auto api = sync::ApiClient::create(*base, std::nullopt);
    ASSERT_TRUE(api);
    auto service = sync::AccountService::create(
        sync::AccountServiceParts{*api, dir_ / "app", nullptr, nullptr});
    ASSERT_TRUE(service);
    // Taken before the service is moved into the globals. The test reads this file to see what was
    // saved.
    const std::filesystem::path settings = (*service)->settings_path();
    context_.globals().set(Accounts{std::move(*service)});
    // Asks the fake at each call, so every check sees the latest value and not the one from the
    // start.
    const auto skips_taskbar = [this] { return system_->calls(view_.get()).skip_taskbar; };
    ASSERT_EQ(skips_taskbar(), true);
    // A new native window would lose the focus, and an unpinned window that loses it hides.
    const WId native = view_->winId();
    EXPECT_TRUE(context_.keys().dispatch(item_details::TogglePin{}, view_->search_field()));
    EXPECT_TRUE(is_pinned(context_.globals()));
    EXPECT_EQ(skips_taskbar(), false) << "a pinned window has its task-bar entry";
    // The fake keeps a list of these calls, so the last one is the state in force. It runs
    // opposite to the pin: false while pinned, true again once unpinned.
    EXPECT_EQ(system_->calls(view_.get()).kept_above.back(), false);
    // Loaded from the file again, which shows that the pin was saved and not merely set in the
    // globals.
    EXPECT_EQ(load_prefs(settings).pinned, true);
    EXPECT_TRUE(context_.keys().dispatch(item_details::TogglePin{}, view_->search_field()));
    EXPECT_FALSE(is_pinned(context_.globals()));
    EXPECT_EQ(skips_taskbar(), true);
    EXPECT_EQ(system_->calls(view_.get()).kept_above.back(), true);
    EXPECT_EQ(load_prefs(settings).pinned, false);
    EXPECT_TRUE(view_->isVisible());
    // The same id after pinning and unpinning: both changes were made on the existing native
    // window.
    EXPECT_EQ(view_->winId(), native);
    EXPECT_EQ(view_->windowType(), Qt::Window);

    // The generator's pin is the same one.
    ASSERT_NE(generator::open_generator(*view_, context_), nullptr);
    // Starts from unpinned, so one toggle must pin. The global, the task-bar entry and the saved
    // setting change just as they did from the key.
    generator::on_generator_event(*view_, context_, {}, generator::GeneratorEvent::TogglePin);
    EXPECT_TRUE(is_pinned(context_.globals()));
    EXPECT_EQ(skips_taskbar(), false);
    EXPECT_EQ(load_prefs(settings).pinned, true);
}

}  // namespace
}  // namespace vorlamen::command
