// The code field's paths into the code (ctrl-v through the key binding, typing, the input
// method) and its boxes; the masked field's toggle, padding and borders.

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "base/actions/bindings.h"
#include "design/code_field.h"
#include "design/element_id.h"
#include "design/field.h"
#include "design_fixture.h"

namespace vorlamen::design {
namespace {

// Holds a state with room for six digits, a view on it, and a log of the state's callbacks in the
// order they fire. The window takes over the view through its layout and is declared after the
// state, so it is destroyed first and the view never outlives the state it points to.
class CodeFieldTest : public testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        const auto rows = default_key_bindings();
        ASSERT_TRUE(context_.keymap().install(rows).has_value());
        state_.set_reports({.changed = [this] { reports_.push_back("change"); },
                            .completed = [this] { reports_.push_back("complete"); }});
        auto* layout = new QVBoxLayout(&window_);
        view_ = new CodeFieldView(context_, {&state_, false});
        layout->addWidget(view_);
        window_.resize(420, 100);
        window_.show();
        // Qt gives keyboard focus to a widget only while its window is active, so the activation
        // has to come before setFocus().
        QApplication::setActiveWindow(&window_);
        view_->setFocus();
    }

    // Goes through the clipboard and a key event instead of calling the view, so the key binding
    // installed in SetUp() takes part in the test.
    void paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(view_, Qt::Key_V, Qt::ControlModifier);
    }

    CodeState state_{6};
    std::vector<std::string> reports_;
    QWidget window_;
    CodeFieldView* view_ = nullptr;
};

TEST_F(CodeFieldTest, CtrlVPastesThroughTheBinding) {
    // The dash and the space are dropped, which leaves exactly six digits: one paste fills the
    // field and reports the change before the completion.
    paste(QStringLiteral("12-34 56"));
    EXPECT_EQ(state_.value().view(), "123456");
    EXPECT_EQ(reports_, (std::vector<std::string>{"change", "complete"}));
    reports_.clear();
    // The field is already full, and the first six of these ten digits equal its value, so neither
    // the value nor the reports may move.
    paste(QStringLiteral("1234567890"));
    EXPECT_EQ(state_.value().view(), "123456");
    EXPECT_TRUE(reports_.empty());
}

TEST_F(CodeFieldTest, TypedAndComposedTextKeepsAsciiDigits) {
    // One key press per character, as a keyboard layout with those characters sends them.
    for (const QChar c : QStringLiteral("1a\u0663\uff132")) {
        // U+0663 and U+FF12 count as digits in Unicode, so a test such as QChar::isDigit() would
        // accept them. The character travels in the event's text; the key code says nothing about
        // it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(view_, &press);
    }
    EXPECT_EQ(state_.value().view(), "12");
    QInputMethodEvent commit;
    // Of the three committed characters only the ASCII 3 is kept, and it is appended: "12" becomes
    // "123".
    commit.setCommitString(QStringLiteral("\u0663 3"));
    QCoreApplication::sendEvent(view_, &commit);
    EXPECT_EQ(state_.value().view(), "123");
    QTest::keyClick(view_, Qt::Key_Backspace);
    EXPECT_EQ(state_.value().view(), "12");
}

TEST_F(CodeFieldTest, ActiveBoxAndCaret) {
    QTest::keyClicks(view_, QStringLiteral("123"));
    state_.set_caret_visible(true);
    for (std::size_t i = 0; i < 6; ++i) {
        // Three digits fill boxes 0 to 2, so box 3 is the active one. Its ring takes precedence
        // over the error border that the other five boxes show.
        const CodeCell cell = render_code_cell(state_, true, true, i);
        EXPECT_EQ(cell.border, i == 3 ? CodeCellBorder::Ring : CodeCellBorder::Error) << i;
        EXPECT_EQ(cell.caret, i == 3) << i;
        EXPECT_EQ(cell.digit.has_value(), i < 3) << i;
    }
    state_.set_caret_visible(false);
    EXPECT_FALSE(render_code_cell(state_, true, false, 3).caret);
    for (std::size_t i = 0; i < 6; ++i) {
        // With the first flag off no box is active: box 3 looks like the others, and the second
        // flag alone picks the border.
        EXPECT_EQ(render_code_cell(state_, false, true, i).border, CodeCellBorder::Error);
        EXPECT_EQ(render_code_cell(state_, false, false, i).border, CodeCellBorder::Input);
    }
    // The caret blinks on the framework's timer.
    state_.set_caret_visible(true);
    scheduler_.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(state_.caret_visible());
}

class FieldTest : public testing::DesignTest {};

TEST_F(FieldTest, MaskedToggleAndPadding) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* input = new kit::TextInput;
    auto* field =
        new field::FieldView(context_.globals(), {input, nullptr, "password", false, false, true});
    layout->addWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(field->toggle(), nullptr);
    EXPECT_EQ(field->right_padding(), 14);
    QTest::keyClicks(input, QStringLiteral("h"));
    ASSERT_NE(field->toggle(), nullptr);
    EXPECT_EQ(field->toggle()->objectName(), QStringLiteral("password-reveal"));
    EXPECT_EQ(field->right_padding(), 6);
    QTest::mouseClick(field->toggle(), Qt::LeftButton);
    EXPECT_FALSE(input->masked());
    // Removing the single character empties the field, which masks it again and takes the toggle
    // away, so the next text does not start out revealed.
    QTest::keyClick(input, Qt::Key_Backspace);
    EXPECT_TRUE(input->masked());
    EXPECT_EQ(field->toggle(), nullptr);
}

TEST_F(FieldTest, DisabledInvalidAndUnnamed) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* disabled_input = new kit::TextInput;
    // The text is set so that the missing toggle below comes from the disabled state and not from
    // an empty field.
    disabled_input->setText(QStringLiteral("secret"));
    auto* disabled = new field::FieldView(
        context_.globals(), {disabled_input, nullptr, std::nullopt, false, true, true});
    auto* bad_input = new kit::TextInput;
    auto* bad =
        new field::FieldView(context_.globals(), {bad_input, nullptr, "email", true, false, false});
    auto* plain_input = new kit::TextInput;
    plain_input->setText(QStringLiteral("x"));
    auto* plain = new field::FieldView(context_.globals(),
                                       {plain_input, nullptr, std::nullopt, false, false, true});
    layout->addWidget(disabled);
    layout->addWidget(bad);
    layout->addWidget(plain);
    window.show();
    QApplication::setActiveWindow(&window);

    EXPECT_EQ(disabled->toggle(), nullptr);
    QTest::mouseClick(disabled, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(disabled_input->hasFocus());
    EXPECT_EQ(disabled->border(), field::FieldBorder::Input);

    // The click lands on the field, not on its input, and still focuses the input. The error
    // border stays even with the focus there.
    QTest::mouseClick(bad, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(bad_input->hasFocus());
    EXPECT_EQ(bad->border(), field::FieldBorder::Error);

    ASSERT_NE(plain->toggle(), nullptr);
    // Without an id the toggle's name is built from the input's entity id; the field named
    // "password" above gets "password-reveal" instead.
    EXPECT_EQ(plain->toggle()->objectName(),
              element_id("reveal-password", plain_input->entity_id()));
}

}  // namespace
}  // namespace vorlamen::design
