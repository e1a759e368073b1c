/*
 * Exercises ElementAnswers by calling answer directly on widgets that are really shown, so
 * standard input plays no part. The fixture's SetUp leaves an active window with the focus on the
 * email input; each test then builds its own ElementAnswers over it and compares replies.
 * Positions in the window are fixed numbers, while screen positions are computed from the widgets.
 */
#include "tests/x11/element_answers.h"

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace vorlamen::x11_testing {
namespace {

// A window with a form at (5, 6) holding a 30 x 40 "email" input at (10, 20), a disabled
// "submit" beside it, a hidden "secret" and two visible "twin"s, the inner one 7 x 8.
class ElementAnswersTest : public ::testing::Test {
  protected:
    // The children are made before show(), which shows them along with the window; a child added
    // to a window already shown would stay invisible until shown itself.
    void SetUp() override {
        window_->resize(200, 100);
        auto* form = new QWidget(window_.get());
        form->setObjectName("form");
        form->setGeometry(5, 6, 150, 80);
        email_ = new QLineEdit(form);
        email_->setObjectName("email");
        email_->setGeometry(10, 20, 30, 40);
        email_->setText("ana@example.test");
        auto* submit = new QWidget(form);
        submit->setObjectName("submit");
        submit->setGeometry(50, 20, 30, 40);
        submit->setEnabled(false);
        auto* secret = new QWidget(form);
        secret->setObjectName("secret");
        // An explicit hide() is remembered, so showing the window later doesn't reveal this
        // widget.
        secret->hide();
        auto* outer = new QWidget(window_.get());
        outer->setObjectName("twin");
        outer->setGeometry(160, 0, 40, 40);
        auto* inner = new QWidget(outer);
        // The same name as its parent, so that a lookup has to choose between two visible matches.
        inner->setObjectName("twin");
        inner->setGeometry(1, 2, 7, 8);
        window_->show();
        window_->activateWindow();
        // Qt reports a focus widget only while one of its windows is active, so the wait comes
        // before setFocus. A failure here is fatal and keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        email_->setFocus();
    }

    // Where the window lands on the screen isn't known beforehand, so the expected box is
    // computed, in the same "X Y W H" form as the replies.
    std::string screen_box(const QWidget& widget) const {
        const QPoint at = widget.mapToGlobal(QPoint(0, 0));
        return std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
               std::to_string(widget.width()) + " " + std::to_string(widget.height());
    }

    // Held by pointer so that a test can destroy the window early. The window owns email_, which
    // dangles from then on.
    std::unique_ptr<QWidget> window_ = std::make_unique<QWidget>();
    QLineEdit* email_ = nullptr;
};

// Reads line edits only; the form fails the cast, which gives the "text form none" row.
std::optional<QString> input_text(QWidget& element) {
    auto* input = qobject_cast<QLineEdit*>(&element);
    return input != nullptr ? std::optional(input->text()) : std::nullopt;
}

// Root positions add up the parents' offsets: email is at 5 + 10, 6 + 20 = 15 26, and the inner
// twin at 160 + 1, 0 + 2 = 161 2. "element" alone leaves an empty id between two spaces, hence
// "element  none", and an empty line is an unknown verb with an empty name.
TEST_F(ElementAnswersTest, AnswersEachRequest) {
    ElementAnswers answers(*window_, input_text);
    QWidget* submit = window_->findChild<QWidget*>("submit");
    const struct {
        const char* name;
        std::string line;
        std::optional<std::string> expected;
    } rows[] = {
        {"focused input", "element email",
         "element email " + screen_box(*email_) + " enabled focused"},
        {"focus inside", "element form",
         "element form " + screen_box(*email_->parentWidget()) + " enabled focused"},
        {"disabled", "element submit",
         "element submit " + screen_box(*submit) + " disabled unfocused"},
        {"hidden", "element secret", "element secret none"},
        {"missing", "element nobody", "element nobody none"},
        {"empty id", "element", "element  none"},
        {"root nested", "root email", "root email 15 26 30 40"},
        {"root innermost", "root twin", "root twin 161 2 7 8"},
        {"root missing", "root nobody", "root nobody none"},
        {"text read", "text email", "text email =ana@example.test"},
        {"text unread", "text form", "text form none"},
        {"text missing", "text nobody", "text nobody none"},
        {"focus", "focus", "focus email"},
        {"unknown", "wave hello", "unknown wave"},
        {"empty line", "", "unknown "},
    };
    for (const auto& row : rows) {
        // Names the row in a failure message; EXPECT_EQ lets the remaining rows run.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(answers.answer(row.line), row.expected);
    }
}

TEST_F(ElementAnswersTest, OwnVerbsAddAndReplace) {
    // Declared before `answers` because the "shot" verb writes to it by reference.
    std::string heard;
    ElementAnswers answers(
        *window_, input_text,
        {{"shot",
          [&heard](const std::string& rest) -> std::optional<std::string> {
              heard = rest;
              return "shot " + rest + " 1 2";
          }},
         {"focus", [](const std::string&) -> std::optional<std::string> { return std::nullopt; }}});
    // The path holds a space, which shows that the verb gets the rest of the line uncut.
    EXPECT_EQ(answers.answer("shot /tmp/a b.png"), "shot /tmp/a b.png 1 2");
    EXPECT_EQ(heard, "/tmp/a b.png");
    // The shared "focus" would reply "focus email", so an empty result proves that the replacement
    // ran.
    EXPECT_EQ(answers.answer("focus"), std::nullopt);
    // Shared verbs that weren't replaced still work. Only the end is compared, as the box before
    // it depends on the screen.
    EXPECT_TRUE(answers.answer("element submit").value_or("").ends_with(" disabled unfocused"));
}

TEST_F(ElementAnswersTest, GoneWindowHasNoElements) {
    ElementAnswers answers(*window_, input_text);
    // Destroys the children too, so email_ must not be used below this line.
    window_.reset();
    EXPECT_EQ(answers.answer("element email"), "element email none");
    EXPECT_EQ(answers.answer("root email"), "root email none");
    EXPECT_EQ(answers.answer("text email"), "text email none");
}

// Over every window: an element of a second window is found, a hidden window's are not, a window
// is found by its own name, and "root" is in the element's own window.
TEST_F(ElementAnswersTest, EveryVisibleWindowAnswers) {
    auto second = std::make_unique<QWidget>();
    second->setObjectName("second");
    second->resize(80, 60);
    auto* code = new QLineEdit(second.get());
    code->setObjectName("code");
    code->setGeometry(3, 4, 20, 10);
    code->setText("123456");
    code->setFocusPolicy(Qt::NoFocus);  // the focus stays in the first window
    // Never shown, so the search passes over this window and its child.
    auto hidden = std::make_unique<QWidget>();
    (new QWidget(hidden.get()))->setObjectName("unseen");
    second->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    // No window is given, which selects the search over every visible top-level window.
    ElementAnswers answers(input_text);
    const struct {
        const char* name;
        std::string line;
        std::optional<std::string> expected;
    } rows[] = {
        {"first window", "text email", "text email =ana@example.test"},
        {"second window", "text code", "text code =123456"},
        {"root in its window", "root code", "root code 3 4 20 10"},
        {"a window by name", "element second",
         "element second " + screen_box(*second) + " enabled unfocused"},
        {"hidden window", "element unseen", "element unseen none"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(answers.answer(row.line), row.expected);
    }
    // A destroyed window leaves the application's list of top-level widgets, so its input can't be
    // found any more.
    second.reset();
    EXPECT_EQ(answers.answer("text code"), "text code none");
}

}  // namespace
}  // namespace vorlamen::x11_testing
