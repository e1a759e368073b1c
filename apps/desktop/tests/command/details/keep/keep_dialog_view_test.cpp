/*
 * Runs the keep sheet and its dialogs in a real DetailsView, with clicks and key presses sent to
 * its widgets. The fixture installs sharing first and keeping on top of it, and both read the same
 * keepers and invitations from the test. Tests open the sheet through the controller's hooks, pump
 * the event loop so that the view catches up, and look widgets up by object name. The later tests
 * check the window's key bindings, the layout in two languages, and where the focus lands when the
 * page is on top again.
 */
#include "command/details/keep/keep_dialog_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "../../../design/design_fixture.h"
#include "base/actions/bindings.h"
#include "base/i18n/translate.h"
#include "command/details/details_page.h"
#include "command/details/details_view.h"
#include "command/details/menu_layer.h"
#include "command/details/share_view.h"
#include "design/tracked_text.h"
#include "framework/key_context.h"
#include "tests/command/details/fake_details_source.h"
#include "tests/layout/layout_expect.h"

namespace vorlamen::command::details {
namespace {

using backup::AccountResult;

// The view is brought up to date by posted events, which may post more, so a test calls this
// before it looks at the widgets.
void pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

class KeepDialogViewTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        // Must come first: the rest of this setup builds on the context and scheduler of the base
        // fixture.
        DesignTest::SetUp();
        i18n::set_current_locale("en");
        vault_.model = testing::login_model();
        vault_.model.account_role = 0;
        vault_.model.keep_hint = 1;
        vault_.model.account_email = "owner@example.com";
        // The setup's one keeper has no name, so the dialogs call them by their address. It is
        // entry 0 in every test here.
        keepers_.push_back({"e@x.example", std::nullopt, {}});
        view_ = std::make_unique<DetailsView>(context_.globals(), scheduler_, vault_.source(),
                                              DetailsHooks{}, [](const DetailsEvent&) {});
        ShareServices share;
        share.keepers = [this](const vault::ItemId&) { return entries(); };
        sharing_ = install_sharing(*view_, context_.globals(), std::move(share), nullptr);
        KeepServices keep;
        // The same source as for sharing above. Row indexes pass between the two controllers, so
        // both have to count the same list.
        keep.keepers = [this](const vault::ItemId&) { return entries(); };
        keep.invite = [this](const vault::ItemId&, std::string email) {
            invites_.push_back(std::move(email));
            auto [promise, future] =
                framework::make_promise<AccountResult<sync::BackupCopyOutcome>>();
            copies_.push_back(std::move(promise));
            return std::move(future);
        };
        keep.safety_code = [this](const sync::VerifiedBackupInvitation&) { return code_; };
        // Takes the password before it turns the sheet busy, then renders. Without an answer the
        // dialog stays in that state until a test clears busy itself.
        keep.confirm_dialog = [this](const std::shared_ptr<backup::KeepSheetPort>& port) {
            const vault::SecretString password = port->take_password();
            passwords_.emplace_back(password.view());
            port->sheet().busy = true;
            port->render();
        };
        // Takes the result of install_sharing, so sharing has to be installed before it.
        keeping_ = install_keeping(*view_, sharing_, context_, std::move(keep), false);
        view_->resize(560, 640);
        view_->show();
        ASSERT_TRUE(view_->open_item(vault::ItemId{}));
    }
    // Read again on each call, so a test can add a keeper or an invitation while the sheet is
    // already open.
    backup::ItemKeepers entries() {
        backup::ItemKeepers k;
        k.keepers = keepers_;
        k.invitations = invitations_;
        return k;
    }
    template <class T = QWidget>
    T* find(const char* id) {
        // Gives null when no widget of this type has that name. shown() allows for that;
        // texts_of() does not, and needs the widget to exist.
        return view_->findChild<T*>(id);
    }
    bool shown(const char* id) {
        QWidget* w = find(id);
        // Visibility is judged relative to the page, so it doesn't depend on whether the window
        // itself is on the screen.
        return w != nullptr && w->isVisibleTo(view_.get());
    }
    std::vector<QString> texts_of(const char* id) {
        std::vector<QString> out;
        for (auto* label : find(id)->findChildren<design::TextLabel*>()) {
            out.push_back(label->text());
        }
        return out;
    }
    // The row action works on an open sheet, so the sheet comes first. Option 1 of entry 0 is the
    // removal of the first keeper.
    void open_remove_dialog() {
        view_->controller().hooks().toggle_share_sheet();
        ASSERT_TRUE(view_->controller().state().keep_sheet);
        view_->controller().hooks().run_keep_entry_action(0, 1);
        pump();
    }

