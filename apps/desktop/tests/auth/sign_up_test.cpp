/*
 * Tests the sign-up controller on its own. Its three operations record their arguments and return
 * futures that the test answers, so a step can be held, failed or completed at a chosen moment. A
 * submit calls the operation of the current step; success moves to the next step or, after the
 * last, starts syncing and emits the finished event. An answer takes effect once deliver() has
 * sent the posted events. The recorders belong to the fixture and outlive the controller, so a
 * test can destroy it and still see whether a late answer did anything.
 */
#include "auth/sign_up/sign_up.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "account/unlock/auth_error_text.h"
#include "answers.h"
#include "auth/testing/fake_auth_input.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::auth::sign_up {
namespace {

using sync::AccountErrorKind;
using testing::FakeAuthInput;

// Passes the password rule, so where it is typed twice a refused submit has another cause.
constexpr std::string_view strong = "correct horse battery staple";

// The operations as recorded calls whose answers the test gives.
class SignUpTest : public ::testing::Test {
  protected:
    SignUpTest() { make(); }

    // Separate from the constructor so that a test can build a second controller after dropping
    // the first. The recorders are not reset, so calls and answers from before stay in their
    // lists.
    void make() {
        SignUpOperations operations;
        operations.request_email_code = [this](std::string email, bool english) {
            sends.push_back(email + (english ? " en" : " pt"));
            return send_answers.next();
        };
        operations.check_email_code = [this](std::string email, vault::SecretString code) {
            checks.push_back(email + " " + std::string(code.view()));
            return check_answers.next();
        };
        operations.create_account = [this](std::string email, vault::SecretString code,
                                           vault::SecretString password, bool) {
            creates.push_back(email + " " + std::string(code.view()) + " " +
                              std::string(password.view()));
            return create_answers.next();
        };
        SignUpHooks hooks;
        hooks.changed = [this] { ++renders; };
        hooks.emit_event = [this](SignUpEvent event) { events.push_back(event); };
        hooks.start_syncing = [this](vault::VaultStore) { ++syncs; };
        // The inputs are shared with the fixture: when the controller empties or focuses one, the
        // test sees it on its own member.
        view = std::make_unique<SignUp>(SignUpInputs{email, code, password, confirmation},
                                        std::move(operations), std::move(hooks), &owner);
    }

    // Sends what is already posted and returns without waiting. That is enough because the tests
    // set their answers on this same thread.
    static void deliver() { QCoreApplication::sendPostedEvents(); }

    // Walks to `Password` through answered requests, with the form filled.
    void to_password() {
        email.type("ana@example.test");
        view->submit();
        // back() picks the newest request, so the walk also works in a test that has already sent
        // one.
        send_answers.back()->set_value();
        deliver();
        code.type("012345");
        view->submit();
        check_answers.back()->set_value();
        deliver();
        ASSERT_EQ(view->step, SignUpStep::Password);
        password.type(strong);
        confirmation.type(strong);
        view->set_acknowledged(true);
        ASSERT_TRUE(view->can_submit());
    }

    static std::string text_of(const AccountErrorKind& error) { return auth_error_text(error); }

