/*
 * Drives the command window's menus through a real window with fake surroundings: show_menu puts a
 * menu into the layer, and keys, clicks or direct calls then act on it. The window's record holds
 * the state (open_menu, menu_highlight, item_subject), while the layer's box shows the rows made
 * from it, so the tests compare the two. Whatever a row would open outside the window ends up in
 * opened_, in order. Row numbers count items only, not separators.
 */
#include "command/menus/command_menu_layer.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../design/design_fixture.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "command/entries/testing/plain_entries.h"
#include "command/list/list_globals.h"
#include "command/list_math/menu_addresses.h"
#include "command/menus/command_menus.h"
#include "command/window/app_menu_targets.h"
#include "command/window/command_window_view.h"
#include "design/menu.h"
#include "tests/layout/layout_expect.h"
#include "window/frameless_window.h"
#include "window/testing/fake_window_system.h"
#include "window/window_animation.h"

namespace vorlamen::command {
namespace {

using design::menu::MenuAccessory;
using design::menu::MenuItem;
using design::menu::MenuTone;

// The window with its real key bindings and its own call-outs over three logins, the app-menu
// targets recording what they were asked.
class CommandMenuLayerTest : public design::testing::DesignTest {
  protected:
    // The order matters: the window system, the animation setting, the key bindings and the
    // targets are all in place before the window opens.
    void SetUp() override {
        DesignTest::SetUp();
        context_.globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        // Animations are off, so that a check right after opening or closing a menu sees the final
        // state.
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_page_request(context_);
        ASSERT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
        AppMenuTargets targets;
        // Builds a target that notes its name. The inner function copies the name, since it runs
        // long after this call has returned.
        const auto record = [this](std::string what) {
            return [this, what](framework::AppContext&, QWidget*) { opened_.push_back(what); };
        };
        targets.open_settings_window = record("settings");
        targets.open_feedback_window = record("feedback");
        targets.open_import_window = record("import");
        targets.open_export_window = record("export");
        // The prefix tells a settings page from the settings window in the recorded list.
        targets.open_settings_page = [this](framework::AppContext&, QWidget*,
                                            std::string_view page) {
            opened_.push_back("page " + std::string(page));
        };
        // Records the address instead of handing it to a browser.
        targets.open_address = [this](std::string_view address) {
            opened_.push_back(std::string(address));
        };
        context_.globals().set(std::move(targets));
        // The window is opened without a parent, so view_ alone owns it.
        view_.reset(CommandWindow::open(context_, nullptr));
        std::vector<testing::PlainEntry> plain;
        for (const char* title : {"mail", "bank", "home"}) {
            plain.push_back(testing::plain_entry(title));
            plain.back().fields.can_manage = true;
        }
        // The entries are put straight into the record, so the list has to be rebuilt by hand to
        // show them.
        view_->record().entries = testing::entry_list_of(plain);
        view_->rebuild_list();
        view_->resize(800, 540);
        view_->show();
        // key() sends to whatever has the focus, so the window must be active and a field focused
        // before any test types.
        QApplication::setActiveWindow(view_.get());
        view_->search_field()->setFocus();
    }
    // The window goes while opened_, to which its targets write, still exists.
    void TearDown() override { view_.reset(); }

    CommandWindow& record() { return view_->record(); }
    CommandMenuLayer& layer() { return *view_->menu_layer(); }
    // The cast relies on the layer's box being a MenuView. Call it again after each action,
    // because the menu it returns follows the state.
    const design::menu::Menu& shown() {
        return static_cast<design::menu::MenuView*>(layer().box())->menu();
    }
    // The pointers lead into the entries of the menu shown now, so use them before the next key or
    // click and then ask again.
    std::vector<const MenuItem*> items() {
        std::vector<const MenuItem*> out;
        for (const auto& entry : shown().entries) {
            if (const auto* item = std::get_if<MenuItem>(&entry)) {
                out.push_back(item);
            }
        }
        return out;
    }
    std::size_t separators() {
        std::size_t count = 0;
        for (const auto& entry : shown().entries) {
            count += std::holds_alternative<design::menu::Separator>(entry) ? 1 : 0;
        }
        return count;
    }
    // The key goes to the focused widget, not to the layer, so a menu that failed to take the
    // focus would make the test fail.
    void key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // Rows are named by menu id and item number, as in "app-menu-items:3".
    QWidget* row(const char* id) { return view_->findChild<QWidget*>(QString::fromUtf8(id)); }

