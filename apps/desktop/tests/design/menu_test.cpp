/*
 * Checks the menu in two halves. `MenuView` builds a row widget per item from a `Menu` value,
 * names it by the menu's id and the item's index, and reports hovers and clicks through the
 * callbacks in that value; the tests find rows by name and send them Qt events. `MenuHover` holds
 * no widgets: it decides which menu level is open and what is selected, with a delay that a fake
 * scheduler steps through. Several tests pin sizes to the pixel and need the view resized and
 * shown first, so that its layout has run.
 */
#include "design/menu.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "design/keycap.h"
#include "design/menu_hover.h"
#include "design/palette.h"
#include "design/tracked_text.h"
#include "design_fixture.h"

namespace vorlamen::design::menu {
namespace {

using design::testing::DesignTest;
using namespace std::chrono_literals;

// Without a counter the callback does nothing but still exists, which is what makes an item
// active. A counter is held by pointer, so it must outlive the menu.
std::shared_ptr<std::function<void()>> action(int* runs = nullptr) {
    return std::make_shared<std::function<void()>>([runs] {
        if (runs != nullptr) {
            ++*runs;
        }
    });
}

// Makes an active item by default; tests that need an inactive one build a `MenuItem` by hand and
// leave its action unset.
MenuItem item(QString label, std::shared_ptr<std::function<void()>> run = action()) {
    MenuItem made;
    made.label = std::move(label);
    made.action = std::move(run);
    return made;
}

// Delivers the event straight to the row and returns once it is handled, so the result does not
// depend on where the real pointer is.
void enter(QWidget* row) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(row, &event);
}

void leave(QWidget* row) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(row, &event);
}

// Separators and headings take no index: "Second" is the fourth entry but item 1, for its widget
// name, for `selected` and in hover reports.
TEST_F(DesignTest, MenuIndicesCountItemsOnly) {
    std::vector<std::pair<std::size_t, bool>> hovers;
    Menu menu;
    menu.id = "actions";
    menu.on_hover = std::make_shared<std::function<void(std::size_t, bool)>>(
        [&](std::size_t i, bool hovered) { hovers.emplace_back(i, hovered); });
    menu.entries = {item("<b>x</b>"), Separator{}, Heading{"Straße"}, item("Second")};
    menu.selected = 1;
    MenuView view(context_.globals(), menu);
    QWidget* first = view.findChild<QWidget*>("actions:0");
    QWidget* second = view.findChild<QWidget*>("actions:1");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->property("selected").toBool());
    EXPECT_TRUE(second->property("selected").toBool());
    EXPECT_EQ(first->height(), 40);

    enter(second);
    leave(second);
    EXPECT_EQ(hovers, (std::vector<std::pair<std::size_t, bool>>{{1, true}, {1, false}}));

    bool upper = false;
    bool plain_label = false;
    for (auto* text : view.findChildren<TrackedText*>()) {
        // Upper-casing turns "ß" into "SS", so the heading is one character longer on screen than
        // in the menu.
        upper |= text->text() == "STRASSE";
    }
    for (auto* label : view.findChildren<TextLabel*>()) {
        // A label's text keeps its angle brackets as typed, with nothing stripped as markup.
        plain_label |= label->text() == "<b>x</b>";
    }
    EXPECT_TRUE(upper);
    EXPECT_TRUE(plain_label);
    // Only the drawn heading is upper-cased; the menu's own entry keeps its spelling.
    EXPECT_EQ(std::get<Heading>(menu.entries[2]).text, "Straße");

    // No item has index 7, so after the update no row may be marked as selected.
    menu.selected = 7;
    view.set_menu(menu);
    // `findChildren` also returns rows that wait for deferred deletion, and the old row 1 is still
    // marked selected, so pending deletions are carried out first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* row : view.findChildren<QWidget*>()) {
        EXPECT_FALSE(row->property("selected").toBool());
    }
}