    FakeAuthInput email, code, password, confirmation;
    QObject owner;
    std::vector<std::string> sends, checks, creates;
    // Answers are numbered by call and not by purpose: a resend and a submit of the e-mail step
    // take the next place in the same list.
    testing::Answers<CodeResult> send_answers, check_answers;
    testing::Answers<CreateResult> create_answers;
    int renders = 0;
    int syncs = 0;
    std::vector<SignUpEvent> events;
    // Declared last, so it is destroyed before the inputs and the owner it uses.
    std::unique_ptr<SignUp> view;
};

TEST_F(SignUpTest, SubmitFollowsEachStepsRule) {
    struct Row {
        const char* name;
        SignUpStep step;
        std::string email, code, password, confirmation;
        bool acknowledged;
        bool enabled;
    };
    const std::string good(strong);
    const Row rows[] = {
        {"a, at, b, dot, c", SignUpStep::Email, "a@b.co", "", "", "", false, true},
        {"a second dot at the end", SignUpStep::Email, "a@b.c.", "", "", "", false, true},
        {"no dot after the at", SignUpStep::Email, "a@b", "", "", "", false, false},
        {"the at first", SignUpStep::Email, "@b.co", "", "", "", false, false},
        {"a dot right after the at", SignUpStep::Email, "a@.co", "", "", "", false, false},
        {"the first dot last", SignUpStep::Email, "a@bco.", "", "", "", false, false},
        {"a space inside", SignUpStep::Email, "a b@c.de", "", "", "", false, false},
        {"a space after, untrimmed", SignUpStep::Email, "a@b.co ", "", "", "", false, false},
        {"a no-break space", SignUpStep::Email, "a@b.co\u00a0", "", "", "", false, false},
        {"two at signs", SignUpStep::Email, "a@b@c.de", "", "", "", false, false},
        {"six digits from 0", SignUpStep::Code, "", "012345", "", "", false, true},
        {"five digits", SignUpStep::Code, "", "12345", "", "", false, false},
        {"seven digits", SignUpStep::Code, "", "1234567", "", "", false, false},
        {"a letter", SignUpStep::Code, "", "12345a", "", "", false, false},
        {"six full-width digits", SignUpStep::Code, "", "\uff10\uff11\uff12\uff13\uff14\uff15", "",
         "", false, false},
        {"strong, matching, acknowledged", SignUpStep::Password, "", "", good, good, true, true},
        {"not acknowledged", SignUpStep::Password, "", "", good, good, false, false},
        {"a different confirmation", SignUpStep::Password, "", "", good, good + "!", true, false},
        {"nine characters", SignUpStep::Password, "", "", "Zq8#vL2!p", "Zq8#vL2!p", true, false},
        {"a common password", SignUpStep::Password, "", "", "password12", "password12", true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fields are set directly, without going through the steps, and every input is typed
        // again, so nothing carries over from the row before.
        view->step = row.step;
        email.type(row.email);
        code.type(row.code);
        password.type(row.password);
        confirmation.type(row.confirmation);
        view->acknowledged = row.acknowledged;
        EXPECT_EQ(view->can_submit(), row.enabled);
        // Being busy overrides the rule even in rows that may submit. It is cleared again for the
        // next row.
        view->busy = true;
        EXPECT_FALSE(view->can_submit());
        view->busy = false;
    }
}

TEST_F(SignUpTest, TheStepsRunTheirRequestsInTurnAndFinishOnce) {
    email.type("ana@example.test");
    view->submit();
    view->submit();  // the second press finds the first running
    ASSERT_EQ(sends, std::vector<std::string>{"ana@example.test en"});
    EXPECT_TRUE(view->busy);
    send_answers[0]->set_value();
    deliver();
    EXPECT_FALSE(view->busy);
    EXPECT_EQ(view->step, SignUpStep::Code);
    EXPECT_TRUE(code.focused);

    code.type("012345");
    view->submit();
    // The code travels as text, which is what keeps its leading zero.
    ASSERT_EQ(checks, std::vector<std::string>{"ana@example.test 012345"});
    check_answers[0]->set_value();
    deliver();
    EXPECT_EQ(view->step, SignUpStep::Password);
    EXPECT_TRUE(password.focused);

    password.type(strong);
    confirmation.type(strong);
    view->set_acknowledged(true);
    view->submit();
    // The code is sent a second time with the password, so the server can still refuse it here
    // after accepting it at the check.
    ASSERT_EQ(creates, std::vector<std::string>{"ana@example.test 012345 " + std::string(strong)});
    EXPECT_TRUE(view->creating());
    // An error that is not about the code leaves the user on the password step, unlike
    // invalid_code, which leads back to the code.
    create_answers[0]->set_value(std::unexpected(AccountErrorKind::Internal{}));
    deliver();
    EXPECT_EQ(view->error, text_of(AccountErrorKind::Internal{}));
    EXPECT_EQ(view->step, SignUpStep::Password);
    EXPECT_TRUE(events.empty());
}

TEST_F(SignUpTest, AnUnreachableServerLeavesEveryStepWhereItWas) {
    const AccountErrorKind offline = AccountErrorKind::Offline{};
    email.type("ana@example.test");
    view->submit();
    send_answers[0]->set_value(std::unexpected(offline));
    deliver();
    // The step advances only on success, so the same submit can be tried again from here.
    EXPECT_EQ(view->step, SignUpStep::Email);
    EXPECT_EQ(view->error, text_of(offline));
    EXPECT_EQ(view->error,
              "Couldn't reach the Vorlamen server. Check your connection and try again.");

    // Typing in the e-mail after the failure clears it.
    email.type("ana@example.tes");
    view->handle_input(SignUpInput::Email, InputEvent::Change);
    EXPECT_FALSE(view->error);

    // Jumps to the step without a request, so the check below is the first one and its answer has
    // index 0.
    view->go_to(SignUpStep::Code);
    code.type("012345");
    view->submit();
    check_answers[0]->set_value(std::unexpected(offline));
    deliver();
    EXPECT_EQ(view->step, SignUpStep::Code);
    EXPECT_EQ(view->error, text_of(offline));
    // Being offline says nothing about the code, so it is neither marked nor emptied and can be
    // sent again as it is.
    EXPECT_FALSE(view->code_wrong);
    EXPECT_EQ(code.text(), "012345");
}

TEST_F(SignUpTest, AnExpiredCodeAtCreationGoesBackToTheCodeEmptiedAndMarked) {
    to_password();
    view->submit();
    create_answers[0]->set_value(std::unexpected(AccountErrorKind::Server{"invalid_code"}));
    deliver();
    EXPECT_EQ(view->step, SignUpStep::Code);
    EXPECT_TRUE(view->code_wrong);
    EXPECT_EQ(code.text(), "");
    EXPECT_TRUE(code.focused);
    EXPECT_EQ(view->error, "Wrong or expired code.");
    // Both password inputs keep their text, so only the code has to be entered again.
    EXPECT_EQ(password.text(), strong);
    EXPECT_EQ(confirmation.text(), strong);
    EXPECT_FALSE(view->creating());

    // A typed digit clears the mark and the error.
    code.type("1");
    // The code input reports through its own handlers, handle_code_change and
    // handle_code_complete, and not through handle_input.
    view->handle_code_change();
    EXPECT_FALSE(view->code_wrong);
    EXPECT_FALSE(view->error);
}

TEST_F(SignUpTest, AWrongCodeAtTheCheckEmptiesAndMarksIt) {
    email.type("ana@example.test");
    view->go_to(SignUpStep::Code);
    code.type("999999");
    view->submit();
    check_answers[0]->set_value(std::unexpected(AccountErrorKind::Server{"invalid_code"}));
    deliver();
    // The code gets the same treatment as when it is refused at creation: marked, emptied and
    // explained.
    EXPECT_TRUE(view->code_wrong);
    EXPECT_EQ(code.text(), "");
    EXPECT_EQ(view->error, "Wrong or expired code.");
}

TEST_F(SignUpTest, AnotherCodeIsShownAsSentUntilTheEmailStepSucceedsAgain) {
    email.type("ana@example.test");
    view->go_to(SignUpStep::Code);
    view->busy = true;  // a resend runs beside a request
    view->resend_code();
    EXPECT_TRUE(view->busy);
    ASSERT_EQ(sends.size(), 1u);
    send_answers[0]->set_value();
    deliver();
    // The answer to a resend sets only this mark. Unlike the answer to a submit, it leaves busy
    // and the step alone, as they belong to the request running beside it.
    EXPECT_TRUE(view->code_resent);
    EXPECT_TRUE(view->busy);
    EXPECT_EQ(view->step, SignUpStep::Code);

    // Cleared by hand because it was set by hand: no pending answer would do it, and the submit
    // below would be refused.
    view->busy = false;
    view->back();
    EXPECT_EQ(view->step, SignUpStep::Email);
    EXPECT_TRUE(view->code_resent);  // going back alone keeps it
    view->submit();
    // The second entry in the list: the resend took index 0, this submit takes 1 and the failed
    // resend further down takes 2.
    send_answers[1]->set_value();
    deliver();
    EXPECT_EQ(view->step, SignUpStep::Code);
    // A code sent by the e-mail step is a first code again, so the mark from the earlier resend
    // must go.
    EXPECT_FALSE(view->code_resent);

    // A failed resend shows its error; a typed digit clears it, so the link is back.
    view->resend_code();
    send_answers[2]->set_value(std::unexpected(AccountErrorKind::Server{"rate_limited"}));
    deliver();
    EXPECT_FALSE(view->code_resent);
    EXPECT_EQ(view->error, text_of(AccountErrorKind::Server{"rate_limited"}));
    code.type("4");
    view->handle_code_change();
    EXPECT_FALSE(view->error);
}

TEST_F(SignUpTest, AnAccountBeingCreatedKeepsTheScreen) {
    to_password();
    view->submit();
    ASSERT_TRUE(view->creating());
    // Three calls that would otherwise leave the step or send a request. While the account is
    // being created they change nothing, because the creation cannot be taken back and its result
    // needs the screen.
    view->back();
    view->submit();
    view->follow_sign_in();
    EXPECT_EQ(view->step, SignUpStep::Password);
    EXPECT_TRUE(view->busy);
    EXPECT_EQ(creates.size(), 1u);
    EXPECT_TRUE(events.empty());

    vault::testing::TempDir dir;
    // Success has to carry a store for start_syncing to receive, so one is created in a directory
    // of this test's own.
    create_answers[0]->set_value(
        vault::testing::create_store(dir / "vault.sqlite", vault::testing::make_account()));
    deliver();
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(events, std::vector<SignUpEvent>{SignUpEvent::SignUpFinished});
    // A created account is never created twice.
    EXPECT_FALSE(view->can_submit());
    view->submit();
    EXPECT_EQ(creates.size(), 1u);
}

TEST_F(SignUpTest, BackDuringACodeCheckReachesEmailAndTheLateSuccessStillMovesOn) {
    email.type("ana@example.test");
    view->go_to(SignUpStep::Code);
    code.type("012345");
    view->submit();
    // Unlike a creation, a code check may be left: back() clears busy at once, though the request
    // itself stays pending.
    view->back();
    EXPECT_EQ(view->step, SignUpStep::Email);
    EXPECT_FALSE(view->busy);
    EXPECT_TRUE(email.focused);
    // The late success still counts. The code was accepted, so the controller goes from Email
    // straight to Password.
    check_answers[0]->set_value();
    deliver();
    EXPECT_EQ(view->step, SignUpStep::Password);

    view->back();
    EXPECT_EQ(view->step, SignUpStep::Code);
    view->back();
    view->back();  // nothing before Email
    EXPECT_EQ(view->step, SignUpStep::Email);
}

TEST_F(SignUpTest, TheSignInLinkIsEmitted) {
    // With no creation running the link emits its event; during one the same call emits nothing.
    view->follow_sign_in();
    EXPECT_EQ(events, std::vector<SignUpEvent>{SignUpEvent::SignIn});
}

TEST_F(SignUpTest, InputEventsFollowTheirInput) {
    email.type("ana@example.test");
    view->go_to(SignUpStep::Code);
    view->error = "shown";
    // A change clears the error only when it comes from the input of the step on show, and here
    // that step is Code.
    view->handle_input(SignUpInput::Email, InputEvent::Change);
    EXPECT_EQ(view->error, "shown");  // the code step keeps its line

    view->go_to(SignUpStep::Password);
    password.type("abc");
    view->handle_input(SignUpInput::Password, InputEvent::Focus);
    // The flag is set when the password input itself loses the focus while holding text. Gaining
    // the focus, or a blur of the confirmation, does not count.
    EXPECT_FALSE(view->password_left_filled);
    view->handle_input(SignUpInput::Confirmation, InputEvent::Blur);
    EXPECT_FALSE(view->password_left_filled);
    view->handle_input(SignUpInput::Password, InputEvent::Blur);
    EXPECT_TRUE(view->password_left_filled);
    password.clear();
    // Each blur of the password decides the flag afresh, so leaving the input empty takes it back.
    view->handle_input(SignUpInput::Password, InputEvent::Blur);
    EXPECT_FALSE(view->password_left_filled);

    // Enter submits the step.
    view->go_to(SignUpStep::Email);
    // The e-mail typed at the start is still there and valid, so Enter has something to send.
    view->handle_input(SignUpInput::Email, InputEvent::Enter);
    EXPECT_EQ(sends.size(), 1u);
}

TEST_F(SignUpTest, AFullCodeSubmitsOnlyWhenItMaySubmit) {
    email.type("ana@example.test");
    view->go_to(SignUpStep::Code);
    // Six characters long but not six digits: a full input is not enough, since the handler also
    // applies the rule of can_submit.
    code.type("01234a");
    view->handle_code_complete();
    EXPECT_TRUE(checks.empty());
    code.type("012345");
    view->handle_code_complete();
    EXPECT_EQ(checks, std::vector<std::string>{"ana@example.test 012345"});
}

TEST_F(SignUpTest, TheConfirmationMismatchesOnlyOnceItHoldsText) {
    password.type(strong);
    // An empty confirmation is not a mismatch, so no complaint is due before the user has typed
    // there.
    EXPECT_FALSE(confirmation_mismatches(*view));
    // "c" is how the password begins and still mismatches, so the texts are compared whole and not
    // as a prefix.
    confirmation.type("c");
    EXPECT_TRUE(confirmation_mismatches(*view));
    confirmation.type(strong);
    EXPECT_FALSE(confirmation_mismatches(*view));
}

TEST_F(SignUpTest, AResultForAControllerThatIsGoneIsDropped) {
    // Each step's answer, arriving after the controller went: nothing renders, moves focus,
    // emits or starts syncing (and nothing touches the freed controller: the sanitiser would
    // say).
    email.type("ana@example.test");
    view->submit();
    view.reset();
    // Read after the submit, so that its own renders are not taken for an effect of the late
    // answer.
    const int rendered = renders;
    send_answers[0]->set_value();
    deliver();
    EXPECT_EQ(renders, rendered);
    // A live controller focuses the code input when this answer succeeds, so an unfocused input
    // shows that the answer was dropped.
    EXPECT_FALSE(code.focused);

    // The second half repeats this for the creation, whose success would do the most: start
    // syncing and emit the finished event.
    make();
    to_password();
    view->submit();
    ASSERT_TRUE(view->creating());
    view.reset();
    const int rendered_before_create = renders;
    vault::testing::TempDir dir;
    // Index 0 is right although this is the second controller, since the first one never reached a
    // creation.
    create_answers[0]->set_value(
        vault::testing::create_store(dir / "vault.sqlite", vault::testing::make_account()));
    deliver();
    EXPECT_EQ(renders, rendered_before_create);
    EXPECT_EQ(syncs, 0);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace vorlamen::auth::sign_up