    std::vector<std::string> opened_;
    std::unique_ptr<CommandWindowView> view_;
};

TEST_F(CommandMenuLayerTest, TheScopeMenuWithFiveSpaces) {
    for (int i = 0; i < 5; ++i) {
        SpaceRef space;
        // The tags would vanish if a name were ever taken for rich text.
        space.name = "<b>space " + std::to_string(i) + "</b>";
        space.id[0] = static_cast<std::uint8_t>(i + 1);
        record().spaces.push_back(space);
    }
    // The last argument tells whether the menu was opened by keys; false stands for the mouse.
    view_->callouts().show_menu(record(), CommandMenuKind::Scope, false);
    ASSERT_TRUE(layer().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), layer().box());
    EXPECT_EQ(shown().id, QStringLiteral("scope-menu-items"));
    const std::vector<const MenuItem*> rows = items();
    // Four fixed rows, five spaces at 4 to 8, the new-space row at 9, then "Archived" and the
    // trash.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(separators(), 1u);
    EXPECT_TRUE(std::holds_alternative<design::menu::Separator>(shown().entries[10]))
        << "between the new-space row and \"Archived\"";
    EXPECT_EQ(rows[4]->label, QStringLiteral("<b>space 0</b>")) << "names stay as written";
    // The first four spaces take Ctrl+4 to Ctrl+7, in the order of their rows.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[4 + i]->accessory.keys, (QStringList{"Ctrl", QString::number(4 + i)}));
    }
    EXPECT_EQ(rows[8]->accessory.kind, MenuAccessory::Kind::None) << "the fifth space";
    EXPECT_EQ(rows[0]->tone, MenuTone::Primary) << "the scope in force";
    EXPECT_EQ(rows[11]->tone, MenuTone::Danger) << "the trash, not in force";
    EXPECT_EQ(layer().box()->width(), 18 * 16);
    // QRect::right() is the last pixel inside the box, hence the 1: the box ends 24 px before the
    // layer's edge.
    EXPECT_EQ(layer().box()->geometry().right() + 1, layer().width() - 24);
    EXPECT_EQ(layer().box()->y(), 60);

    // By the mouse nothing is highlighted; down highlights the row after the scope in force.
    EXPECT_FALSE(shown().selected);
    key(Qt::Key_Down);
    EXPECT_EQ(record().menu_highlight, 1u);
    EXPECT_EQ(shown().selected, 1u) << "the rows follow the highlight";
    // A press beside the box closes the menu and runs nothing.
    QTest::mouseClick(&layer(), Qt::LeftButton, {}, QPoint(10, 300));
    EXPECT_FALSE(record().open_menu);
    EXPECT_FALSE(layer().isVisible());
    // The highlighted row was another scope, so an unchanged scope shows that closing did not
    // choose it.
    EXPECT_EQ(record().scope, ListScope::All);
}

// Each of the window's menus fits it, in both languages, the scope menu with spaces of long
// names and the item menu with a row of two lines.
TEST_F(CommandMenuLayerTest, EveryMenuFitsTheWindow) {
    for (int i = 0; i < 5; ++i) {
        SpaceRef space;
        space.name = "Space " + std::to_string(i) + " of a rather long name that goes on and on";
        space.id[0] = static_cast<std::uint8_t>(i + 1);
        record().spaces.push_back(space);
    }
    ItemMenuSubject subject;
    subject.item_id = (*record().entries)[0].id;
    // This flag gives the move row its second line, the explanation below the label.
    subject.flags.move_rule = 1;
    const std::pair<const char*, CommandMenuKind> menus[] = {
        {"scope", CommandMenuKind::Scope},       {"app", CommandMenuKind::App},
        {"transfer", CommandMenuKind::Transfer}, {"learn more", CommandMenuKind::LearnMore},
        {"item", CommandMenuKind::Item},
    };
    // The content at the program's size, inside the shadow margin.
    const window::WindowChrome* chrome = window::WindowChrome::of(view_.get());
    ASSERT_NE(chrome, nullptr);
    // The chrome keeps a margin on each side, so twice the margin is added to leave 800 by 540 for
    // the content.
    view_->resize(800 + 2 * chrome->margin(), 540 + 2 * chrome->margin());
    // The window's activation closes an open menu: it must have come before the first one opens.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
    for (const char* language : {"en", "pt-BR"}) {
        i18n::set_current_locale(language);
        for (const auto& [name, kind] : menus) {
            const std::string state = std::string(language) + ", " + name;
            // Set again on each round, so that the item menu finds its subject whatever closing
            // the menu before did.
            record().item_subject = subject;
            view_->callouts().show_menu(record(), kind, true);
            layout_testing::expect_layout_fits(*view_, state);
            // A menu that had closed on its own would make the fit check above pass for an empty
            // layer.
            ASSERT_TRUE(layer().isVisible()) << state;
            close_open_menu(record(), *view_);
        }
    }
    // The locale is shared by the whole program, and other tests expect English labels.
    i18n::set_current_locale("en");
}