TEST_F(DesignTest, InactiveItemsAndDescriptions) {
    int hovers = 0;
    int runs = 0;
    Menu menu;
    menu.id = "m";
    menu.on_hover = std::make_shared<std::function<void(std::size_t, bool)>>(
        [&](std::size_t, bool) { ++hovers; });
    // Neither an action nor a description: this row can't be selected and reports no hover.
    MenuItem inert;
    inert.label = "Nothing";
    // A description without an action makes a row that can be hovered and selected, while a click
    // on it runs nothing.
    MenuItem described;
    described.label = "Described";
    described.description = QString("Second line");
    MenuItem shortcut = item("Open", action(&runs));
    shortcut.accessory = {MenuAccessory::Kind::Shortcut, {"ctrl", "k"}, {}};
    menu.entries = {inert, described, shortcut};
    for (std::size_t selected : {0u, 1u, 2u}) {
        SCOPED_TRACE(selected);
        hovers = 0;
        menu.selected = selected;
        MenuView view(context_.globals(), menu);
        QWidget* rows[] = {view.findChild<QWidget*>("m:0"), view.findChild<QWidget*>("m:1"),
                           view.findChild<QWidget*>("m:2")};
        // Stays false even in the round where `selected` is 0, since an inert item ignores the
        // selection.
        EXPECT_FALSE(rows[0]->property("selected").toBool());
        EXPECT_EQ(rows[1]->property("selected").toBool(), selected == 1);
        // One cap per key.
        const auto caps = rows[2]->findChildren<KeycapView*>();
        ASSERT_EQ(caps.size(), 2);
        EXPECT_EQ(caps[0]->keycap().text, "ctrl");
        EXPECT_EQ(caps[1]->keycap().text, "k");
        // The caps follow their row's selection, so they must be told of it as well as the row.
        EXPECT_EQ(caps[1]->keycap().selected, selected == 2);
        // The description adds a 16 px line to the 20 px label: 52 px in all with the padding,
        // against 40 for a row with one line.
        EXPECT_EQ(rows[1]->height(), 8 + 20 + 16 + 8);
        enter(rows[0]);
        leave(rows[0]);
        EXPECT_EQ(hovers, 0);
        enter(rows[1]);
        EXPECT_EQ(hovers, 1);
        QTest::mouseClick(rows[1], Qt::LeftButton);
        EXPECT_EQ(runs, 0);
    }
    // Clicked once outside the loop, so `runs` goes from 0 to 1 and shows that the earlier clicks
    // left the action alone.
    MenuView view(context_.globals(), menu);
    QTest::mouseClick(view.findChild<QWidget*>("m:2"), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(keystroke_text({"ctrl", "k"}), "ctrl+k");
}

TEST_F(DesignTest, ALabelAndItsSecondTextSitInTheMiddleOfTheRow) {
    const MenuAccessory accessories[] = {{MenuAccessory::Kind::Shortcut, {"ctrl", ","}, {}},
                                         {MenuAccessory::Kind::Text, {}, QStringLiteral("3")}};
    // The two kinds of accessory are laid out differently, as keycaps or as a second label, and
    // must not shift the label off the middle.
    for (const MenuAccessory& accessory : accessories) {
        Menu menu;
        menu.id = "m";
        MenuItem plain = item("Settings");
        plain.icon = QString("icons/settings-2.svg");
        plain.accessory = accessory;
        menu.entries = {plain};
        MenuView view(context_.globals(), menu);
        view.resize(260, view.sizeHint().height());
        view.show();
        QWidget* row = view.findChild<QWidget*>("m:0");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->height(), 40);
        const auto texts = row->findChildren<TextLabel*>();
        // Keycaps are not `TextLabel`s, so the shortcut case finds one label and the text case
        // finds two.
        ASSERT_EQ(texts.size(), accessory.kind == MenuAccessory::Kind::Text ? 2 : 1);
        for (const TextLabel* text : texts) {
            // A one-line label paints its line from its top, however tall it is laid out.
            const double line_middle =
                text->mapTo(row, QPoint(0, 0)).y() + text->style().line_height / 2;
            // Allows one pixel for rounding around the middle of the 40 px row, which is 20.
            EXPECT_NEAR(line_middle, row->height() / 2.0, 1)
                << text->text().toStdString() << " is not in the middle of the row";
        }
    }
}

