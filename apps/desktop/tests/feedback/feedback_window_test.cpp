/*
 * Drives a real feedback window through its text area, buttons and keys, with a recording sender
 * in place of the server. A send leaves the main thread, runs on the context's pool, takes its
 * answer from RecordingSender, and comes back through the event loop to change the window's state.
 * Tests therefore queue or hold an answer first, then send, then run events until the expected
 * state appears. While a send is held, they must use spin or handle events directly, because
 * settle waits for the pool to become idle and would block.
 */
#include "feedback/feedback_window.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "feedback_fixture.h"
#include "tests/layout/layout_expect.h"

namespace vorlamen::feedback {
namespace {

using Outcome = std::expected<void, sync::AccountErrorKind>;
using Error = sync::AccountErrorKind;

// The defaulted comparison lets a test compare the whole list of calls at once, which checks their
// number, order and contents together.
struct Call {
    std::string description;
    std::string app_version;
    std::string os;
    friend bool operator==(const Call&, const Call&) = default;
};

// Records every send; each takes the next queued answer (success when none), and a held answer
// keeps the send waiting on its pool thread until the test gives it.
class RecordingSender {
  public:
    // Returns a copy made under the lock, because a pool thread may add a call while the test
    // reads.
    std::vector<Call> calls() {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    // The promise can go at the end of this function: the shared future keeps the stored outcome
    // alive, and the send that takes it doesn't wait.
    void answer(Outcome outcome) {
        std::promise<Outcome> given;
        given.set_value(std::move(outcome));
        const std::lock_guard lock(mutex_);
        answers_.push_back(given.get_future().share());
    }
    // The returned reference stays valid when more answers are held, since adding at the end of a
    // deque doesn't move its elements. A vector would break this. The test gives the answer by
    // calling set_value on it.
    std::promise<Outcome>& hold() {
        const std::lock_guard lock(mutex_);
        held_.emplace_back();
        answers_.push_back(held_.back().get_future().share());
        return held_.back();
    }
    // Gives every held answer still waiting (a test that stopped early leaves no send blocked).
    void release_all() {
        const std::lock_guard lock(mutex_);
        // A promise accepts one value and throws future_error on a second, so answers the test has
        // already given are skipped.
        for (auto& held : held_) {
            try {
                held.set_value(Outcome{});
            } catch (const std::future_error&) {
                // already given
            }
        }
    }
    // Runs on a pool thread. The call is recorded before the wait, so a test can see that a held
    // send has arrived.
    Outcome send(Call call) {
        std::shared_future<Outcome> answer;
        {
            // The lock covers only the two queues and is released before the wait below. Waiting
            // under it would block calls() and release_all() on the main thread, and the held
            // answer might then never be given.
            const std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
        }
        // With no queued answer the future was never assigned and is not valid, which stands for
        // success.
        return answer.valid() ? answer.get() : Outcome{};
    }

  private:
    std::mutex mutex_;
    std::vector<Call> calls_;
    std::deque<std::shared_future<Outcome>> answers_;
    std::deque<std::promise<Outcome>> held_;
};

class FeedbackWindowTest : public ::testing::Test, protected testing::FeedbackFixture {
  protected:
    FeedbackWindowTest() {
        // The sender_ member is initialised before this body runs. The lambda keeps its own shared
        // pointer, so the recorder lives as long as the installed callback does.
        context_.globals().set(FeedbackSender{std::make_shared<const SendFeedback>(
            [sender = sender_](std::string description, std::string version, std::string os) {
                return sender->send({std::move(description), std::move(version), std::move(os)});
            })});
        start_os_version_read(context_, [] { return std::optional<std::string>("debian 12"); });
    }
    // Has to happen here: this body runs before the FeedbackFixture destructor, which waits for
    // the pool to become idle and would wait forever on a send still held.
    ~FeedbackWindowTest() override { sender_->release_all(); }

    // Inserts at the cursor, so repeated calls add to the text instead of replacing it. No key
    // events are involved; tests that depend on keys use press or QTest.
    static void type(FeedbackWindow& window, const QString& text) {
        window.text_area().setFocus();
        window.text_area().insertPlainText(text);
    }