// The scope menu of five long-named spaces is taller than the window: the keys scroll the row
// they highlight into view, and the pointer reaches the rows in the scrolled column.
TEST_F(CommandMenuLayerTest, KeysAndPointerReachTheRowsOfAScrolledMenu) {
    for (int i = 0; i < 5; ++i) {
        SpaceRef space;
        space.name = "Space " + std::to_string(i) + " of a rather long name that goes on and on";
        space.id[0] = static_cast<std::uint8_t>(i + 1);
        record().spaces.push_back(space);
    }
    const window::WindowChrome* chrome = window::WindowChrome::of(view_.get());
    ASSERT_NE(chrome, nullptr);
    view_->resize(800 + 2 * chrome->margin(), 540 + 2 * chrome->margin());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
    view_->callouts().show_menu(record(), CommandMenuKind::Scope, true);
    ASSERT_EQ(items().size(), 12u);
    // The shown row of an item: a row replaced by a new highlight waits hidden for deletion.
    const auto shown_row = [this](std::size_t index) -> QWidget* {
        const QString name = QStringLiteral("scope-menu-items:%1").arg(index);
        for (QWidget* found : layer().box()->findChildren<QWidget*>(name)) {
            if (found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    };
    // A row scrolled partly out has a visible region smaller than itself, so a partly shown row
    // does not count as in view.
    const auto in_view = [&shown_row](std::size_t index) {
        QWidget* found = shown_row(index);
        return found != nullptr && found->visibleRegion().boundingRect() == found->rect();
    };
    // Without this the rest would prove nothing: in a box as tall as its content, each row is
    // always in view.
    ASSERT_LT(layer().box()->height(),
              static_cast<design::menu::MenuView*>(layer().box())->fitting_height(18 * 16))
        << "the menu scrolls";
    EXPECT_FALSE(in_view(11));
    // Opened by keys, the menu starts with row 0 highlighted, so the first press lands on row 1.
    for (std::size_t i = 1; i <= 11; ++i) {
        key(Qt::Key_Down);
        ASSERT_EQ(record().menu_highlight, i);
        EXPECT_TRUE(in_view(i)) << "row " << i;
    }
    EXPECT_FALSE(in_view(0)) << "scrolled past the first row";
    // The test comes before the decrement, so the body runs for 10 down to 0 without the unsigned
    // index going below zero.
    for (std::size_t i = 11; i-- > 0;) {
        key(Qt::Key_Up);
        EXPECT_TRUE(in_view(i)) << "row " << i;
    }

    // The pointer, moved over the window, highlights the row it rests on.
    QWidget* target = shown_row(5);
    ASSERT_NE(target, nullptr);
    const QPoint at = target->mapTo(view_.get(), target->rect().center());
    // The events go to the window, not to the row, so they must find their way through the
    // scrolled column. Two positions 4 px apart make it a real movement.
    QTest::mouseMove(view_->windowHandle(), at - QPoint(0, 4));
    QTest::mouseMove(view_->windowHandle(), at);
    EXPECT_EQ(record().menu_highlight, 5u);
}

TEST_F(CommandMenuLayerTest, TheAppMenuByKeysAndClicks) {
    view_->callouts().show_menu(record(), CommandMenuKind::App, true);
    ASSERT_EQ(shown().id, QStringLiteral("app-menu-items"));
    EXPECT_EQ(items().size(), 6u);
    EXPECT_EQ(items()[5]->label, QStringLiteral("Lock Vorlamen"));
    EXPECT_EQ(items()[5]->accessory.keys, (QStringList{"Ctrl", "L"}));
    EXPECT_EQ(layer().box()->width(), 17 * 16);
    EXPECT_EQ(layer().box()->x(), 12);
    // The box hangs from the bottom: its foot stays 64 px above the layer's, whatever its height.
    EXPECT_EQ(layer().box()->geometry().bottom() + 1, layer().height() - 64);

    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(record().menu_highlight, transfer_row);
    // Enter on a row with a submenu opens it with its first row highlighted, as the keys opened
    // it.
    key(Qt::Key_Return);
    EXPECT_EQ(record().open_menu, CommandMenuKind::Transfer);
    EXPECT_EQ(record().menu_highlight, 0u);
    EXPECT_EQ(items()[0]->label, QStringLiteral("Import…"));
    ASSERT_TRUE(layer().parent_box()->isVisible()) << "the app menu stays beside its submenu";
    EXPECT_EQ(layer().parent_box()->menu().selected, transfer_row);
    // The app menu is 17 rem (272 px) wide, which leaves a gap of 4 px between the boxes.
    EXPECT_EQ(layer().box()->x() - layer().parent_box()->x(), 276) << "17.25 rem to the right";
    EXPECT_EQ(layer().box()->y() - layer().parent_box()->y(), 80);
    // Escape goes back one level at a time: first to the app menu, on the row that opened the
    // submenu, then out, with the focus back in the search field.
    key(Qt::Key_Escape);
    EXPECT_EQ(record().open_menu, CommandMenuKind::App);
    EXPECT_EQ(record().menu_highlight, transfer_row);
    key(Qt::Key_Escape);
    EXPECT_FALSE(record().open_menu);
    EXPECT_EQ(QApplication::focusWidget(), view_->search_field());

    // A click on "Send feedback" opens the feedback window.
    view_->callouts().show_menu(record(), CommandMenuKind::App, false);
    QWidget* feedback = row("app-menu-items:3");
    ASSERT_NE(feedback, nullptr);
    QTest::mouseClick(feedback, Qt::LeftButton);
    EXPECT_EQ(opened_, std::vector<std::string>{"feedback"});
    EXPECT_FALSE(record().open_menu);

    // "Learn more": the version in the monospace face, and its pages.
    view_->callouts().show_menu(record(), CommandMenuKind::App, false);
    // Runs the row by a direct call, without depending on where it is drawn.
    run_menu_row(record(), *view_, CommandMenuKind::App, learn_more_row);
    ASSERT_EQ(shown().id, QStringLiteral("learn-more-menu-items"));
    EXPECT_EQ(items()[2]->accessory.kind, MenuAccessory::Kind::Text);
    EXPECT_EQ(items()[2]->accessory.text, QStringLiteral("v0.9.0"));
    EXPECT_EQ(layer().box()->width(), 15 * 16);
    // 160 px here against 80 for the transfer menu: a submenu's height in the window depends on
    // the row that opened it.
    EXPECT_EQ(layer().box()->y() - layer().parent_box()->y(), 160);
    QTest::mouseClick(row("learn-more-menu-items:0"), Qt::LeftButton);
    // Shown again on its own, since the click before ran a row. Row 2 is the one with the version
    // and leads to the "about" page.
    view_->callouts().show_menu(record(), CommandMenuKind::LearnMore, false);
    run_menu_row(record(), *view_, CommandMenuKind::LearnMore, 2);
    const std::string base(site_base_address());
    // Nothing was cleared since the feedback click, so the list also proves that each row ran once
    // and in this order.
    EXPECT_EQ(opened_,
              (std::vector<std::string>{"feedback", base + "/changelog#v0.9.0", "page about"}));
}

TEST_F(CommandMenuLayerTest, ASwitchFromASubmenuKeepsTheRowItLandsOn) {
    view_->callouts().show_menu(record(), CommandMenuKind::App, false);
    run_menu_row(record(), *view_, CommandMenuKind::App, learn_more_row);
    ASSERT_TRUE(layer().parent_box()->isVisible());
    // Searched within the parent box and before the switch, because afterwards the main box has a
    // row of the same name.
    auto* resting = layer().parent_box()->findChild<QWidget*>(QStringLiteral("app-menu-items:3"));
    ASSERT_NE(resting, nullptr);
    switch_from_submenu(record(), *view_, 3);
    ASSERT_EQ(record().open_menu, CommandMenuKind::App);
    ASSERT_FALSE(layer().parent_box()->isVisible());
    // On a real display the hidden box's row under the pointer reports a leave.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(resting, &leave);
    // The late leave comes from a box no longer in use and must not clear the highlight the switch
    // has just set.
    EXPECT_EQ(record().menu_highlight, 3u);
    EXPECT_EQ(static_cast<design::menu::MenuView*>(layer().box())->menu().selected, 3u);
}

TEST_F(CommandMenuLayerTest, APressInsideTheBoxGoesNoFurther) {
    view_->callouts().show_menu(record(), CommandMenuKind::App, false);
    // The layer closes the menu on a press beside the box, so a press the box let through to it
    // would close the menu here.
    QTest::mousePress(layer().box(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(record().open_menu, CommandMenuKind::App);
    QTest::mouseRelease(layer().box(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(record().open_menu, CommandMenuKind::App);
}

TEST_F(CommandMenuLayerTest, TheItemMenuOfAFavouriteAndOfAnArchivedItem) {
    ItemMenuSubject subject;
    subject.item_id = (*record().entries)[0].id;
    subject.flags.favorite = 1;
    subject.flags.move_rule = 1;
    record().item_subject = subject;
    view_->callouts().show_menu(record(), CommandMenuKind::Item, true);
    ASSERT_EQ(shown().id, QStringLiteral("item-menu-items"));
    // Labels are copied, as the items themselves do not outlast the menu.
    std::vector<QString> labels;
    for (const MenuItem* item : items()) {
        labels.push_back(item->label);
    }
    // Edit, favourite, share, move, history, archive, trash.
    ASSERT_EQ(labels.size(), 7u);
    EXPECT_EQ(labels[1], QStringLiteral("Unfavorite"));
    EXPECT_EQ(items()[1]->accessory.kind, MenuAccessory::Kind::Shortcut);
    EXPECT_EQ(labels[3], QStringLiteral("Move to…"));
    // The row stays in the menu without an action, so the user can read why the move is not
    // possible.
    EXPECT_FALSE(items()[3]->action) << "only whoever manages the item can move it";
    EXPECT_EQ(items()[3]->description,
              QStringLiteral("Only whoever manages the item can move it."));
    close_open_menu(record(), *view_);

    // The same subject with two flags changed: the archived item offers "Restore" just before the
    // trash row.
    subject.flags.favorite = 0;
    subject.flags.archived = 1;
    record().item_subject = subject;
    view_->callouts().show_menu(record(), CommandMenuKind::Item, true);
    labels.clear();
    for (const MenuItem* item : items()) {
        labels.push_back(item->label);
    }
    // Fatal, because the next line reads the second label from the end.
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[labels.size() - 2], QStringLiteral("Restore"));
    EXPECT_EQ(labels.back(), QStringLiteral("Move to the trash"));
    EXPECT_EQ(items().back()->accessory.keys, QStringList{"Del"});
    EXPECT_EQ(items().back()->tone, MenuTone::Danger);
    EXPECT_GE(separators(), 1u);
    EXPECT_EQ(layer().box()->geometry().right() + 1, layer().width() - 12);

    // Enter on the trash row asks to trash the entry.
    record().menu_highlight = items().size() - 1;
    key(Qt::Key_Return);
    EXPECT_FALSE(record().open_menu);
    // Enter only raises the question. The title "mail" shows that it is about the subject's entry,
    // the first of the three.
    ASSERT_TRUE(record().trash_prompt);
    EXPECT_EQ(record().trash_prompt->title, QStringLiteral("mail"));
}

}  // namespace
}  // namespace vorlamen::command
