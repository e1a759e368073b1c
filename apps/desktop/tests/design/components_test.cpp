/*
 * Builds the design widgets from the fixture's context, drives them with Qt mouse and key events,
 * and compares the outcome through accessors, child widgets found by type or object name, and
 * pixels grabbed from a rendering. The pixel checks pick spots that text and icons should not
 * reach, so an exact colour can be expected. The locale and the pixmap cache are shared beyond a
 * single view, so the tests that touch them reset them. The gallery tests start a separate program
 * and judge it by its exit and its output, and the palette test lets a child process die in its
 * place.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

#include "base/globals/standard_frame.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/dialog_field.h"
#include "design/dialog_layer.h"
#include "design/field.h"
#include "design/icon_pixmap.h"
#include "design/keycap.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "design/notice_bar.h"
#include "design/palette.h"
#include "design/progress_bar.h"
#include "design/reveal_toggle.h"
#include "design/shortcut_box.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "design_fixture.h"

namespace vorlamen::design {
namespace {

using testing::DesignTest;

// grab() renders the widget on the spot, so it need not be shown, and each call sees the current
// state. The coordinates are image pixels, which match widget coordinates at a device pixel ratio
// of 1, and must lie inside the widget.
QRgb pixel(QWidget& widget, int x, int y) {
    return widget.grab().toImage().pixel(x, y);
}

// Grandchildren are left out, so the counts below describe just the top level. Qt lists children
// in the order they were added, which the tests use when they expect an icon at index 0 and the
// label at index 1.
std::vector<QWidget*> direct_children(QWidget& widget) {
    const QList<QWidget*> children =
        widget.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return {children.begin(), children.end()};
}

TEST_F(DesignTest, DesignButtonKindsAndChildren) {
    std::unique_ptr<kit::Button> primary(
        design_button(context_, "save", "Save", DesignButtonKind::Primary));
    primary->resize(200, 48);
    EXPECT_EQ(primary->objectName(), "save");
    EXPECT_EQ(primary->height(), 48);
    // Halfway down the 48 px height and 6 px from the left edge, the pixel shows the button's
    // plate and not its label.
    EXPECT_EQ(QColor(pixel(*primary, 6, 24)), QColor("#FFF04B"));
    ASSERT_EQ(direct_children(*primary).size(), 1u);
    EXPECT_NE(qobject_cast<TrackedText*>(direct_children(*primary)[0]), nullptr);

    // A kind given as the bare number 7 gets the same red background as 255 does further down. The
    // icon comes before the label and takes the label's white.
    std::unique_ptr<kit::Button> seven(design_button(
        context_, "remove", "Remove", DesignButtonKind{7}, std::string_view("icons/trash.svg")));
    seven->resize(200, 48);
    EXPECT_EQ(QColor(pixel(*seven, 6, 24)), QColor("#C81E3A"));
    EXPECT_EQ(seven->colors().label, QColor("#FFFFFF"));
    const auto children = direct_children(*seven);
    ASSERT_EQ(children.size(), 2u);
    auto* icon = qobject_cast<IconView*>(children[0]);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(18, 18));
    EXPECT_EQ(icon->color(), QColor("#FFFFFF"));
    EXPECT_NE(qobject_cast<TrackedText*>(children[1]), nullptr);

    const auto secondary = design_button_colors(context_.globals(), DesignButtonKind::Secondary);
    EXPECT_EQ(secondary.background, QColor("#2F2C2A"));
    EXPECT_EQ(secondary.hover, QColor("#3A3633"));
    const auto danger = design_button_colors(context_.globals(), DesignButtonKind{255});
    EXPECT_EQ(danger.background, QColor("#C81E3A"));
    // The hover colour is see-through instead of a second shade. The tolerance allows for alpha
    // being stored as an integer: 230 of 255 is 0.902.
    EXPECT_NEAR(danger.hover.alphaF(), 0.9, 0.01);
}

TEST_F(DesignTest, MainAndCompactButtons) {
    // The last argument decides whether the button is enabled. When off, both the plate and the
    // label change colour, not just the label.
    std::unique_ptr<kit::Button> off(main_button(context_, "continue", "Continue", false));
    off->resize(300, 48);
    EXPECT_FALSE(off->isEnabled());
    EXPECT_EQ(QColor(pixel(*off, 6, 24)), QColor("#2F2C2A"));
    auto* label = qobject_cast<TrackedText*>(direct_children(*off)[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->style().color, QColor("#8F8880"));
    std::unique_ptr<kit::Button> on(main_button(context_, "continue", "Continue", true));
    on->resize(300, 48);
    EXPECT_EQ(QColor(pixel(*on, 6, 24)), QColor("#FFF04B"));

    std::unique_ptr<kit::Button> compact(compact_button(context_, "export", "Export"));
    EXPECT_EQ(compact->height(), 36);
    EXPECT_EQ(compact->colors().label, QColor("#F7F5F3"));
    // Disabled after it is made, its label takes the disabled text colour and no pointer-over
    // plate; enabled again, its own colours come back.
    auto* compact_label = qobject_cast<TrackedText*>(direct_children(*compact)[0]);
    ASSERT_NE(compact_label, nullptr);
    // The label pointer was taken before the switch and is read after it, so the label has to be
    // restyled in place; replacing it would leave this pointer dangling.
    compact->setEnabled(false);
    EXPECT_EQ(compact_label->style().color, QColor("#8F8880"));
    EXPECT_EQ(compact->disabled_colors().hover, QColor("#2F2C2A"));
    compact->setEnabled(true);
    EXPECT_EQ(compact_label->style().color, QColor("#F7F5F3"));
    std::unique_ptr<kit::Button> borderless(borderless_button(context_, "skip", "Skip"));
    // Only the alpha is compared, since the other channels of a fully transparent colour are never
    // seen.
    EXPECT_EQ(borderless->colors().background.alpha(), 0);
}

TEST_F(DesignTest, HeadingsAndNoticeLines) {
    std::unique_ptr<QWidget> dialog(dialog_title(context_, "Delete?", std::nullopt));
    // A missing description adds no widget at all, not an empty label that would still take up
    // space in the layout.
    EXPECT_EQ(direct_children(*dialog).size(), 1u);
    std::unique_ptr<QWidget> described(window_title_text(context_, "Settings", QString("More")));
    EXPECT_EQ(direct_children(*described).size(), 2u);
    std::unique_ptr<QWidget> heading(view_heading(context_, "Title", "Subtitle"));
    EXPECT_EQ(direct_children(*heading).size(), 2u);

    std::unique_ptr<QWidget> danger(notice_line(context_, HintKind::Danger, "Careful"));
    std::unique_ptr<QWidget> warning(notice_line(context_, HintKind::Warning, "Careful"));
    auto* danger_icon = danger->findChild<IconView*>();
    auto* warning_icon = warning->findChild<IconView*>();
    ASSERT_TRUE(danger_icon && warning_icon);
    EXPECT_EQ(danger_icon->path(), "icons/triangle-alert.svg");
    // Both kinds share one icon file, so the colour is what tells danger from warning in the icon.
    EXPECT_EQ(danger_icon->path(), warning_icon->path());
    EXPECT_EQ(danger_icon->color(), QColor("#C81E3A"));
    EXPECT_EQ(warning_icon->color(), QColor("#FFC53D"));
}

// Modifier flags are bits and carry no order of their own, so the order comes from the function:
// Ctrl, Alt, Shift, Super, with the gaps closed when one is absent. Qt's Meta is shown as "Super".
TEST(ModifierNames, FixedOrder) {
    EXPECT_EQ(modifier_names(Qt::ShiftModifier | Qt::ControlModifier),
              (QStringList{"Ctrl", "Shift"}));
    EXPECT_EQ(modifier_names(Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier |
                             Qt::ShiftModifier),
              (QStringList{"Ctrl", "Alt", "Shift", "Super"}));
    EXPECT_TRUE(modifier_names(Qt::NoModifier).isEmpty());
}

TEST_F(DesignTest, DialogLayerCornersFollowTheWindow) {
    struct Row {
        const char* name;
        QSize size;
        bool standard;
        int radius;
    };
    // The shorter side decides the radius: 90 gives 31, while exactly 96 already gives 47. It is
    // the height in the first row and the width in the third, so both dimensions must be looked
    // at. A standard frame gives 0 whatever the size.
    for (const Row& row :
         {Row{"small frameless", {400, 90}, false, 31},
          Row{"large frameless", {800, 540}, false, 47}, Row{"exactly 96", {96, 300}, false, 47},
          Row{"standard frame", {800, 540}, true, 0}}) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.resize(row.size);
        window.show();
        if (row.standard) {
            // The registration comes before the layer is made, so the layer finds the window's
            // kind already known when its radius is read.
            register_standard_frame_window(&window);
        }
        DialogLayer* layer = dialog_layer(context_, &window);
        EXPECT_EQ(layer->radius(), row.radius);
        EXPECT_EQ(layer->geometry(), window.rect());
        // The layer is not told about the new size; it has to follow the window by itself, for
        // example from 400 by 90 to 410 by 100.
        window.resize(row.size + QSize(10, 10));
        EXPECT_EQ(layer->size(), row.size + QSize(10, 10));
    }
}

TEST_F(DesignTest, KeycapSizes) {
    EXPECT_EQ(keycap_size({"K", false}), QSize(24, 24));
    // An empty cap keeps the full 24 by 24 square, so the minimum does not depend on there being
    // text.
    EXPECT_EQ(keycap_size({"", false}), QSize(24, 24));
    const QSize wide = keycap_size({"ctrl+shift+k", false});
    EXPECT_GT(wide.width(), 24);
    // This must be the very font the cap measures with, or the widths differ. The text width is
    // rounded up before 12 px are added: an advance of 70.2 gives 71 + 12 = 83.
    QFont font = design_font(TextStyle{"Rubik", 12, 500, 16, {}});
    EXPECT_EQ(
        wide.width(),
        static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance("ctrl+shift+k"))) + 12);
    KeycapView plain(context_.globals(), {"K", false});
    KeycapView selected(context_.globals(), {"K", true});
    EXPECT_EQ(QColor(pixel(plain, 12, 2)), QColor("#2F2C2A"));
    EXPECT_EQ(QColor(pixel(selected, 12, 2)), QColor("#3A3633"));
}

TEST_F(DesignTest, ShortcutBoxStates) {
    ShortcutBoxView idle(context_.globals(), {"shortcut", "Shortcut", {}, std::nullopt, {}});
    EXPECT_EQ(idle.findChild<QWidget*>("shortcut-caret"), nullptr);
    EXPECT_EQ(idle.findChild<QWidget*>("shortcut-keys"), nullptr);

    // Unlike the idle box this one has a hint, and that is enough to bring the caret and the
    // coloured prompt although no key is held yet. The hint's own text stays out until there are
    // keys to show.
    ShortcutBoxView recording(context_.globals(),
                              {"shortcut", "Press keys", {}, QString("Keep holding"), {}});
    recording.resize(400, recording.height());
    auto* prompt = recording.findChild<TextLabel*>("shortcut-prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->style().color, QColor("#FFF04B"));
    EXPECT_NE(recording.findChild<QWidget*>("shortcut-caret"), nullptr);
    EXPECT_EQ(recording.findChild<QWidget*>("shortcut-hint"), nullptr);
    EXPECT_EQ(recording.height(), 48 + 2 * shortcut_glow_px);
    // The glow: the ring colour, faint, in the margin outside the box.
    idle.resize(400, idle.height());
    const QColor glow(pixel(recording, 200, 1));
    const QColor plain(pixel(idle, 200, 1));
    EXPECT_NE(glow, plain);
    EXPECT_GT(glow.red(), plain.red());
    // The prompt's #FFF04B has a red of 255, so a value below 120 means the glow is blended thinly
    // over the background and not painted solid.
    EXPECT_LT(glow.red(), 120);

    ShortcutBoxView held(
        context_.globals(),
        {"shortcut", "Press keys", {{"Ctrl", false}, {"K", true}}, QString("Keep holding"), {}});
    EXPECT_NE(held.findChild<QWidget*>("shortcut-keys"), nullptr);
    EXPECT_NE(held.findChild<QWidget*>("shortcut-hint"), nullptr);
    // Plus signs stand between caps, not after each one, so two keys make one. The comparison
    // yields 0 or 1, which is added to the count.
    int pluses = 0;
    for (auto* label : held.findChildren<TextLabel*>()) {
        pluses += label->text() == "+";
        if (label->text() == "K") {
            EXPECT_EQ(label->style().family, "JetBrains Mono");
        }
    }
    EXPECT_EQ(pluses, 1);
}

TEST_F(DesignTest, KindIconTiles) {
    using kind_icon::KindIcon;
    using kind_icon::KindIconView;
    KindIconView login(context_.globals(),
                       KindIcon{std::nullopt, std::nullopt, vault::ContentKind::Login, true});
    EXPECT_EQ(login.size(), QSize(36, 36));
    // Row 2 at the middle column lies near the tile's top edge, above the glyph, so it shows the
    // tile's colour.
    EXPECT_EQ(QColor(pixel(login, 18, 2)), QColor("#FF705E"));
    KindIconView small(context_.globals(),
                       KindIcon{std::nullopt, std::nullopt, vault::ContentKind::Wifi, false});
    EXPECT_EQ(small.size(), QSize(28, 28));
    // The glyph grows with the tile but stays inside it: 22 px in a tile of 28 leaves 6 px over,
    // 28 px in a tile of 36 leaves 8.
    EXPECT_EQ(kind_icon::glyph_px({std::nullopt, std::nullopt, vault::ContentKind::Wifi, false}),
              22);
    EXPECT_EQ(kind_icon::glyph_px({std::nullopt, std::nullopt, vault::ContentKind::Wifi, true}),
              28);

    // A card brand overrides the content kind: the tile is #F7F5F3 here, whereas the card without
    // a brand at the end of this test is #8FB0FF.
    KindIconView elo(context_.globals(), KindIcon{std::nullopt, vault::CardBrand::Elo,
                                                  vault::ContentKind::CreditCard, true});
    EXPECT_EQ(elo.objectName(), "card-brand");
    EXPECT_EQ(QColor(pixel(elo, 18, 2)), QColor("#F7F5F3"));

    QImage site(36, 36, QImage::Format_ARGB32);
    site.fill(QColor("#123456"));
    // A site image comes first of all. Brand and kind are both set as well, yet the view does not
    // get the name "card-brand" and its centre shows the image.
    KindIconView image(context_.globals(), KindIcon{site, vault::CardBrand::Visa,
                                                    vault::ContentKind::CreditCard, true});
    EXPECT_EQ(image.objectName(), "");
    EXPECT_EQ(QColor(pixel(image, 18, 18)), QColor("#123456"));
    KindIconView card(context_.globals(),
                      KindIcon{std::nullopt, std::nullopt, vault::ContentKind::CreditCard, true});
    EXPECT_EQ(QColor(pixel(card, 18, 1)), QColor("#8FB0FF"));
    // The asset path is a C string, so the text has to be compared; EXPECT_EQ would compare two
    // addresses.
    EXPECT_STREQ(kind_icon::kind_asset(vault::ContentKind::SecureNote), "kinds/secure-note.svg");
}

TEST_F(DesignTest, NoticeBarActions) {
    int clicks = 0;
    // The handler writes to `clicks` by reference, so the counter has to outlive the bars that
    // share the handler. It is set back to 0 for each pass.
    auto count =
        std::make_shared<std::function<void(QMouseEvent*)>>([&](QMouseEvent*) { ++clicks; });
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        clicks = 0;
        NoticeBarView bar(context_.globals(), NoticeBar{{{"retry", "Retry", count}},
                                                        "notice",
                                                        "<b>x</b>",
                                                        "icons/info.svg",
                                                        QColor("#8FB0FF"),
                                                        disabled});
        bar.resize(400, 44);
        auto* action = bar.findChild<QWidget*>("retry");
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(action, Qt::LeftButton);
        EXPECT_EQ(clicks, disabled ? 0 : 1);
        const QImage image = bar.grab().toImage();
        bool greyed = false;
        // The image covers the whole bar, so the action's corner is translated into the bar's
        // coordinates before its area is scanned.
        const QPoint at = action->mapTo(&bar, QPoint(0, 0));
        for (int x = 0; x < action->width(); ++x) {
            for (int y = 0; y < action->height(); ++y) {
                // Smoothed text is mostly made of blended shades, so one pixel in the exact
                // disabled colour is enough. The enabled pass must find none.
                greyed |= QColor(image.pixel(at.x() + x, at.y() + y)) == QColor("#8F8880");
            }
        }
        EXPECT_EQ(greyed, disabled);
        auto* text = bar.findChild<TextLabel*>("notice-text");
        ASSERT_NE(text, nullptr);
        // The markup is shown as typed: "<b>x</b>" counts 3 + 1 + 4 = 8 characters, while a text
        // with the tags stripped would count 1.
        EXPECT_EQ(text->text().size(), 8);
    }
    NoticeBarView plain(context_.globals(),
                        NoticeBar{{}, "plain", "Just text", "icons/info.svg", Qt::white, false});
    // With no actions the layout holds two items, so an empty list leaves no placeholder behind.
    EXPECT_EQ(plain.layout()->count(), 2);
}

TEST_F(DesignTest, ProgressBarClampsTheReportNotTheIndicator) {
    struct Row {
        float value;
        double percentage;
    };
    // NaN has a row of its own because every ordered comparison with it is false, so a plain clamp
    // can let it through; it must report 0. The infinities go to the nearest end. Exact comparison
    // works for 0.25, which a float holds without rounding.
    for (const Row& row : {Row{std::numeric_limits<float>::quiet_NaN(), 0},
                           Row{std::numeric_limits<float>::infinity(), 100},
                           Row{-std::numeric_limits<float>::infinity(), 0}, Row{-1, 0}, Row{2, 100},
                           Row{0.25f, 25}, Row{0, 0}, Row{1, 100}}) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(progress_percentage(row.value), row.percentage);
    }
    ProgressBarView quarter(context_.globals(), {"progress", "Import", 0.25f});
    quarter.resize(400, 6);
    EXPECT_EQ(quarter.percentage(), 25);
    const QImage image = quarter.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(50, 3)), QColor("#FFF04B"));
    // A quarter of 400 px ends at x = 100. Sampling at 98 and 102 pins that edge while leaving 2
    // px on either side for smoothing.
    EXPECT_EQ(QColor(image.pixel(98, 3)), QColor("#FFF04B"));
    EXPECT_EQ(QColor(image.pixel(102, 3)), QColor("#3A3633"));
    ProgressBarView none(context_.globals(), {"progress", "Import", 0});
    none.resize(400, 6);
    const QImage empty = none.grab().toImage();
    // At 0 even a sliver of fill would be wrong, so the row is sampled from the left edge on,
    // every 7 px.
    for (int x = 0; x < 400; x += 7) {
        EXPECT_NE(QColor(empty.pixel(x, 3)), QColor("#FFF04B"));
    }
    ProgressBarView over(context_.globals(), {"progress", "Import", 2});
    over.resize(400, 6);
    // The indicator is not clamped: 2 times 400 px is 800, twice the bar's own width, while the
    // reported percentage stops at 100.
    EXPECT_EQ(over.indicator_width(), 800);
    EXPECT_EQ(over.percentage(), 100);
}

class DialogFieldTest : public DesignTest {
  protected:
    // The locale is set globally and would leak into later tests. TearDown() runs even when an
    // ASSERT has ended the test early, which a reset at the end of the body would not.
    void TearDown() override { i18n::set_current_locale("en"); }
};

TEST_F(DialogFieldTest, BordersFollowFocusAndValidity) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* input = new kit::TextInput;
    auto* other = new kit::TextInput;
    auto* field = new DialogFieldView(context_.globals(),
                                      DialogField{input, std::nullopt, nullptr, nullptr, "E-mail"});
    auto* bad_input = new kit::TextInput;
    auto* bad = new DialogFieldView(
        context_.globals(), DialogField{bad_input, std::pair{QString("Wrong"), true}, nullptr,
                                        nullptr, "<b>x</b>", true, false});
    column->addWidget(field);
    column->addWidget(bad);
    column->addWidget(other);
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    // Gives the focus a definite place outside both fields, so the first border is read with
    // `field` surely unfocused.
    other->setFocus();
    EXPECT_EQ(field->border_color(), QColor("#6E6862"));
    input->setFocus();
    ASSERT_TRUE(input->hasFocus());
    EXPECT_EQ(field->border_color(), QColor("#FFF04B"));
    // The middle of the frame's top edge, translated into the field's coordinates because the
    // whole field is grabbed. It shows that the reported colour is also the one painted.
    const QPoint edge = field->frame()->mapTo(field, QPoint(field->frame()->width() / 2, 0));
    EXPECT_EQ(QColor(pixel(*field, edge.x(), edge.y())).rgb(), QColor("#FFF04B").rgb());
    bad_input->setFocus();
    // An invalid field keeps the error colour while focused, where a valid one turns #FFF04B.
    EXPECT_EQ(bad->border_color(), QColor("#FF8FA0"));
    auto* label = bad->findChild<TextLabel*>("dialog-field-label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "<b>x</b>");
    auto* message = bad->findChild<TextLabel*>("dialog-field-message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->style().color, QColor("#FF8FA0"));
}

TEST_F(DialogFieldTest, RevealToggleComesWithText) {
    for (const char* locale : {"en", "pt-BR"}) {
        SCOPED_TRACE(locale);
        // The locale is chosen before the field is built, so the toggle's texts are made in the
        // language under test.
        i18n::set_current_locale(locale);
        auto* input = new kit::TextInput;
        DialogFieldView field(context_.globals(), DialogField{input, std::nullopt, nullptr, nullptr,
                                                              "Password", false, true});
        EXPECT_TRUE(input->masked());
        EXPECT_EQ(field.toggle(), nullptr);
        // The right margin depends on the toggle: 12 px when the text runs up to the edge, 4 px
        // once the toggle sits there.
        EXPECT_EQ(field.frame()->layout()->contentsMargins().right(), 12);

        QTest::keyClicks(input, "hunter2");
        ASSERT_NE(field.toggle(), nullptr);
        EXPECT_EQ(field.toggle()->objectName(),
                  "reveal-password:" + QString::number(input->entity_id()));
        EXPECT_EQ(field.toggle()->toolTip(),
                  std::string_view(locale) == "en" ? "Show password" : "Mostrar senha");
        EXPECT_EQ(field.frame()->layout()->contentsMargins().right(), 4);

        QTest::mouseClick(field.toggle(), Qt::LeftButton);
        EXPECT_FALSE(input->masked());
        // Flipping the mask remakes the toggle, so pending events are run and toggle() is asked
        // again before the new tooltip is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(field.toggle()->toolTip(),
                  std::string_view(locale) == "en" ? "Hide password" : "Ocultar senha");

        // Clearing from code must act like deleting by hand: the mask returns and the toggle goes,
        // even though the text was revealed.
        input->clear();
        EXPECT_TRUE(input->masked());
        EXPECT_EQ(field.toggle(), nullptr);
    }
    kit::TextInput named;
    named.setText("x");
    // The toggle can also be made without a field around it, and a given id then replaces the name
    // built from the entity id. It is declared after the input it works on, so it is destroyed
    // first.
    std::unique_ptr<QWidget> toggle(
        field::reveal_toggle(context_.globals(), &named, QString("password")));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->objectName(), "password-reveal");
    EXPECT_EQ(toggle->size(), QSize(32, 32));
}

// Space on a focused toggle flips the mask and remakes the toggle; the focus must stay on it
// rather than move on to whatever follows (the next field would take the typing).
TEST_F(DialogFieldTest, FlippingTheMaskFromTheKeyboardKeepsTheFocusOnTheToggle) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field_input = new kit::TextInput;
    auto* dialog_input = new kit::TextInput;
    auto* plain = new field::FieldView(
        context_.globals(),
        field::Field{.input = field_input, .id = QString("password"), .masked = true});
    auto* dialog = new DialogFieldView(
        context_.globals(),
        DialogField{dialog_input, std::nullopt, nullptr, nullptr, "Password", false, true});
    // Stands after both fields to catch a focus that moves on; it must still be empty at the end
    // of each pass.
    auto* next = new kit::TextInput;
    column->addWidget(plain);
    column->addWidget(dialog);
    column->addWidget(next);
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    // Functions are stored, not pointers, because each flip replaces the toggle and a pointer kept
    // from before would be stale.
    const std::vector<std::pair<kit::TextInput*, std::function<QWidget*()>>> cases{
        {field_input, [plain] { return plain->toggle(); }},
        {dialog_input, [dialog] { return dialog->toggle(); }},
    };
    for (const auto& [input, toggle] : cases) {
        input->setFocus();
        QTest::keyClicks(input, "hunter2");
        QCoreApplication::processEvents();
        ASSERT_NE(toggle(), nullptr);
        toggle()->setFocus();
        ASSERT_TRUE(toggle()->hasFocus());
        QTest::keyClick(toggle(), Qt::Key_Space);
        QCoreApplication::processEvents();
        EXPECT_FALSE(input->masked());
        ASSERT_NE(toggle(), nullptr);
        // Compared with the toggle fetched just now, so the focus must have passed from the old
        // button to its replacement.
        EXPECT_EQ(QApplication::focusWidget(), toggle());
        // The focus is not set again here: the second press works only if the remade toggle really
        // can take keys.
        QTest::keyClick(toggle(), Qt::Key_Space);
        QCoreApplication::processEvents();
        EXPECT_TRUE(input->masked());
        EXPECT_EQ(QApplication::focusWidget(), toggle());
        EXPECT_TRUE(next->text().isEmpty());
    }
}

// The pixmap cache keeps one rendering per path, size, colour, tint and device pixel ratio: a
// repeat hands out the kept pixmap, and any of those differing renders its own.
TEST_F(DesignTest, IconPixmapsAreKeptPerPathSizeColourAndRatio) {
    // Starts from an empty cache, so that `first` is rendered here and not left over from an
    // earlier test.
    clear_pixmap_cache();
    const QPixmap first = icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0);
    ASSERT_FALSE(first.isNull());
    // Copies of a pixmap share its cache key, so equal keys mean the kept pixmap was handed out
    // and not a new one that looks the same.
    EXPECT_EQ(icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0).cacheKey(),
              first.cacheKey());
    struct Other {
        const char* what;
        QPixmap pixmap;
    };
    // Each row changes one thing against `first`. The last two are read by index below, so their
    // places in the list matter.
    const Other others[] = {
        {"path", icon_pixmap("icons/trash.svg", QSize(16, 16), Qt::white, 1.0)},
        {"width", icon_pixmap("icons/lock.svg", QSize(20, 16), Qt::white, 1.0)},
        {"height", icon_pixmap("icons/lock.svg", QSize(16, 20), Qt::white, 1.0)},
        {"colour", icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::black, 1.0)},
        {"ratio", icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 2.0)},
        {"untinted", image_pixmap("icons/lock.svg", QSize(16, 16), 1.0)},
        {"transparent tint", icon_pixmap("icons/lock.svg", QSize(16, 16), QColor(0, 0, 0, 0), 1.0)},
    };
    for (const Other& other : others) {
        SCOPED_TRACE(other.what);
        ASSERT_FALSE(other.pixmap.isNull());
        EXPECT_NE(other.pixmap.cacheKey(), first.cacheKey());
    }
    // No tint and a fully transparent tint are different requests. A cache that stored the missing
    // tint as a transparent colour would mix the two up.
    EXPECT_NE(others[5].pixmap.cacheKey(), others[6].pixmap.cacheKey());
    EXPECT_EQ(image_pixmap("icons/lock.svg", QSize(16, 16), 1.0).cacheKey(),
              others[5].pixmap.cacheKey());
    clear_pixmap_cache();
    // The picture is the same but the key is new, which shows that clearing really dropped the
    // kept pixmap and did not just hide it.
    EXPECT_NE(icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0).cacheKey(),
              first.cacheKey());
}

}  // namespace
}  // namespace vorlamen::design

namespace vorlamen::design {
namespace {

// Starts from the parent's environment so the gallery still finds its libraries, then selects the
// offscreen platform so that it needs no display.
QProcessEnvironment gallery_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The stop is an abort by design; the sanitizers' leak report at exit is not the point here.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    return environment;
}

TEST(Gallery, FaultyThemeStopsStartUp) {
    QProcess gallery;
    gallery.setProcessEnvironment(gallery_environment());
    gallery.start(VORLAMEN_GALLERY, {"--theme", VORLAMEN_THEME_DATA "/missing_kind_wifi.json"});
    // Also false when the program could not be started, so the checks below run only after a real
    // exit.
    ASSERT_TRUE(gallery.waitForFinished(60'000));
    // Either a crash or a non-zero code counts as a stop. The exit code means something only after
    // a normal exit, so both are looked at together.
    EXPECT_FALSE(gallery.exitStatus() == QProcess::NormalExit && gallery.exitCode() == 0);
    EXPECT_TRUE(gallery.readAllStandardError().contains(
        "vorlamen: the theme built into the app loads: the theme has no kind.wifi color"));
}

TEST(Gallery, ListsElementGeometry) {
    QProcess gallery;
    gallery.setProcessEnvironment(gallery_environment());
    gallery.start(VORLAMEN_GALLERY, {"--list-elements"});
    ASSERT_TRUE(gallery.waitForFinished(60'000));
    ASSERT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
    const QString listing = QString::fromUtf8(gallery.readAllStandardOutput());
    // The space after each name ends it, so "kind-7 " does not match a longer name such as
    // "kind-70".
    for (const char* name :
         {"kind-7 ", "gallery-menu:0 ", "gallery-menu:5 ", "card-brand ", "progress-0.25 ",
          "shortcut-recording-empty ", "frameless-90-layer "}) {
        SCOPED_TRACE(name);
        // A name must begin a line. The first line has no line break before it, hence the second
        // test.
        EXPECT_TRUE(listing.contains("\n" + QString(name)) || listing.startsWith(name));
    }
}

}  // namespace
}  // namespace vorlamen::design

namespace vorlamen::design {
namespace {

TEST(PaletteDeathTest, DrawingBeforeThePaletteStops) {
    // In this style the child runs the test program afresh instead of going on from a bare fork,
    // which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The context is built by hand inside the child, so no fixture has installed a palette in it.
    // The child must both die and print the message.
    EXPECT_DEATH(
        {
            framework::testing::FakeScheduler scheduler;
            framework::AppContext context(*framework::Application::instance(), scheduler);
            (void)palette::palette(context.globals());
        },
        "vorlamen: a view drew before the palette was installed");
}

TEST_F(DesignTest, LoadingButtonTakesNoClicks) {
    int clicks = 0;
    std::unique_ptr<kit::Button> button(
        design_button(context_, "save", "Save", DesignButtonKind::Primary));
    button->resize(200, 48);
    QObject::connect(button.get(), &QAbstractButton::clicked, [&] { ++clicks; });
    // The click before loading proves that clicks are counted at all; otherwise the unchanged
    // count afterwards would say nothing.
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    button->set_loading(true);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // Loading must be reversible: the count goes from 1 to 2, so the click made while loading was
    // dropped and not held back for later.
    button->set_loading(false);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace vorlamen::design
