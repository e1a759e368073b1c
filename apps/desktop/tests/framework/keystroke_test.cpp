/*
 * Tests the text notation for keystrokes and how Qt key events are brought into the same form.
 * Parsing gives a key with its modifiers or an error with a reason, writing it back uses one fixed
 * order, and from_event reduces a press to the same key and modifiers. A binding and a press can
 * be compared because both end in this one form, in which, for example, Return and the keypad's
 * Enter are both "enter".
 */
#include "framework/keystroke.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QKeySequence>

#include <optional>
#include <string>

namespace vorlamen::framework {
namespace {

TEST(Keystroke, ParsesTheNotationAsQtReadsItsPortableText) {
    // Each reference is Qt's own reading of the same keystroke in its portable notation.
    struct Row {
        const char* text;
        const char* qt_text;
    };
    // Each text already has its modifiers in the order in which they are written back, since the
    // loop also expects text() to return it unchanged. What this notation calls "super" is Meta in
    // Qt.
    const Row rows[] = {
        {"ctrl-q", "Ctrl+Q"},
        {"ctrl-shift-a", "Ctrl+Shift+A"},
        {"shift-tab", "Shift+Tab"},
        {"ctrl-,", "Ctrl+,"},
        {"enter", "Return"},
        {"escape", "Esc"},
        {"delete", "Del"},
        {"backspace", "Backspace"},
        {"pageup", "PgUp"},
        {"pagedown", "PgDown"},
        {"ctrl-home", "Ctrl+Home"},
        {"end", "End"},
        {"space", "Space"},
        {"up", "Up"},
        {"shift-down", "Shift+Down"},
        {"left", "Left"},
        {"7", "7"},
        {"ctrl-0", "Ctrl+0"},
        {"alt-x", "Alt+X"},
        {"super-z", "Meta+Z"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto keystroke = Keystroke::parse(row.text);
        ASSERT_TRUE(keystroke) << keystroke.error().reason;
        // A key sequence can hold several key combinations; each reference text has one, found at
        // index 0.
        const QKeyCombination reference =
            QKeySequence::fromString(row.qt_text, QKeySequence::PortableText)[0];
        EXPECT_EQ(keystroke->key, reference.key());
        EXPECT_EQ(keystroke->modifiers, reference.keyboardModifiers());
        EXPECT_EQ(keystroke->text(), row.text);
    }
}

TEST(Keystroke, WritesModifiersInOneOrder) {
    // The input has shift first, but ctrl is written first. Two spellings of the same keystroke
    // therefore give the same names.
    const auto keystroke = Keystroke::parse("shift-ctrl-a");
    ASSERT_TRUE(keystroke);
    EXPECT_EQ(keystroke->names(), (std::vector<std::string>{"ctrl", "shift", "a"}));
}

TEST(Keystroke, RefusesMalformedTexts) {
    struct Row {
        const char* name;
        const char* text;
        const char* reason;
    };
    // Similar mistakes get different reasons: "ctrl" has no key, while "ctrl-" ends in a dash, and
    // "a-ctrl" is a misplaced modifier rather than a second key. A leading dash counts as an empty
    // part, just like a doubled one. Upper case is refused, not folded, so "ctrl-A" does not
    // quietly mean ctrl-a or ctrl-shift-a.
    const Row rows[] = {
        {"empty", "", "an empty text"},
        {"unknown modifier", "ctrl-shfit-a", "an unknown modifier \"shfit\""},
        {"unknown key", "ctrl-f13", "an unknown key \"f13\""},
        {"repeated modifier", "ctrl-ctrl-a", "a repeated modifier \"ctrl\""},
        {"modifier after the key", "a-ctrl", "a modifier after the key"},
        {"two keys", "a-b", "more than one key"},
        {"modifier alone", "ctrl", "no key"},
        {"trailing dash", "ctrl-", "a trailing \"-\""},
        {"double dash", "ctrl--a", "an empty part between two \"-\""},
        {"leading dash", "-a", "an empty part between two \"-\""},
        {"upper case key", "ctrl-A", "upper case"},
        {"upper case modifier", "Ctrl-a", "upper case"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto keystroke = Keystroke::parse(row.text);
        ASSERT_FALSE(keystroke);
        // The error carries the complete input, not just the part that was refused.
        EXPECT_EQ(keystroke.error(), (TextError{row.text, row.reason}));
    }
}

TEST(Keystroke, NormalisesPresses) {
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // The text the event claims to type. It does not decide the result: Ctrl+Shift+A typing a
        // control code still gives "ctrl-shift-a".
        const char* typed;
        std::optional<std::string> expected;
    };
    // Backtab with shift becomes "shift-tab", the same as Tab with shift, and the keypad flag is
    // dropped, so the keypad's 4 is simply "4". Modifiers pressed alone, dead keys, unknown keys
    // and keys the notation has no name for, here F5, give no keystroke at all.
    const Row rows[] = {
        {"X11 backtab", Qt::Key_Backtab, Qt::ShiftModifier, "", "shift-tab"},
        {"tab with shift", Qt::Key_Tab, Qt::ShiftModifier, "", "shift-tab"},
        {"return", Qt::Key_Return, Qt::NoModifier, "\r", "enter"},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", "enter"},
        {"keypad digit", Qt::Key_4, Qt::KeypadModifier, "4", "4"},
        {"ctrl-shift-a typing a control code", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier,
         "\x01", "ctrl-shift-a"},
        {"shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", "shift-a"},
        {"keypad ctrl-enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "",
         "ctrl-enter"},
        {"shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", std::nullopt},
        {"control alone", Qt::Key_Control, Qt::ControlModifier, "", std::nullopt},
        {"unknown key", Qt::Key_unknown, Qt::NoModifier, "", std::nullopt},
        {"dead key", Qt::Key_Dead_Acute, Qt::NoModifier, "", std::nullopt},
        {"key outside the set", Qt::Key_F5, Qt::NoModifier, "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, row.typed);
        const auto keystroke = Keystroke::from_event(event);
        if (!row.expected) {
            EXPECT_FALSE(keystroke);
            // Rows without an expected text end here, because the checks below dereference both
            // optional values.
            continue;
        }
        ASSERT_TRUE(keystroke);
        EXPECT_EQ(keystroke->text(), *row.expected);
    }
}

}  // namespace
}  // namespace vorlamen::framework