    // The window's keys reach the page through the real bindings, as in the command window.
    void bind_window_keys() {
        ASSERT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
        view_->bind_keys(context_.keys(), context_.keymap());
        framework::set_key_context(&host_, "CommandWindow");
        // Qt hides a widget when it gets a new parent, which is why the page is shown again below.
        view_->setParent(&host_);
        host_.resize(560, 640);
        host_.show();
        view_->show();
    }

    testing::FakeVault vault_;
    // Declared before view_ on purpose. bind_window_keys makes the page a child of host_, and a
    // parent deletes its children; as view_ is destroyed first, the page has already left host_ by
    // then and isn't deleted twice.
    QWidget host_;
    std::unique_ptr<DetailsView> view_;
    PageSharing sharing_;
    PageKeeping keeping_;
    std::vector<backup::Keeper> keepers_;
    std::vector<sync::VerifiedBackupInvitation> invitations_;
    std::vector<std::string> invites_;
    std::vector<framework::Promise<AccountResult<sync::BackupCopyOutcome>>> copies_;
    std::vector<std::string> passwords_;
    std::optional<std::string> code_;
};

TEST_F(KeepDialogViewTest, TheRemoveDialogTakesThePasswordAndTurnsBusy) {
    open_remove_dialog();
    ASSERT_TRUE(shown("keep-dialog"));
    EXPECT_TRUE(shown("keep-new-code"));
    EXPECT_TRUE(shown("keep-password"));
    const auto texts = texts_of("keep-dialog");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Remove e@x.example?"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Needed to make the new code."), texts.end());

    QTest::keyClicks(find<QLineEdit>("keep-password"), "hunter2");
    // Return in the field confirms the dialog, as the Remove button would. The fake takes the
    // password at once, which is why the field is empty afterwards.
    QTest::keyClick(find<QLineEdit>("keep-password"), Qt::Key_Return);
    pump();
    EXPECT_EQ(passwords_, (std::vector<std::string>{"hunter2"}));
    EXPECT_TRUE(find<QLineEdit>("keep-password")->text().isEmpty());
    EXPECT_FALSE(find<QAbstractButton>("keep-cancel")->isEnabled());
    // Busy: Cancel is inert and the dialog stays.
    find<QAbstractButton>("keep-cancel")->click();
    EXPECT_TRUE(shown("keep-dialog"));

    // Plays the end of the confirmation: busy is cleared before the outcome is shown, so the
    // dialog can be used again.
    view_->controller().state().keep_dialog->busy = false;
    keeping_.controller->show_outcome(std::nullopt, i18n::translate("errors.wrongPassword"), false);
    pump();
    // The list above holds copies of the earlier texts, so it is collected again after the
    // outcome.
    const auto after = texts_of("keep-dialog");
    EXPECT_NE(std::find(after.begin(), after.end(), "Wrong master password."), after.end());
    // Unticking the box hides the field.
    QTest::mouseClick(find("keep-new-code"), Qt::LeftButton);
    pump();
    EXPECT_FALSE(shown("keep-password"));
    find<QAbstractButton>("keep-cancel")->click();
    pump();
    EXPECT_FALSE(shown("keep-dialog"));
}

