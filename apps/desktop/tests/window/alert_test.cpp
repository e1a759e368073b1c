/*
 * Drives prompts shown on a real window and checks which answer comes back and when the box goes
 * away. The fixture's ask() starts a prompt and keeps its task, whose continuation writes the
 * answer into the fixture. Tests then act on the box found under the window, call settle() so that
 * queued continuations and deletions run, and read the answer. The box must be looked up before
 * settle() whenever the test has ended the prompt, since it is gone afterwards.
 */
#include "window/alert.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

namespace vorlamen::window {
namespace {

// A shown window and the answer of the prompt on it, read by a task the fixture holds.
class AlertTest : public ::testing::Test {
  protected:
    AlertTest() {
        window_->resize(400, 300);
        window_->show();
    }

    void ask(std::vector<QString> answers, QString message = QStringLiteral("Update?")) {
        task_ = show_alert(*window_, AlertLevel::Information, message, QStringLiteral("detail"),
                           answers)
                    .then(window_.get(), [this](framework::TaskResult<AlertAnswer> result) {
                        ASSERT_TRUE(result.has_value());
                        answer_ = *result;
                    });
    }

    // The box is found as a direct child of the window, so null means that no prompt is left on
    // it.
    [[nodiscard]] QMessageBox* box() const {
        return window_->findChild<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // processEvents() alone does not run deleteLater() deletions posted outside an event loop, so
    // they are sent explicitly. Several rounds are run because one event can post another, such as
    // a continuation followed by a deletion.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::unique_ptr<QWidget> window_ = std::make_unique<QWidget>();
    framework::ForegroundTask task_;
    // Two layers of optional: empty means that no answer has arrived, while a held nullopt means
    // that the prompt ended without a button being chosen.
    std::optional<AlertAnswer> answer_;
};

TEST_F(AlertTest, TheAnswerIsTheIndexAsGiven) {
    ask({QStringLiteral("Restart"), QStringLiteral("Close")});
    QMessageBox* prompt = box();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->windowModality(), Qt::WindowModal);
    const auto buttons = prompt->buttons();
    ASSERT_EQ(buttons.size(), 2);
    for (QAbstractButton* button : buttons) {
        EXPECT_EQ(prompt->buttonRole(button), QMessageBox::ActionRole);
    }
    QAbstractButton* restart = nullptr;
    for (QAbstractButton* button : buttons) {
        // Looked up by its text, so the test does not depend on the order in which the box lists
        // its buttons.
        if (button->text() == QStringLiteral("Restart")) {
            restart = button;
        }
    }
    ASSERT_NE(restart, nullptr);
    restart->click();
    settle();
    ASSERT_TRUE(answer_.has_value());
    EXPECT_EQ(*answer_, AlertAnswer(0));
    EXPECT_EQ(box(), nullptr);
}

TEST_F(AlertTest, EscapeClosingAndHidingAnswerNone) {
    enum class Ending { Escape, Close, Hide };
    for (const Ending ending : {Ending::Escape, Ending::Close, Ending::Hide}) {
        SCOPED_TRACE(static_cast<int>(ending));
        // Without the reset, the answer of the previous round would satisfy the check below.
        answer_.reset();
        // QMessageBox takes a sole button as its escape button, so this is the case where Escape
        // or closing could be mistaken for answer 0.
        ask({QStringLiteral("Close")});
        QMessageBox* prompt = box();
        ASSERT_NE(prompt, nullptr);
        switch (ending) {
            case Ending::Escape:
                QTest::keyClick(prompt, Qt::Key_Escape);
                break;
            case Ending::Close:
                prompt->close();
                break;
            case Ending::Hide:
                // As the application hiding all its windows does.
                prompt->hide();
                break;
        }
        settle();
        ASSERT_TRUE(answer_.has_value());
        EXPECT_EQ(*answer_, std::nullopt);
        EXPECT_EQ(box(), nullptr);
    }
}

TEST_F(AlertTest, ADroppedTaskLeavesThePromptUp) {
    ask({QStringLiteral("Allow"), QStringLiteral("Refuse")});
    // Cancelling drops the continuation but not the box: a later click still works on it, yet
    // answer_ stays empty.
    task_.cancel();
    settle();
    QMessageBox* prompt = box();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    prompt->buttons().front()->click();
    settle();
    EXPECT_FALSE(answer_.has_value());
}

TEST_F(AlertTest, ANewerPromptClosesTheOlder) {
    ask({QStringLiteral("One")});
    QMessageBox* first = box();
    std::optional<AlertAnswer> second_answer;
    // Declared after second_answer, which its continuation captures by reference, so the task is
    // destroyed first.
    framework::ForegroundTask second =
        show_alert(*window_, AlertLevel::Warning, QStringLiteral("Second"), std::nullopt,
                   {QStringLiteral("Two")})
            .then(window_.get(),
                  [&](framework::TaskResult<AlertAnswer> result) { second_answer = *result; });
    // Checked before settle(), while the pointer to the older box is still good to use.
    EXPECT_FALSE(first->isVisible());
    settle();
    ASSERT_TRUE(answer_.has_value());
    EXPECT_EQ(*answer_, std::nullopt);
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), QStringLiteral("Second"));
    EXPECT_EQ(box()->icon(), QMessageBox::Warning);
    EXPECT_FALSE(second_answer.has_value());
}

TEST_F(AlertTest, MarkupShowsAsTyped) {
    ask({QStringLiteral("Allow")}, QStringLiteral("<b>x</b>"));
    QMessageBox* prompt = box();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->textFormat(), Qt::PlainText);
    // The box's own text format need not cover the detail text, so the labels that show either
    // string are checked one by one.
    for (QLabel* label : prompt->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("<b>x</b>") ||
            label->text() == QStringLiteral("detail")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace vorlamen::window