TEST_F(DesignTest, AHintSitsInLineWithItsKeycap) {
    Menu menu;
    menu.id = "m";
    menu.entries = {item("Open"), Hints{{{QStringLiteral("esc"), QStringLiteral("close")}}}};
    MenuView view(context_.globals(), menu);
    view.resize(260, view.sizeHint().height());
    view.show();
    const KeycapView* cap = view.findChild<KeycapView*>();
    const TextLabel* label = nullptr;
    // The item "Open" is a `TextLabel` too, so the hint is picked out by its text.
    for (const TextLabel* text : view.findChildren<TextLabel*>()) {
        if (text->text() == QStringLiteral("close")) {
            label = text;
        }
    }
    ASSERT_NE(cap, nullptr);
    ASSERT_NE(label, nullptr);
    const double cap_middle = cap->mapTo(&view, QPoint(0, 0)).y() + cap->height() / 2.0;
    const double line_middle =
        label->mapTo(&view, QPoint(0, 0)).y() + label->style().line_height / 2;
    // Measured in the view's coordinates, because the cap and the label may have different
    // parents.
    EXPECT_NEAR(line_middle, cap_middle, 1);
}

// Sends a move with no button held and no enter event before it, the case a freshly built row can
// meet.
void move_over(QWidget* row) {
    QMouseEvent event(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), QPointF(2, 2), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &event);
}

// A row built under a pointer at rest may get no enter event from Qt (the menu is rebuilt on
// every hover): its first move reports the hover, once, and the row alone takes the pointer.
TEST_F(DesignTest, AMoveOverARowWithoutEnterReportsItsHover) {
    std::vector<std::pair<std::size_t, bool>> hovers;
    Menu menu;
    menu.id = "m";
    menu.on_hover = std::make_shared<std::function<void(std::size_t, bool)>>(
        [&](std::size_t i, bool hovered) { hovers.emplace_back(i, hovered); });
    MenuItem inert;
    inert.label = "Nothing";
    MenuItem described;
    described.label = "Described";
    described.description = QString("Second line");
    MenuItem opening = item("Move to");
    opening.accessory = {MenuAccessory::Kind::Submenu, {}, {}};
    menu.entries = {inert, described, opening};
    MenuView view(context_.globals(), menu);
    struct Row {
        const char* name;
        std::size_t index;
        bool reports;
    };
    for (const Row& row :
         {Row{"inert", 0, false}, Row{"described", 1, true}, Row{"opening a submenu", 2, true}}) {
        SCOPED_TRACE(row.name);
        hovers.clear();
        QWidget* widget = view.findChild<QWidget*>("m:" + QString::number(row.index));
        ASSERT_NE(widget, nullptr);
        // Without mouse tracking Qt delivers moves only while a button is down, so the rows that
        // report hovers need it and the inert row goes without.
        EXPECT_EQ(widget->hasMouseTracking(), row.reports);
        for (QWidget* child : widget->findChildren<QWidget*>()) {
            // A child that took mouse events would get the move in place of its row, and the hover
            // would depend on which part of the row the pointer is over.
            EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        // Two moves in a row must give one report. The leave reports false and resets the row, so
        // the last move reports true again.
        move_over(widget);
        move_over(widget);
        leave(widget);
        move_over(widget);
        using Hovers = std::vector<std::pair<std::size_t, bool>>;
        const Hovers expected =
            row.reports ? Hovers{{row.index, true}, {row.index, false}, {row.index, true}}
                        : Hovers{};
        EXPECT_EQ(hovers, expected);
    }
}

// A menu rebuilt while shown (each hover does it) has its new rows placed and shown at once, so
// that a press right after the hover lands on the row under the pointer.
TEST_F(DesignTest, ARebuiltMenuHasItsRowsUnderThePointerAtOnce) {
    int runs = 0;
    Menu menu;
    menu.id = "m";
    menu.entries = {item("First", action(&runs)), item("Second", action(&runs))};
    MenuView view(context_.globals(), menu);
    view.resize(240, view.sizeHint().height());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QWidget* before = view.findChild<QWidget*>("m:1");
    ASSERT_NE(before, nullptr);
    // Kept in the view's coordinates, since the row it was taken from is about to be replaced.
    const QPoint at = before->mapTo(&view, before->rect().center());
    menu.selected = 1;
    view.set_menu(menu);
    // Looked up with no event loop turn after `set_menu`, so the new rows must already be laid out
    // and shown. `childAt` may return a widget inside a row, hence the climb to the nearest parent
    // with a row name.
    QWidget* under = view.childAt(at);
    while (under != nullptr && !under->objectName().startsWith(QStringLiteral("m:"))) {
        under = under->parentWidget();
    }
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->objectName(), "m:1");
    // A different widget under the same name shows that the rows were really rebuilt and that the
    // old one no longer covers the spot.
    EXPECT_NE(under, before);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->rect().center());
    EXPECT_EQ(runs, 1);
}