TEST_F(KeepDialogViewTest, TheKeepInputInvitesAndTheMenuOffersTheCheck) {
    view_->controller().hooks().toggle_share_sheet();
    pump();
    auto* input = find<QLineEdit>("keep-input");
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, "  ana@example.org ");
    QTest::keyClick(input, Qt::Key_Return);
    pump();
    EXPECT_EQ(invites_, (std::vector<std::string>{"ana@example.org"}));

    // Added after the sheet was opened. The option's label is worked out from the current lists,
    // with the keeper at 0 and this invitation at 1.
    invitations_.push_back({});
    invitations_.back().email = "e@x.example";
    code_ = std::string(60, '1');
    EXPECT_EQ(sharing_.keep->option_label(1, 0), "Check safety code");
    // The invitation sent above was never answered, so the sheet is still busy and would ignore
    // the row action.
    view_->controller().state().keep_sheet->busy = false;
    view_->controller().hooks().run_keep_entry_action(1, 0);
    pump();
    ASSERT_TRUE(shown("keep-check-code"));
    // Three line breaks, so the 60 digits stand on four lines.
    EXPECT_EQ(find<QLabel>("keep-check-code")->text().count('\n'), 3);
    EXPECT_FALSE(shown("keep-password"));
}

TEST_F(KeepDialogViewTest, TheKeepInputsKeysAndButtonsReachTheSheet) {
    // Entry 1; the keeper from the setup is entry 0.
    keepers_.push_back({"ana@example.org", "Ana", {}});
    bind_window_keys();
    view_->controller().hooks().toggle_share_sheet();
    pump();
    auto* input = find<QLineEdit>("keep-input");
    ASSERT_NE(input, nullptr);
    input->setFocus();
    // Reads the state anew at each call, so a check never compares an old target.
    const auto target = [this] { return view_->controller().state().keep_sheet->target; };
    // Down cycles through the two entries and back to the input; Up from the input takes the
    // last entry.
    const std::vector<std::pair<Qt::Key, std::optional<std::size_t>>> steps = {
        {Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, std::nullopt}, {Qt::Key_Up, 1}};
    for (const auto& [key, expected] : steps) {
        // Sent to whatever holds the focus, not to the input by name, so a step that moved the
        // focus away would show up.
        QTest::keyClick(QApplication::focusWidget(), key);
        pump();
        EXPECT_EQ(target(), expected);
    }
    // Enter on a selected entry opens its menu; the menu's second entry opens the remove dialog.
    QTest::keyClick(input, Qt::Key_Return);
    pump();
    ASSERT_TRUE(view_->controller().state().keep_sheet->row_menu_open);
    EXPECT_EQ(view_->controller().state().keep_sheet->menu_choice, 0u);
    EXPECT_TRUE(invites_.empty());
    QTest::mouseClick(find("keep-option:1"), Qt::LeftButton);
    pump();
    EXPECT_FALSE(view_->controller().state().keep_sheet->row_menu_open);
    ASSERT_TRUE(view_->controller().state().keep_dialog.has_value());
    const auto* remove = std::get_if<backup::KeepDialog::RemoveKeeper>(
        &view_->controller().state().keep_dialog->dialog->value);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->email, std::optional<std::string>("ana@example.org"));
    view_->controller().hooks().close_keep_dialog();
    pump();
    // Typing clears the selection; the Invite button sends the typed address.
    QTest::keyClicks(input, "bo@example.org");
    EXPECT_FALSE(target().has_value());
    QTest::mouseClick(find("keep-invite"), Qt::LeftButton);
    pump();
    // The earlier Return opened a menu and sent nothing, so the clicked invitation is the only
    // one.
    EXPECT_EQ(invites_, (std::vector<std::string>{"bo@example.org"}));
}

