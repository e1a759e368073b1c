// The design's choice and on / off controls: their geometry, what a click reports and when
// their focus marks show.

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <limits>
#include <vector>

#include "design/checkbox.h"
#include "design/field_checkbox.h"
#include "design/kit/theme_set.h"
#include "design/segmented.h"
#include "design/slider.h"
#include "design/switch.h"
#include "design_fixture.h"

namespace vorlamen::design {
namespace {

using testing::DesignTest;

// The thumb keeps 3 px from either end and travels 20 px, so the switch must be as wide as the
// thumb plus 3 + 20 + 3. With the second argument set, the "on" thumb lies where "off" lies
// without it.
TEST(SwitchGeometry, ThumbSitsThreePixelsFromTheEnds) {
    const QRectF off = switch_thumb_rect(false, false);
    const QRectF on = switch_thumb_rect(true, false);
    EXPECT_EQ(off.left(), 3);
    EXPECT_EQ(switch_width - on.right(), 3);
    EXPECT_EQ(on.left() - off.left(), 20);
    EXPECT_EQ(switch_thumb_rect(true, true), off);
}

// Three clicks give two reports: off reports true, on reports false, and the disabled switch stays
// silent.
TEST_F(DesignTest, SwitchReportsTheOppositeUnlessDisabled) {
    std::vector<bool> reports;
    for (const auto& [checked, disabled] :
         std::vector<std::pair<bool, bool>>{{false, false}, {true, false}, {true, true}}) {
        SwitchView view(context_.globals(), {[&](bool value) { reports.push_back(value); },
                                             "Lock on sleep", "lock-on-sleep", checked, disabled});
        view.show();
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.track_rect().center().toPoint());
        // A click asks for the opposite value but does not apply it; the view keeps the state it
        // was built with until its owner changes that.
        EXPECT_EQ(view.isChecked(), checked);
        EXPECT_EQ(view.accessibleName(), QStringLiteral("Lock on sleep"));
        EXPECT_EQ(view.objectName(), QStringLiteral("lock-on-sleep"));
    }
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

// The ring depends on how focus arrived: Tab shows it, the mouse does not, and a press hides one
// that is already showing.
TEST_F(DesignTest, SwitchRingsFollowKeyboardFocusOnly) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new SwitchView(context_.globals(), {{}, "Rule", "rule", false, false});
    layout->addWidget(view);
    window.show();
    // Widgets get keyboard focus only in the active window, so the window is activated before any
    // focus change.
    QApplication::setActiveWindow(&window);
    // Showing the window may already have focused the switch, and `setFocus` on a focused widget
    // sends no new event, so the Tab reason would be lost.
    view->clearFocus();
    view->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(view->focus_ring_shown());
    // Press and release are sent apart to show that the ring goes away on the press itself.
    QTest::mousePress(view, Qt::LeftButton, {}, view->track_rect().center().toPoint());
    EXPECT_FALSE(view->focus_ring_shown());
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->track_rect().center().toPoint());
    view->clearFocus();
    view->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(view->focus_ring_shown());
}

TEST_F(DesignTest, CheckboxRingCursorAndClicks) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    std::vector<bool> reports;
    // The first flag makes the box focusable and the last one disables it; the one before that is
    // the checked state.
    auto* plain = new CheckboxView(context_.globals(), {true, [&](bool v) { reports.push_back(v); },
                                                        "Remember", "a", false, false});
    auto* disabled = new CheckboxView(
        context_.globals(), {true, [&](bool v) { reports.push_back(v); }, "Off", "b", true, true});
    auto* unfocusable =
        new CheckboxView(context_.globals(), {false, {}, "No ring", "c", false, false});
    layout->addWidget(plain);
    layout->addWidget(disabled);
    layout->addWidget(unfocusable);
    window.show();
    QApplication::setActiveWindow(&window);

    // Without an argument Qt passes `OtherFocusReason`, so focus set by the program shows the ring
    // as well.
    plain->setFocus();
    EXPECT_TRUE(plain->focus_ring_shown());
    EXPECT_EQ(checkbox_ring_rect().width(), 30);
    disabled->setFocus();
    EXPECT_FALSE(disabled->focus_ring_shown());
    EXPECT_EQ(disabled->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(plain->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(unfocusable->focusPolicy(), Qt::NoFocus);

    // The label is part of the click target.
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(plain->width() - 4, plain->height() / 2));
    QTest::mouseClick(disabled, Qt::LeftButton, {}, QPoint(10, 10));
    // A single entry: the unchecked box asked for true, and the click on the disabled one added
    // nothing.
    EXPECT_EQ(reports, std::vector<bool>{true});
}

TEST_F(DesignTest, FieldCheckboxWrapsBesideATopBox) {
    std::vector<bool> reports;
    field::CheckboxView view(
        context_.globals(),
        {"terms",
         "I have read the terms of the service and I understand that nobody can reset the "
         "master password for me",
         [&](bool v) { reports.push_back(v); }, true});
    // `heightForWidth` returns -1 for a widget that does not tie its height to its width, in which
    // case a fixed 120 px leaves room for the wrapped label.
    view.resize(240, view.heightForWidth(240) > 0 ? view.heightForWidth(240) : 120);
    view.show();
    // Lets pending layout work run, since the positions and heights below are only meaningful
    // afterwards.
    QCoreApplication::processEvents();
    // The box stays 4 px from the top instead of being centred beside the tall label.
    EXPECT_EQ(view.box()->y(), 4);
    // Taller than two lines of 19 px, so the label really has wrapped onto at least a third.
    EXPECT_GT(view.label()->height(), 19 * 2);
    // The event goes to the view itself, at a point over its label, so the view has to treat that
    // area as part of the box. It starts checked, hence the report of false.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.label()->geometry().center());
    EXPECT_EQ(reports, std::vector<bool>{false});
}