TEST_F(DesignTest, AMovedSelectionHasItsRowUnderThePointerAtOnce) {
    int runs = 0;
    Menu menu;
    menu.id = "m";
    menu.entries = {item("First", action(&runs)), item("Second", action(&runs))};
    MenuView view(context_.globals(), menu);
    view.resize(240, view.sizeHint().height());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QWidget* before = view.findChild<QWidget*>("m:1");
    ASSERT_NE(before, nullptr);
    const QPoint at = before->mapTo(&view, before->rect().center());
    // Moving just the selection replaces the rows as well, so the same promise is checked for this
    // path: a pointer to a row must not be kept across the call.
    view.set_selected(1);
    QWidget* under = view.childAt(at);
    while (under != nullptr && !under->objectName().startsWith(QStringLiteral("m:"))) {
        under = under->parentWidget();
    }
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->objectName(), "m:1");
    EXPECT_NE(under, before);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->rect().center());
    EXPECT_EQ(runs, 1);
}

// Given less height than its rows need, the menu scrolls them and keeps the selected row in
// view; a label longer than its row is cut on its one line.
TEST_F(DesignTest, AShortMenuScrollsToItsSelectedRow) {
    Menu menu;
    menu.id = "m";
    for (int i = 0; i < 12; ++i) {
        menu.entries.push_back(item("Row " + QString::number(i), action(nullptr)));
    }
    menu.entries.push_back(
        item("A label far too long for the row that holds it, on and on and on", action(nullptr)));
    MenuView view(context_.globals(), menu);
    // Room for the 16 px of padding and 4 of the 13 rows, so the last row starts out of view.
    view.resize(240, 16 + 4 * 40);
    // The fitting height is what the rows need, 16 + 13 * 40 = 536, whatever height the view has
    // at the moment.
    EXPECT_EQ(view.fitting_height(240), 16 + 13 * 40);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.set_selected(12);
    QWidget* last = view.findChild<QWidget*>("m:12");
    ASSERT_NE(last, nullptr);
    const QRect shown = QRect(last->mapTo(&view, QPoint(0, 0)), last->size());
    // Taking 8 px off the top and bottom leaves out the padding, so the row has to be fully inside
    // the scrolled part.
    EXPECT_TRUE(view.rect().adjusted(0, 8, 0, -8).contains(shown)) << "scrolled into view";
    const auto labels = last->findChildren<TextLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->height(), 20) << "one line";
    // Narrower than the text asks for, while the height stays at one line of 20 px: the label is
    // cut and not wrapped.
    EXPECT_LT(labels[0]->width(), labels[0]->sizeHint().width());
}