TEST_F(KeepDialogViewTest, TheRowMenuTakesTheWindowsKeys) {
    keepers_.push_back({"ana@example.org", "Ana", {}});
    bind_window_keys();
    view_->controller().hooks().toggle_share_sheet();
    pump();
    auto* input = find<QLineEdit>("keep-input");
    ASSERT_NE(input, nullptr);
    input->setFocus();
    // Returns a copy of the sheet, taken at each call, so each check sees the state after the
    // latest key.
    const auto sheet = [this] { return view_->controller().state().keep_sheet; };
    QTest::keyClick(input, Qt::Key_Down);
    QTest::keyClick(input, Qt::Key_Return);
    pump();
    ASSERT_TRUE(sheet() && sheet()->row_menu_open);
    QWidget* menu = find("keep-menu");
    // Opening the menu has to move the focus to it: the bindings act on the focused widget, and
    // the input would use the same arrows to change the selection.
    ASSERT_EQ(host_.focusWidget(), menu);
    // Up and down move between the two entries, not the selection behind the menu.
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(sheet()->menu_choice, 1u);
    EXPECT_EQ(sheet()->target, std::optional<std::size_t>(0));
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(sheet()->menu_choice, 0u);
    // Tab changes nothing; Escape closes the menu alone.
    QTest::keyClick(menu, Qt::Key_Tab);
    EXPECT_TRUE(sheet()->row_menu_open);
    QTest::keyClick(menu, Qt::Key_Escape);
    pump();
    ASSERT_TRUE(sheet().has_value());
    EXPECT_FALSE(sheet()->row_menu_open);
    EXPECT_FALSE(view_->controller().state().keep_dialog.has_value());
    // Enter runs the highlighted entry: the second one asks to remove the keeper.
    ASSERT_EQ(sheet()->target, std::optional<std::size_t>(0));
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Return);
    pump();
    ASSERT_TRUE(sheet() && sheet()->row_menu_open);
    QTest::keyClick(find("keep-menu"), Qt::Key_Down);
    QTest::keyClick(find("keep-menu"), Qt::Key_Return);
    pump();
    ASSERT_TRUE(view_->controller().state().keep_dialog.has_value());
    EXPECT_TRUE(std::holds_alternative<backup::KeepDialog::RemoveKeeper>(
        view_->controller().state().keep_dialog->dialog->value));
}

// The keep sheet and its dialogs fit the command window, in both languages: the sheet with an
// address typed, the removal with its password, its refusal, and the safety code to check.
TEST_F(KeepDialogViewTest, TheSheetAndItsDialogsFitTheWindow) {
    // A long address tries the width of the rows and of the dialog title. With the keeper from the
    // setup at 0, this one is entry 1 and the invitation below is entry 2.
    keepers_.push_back({"ana.souza.with.a.long.address@example.org", "Ana Souza", {}});
    invitations_.push_back({});
    invitations_.back().email = "bo@example.org";
    code_ = std::string(60, '1');
    // The command window's content, where the page is shown.
    view_->resize(800, 540);
    // Pumps first, so that the layout measured belongs to the state just set; the text names that
    // state when something doesn't fit.
    const auto fits = [this](const std::string& state) {
        pump();
        layout_testing::expect_layout_fits(*view_, state);
    };
    for (const char* language : {"en", "pt-BR"}) {
        i18n::set_current_locale(language);
        const std::string in = std::string(language) + ", ";
        view_->controller().hooks().toggle_share_sheet();
        ASSERT_TRUE(view_->controller().state().keep_sheet);
        fits(in + "the sheet");
        QTest::keyClicks(find<QLineEdit>("keep-input"), "someone@example.org");
        fits(in + "an address typed");
        // Emptied by hand, because nothing was sent that would clear it.
        find<QLineEdit>("keep-input")->clear();
        view_->controller().hooks().run_keep_entry_action(0, 1);
        ASSERT_TRUE(view_->controller().state().keep_dialog);
        fits(in + "a keeper's removal");
        keeping_.controller->show_outcome(std::nullopt, i18n::translate("errors.wrongPassword"),
                                          false);
        fits(in + "a keeper's removal, a wrong password");
        view_->controller().hooks().close_keep_dialog();
        pump();
        // Row actions are ignored on a busy sheet, so this makes sure that the check opens.
        view_->controller().state().keep_sheet->busy = false;
        // Entry 2 is the invitation, and as code_ is set its option 0 opens the safety code check.
        view_->controller().hooks().run_keep_entry_action(2, 0);
        fits(in + "the safety code");
        view_->controller().hooks().close_keep_dialog();
        // Closes the sheet, so that the toggle at the top of the next round opens it again in the
        // other language.
        view_->controller().hooks().toggle_share_sheet();
        pump();
    }
    // The locale is shared by the whole process and would otherwise stay Portuguese for whatever
    // runs next.
    i18n::set_current_locale("en");
}