    static void press(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&target, key, modifiers);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<RecordingSender> sender_ = std::make_shared<RecordingSender>();
};

TEST_F(FeedbackWindowTest, SendsTheTrimmedTextAndThanks) {
    QWidget command_window;
    FeedbackWindow* window = open(&command_window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(480, 420));
    EXPECT_TRUE(shown_texts(*window).contains("Send feedback"));
    EXPECT_EQ(window->text_area().placeholderText(), "What's on your mind?");
    type(*window, "  hello \n");
    ASSERT_TRUE(find(*window, "send")->isEnabled());
    find(*window, "send")->click();
    EXPECT_EQ(window->state().state, FeedbackState(Sending{}));
    EXPECT_TRUE(shown_texts(*window).contains("Sending…"));
    EXPECT_FALSE(find(*window, "send")->isEnabled());
    EXPECT_FALSE(find(*window, "cancel")->isEnabled());
    EXPECT_FALSE(window->text_area().isEnabled());

    // The Sending checks above need no held answer, because the result can reach the window only
    // through the main thread's events, and none have been run since the click.
    ASSERT_TRUE(settle([&] { return window->state().state == FeedbackState(Sent{}); }));
    EXPECT_EQ(sender_->calls(),
              (std::vector<Call>{{"hello", "0.9.0", "linux debian 12 (x86_64)"}}));
    const QString shown = shown_texts(*window);
    EXPECT_TRUE(shown.contains("Feedback sent")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Thank you! If we need more details"));
    EXPECT_EQ(find(*window, "send"), nullptr);
    EXPECT_TRUE(window->hasFocus()) << "the window's own focus after success";

    // Sent is final: the send action changes nothing.
    press(*window, Qt::Key_Return, Qt::ControlModifier);
    window->send();
    // The condition never holds, so all the rounds run, giving a wrongly started second send the
    // time to be recorded before the count is checked.
    settle([] { return false; });
    EXPECT_EQ(sender_->calls().size(), 1u);

    // Hidden first, so that being visible at the end can only come from the finish button. The
    // QPointer becomes null when the window is deleted, which makes the closing observable.
    command_window.hide();
    QPointer<FeedbackWindow> gone = window;
    find(*window, "finish")->click();
    ASSERT_TRUE(settle([&] { return gone.isNull(); }));
    EXPECT_TRUE(command_window.isVisible()) << "Done brings the command window back";
}

// Each state of the window fits it, in both languages: empty, sending, refused and sent.
TEST_F(FeedbackWindowTest, EveryStateFitsTheWindow) {
    for (const char* language : {"en", "pt-BR"}) {
        i18n::set_current_locale(language);
        const std::string in = std::string(language) + ", ";
        FeedbackWindow* window = open();
        ASSERT_NE(window, nullptr);
        // The window follows its content's height once laid out, then is checked.
        const auto fits = [&](const std::string& state) {
            for (int round = 0; round < 4; ++round) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                scheduler_.advance(std::chrono::nanoseconds(0));
            }
            layout_testing::expect_layout_fits(*window, in + state);
        };
        fits("empty");
        type(*window, "hello");
        sender_->answer(std::unexpected(Error::Offline{}));
        window->send();
        ASSERT_TRUE(settle([&] { return std::holds_alternative<Failed>(window->state().state); }));
        fits("refused");
        // Holding the answer keeps the window in Sending for the layout check. The retry needs no
        // typing, since the text survives the refusal. Between here and set_value nothing may call
        // settle, which would wait for the held send.
        std::promise<Outcome>& held = sender_->hold();
        window->send();
        fits("sending");
        held.set_value(Outcome{});
        ASSERT_TRUE(settle([&] { return window->state().state == FeedbackState(Sent{}); }));
        fits("sent");
        // The window has to be gone before the next language, or open() would return the one
        // already in Sent.
        QPointer<FeedbackWindow> gone = window;
        find(*window, "finish")->click();
        ASSERT_TRUE(settle([&] { return gone.isNull(); }));
    }
    // The locale isn't part of the fixture's context, and the other tests compare English texts.
    i18n::set_current_locale("en");
}

TEST_F(FeedbackWindowTest, BlankTextKeepsSendInactive) {
    FeedbackWindow* window = open();
    ASSERT_NE(window, nullptr);
    // Each blank text is tried by all three routes: the button, Ctrl+Enter and a direct send(),
    // which doesn't pass through the disabled button.
    for (const char* text : {"", "   ", " \n\t\n", "\u00A0\u3000"}) {
        SCOPED_TRACE(text);
        window->text_area().clear();
        type(*window, QString::fromUtf8(text));
        EXPECT_FALSE(find(*window, "send")->isEnabled());
        press(window->text_area(), Qt::Key_Return, Qt::ControlModifier);
        window->send();
        EXPECT_EQ(window->state().state, FeedbackState(Editing{}));
    }
    // Runs after the loop so that one full wait covers the sends of all four texts.
    settle([] { return false; });
    EXPECT_TRUE(sender_->calls().empty());
    // Added after the last blank text, so a single visible character among white space is enough
    // to enable the button.
    type(*window, "x");
    EXPECT_TRUE(find(*window, "send")->isEnabled());
}

TEST_F(FeedbackWindowTest, CtrlEnterSendsFromTheInput) {
    FeedbackWindow* window = open();
    ASSERT_NE(window, nullptr);
    type(*window, "from the keys");
    press(window->text_area(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(settle([&] { return window->state().state == FeedbackState(Sent{}); }));
    ASSERT_EQ(sender_->calls().size(), 1u);
    EXPECT_EQ(sender_->calls()[0].description, "from the keys") << "no line break was typed";
}

TEST_F(FeedbackWindowTest, AFailureIsShownUntilTheTextChanges) {
    struct Row {
        const char* name;
        Error error;
        const char* text;
    };
    const Row rows[] = {
        {"rate limited", Error::Server{"rate_limited"},
         "Too many attempts. Wait a few minutes and try again."},
        {"offline", Error::Offline{},
         "Couldn't reach the Vorlamen server. Check your connection and try again."},
        {"another code", Error::Server{"invalid_response"}, "Something went wrong. Try again."},
    };
    FeedbackWindow* window = open();
    ASSERT_NE(window, nullptr);
    type(*window, "hello");
    // The same window serves all rows, and each row ends in Editing, ready for the next. The text
    // grows from "hello" to "hello!" and "hello!!" on the way.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sender_->answer(std::unexpected(row.error));
        window->send();
        ASSERT_TRUE(settle([&] { return std::holds_alternative<Failed>(window->state().state); }));
        auto* failure = find<QWidget>(*window, "failure");
        ASSERT_NE(failure, nullptr);
        EXPECT_TRUE(shown_texts(*window).contains(row.text));
        EXPECT_TRUE(window->text_area().isEnabled());
        // A widget loses the focus when it is disabled, as the input is during a send, so enabling
        // it again would not be enough for the user to go on typing.
        EXPECT_TRUE(window->text_area().hasFocus()) << "the input takes the focus back";
        EXPECT_TRUE(find(*window, "send")->isEnabled()) << "another try is offered";
        // One real key press is enough to clear the failure, and the checks below look for both
        // the element and its text.
        QTest::keyClicks(&window->text_area(), "!");
        QCoreApplication::processEvents();
        EXPECT_EQ(window->state().state, FeedbackState(Editing{}));
        EXPECT_EQ(find<QWidget>(*window, "failure"), nullptr);
        EXPECT_FALSE(shown_texts(*window).contains(row.text));
    }
    // One call for each row: neither the failure nor the typing starts another send by itself.
    EXPECT_EQ(sender_->calls().size(), 3u);
}

TEST_F(FeedbackWindowTest, EscapeWaitsForTheSendAndCtrlWClosesAlways) {
    FeedbackWindow* window = open();
    ASSERT_NE(window, nullptr);
    type(*window, "hello");
    std::promise<Outcome>& held = sender_->hold();
    window->send();
    // Waits until the call is recorded, so the send is known to be on its pool thread and held
    // when the keys are pressed.
    ASSERT_TRUE(spin([&] { return sender_->calls().size() == 1; }));
    QPointer<FeedbackWindow> kept = window;
    press(*window, Qt::Key_Escape);
    find(*window, "cancel")->click();
    // Runs out its full bound of 2000 rounds with a 1 ms sleep in each, so this step takes at
    // least two seconds. A deferred deletion would be carried out in that time.
    spin([] { return false; });
    ASSERT_FALSE(kept.isNull()) << "escape and cancel leave the window open while sending";
    press(*window, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(spin([&] { return kept.isNull(); })) << "ctrl-w closes it";
    // Closing leaves the global entry in place with a null window pointer, so code that finds the
    // entry must still check the pointer.
    EXPECT_EQ(context_.globals().find<OpenFeedbackWindow>()->window, nullptr);
    // The answer that comes later finds no window.
    held.set_value(Outcome{});
    // Lets the send finish on the pool first, then runs the main thread's events, so that its
    // continuation is handled while the window is already deleted.
    context_.pool().wait_idle();
    settle([] { return false; });

    window = open();
    ASSERT_NE(window, nullptr);
    kept = window;
    press(*window, Qt::Key_Escape);
    EXPECT_TRUE(settle([&] { return kept.isNull(); })) << "escape closes it while editing";
}

TEST_F(FeedbackWindowTest, OpensOnceAndClosesWhenTheVaultLocks) {
    QWidget command_window;
    QPointer<FeedbackWindow> first = open(&command_window);
    ASSERT_FALSE(first.isNull());
    type(*first, "kept text");
    // The same pointer comes back, and the typed text below shows that the window wasn't rebuilt
    // or cleared.
    EXPECT_EQ(open(&command_window), first.data()) << "a second open brings it forward";
    EXPECT_EQ(first->text_area().toPlainText(), "kept text");

    command_window.hide();
    // An empty Session stands for the locked vault. With the command window hidden beforehand, the
    // check below tells this closing apart from Done, which shows that window again.
    context_.globals().set(Session{});
    ASSERT_TRUE(settle([&] { return first.isNull(); }));
    EXPECT_FALSE(command_window.isVisible()) << "locking brings nothing back";
    EXPECT_EQ(open(&command_window), nullptr) << "no window without an open vault";
}

TEST_F(FeedbackWindowTest, NoSenderSendsNothing) {
    // Replaces the sender set by the fixture with an empty one. The state is read straight after
    // send(), so the window must refuse before it enters Sending.
    context_.globals().set(FeedbackSender{});
    FeedbackWindow* window = open();
    ASSERT_NE(window, nullptr);
    type(*window, "hello");
    window->send();
    EXPECT_EQ(window->state().state, FeedbackState(Editing{}));
}

// The operating system's text may still be read when the user sends: the send waits for it on
// the pool while the window goes on answering.
TEST_F(FeedbackWindowTest, ASendWaitsForTheSystemTextOffTheMainThread) {
    // The lambda holds only the future, while the test owns the promise. If the test stops early,
    // destroying the promise makes the future ready, so the waiting pool thread is let go and the
    // fixture can shut down.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // Takes the place of the "debian 12" read started by the fixture, as the expected "linux 6.1.0
    // (x86_64)" at the end shows.
    start_os_version_read(context_, [released] {
        released.wait();
        return std::optional<std::string>("6.1.0");
    });
    FeedbackWindow* window = open();
    ASSERT_NE(window, nullptr);
    type(*window, "hello");
    window->send();
    EXPECT_EQ(window->state().state, FeedbackState(Sending{}));
    bool ticked = false;
    // A zero timer fires only from the event loop, so it proves that send() returned and the main
    // thread still handles events. The loop is bounded, so a blocked event queue fails the check
    // instead of hanging, and it avoids settle because the pool is held.
    QTimer::singleShot(0, [&] { ticked = true; });
    for (int round = 0; round < 50 && !ticked; ++round) {
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(ticked) << "the main thread goes on";
    EXPECT_TRUE(sender_->calls().empty()) << "the send waits for the text";
    release->set_value();
    ASSERT_TRUE(settle([&] { return window->state().state == FeedbackState(Sent{}); }));
    EXPECT_EQ(sender_->calls(), (std::vector<Call>{{"hello", "0.9.0", "linux 6.1.0 (x86_64)"}}));
}

TEST_F(FeedbackWindowTest, WithoutASystemTextTheOsIsNamedAlone) {
    // The read finishes but gives no value, unlike the test above where it is late. The send must
    // go out with "linux (x86_64)" and not fail or wait.
    start_os_version_read(context_, [] { return std::optional<std::string>(); });
    FeedbackWindow* window = open();
    ASSERT_NE(window, nullptr);
    type(*window, "hello");
    window->send();
    ASSERT_TRUE(settle([&] { return window->state().state == FeedbackState(Sent{}); }));
    EXPECT_EQ(sender_->calls(), (std::vector<Call>{{"hello", "0.9.0", "linux (x86_64)"}}));
}

TEST_F(FeedbackWindowTest, TheInputGrowsFromFiveToTenRows) {
    FeedbackWindow* window = open();
    ASSERT_NE(window, nullptr);
    FeedbackTextArea& input = window->text_area();
    // The expected heights are whole multiples of the font's line spacing, so they hold for
    // whichever font is in use.
    const int row = input.fontMetrics().lineSpacing();
    EXPECT_EQ(input.shown_rows(), 5);
    EXPECT_EQ(input.height(), 5 * row);
    type(*window, "1\n2\n3\n4\n5\n6\n7");
    QCoreApplication::processEvents();
    EXPECT_EQ(input.shown_rows(), 7);
    EXPECT_EQ(input.height(), 7 * row);
    // Continues the seven lines already there up to thirteen, so the input stops at its limit of
    // ten rows.
    type(*window, "\n8\n9\n10\n11\n12\n13");
    QCoreApplication::processEvents();
    EXPECT_EQ(input.shown_rows(), 10);
}

}  // namespace
}  // namespace vorlamen::feedback