// A menu in a layout short of room keeps every row in view (its rows' scroll area must not
// hand the layout a smaller minimum), and its rows lie on its card, not on a fill of their own.
TEST_F(DesignTest, AMenuInALayoutShowsEveryRowOnItsCard) {
    Menu menu;
    menu.id = "m";
    for (int i = 0; i < 8; ++i) {
        menu.entries.push_back(item("Row " + QString::number(i)));
    }
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new MenuView(context_.globals(), menu);
    column->addWidget(view);
    auto* below = new QWidget;
    below->setMinimumHeight(0);
    // This neighbour wants to grow and competes with the menu for height, which would squeeze a
    // menu whose minimum is too small.
    below->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(below);
    window.resize(240, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    column->activate();
    EXPECT_EQ(view->height(), view->fitting_height(240));
    // The rows need 16 + 8 * 40 = 336 px, more than the 200 asked for the window, and the menu
    // must still get them all.
    EXPECT_EQ(view->fitting_height(240), 16 + 8 * 40);

    QWidget* row = view->findChild<QWidget*>("m:7");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->visibleRegion().isEmpty()) << "the last row is in view";
    const QImage drawn = view->grab().toImage();
    // A point 4 px from the row's right edge, clear of the label, so the colour read there is the
    // background.
    const QPoint blank = row->mapTo(view, QPoint(row->width() - 4, row->height() / 2));
    EXPECT_EQ(drawn.pixelColor(blank).rgb(), palette::palette(context_.globals()).card.rgb());
}

// A menu held to a narrow width and sized by `adjustSize` is as tall as its rows once their
// descriptions wrap at that width, so the row after them is in view.
TEST_F(DesignTest, AMenuOfFixedWidthIsAsTallAsItsWrappedRows) {
    Menu menu;
    menu.id = "m";
    for (const char* hint :
         {"Opens the items of the groups they are in.", "Opens every item and looks after people.",
          "Everything an admin does, and the plan of the space."}) {
        MenuItem role = item("Role");
        role.description = QString::fromUtf8(hint);
        menu.entries.push_back(role);
    }
    menu.entries.push_back(Separator{});
    menu.entries.push_back(item("Remove from space…"));
    QWidget window;
    window.resize(600, 600);
    // A child of the window but in no layout, so its height comes from `adjustSize` alone.
    auto* view = new MenuView(context_.globals(), menu, &window);
    view->setFixedWidth(208);
    view->adjustSize();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The fitting height is asked for at 208 px, the width at which the descriptions wrap; a
    // height worked out for a wider menu would be too small.
    EXPECT_EQ(view->height(), view->fitting_height(208));
    // The separator takes no index, so the item after the three roles is number 3.
    QWidget* last = view->findChild<QWidget*>("m:3");
    ASSERT_NE(last, nullptr);
    // The visible region leaves out what the parents clip, so equality with the full rectangle
    // means no edge is cut off.
    EXPECT_EQ(last->visibleRegion().boundingRect(), last->rect()) << "wholly in view";
}

class MenuHoverTest : public ::testing::Test {
  protected:
    // The pairs tie a main menu item to the level it opens: item 2 opens level 1 and item 4 opens
    // level 2. Other items have no submenu. `command_window` changes what happens after a delayed
    // switch.
    MenuHover make(bool command_window) {
        return MenuHover(scheduler_, &owner_, {{2, 1}, {4, 2}}, command_window,
                         [this] { ++renders_; });
    }

    framework::testing::FakeScheduler scheduler_;
    QObject owner_;
    int renders_ = 0;
};