TEST_F(KeepDialogViewTest, ThePageFocusesWhatIsOpenWhenItIsOnTopAgain) {
    install_menu_layer(*view_, context_);
    DetailsView* view = view_.get();
    // The page is handed the raw view and view_ is empty from here on. The fixture's find, shown
    // and texts_of go through view_, so this test uses the local pointer instead.
    DetailsPage page(view_.release());
    const auto state = [view]() -> Details& { return view->controller().state(); };
    // The sharing cases use role 2 and the keeping cases role 0. Opening the item again gives each
    // case a page built for its role.
    const auto reopen = [&](std::uint8_t role) {
        vault_.model.account_role = role;
        ASSERT_TRUE(view->open_item(vault::ItemId{}));
    };
    const struct {
        const char* name;
        std::function<void()> open;
        const char* focused;
    } cases[] = {
        {"nothing open", [&] { reopen(2); }, "details"},
        {"the share sheet",
         [&] {
             reopen(2);
             sharing_.controller->toggle_share_sheet();
         },
         "share-input"},
        {"the share sheet's level menu",
         [&] {
             reopen(2);
             sharing_.controller->toggle_share_sheet();
             sharing_.controller->open_share_menu(MenuSection::NextShare, 0);
         },
         "share-menu"},
        {"the keep sheet",
         [&] {
             reopen(0);
             sharing_.controller->open_keep_sheet();
         },
         "keep-input"},
        {"a keeper's row menu",
         [&] {
             reopen(0);
             sharing_.controller->open_keep_sheet();
             sharing_.controller->open_keep_entry_menu(0);
         },
         "keep-menu"},
        {"the actions menu",
         [&] {
             reopen(2);
             // Set straight in the state, with no render; the loop below renders after each open
             // step.
             state().menu_open = true;
         },
         "details-menu-box"},
        {"a keep dialog that asks for the password",
         [&] {
             reopen(0);
             view->controller().hooks().toggle_share_sheet();
             view->controller().hooks().run_keep_entry_action(0, 1);
             pump();
         },
         "keep-password"},
    };
    // A window of its own, so that giving it the focus takes the focus away from the page's
    // window.
    QWidget other;
    other.show();
    for (const auto& c : cases) {
        c.open();
        view->render();
        pump();
        // The focus is elsewhere, as when a page above took it and closed.
        other.activateWindow();
        other.setFocus();
        QCoreApplication::processEvents();
        page.focus();
        // The window's own focus widget is asked for, since it is known even when another window
        // is the active one.
        const QWidget* focused = view->window()->focusWidget();
        EXPECT_EQ(focused != nullptr ? focused->objectName() : QString(), c.focused) << c.name;
        // Close what the case opened.
        keeping_.controller->close_keep_dialog();
        if (state().keep_sheet) {
            sharing_.controller->close_row_menu();
            sharing_.controller->close_keep_sheet();
        }
        if (state().share_sheet) {
            sharing_.controller->close_share_sheet();
        }
        state().menu_open = false;
        view->render();
    }
}

}  // namespace
}  // namespace vorlamen::command::details