// The thumb's centre runs from 12 to width - 12, which for 200 px is 12 to 188, so the thumb does
// not stick out at the ends. The fill ends at that centre and the ring stays centred on the thumb.
TEST(SliderGeometryTest, ThumbTravelsTwelvePixelsInsideTheEnds) {
    const SliderGeometry low = slider_geometry(200, 0);
    EXPECT_EQ(low.thumb.center().x(), 12);
    EXPECT_EQ(low.fill.width(), 12);
    const SliderGeometry high = slider_geometry(200, 1);
    EXPECT_EQ(high.thumb.center().x(), 188);
    EXPECT_EQ(high.fill.right(), 188);
    EXPECT_EQ(high.ring.width(), 34);
    EXPECT_EQ(high.ring.center(), high.thumb.center());
}

TEST_F(DesignTest, SliderKeys) {
    // The view works on this state through a pointer, so the state is declared first and outlives
    // it.
    SliderState state(8, 64, 1, 20);
    SliderView view(context_.globals(), {true, "Length", &state, std::nullopt});
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
        double value;
    };
    // The cases run in order on one state, each starting from the value the last one left. The
    // keypad flag is let through, while Shift, Control and Meta leave the key unhandled. Left at
    // the minimum still counts as handled although the value stays at 8.
    const std::vector<Case> cases = {
        {Qt::Key_Right, Qt::NoModifier, true, 21},
        {Qt::Key_Right, Qt::KeypadModifier, true, 22},
        {Qt::Key_Right, Qt::ShiftModifier, false, 22},
        {Qt::Key_Right, Qt::ControlModifier, false, 22},
        {Qt::Key_Right, Qt::MetaModifier, false, 22},
        {Qt::Key_Up, Qt::NoModifier, false, 22},
        {Qt::Key_End, Qt::NoModifier, true, 64},
        {Qt::Key_Home, Qt::NoModifier, true, 8},
        {Qt::Key_Left, Qt::NoModifier, true, 8},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        // Qt creates events as accepted, so the flag is cleared first; otherwise a key the view
        // ignores could look handled.
        event.setAccepted(false);
        QCoreApplication::sendEvent(&view, &event);
        EXPECT_EQ(event.isAccepted(), c.handled) << c.key;
        EXPECT_EQ(state.value(), c.value) << c.key;
    }
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Length"));

    // A step of 0 makes a key move a hundredth of the range: 50 / 100 = 0.5.
    SliderState unstepped(0, 50, 0, 0);
    SliderView loose(context_.globals(), {true, "Loose", &unstepped, std::nullopt});
    QTest::keyClick(&loose, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(unstepped.value(), 0.5);
}

TEST_F(DesignTest, SegmentIdsSelectionAndFocusBorder) {
    std::vector<std::size_t> clicks;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* control = new SegmentedView(
        context_.globals(), {{{"Random", true}, {"Words", true}}, "style", 1, [&](std::size_t i) {
                                 clicks.push_back(i);
                             }});
    // Index 5 lies outside the two segments, which must leave both unchecked.
    auto* none = new SegmentedView(context_.globals(), {{{"A", true}, {"B", true}}, "none", 5, {}});
    layout->addWidget(control);
    layout->addWidget(none);
    window.show();
    QApplication::setActiveWindow(&window);

    ASSERT_EQ(control->segments().size(), 2U);
    // A segment is named after the control's id and its own index, so other tests can find it.
    EXPECT_EQ(control->segments()[0]->objectName(), QStringLiteral("style-segment:0"));
    EXPECT_EQ(control->segments()[1]->objectName(), QStringLiteral("style-segment:1"));
    EXPECT_TRUE(control->segments()[1]->isChecked());
    EXPECT_TRUE(control->segments()[1]->autoExclusive());
    // The chosen segment shows the plain arrow, as there is nothing to gain from clicking it; the
    // other keeps the hand.
    EXPECT_EQ(control->segments()[1]->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(control->segments()[0]->cursor().shape(), Qt::PointingHandCursor);
    for (const SegmentView* segment : none->segments()) {
        EXPECT_FALSE(segment->isChecked());
    }

    control->segments()[1]->setFocus();
    // Focus shows as a border in the kit's ring colour; the unfocused segment's border is fully
    // transparent.
    EXPECT_EQ(control->segments()[1]->border_color(), kit::kit_color(context_.globals(), "ring"));
    EXPECT_EQ(control->segments()[0]->border_color().alpha(), 0);

    QTest::mouseClick(control->segments()[0], Qt::LeftButton);
    EXPECT_EQ(clicks, std::vector<std::size_t>{0});
    // Only the owner moves the selection.
    EXPECT_TRUE(control->segments()[1]->isChecked());
}

}  // namespace
}  // namespace vorlamen::design