TEST_F(MenuHoverTest, OpeningItemOpensAtOnce) {
    MenuHover hover = make(false);
    hover.hover_menu_item(main_menu, 0, true);
    EXPECT_EQ(hover.selection(), std::nullopt);  // no menu open: ignored
    hover.set_open_menu(main_menu);
    hover.hover_menu_item(main_menu, 0, true);
    EXPECT_EQ(hover.selection(), 0u);
    hover.hover_menu_item(main_menu, 1, true);
    hover.hover_menu_item(main_menu, 0, false);  // left after another was selected: kept
    EXPECT_EQ(hover.selection(), 1u);
    // Item 2 opens level 1 without a delay because no other submenu is open. The selection is
    // cleared, as it now belongs to the new level, where nothing has been hovered yet.
    hover.hover_menu_item(main_menu, 2, true);
    EXPECT_EQ(hover.open_level(), 1);
    EXPECT_EQ(hover.selection(), std::nullopt);
    hover.hover_menu_item(1, 3, true);
    EXPECT_EQ(hover.selection(), 3u);
    hover.hover_menu_item(2, 0, true);  // not the open level: ignored
    EXPECT_EQ(hover.selection(), 3u);
}

// A pointer on its way to a submenu often crosses a neighbouring item. That only starts a pending
// switch, and coming back to the item that opened the submenu cancels it.
TEST_F(MenuHoverTest, CrossingAnotherItemKeepsTheSubmenu) {
    MenuHover hover = make(false);
    hover.set_open_menu(main_menu);
    hover.hover_menu_item(main_menu, 2, true);
    ASSERT_EQ(hover.open_level(), 1);
    hover.hover_menu_item(main_menu, 2, false);
    hover.hover_menu_item(main_menu, 3, true);
    EXPECT_EQ(hover.pending_switch(), 3u);
    // Still short of the 250 ms delay, so the switch to item 3 is pending when the pointer
    // returns.
    scheduler_.advance(200ms);
    hover.hover_menu_item(main_menu, 3, false);
    hover.hover_menu_item(main_menu, 2, true);
    scheduler_.advance(1000ms);
    EXPECT_EQ(hover.open_level(), 1);
    // Nothing is left in the scheduler: the switch was cancelled and not merely ignored when its
    // time came.
    EXPECT_EQ(scheduler_.waiting(), 0u);
}

TEST_F(MenuHoverTest, RestingOnAnotherItemSwitches) {
    for (bool command_window : {false, true}) {
        SCOPED_TRACE(command_window);
        MenuHover hover = make(command_window);
        hover.set_open_menu(main_menu);
        hover.hover_menu_item(main_menu, 2, true);
        hover.hover_menu_item(main_menu, 4, true);
        // The two steps pin the delay at 250 ms: nothing has changed after 249, and the switch
        // happens on the next one.
        scheduler_.advance(249ms);
        EXPECT_EQ(hover.open_level(), 1);
        scheduler_.advance(1ms);
        if (command_window) {
            EXPECT_EQ(hover.open_level(), 2);  // the switched-to item opens its own submenu
            EXPECT_EQ(hover.selection(), std::nullopt);
        } else {
            // Outside a command window the switch closes level 1 and selects item 4, but does not
            // open that item's own submenu.
            EXPECT_EQ(hover.open_level(), main_menu);
            EXPECT_EQ(hover.selection(), 4u);
        }
        EXPECT_EQ(hover.pending_switch(), std::nullopt);
    }
    MenuHover hover = make(false);
    hover.set_open_menu(main_menu);
    hover.hover_menu_item(main_menu, 2, true);
    hover.hover_menu_item(main_menu, 0, true);
    // Item 0 opens nothing, so resting on it closes the submenu and leaves item 0 selected in the
    // main menu.
    scheduler_.advance(250ms);
    EXPECT_EQ(hover.open_level(), main_menu);
    EXPECT_EQ(hover.selection(), 0u);
    // Any `set_open_menu` cancels a pending switch.
    hover.hover_menu_item(main_menu, 2, true);
    hover.hover_menu_item(main_menu, 1, true);
    // Closes everything while the switch to item 1 is still waiting. Had the timer survived, it
    // would bring the main menu back during the second that follows.
    hover.set_open_menu(no_menu);
    scheduler_.advance(1s);
    EXPECT_EQ(hover.open_level(), no_menu);
}

}  // namespace
}  // namespace vorlamen::design::menu
