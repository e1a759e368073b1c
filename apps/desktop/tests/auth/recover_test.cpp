/*
 * Drives the recovery controller through its steps without a server, checking what it sends, which
 * step it takes and what it would draw. The fixture gives it fake inputs and runners that record
 * each call and return an answer the test completes later. A typical test types, calls submit(),
 * sets the answer, calls deliver() to run the continuation, and then reads the controller's fields
 * or its render(). Time has two parts moved separately: the clock says what time it is, and the
 * scheduler fires the tick that looks at it. Tests also set the step, error or busy fields
 * directly when they need a state without the path that leads to it.
 */
#include "auth/recover/recover.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "account/unlock/auth_error_text.h"
#include "answers.h"
#include "auth/testing/fake_auth_input.h"
#include "base/i18n/translate.h"
#include "design/inputs/strength_meter_state.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/fixed_clock.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::auth::recover {
namespace {

using namespace std::chrono_literals;
using sync::AccountErrorKind;
using testing::FakeAuthInput;

// 2026-12-27T11:45:06Z.
constexpr std::int64_t now_ms = 1798371906000;
// A recovery code as the account's own item writes it: "R1-" and 26 characters.
constexpr std::string_view good_recovery_code = " R1-000000-00000-00000-00000-00000 ";

// What the runners were asked, in call order. Of a password just the size is kept, enough to tell
// that the typed one arrived whole.
struct Calls {
    std::vector<std::pair<std::string, bool>> codes;  // e-mail as typed, Portuguese
    std::vector<std::string> starts;                  // e-mail as typed, then code
    std::vector<std::size_t> finishes;                // password sizes
};

class RecoverTest : public ::testing::Test {
  protected:
    // The constructor's body runs after all members are initialised, so make() can hand out
    // references to them although they are declared below.
    RecoverTest() { make(); }

    // Builds a new controller over the same inputs, clock and records. Texts, earlier calls and
    // earlier answers survive, so a test that calls this again reaches its newest request with
    // back() rather than an index.
    void make() {
        RecoverRunners runners;
        runners.request_code = [this](std::string email, bool portuguese) {
            calls.codes.emplace_back(std::move(email), portuguese);
            // The runner returns at once with an answer still open; the request stays in flight
            // until the test sets a value on the matching entry of code_answers.
            return code_answers.next();
        };
        runners.start = [this](std::string email, vault::SecretString code,
                               vault::SecretBytes secret) {
            calls.starts.push_back(email + " " + std::string(code.view()));
            last_secret_size = secret.size();
            return start_answers.next();
        };
        runners.finish = [this](vault::SecretString password, vault::SecretBytes secret, bool) {
            calls.finishes.push_back(password.size());
            last_secret_size = secret.size();
            return finish_answers.next();
        };
        RecoverHooks hooks;
        hooks.focus_view = [this] { ++view_focused; };
        hooks.changed = [this] { ++renders; };
        hooks.emit_event = [this](RecoverEvent event) { events.push_back(event); };
        // The same offset for any instant, so the drawn dates don't depend on the zone of the
        // computer running the tests.
        hooks.utc_offset = [this](std::int64_t) { return utc_offset_seconds; };
        view = std::make_unique<Recover>(
            RecoverInputs{email, code, recovery_code, password, confirmation}, std::move(runners),
            std::move(hooks), scheduler, clock, dir / "vault.sqlite", &owner);
    }

    // Runs the continuations of answers given so far.
    static void deliver() { QCoreApplication::sendPostedEvents(); }

    // Leaves the codes step ready to submit without an e-mail request, so calls.codes stays empty.
    // The codes are typed after the step change, so nothing that change does to the inputs can
    // touch them.
    void enter_codes() {
        email.type("ana@example.test");
        view->go_to_step(RecoverStep::Codes);
        code.type("123456");
        recovery_code.type(good_recovery_code);
    }

    // A recovery started one second before now_ms. It counts from that constant, not from the
    // clock, so it doesn't move when a test advances the clock; 0 means the wait ends this very
    // millisecond and a negative value that it is over.
    StoredRecovery waiting_for(std::int64_t left_ms) const {
        return {"ana@example.test", now_ms - 1000, now_ms + left_ms};
    }

    // The controller gets the path of a vault in this folder and keeps its recovery.json beside
    // it; the vault file itself is never made here.
    vault::testing::TempDir dir;
    FakeAuthInput email, code, recovery_code, password, confirmation;
    framework::testing::FakeScheduler scheduler;
    platform::testing::FixedClock clock{now_ms};
    // Outlives every controller a test makes, also one destroyed while its request is open.
    QObject owner;
    Calls calls;
    // Written by both the start and the finish runner, so it tells about the later of the two
    // calls.
    std::size_t last_secret_size = 0;
    testing::Answers<CodeResult> code_answers;
    testing::Answers<StartResult> start_answers;
    testing::Answers<FinishResult> finish_answers;
    int view_focused = 0;
    int renders = 0;
    std::int32_t utc_offset_seconds = 0;
    std::vector<RecoverEvent> events;
    // Last member, so it is destroyed before the inputs, scheduler and clock that it refers to.
    std::unique_ptr<Recover> view;
};

TEST_F(RecoverTest, SubmitIsEnabledByTheStepsRule) {
    struct Row {
        const char* name;
        RecoverStep step;
        std::string email, code, recovery, password, confirmation;
        bool enabled;
    };
    const std::string strong = "correct horse battery staple";
    // "R1-x" is enough here: the rule asks for a recovery code that isn't blank, and its format is
    // checked at submit. "123 45" has six characters but a space among them, and the mismatch
    // differs by one trailing space, so passwords are compared untrimmed. The waiting row fills
    // all inputs to show that the step alone forbids it.
    const Row rows[] = {
        {"an e-mail", RecoverStep::Email, "ana@example.test", "", "", "", "", true},
        {"an e-mail with a space before", RecoverStep::Email, " ana@example.test", "", "", "", "",
         false},
        {"not an e-mail", RecoverStep::Email, "ana", "", "", "", "", false},
        {"six zeros", RecoverStep::Codes, "", "000000", "R1-x", "", "", true},
        {"five digits", RecoverStep::Codes, "", "12345", "R1-x", "", "", false},
        {"seven digits", RecoverStep::Codes, "", "1234567", "R1-x", "", "", false},
        {"a space inside", RecoverStep::Codes, "", "123 45", "R1-x", "", "", false},
        {"a letter", RecoverStep::Codes, "", "12345a", "R1-x", "", "", false},
        {"a blank recovery code", RecoverStep::Codes, "", "123456", " \t ", "", "", false},
        {"a new password", RecoverStep::NewPassword, "", "", "R1-x", strong, strong, true},
        {"nine characters", RecoverStep::NewPassword, "", "", "R1-x", "Zq8#vL2!p", "Zq8#vL2!p",
         false},
        {"a mismatch", RecoverStep::NewPassword, "", "", "R1-x", strong, strong + " ", false},
        {"no recovery code", RecoverStep::NewPassword, "", "", "  ", strong, strong, false},
        {"waiting", RecoverStep::Waiting, "ana@example.test", "123456", "R1-x", strong, strong,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set directly rather than through go_to_step(), whose effects on focus or timers don't
        // matter to the rule.
        view->step = row.step;
        email.type(row.email);
        code.type(row.code);
        recovery_code.type(row.recovery);
        password.type(row.password);
        confirmation.type(row.confirmation);
        EXPECT_EQ(view->can_submit(), row.enabled);
        // Busy must win over a row that is otherwise enabled; it is reset so the next row starts
        // idle.
        view->busy = true;
        EXPECT_FALSE(view->can_submit());
        view->busy = false;
    }
}

TEST_F(RecoverTest, TheEmailStepSendsTheTypedEmailAndMovesToCodes) {
    email.type("ana@example.test");
    // A leftover from an earlier visit, which must be gone when the codes step opens.
    code.type("999");
    view->submit();
    ASSERT_EQ(calls.codes.size(), 1u);
    EXPECT_EQ(calls.codes[0], std::pair(std::string("ana@example.test"), false));
    EXPECT_TRUE(view->busy);
    // A second submit while the first is open must send nothing, or one double click would mail
    // two codes.
    view->submit();
    EXPECT_EQ(calls.codes.size(), 1u);

    code_answers[0]->set_value();
    deliver();
    EXPECT_FALSE(view->busy);
    EXPECT_EQ(view->step, RecoverStep::Codes);
    EXPECT_EQ(code.text(), "");
    EXPECT_TRUE(code.focused);
}

TEST_F(RecoverTest, AFailedEmailCodeShowsOnTheForm) {
    email.type("ana@example.test");
    view->submit();
    code_answers[0]->set_value(std::unexpected(AccountErrorKind::Server{"rate_limited"}));
    deliver();
    // The step changes on success only, so the person can correct the address or try again where
    // they are.
    EXPECT_EQ(view->step, RecoverStep::Email);
    ASSERT_TRUE(view->error);
    EXPECT_EQ(view->error->first, ErrorSpot::Form);
    EXPECT_EQ(view->error->second, auth_error_text(AccountErrorKind::Server{"rate_limited"}));
}

TEST_F(RecoverTest, AMalformedRecoveryCodeSendsNothing) {
    enter_codes();
    // The prefix is right but the rest doesn't parse. The check runs before busy is set, so the
    // screen stays usable and no attempt is spent on the server.
    recovery_code.type("R1-not a code");
    view->submit();
    EXPECT_TRUE(calls.starts.empty());
    EXPECT_FALSE(view->busy);
    ASSERT_TRUE(view->error);
    EXPECT_EQ(view->error->first, ErrorSpot::RecoveryCode);
    EXPECT_EQ(view->error->second, "That isn't a valid recovery code. It starts with R1-.");
    EXPECT_TRUE(recovery_code.focused);
}

TEST_F(RecoverTest, AnAcceptedStartWaitsWithTheRecordKept) {
    enter_codes();
    view->submit();
    ASSERT_EQ(calls.starts, std::vector<std::string>{"ana@example.test 123456"});
    // The typed code has a space at each end, so 16 bytes here also shows that it was trimmed
    // before decoding.
    EXPECT_EQ(last_secret_size, 16u);
    start_answers[0]->set_value(waiting_for(90'000));
    deliver();
    EXPECT_EQ(view->step, RecoverStep::Waiting);
    EXPECT_EQ(view->pending, waiting_for(90'000));
    // Both codes are cleared once the start is accepted, so the recovery code doesn't stay in an
    // input through the wait.
    EXPECT_EQ(code.text(), "");
    EXPECT_EQ(recovery_code.text(), "");
    // 90,000 ms is a minute and a half, rounded up to 2.
    EXPECT_EQ(view->remaining_minutes, 2u);
    EXPECT_TRUE(view->ticking());
}

TEST_F(RecoverTest, ARefusedRecoveryCodeAsksForAnotherEmailCode) {
    enter_codes();
    view->submit();
    start_answers[0]->set_value(std::unexpected(AccountErrorKind::Server{"invalid_credentials"}));
    deliver();
    EXPECT_EQ(code.text(), "");
    EXPECT_TRUE(recovery_code.focused);
    EXPECT_TRUE(recovery_code.selected);
    // The rejected text stays, spaces included, and is selected: the person can compare it with
    // their copy or type over it.
    EXPECT_EQ(recovery_code.text(), good_recovery_code);
    ASSERT_TRUE(view->error);
    EXPECT_EQ(*view->error,
              std::pair(ErrorSpot::RecoveryCode, std::string("Wrong e-mail or recovery code.")));
    // The single request is the automatic one: enter_codes() jumped to this step without mailing
    // anything.
    ASSERT_EQ(calls.codes.size(), 1u);
    // While the new code is on its way there is no note yet, and busy is already false, so the
    // form doesn't lock for it.
    EXPECT_EQ(view->code_note, CodeNote{});
    EXPECT_FALSE(view->busy);

    code_answers[0]->set_value();
    deliver();
    EXPECT_EQ(view->code_note.kind, CodeNote::Kind::Resent);
    EXPECT_TRUE(view->error);  // the note leaves the error alone
}

TEST_F(RecoverTest, ANoteThatArrivesAfterLeavingCodesIsDropped) {
    enter_codes();
    view->submit();
    start_answers[0]->set_value(std::unexpected(AccountErrorKind::Server{"invalid_credentials"}));
    deliver();
    // Leaves while the automatic request is still open. Its failure belongs to the codes step and
    // would make no sense on another one.
    view->go_to_step(RecoverStep::Email);
    code_answers[0]->set_value(std::unexpected(AccountErrorKind::Offline{}));
    deliver();
    EXPECT_EQ(view->code_note, CodeNote{});
}

TEST_F(RecoverTest, AWrongEmailCodeClearsAndFocusesTheCode) {
    enter_codes();
    view->submit();
    // The fake's flag stays true once set, so it is lowered first; otherwise an earlier focus
    // would pass for this one.
    code.focused = false;
    start_answers[0]->set_value(std::unexpected(AccountErrorKind::Server{"invalid_code"}));
    deliver();
    EXPECT_EQ(code.text(), "");
    EXPECT_TRUE(code.focused);
    ASSERT_TRUE(view->error);
    EXPECT_EQ(*view->error, std::pair(ErrorSpot::Code, std::string("Wrong or expired code.")));
    EXPECT_EQ(recovery_code.text(), good_recovery_code);
}

TEST_F(RecoverTest, TheWaitCountsWholeMinutesRoundedUpThenAsksForThePassword) {
    // The record is set before the step, since entering the wait works out the minutes left from
    // it at once.
    view->pending = waiting_for(90'000);
    view->go_to_step(RecoverStep::Waiting);
    EXPECT_EQ(view->remaining_minutes, 2u);

    // 60,000 ms left exactly is one minute.
    clock.advance(30s);
    // Moving the clock alone changes nothing; the scheduler's second fires the tick that reads it.
    // At 30 s, 60,000 ms are left, exactly 1 minute.
    scheduler.advance(1s);
    EXPECT_EQ(view->remaining_minutes, 1u);
    EXPECT_EQ(view->step, RecoverStep::Waiting);

    // One millisecond is left, which still rounds up to 1 minute, so the wait can't end early.
    clock.advance(59'999ms);
    scheduler.advance(1s);
    EXPECT_EQ(view->remaining_minutes, 1u);

    // Now 0 ms are left, and the tick moves to the password step by itself.
    clock.advance(1ms);
    recovery_code.focused = false;
    scheduler.advance(1s);
    EXPECT_EQ(view->step, RecoverStep::NewPassword);
    EXPECT_TRUE(recovery_code.focused);
    EXPECT_FALSE(view->ticking());
    // No timer may remain: a tick that goes on after the wait would keep looking for a pending
    // recovery in other steps.
    EXPECT_EQ(scheduler.waiting(), 0u);
}

TEST_F(RecoverTest, AWaitAlreadyOverGoesStraightToThePassword) {
    view->pending = waiting_for(0);
    // The end is checked on entry as well, so the person doesn't see a wait of zero minutes until
    // the first tick.
    view->go_to_step(RecoverStep::Waiting);
    EXPECT_EQ(view->step, RecoverStep::NewPassword);
    EXPECT_FALSE(view->ticking());
}

TEST_F(RecoverTest, GivingUpForgetsTheFileAndGoesBackWithoutTheServer) {
    // Its content is no valid record and needn't be; the test cares whether the file exists.
    std::ofstream(dir / "recovery.json") << "{}";
    view->pending = waiting_for(90'000);
    view->go_to_step(RecoverStep::Waiting);
    view->give_up_recovery();
    EXPECT_FALSE(std::filesystem::exists(dir / "recovery.json"));
    EXPECT_FALSE(view->pending);
    EXPECT_EQ(events, std::vector<RecoverEvent>{RecoverEvent::Back});
    EXPECT_FALSE(view->ticking());
    EXPECT_TRUE(calls.codes.empty() && calls.starts.empty() && calls.finishes.empty());
}

TEST_F(RecoverTest, FinishingFailuresShowWhereTheyBelong) {
    const std::string strong = "correct horse battery staple";
    // Fills the whole step again for each failure, because an earlier one may have changed the
    // step or an input. back() picks the answer of this submit, as the calls add up within the
    // test.
    auto finish_with = [&](AccountErrorKind failure) {
        view->step = RecoverStep::NewPassword;
        recovery_code.type(good_recovery_code);
        password.type(strong);
        confirmation.type(strong);
        view->submit();
        EXPECT_TRUE(view->busy);
        finish_answers.back()->set_value(std::unexpected(std::move(failure)));
        deliver();
        EXPECT_FALSE(view->busy);
    };

    finish_with(AccountErrorKind::Server{"recovery_waiting"});
    EXPECT_EQ(calls.finishes, std::vector<std::size_t>{strong.size()});
    EXPECT_EQ(last_secret_size, 16u);
    ASSERT_TRUE(view->error);
    EXPECT_EQ(
        *view->error,
        std::pair(ErrorSpot::Form, std::string("The wait isn't over yet. Try again when it is.")));
    // Too early is no reason to lose the step: the same password can be sent again later.
    EXPECT_EQ(view->step, RecoverStep::NewPassword);

    finish_with(AccountErrorKind::Server{"invalid_credentials"});
    EXPECT_EQ(view->error->first, ErrorSpot::RecoveryCode);
    EXPECT_TRUE(recovery_code.selected);

    // This failure means the server has no recovery at all, so the record here is worthless. File
    // and pending value must both go, or the next opening would return to a step that can't
    // succeed.
    std::ofstream(dir / "recovery.json") << "{}";
    view->pending = waiting_for(0);
    finish_with(AccountErrorKind::Server{"no_recovery"});
    EXPECT_EQ(view->step, RecoverStep::Email);
    EXPECT_FALSE(view->pending);
    EXPECT_FALSE(std::filesystem::exists(dir / "recovery.json"));
    // The error has to survive the move to the e-mail step, since it explains why the person is
    // back there.
    EXPECT_EQ(*view->error,
              std::pair(ErrorSpot::Form,
                        std::string("No recovery is waiting for this account. Start one again.")));
    // Falling back to the first step is a move inside the screen, not a Back for its owner.
    EXPECT_TRUE(events.empty());
}

TEST_F(RecoverTest, AResultForAControllerThatIsGoneIsDropped) {
    enter_codes();
    view->submit();
    const int renders_before = renders;
    // The controller goes while the owner lives on, so a living owner isn't enough for the
    // continuation to run; touching the destroyed controller would be undefined behaviour.
    view.reset();
    start_answers[0]->set_value(waiting_for(90'000));
    deliver();
    EXPECT_EQ(renders, renders_before);
    EXPECT_FALSE(std::filesystem::exists(dir / "recovery.json"));
}

TEST_F(RecoverTest, OpensOnTheStepThePendingRecoveryAllows) {
    struct Row {
        const char* name;
        std::optional<StoredRecovery> pending;
        RecoverStep first;
    };
    // The edge is exact: one millisecond left still waits and zero doesn't. The last row is a full
    // day late, so an old recovery doesn't expire on this side.
    const Row rows[] = {
        {"nothing pending", std::nullopt, RecoverStep::Email},
        {"a wait not over", waiting_for(1), RecoverStep::Waiting},
        {"a wait over this millisecond", waiting_for(0), RecoverStep::NewPassword},
        {"a wait long over", waiting_for(-86'400'000), RecoverStep::NewPassword},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The plain function and open() are checked on the same row, so the two can't drift apart.
        EXPECT_EQ(first_recover_step(row.pending, now_ms), row.first);
        // A new controller for each row, or a timer started by the waiting row would still be
        // ticking in the next.
        make();
        view->open(std::string("bia@b.co"), false, row.pending);
        EXPECT_EQ(view->step, row.first);
        EXPECT_EQ(view->pending, row.pending);
        // The given e-mail is filled in also when the screen opens on a later step, ready for a
        // return to the first.
        EXPECT_EQ(email.text(), "bia@b.co");
        EXPECT_EQ(view->ticking(), row.first == RecoverStep::Waiting);
    }
}

TEST_F(RecoverTest, TheAccountsEmailCannotBeEditedAndTheSubmitTakesTheFocus) {
    view->open(std::string("ana@b.co"), true, std::nullopt);
    EXPECT_EQ(view->step, RecoverStep::Email);
    // Focus in an input that can't be edited would lead nowhere, so the view is asked to take it
    // through its hook instead.
    EXPECT_FALSE(email.focused);
    EXPECT_EQ(view_focused, 1);
    const RecoverDrawing drawing = view->render();
    EXPECT_TRUE(drawing.email_disabled);
    EXPECT_TRUE(drawing.submit_enabled);

    // make() keeps the inputs, so the first opening's e-mail is still there and shows whether
    // open() writes when it is given none.
    make();
    view->open(std::nullopt, false, std::nullopt);
    EXPECT_EQ(email.text(), "ana@b.co");  // the input is the caller's; nothing was set
    EXPECT_TRUE(email.focused);
    EXPECT_FALSE(view->render().email_disabled);
}

TEST_F(RecoverTest, EditingClearsOnlyTheErrorsOfItsInput) {
    struct Row {
        const char* name;
        ErrorSpot spot;
        std::optional<RecoverTextInput> text_input;  // none: the code input changed
        bool cleared;
    };
    // An edit clears an error at its own input, and one on the form, which any edit may have
    // answered. An error at another input stays, since its text is still the refused one.
    const Row rows[] = {
        {"recovery code clears its own", ErrorSpot::RecoveryCode, RecoverTextInput::RecoveryCode,
         true},
        {"recovery code keeps a code error", ErrorSpot::Code, RecoverTextInput::RecoveryCode,
         false},
        {"recovery code clears the form's", ErrorSpot::Form, RecoverTextInput::RecoveryCode, true},
        {"the code clears its own", ErrorSpot::Code, std::nullopt, true},
        {"the code keeps a recovery code error", ErrorSpot::RecoveryCode, std::nullopt, false},
        {"the code clears the form's", ErrorSpot::Form, std::nullopt, true},
        {"e-mail clears the form's", ErrorSpot::Form, RecoverTextInput::Email, true},
        {"e-mail keeps a code error", ErrorSpot::Code, RecoverTextInput::Email, false},
        {"password keeps a recovery code error", ErrorSpot::RecoveryCode,
         RecoverTextInput::Password, false},
        {"confirmation clears the form's", ErrorSpot::Form, RecoverTextInput::Confirmation, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view->error.emplace(row.spot, "wrong");
        const int renders_before = renders;
        if (row.text_input) {
            view->handle_input(*row.text_input, InputEvent::Change);
        } else {
            // The code input reports its own kind of event, so it has a handler apart from the
            // text inputs' one.
            view->handle_code_input(CodeInputEvent::Changed);
        }
        EXPECT_EQ(!view->error.has_value(), row.cleared);
        // One redraw for each edit, also where the error stays, because the drawing depends on the
        // typed text too.
        EXPECT_EQ(renders, renders_before + 1);
    }
    // Focus changes leave the error alone.
    view->error.emplace(ErrorSpot::Form, "wrong");
    view->handle_input(RecoverTextInput::Email, InputEvent::Focus);
    view->handle_input(RecoverTextInput::Email, InputEvent::Blur);
    EXPECT_TRUE(view->error);
}

TEST_F(RecoverTest, ACompleteCodeAsksForTheRecoveryCodeAndSendsNothing) {
    enter_codes();
    recovery_code.type("");
    recovery_code.focused = false;
    // Completing the code moves on to the recovery code while that is empty.
    view->handle_code_input(CodeInputEvent::Completed);
    EXPECT_TRUE(recovery_code.focused);
    EXPECT_TRUE(calls.starts.empty());

    recovery_code.type(good_recovery_code);
    recovery_code.focused = false;
    view->handle_code_input(CodeInputEvent::Completed);
    // With both codes filled the focus stays put, and completing still sends nothing: a submit
    // needs the person's own act, as a wrong try costs one of the server's few attempts.
    EXPECT_FALSE(recovery_code.focused);
    EXPECT_TRUE(calls.starts.empty());

    // Enter in a text input is the submit.
    view->handle_input(RecoverTextInput::RecoveryCode, InputEvent::Enter);
    EXPECT_EQ(calls.starts.size(), 1u);
}

TEST_F(RecoverTest, ThePasswordLeftHoldingTextTurnsTheMeterToAnError) {
    view->go_to_step(RecoverStep::NewPassword);
    password.type("abc");
    // While the person is still typing, a short password is met with advice, not with an error.
    EXPECT_FALSE(view->render().meter_insist);
    EXPECT_FALSE(view->render().password_invalid);
    ASSERT_TRUE(view->render().password_line);
    EXPECT_FALSE(view->render().password_line->error);

    view->handle_input(RecoverTextInput::Password, InputEvent::Blur);
    // The flag records the state at the moment of leaving; render() then uses it to turn the same
    // advice into an error.
    EXPECT_TRUE(view->password_left_filled);
    RecoverDrawing drawing = view->render();
    EXPECT_TRUE(drawing.meter_insist);
    EXPECT_TRUE(drawing.password_invalid);
    // The meter's own advice, as an error.
    EXPECT_EQ(drawing.password_line,
              (DrawnLine{texts::strength_meter_advice(
                             texts::strength_meter_state("abc", true, true, false)),
                         true}));
    EXPECT_FALSE(drawing.confirmation_line);

    // Leaving it empty takes the insistence back; a confirmation with text brings it again.
    password.type("");
    view->handle_input(RecoverTextInput::Password, InputEvent::Blur);
    EXPECT_FALSE(view->password_left_filled);
    drawing = view->render();
    EXPECT_EQ(drawing.password_line, (DrawnLine{"At least 10 characters.", false}));
    password.type("abc");
    confirmation.type("a");
    // The flag is false here, so the error comes from the second condition alone: text in the
    // confirmation means the password is considered done.
    EXPECT_TRUE(view->render().password_invalid);
    // Only the password's own blur counts.
    view->handle_input(RecoverTextInput::Confirmation, InputEvent::Blur);
    EXPECT_FALSE(view->password_left_filled);
}

TEST_F(RecoverTest, TheMismatchShowsOnlyOnceTheConfirmationHasText) {
    const std::string strong = "correct horse battery staple";
    view->go_to_step(RecoverStep::NewPassword);
    recovery_code.type(good_recovery_code);
    password.type(strong);
    // An empty confirmation differs from the password as well, but showing a mismatch before
    // anything is typed would blame the person too early.
    EXPECT_FALSE(view->render().confirmation_line);
    confirmation.type("correct");
    RecoverDrawing drawing = view->render();
    EXPECT_TRUE(drawing.confirmation_invalid);
    EXPECT_EQ(drawing.confirmation_line, (DrawnLine{"The passwords don't match.", true}));
    EXPECT_FALSE(drawing.submit_enabled);
    confirmation.type(strong);
    drawing = view->render();
    EXPECT_FALSE(drawing.confirmation_invalid);
    EXPECT_FALSE(drawing.confirmation_line);
    EXPECT_FALSE(drawing.password_invalid);
    EXPECT_FALSE(drawing.password_line);  // strong: no text of the caller's
    EXPECT_TRUE(drawing.submit_enabled);

    // The two match, so the refusal comes from the length alone: nine characters, one under the
    // minimum of ten.
    password.type("Zq8#vL2!p");
    confirmation.type("Zq8#vL2!p");
    EXPECT_FALSE(view->render().submit_enabled);
    EXPECT_TRUE(view->render().password_invalid);
}

TEST_F(RecoverTest, EachStepDrawsItsTextsAndItsLines) {
    // Tags in the address show that it reaches the description as typed, character by character.
    email.type("<b>ana@b.co</b>");
    view->go_to_step(RecoverStep::Codes);
    RecoverDrawing drawing = view->render();
    EXPECT_EQ(drawing.step_counter, "Step 2 of 3");
    EXPECT_EQ(drawing.title, "Confirm it's you");
    EXPECT_EQ(drawing.description,
              "Enter the code we sent to <b>ana@b.co</b> and your recovery code.");
    EXPECT_FALSE(drawing.code_line);
    EXPECT_EQ(drawing.recovery_code_line,
              (DrawnLine{"It starts with R1-. You saved it when you created the account.", false}));
    EXPECT_EQ(drawing.submit_label, "Start recovery");

    // The notes and errors are set by hand, as render() works from the fields alone and needs no
    // request behind them.
    view->code_note = CodeNote{CodeNote::Kind::Resent, {}};
    EXPECT_EQ(view->render().code_line, (DrawnLine{"We sent another code.", false}));
    view->code_note = CodeNote{CodeNote::Kind::Text, "You're offline."};
    EXPECT_EQ(view->render().code_line, (DrawnLine{"You're offline.", true}));
    // The note is still set, so this also shows the order of precedence: an error at the code
    // hides the note.
    view->error.emplace(ErrorSpot::Code, "Wrong or expired code.");
    drawing = view->render();
    EXPECT_TRUE(drawing.code_invalid);
    EXPECT_EQ(drawing.code_line, (DrawnLine{"Wrong or expired code.", true}));
    view->error.emplace(ErrorSpot::RecoveryCode, "Wrong e-mail or recovery code.");
    drawing = view->render();
    EXPECT_TRUE(drawing.recovery_code_invalid);
    EXPECT_EQ(drawing.recovery_code_line, (DrawnLine{"Wrong e-mail or recovery code.", true}));
    EXPECT_FALSE(drawing.form_error);
    view->error.emplace(ErrorSpot::Form, "You're offline.");
    EXPECT_EQ(view->render().form_error, "You're offline.");

    view->go_to_step(RecoverStep::Email);
    // Set after the step change, because a move between steps can clear the error.
    view->error.emplace(ErrorSpot::Form, "You're offline.");
    drawing = view->render();
    EXPECT_EQ(drawing.step_counter, "Step 1 of 3");
    EXPECT_EQ(drawing.title, "Recover your account");
    EXPECT_TRUE(drawing.email_invalid);
    EXPECT_EQ(drawing.email_line, (DrawnLine{"You're offline.", true}));
    EXPECT_FALSE(drawing.form_error);  // shown under the e-mail instead
    view->busy = true;
    EXPECT_EQ(view->render().submit_label, "Sending…");

    view->busy = false;
    view->go_to_step(RecoverStep::NewPassword);
    drawing = view->render();
    EXPECT_EQ(drawing.step_counter, "Step 3 of 3");
    EXPECT_EQ(drawing.title, "Create a new master password");
    EXPECT_FALSE(drawing.recovery_code_line);  // no hint in this step
    EXPECT_EQ(drawing.submit_label, "Recover the account");
    view->busy = true;
    EXPECT_EQ(view->render().submit_label, "Recovering…");

    // Waiting with nothing pending draws the e-mail step.
    view->busy = false;
    // Set directly, since go_to_step() would act on the missing record. render() falls back to the
    // e-mail step in its drawing, but can_submit() still goes by the real step, so the button
    // stays disabled.
    view->step = RecoverStep::Waiting;
    drawing = view->render();
    EXPECT_EQ(drawing.step, RecoverStep::Email);
    EXPECT_FALSE(drawing.submit_enabled);
}

TEST_F(RecoverTest, BackLeavesOrReturnsByStep) {
    // Codes goes back to the e-mail, which stays, without the error.
    enter_codes();
    view->error.emplace(ErrorSpot::Code, "wrong");
    // Within the steps Back changes the step silently; the event is kept for leaving the screen,
    // as the next call does.
    view->back();
    EXPECT_EQ(view->step, RecoverStep::Email);
    EXPECT_EQ(email.text(), "ana@example.test");
    EXPECT_FALSE(view->error);
    EXPECT_TRUE(events.empty());

    view->back();
    EXPECT_EQ(events, std::vector<RecoverEvent>{RecoverEvent::Back});

    std::ofstream(dir / "recovery.json") << "{}";
    view->pending = waiting_for(0);
    view->go_to_step(RecoverStep::NewPassword);
    view->back();
    EXPECT_EQ(events, (std::vector<RecoverEvent>{RecoverEvent::Back, RecoverEvent::Back}));
    // Leaving the password step isn't giving up: unlike give_up_recovery(), Back keeps the file
    // and the record, so the person can finish later.
    EXPECT_TRUE(std::filesystem::exists(dir / "recovery.json"));
    EXPECT_TRUE(view->pending);
}

TEST_F(RecoverTest, BackDuringARequestKeepsWorkingButNotDuringTheFinish) {
    // A code being sent: Back leaves at once.
    email.type("ana@example.test");
    view->submit();
    view->back();
    // Busy ends at once although the answer is still open, so Back doesn't depend on a slow
    // network.
    EXPECT_FALSE(view->busy);
    EXPECT_EQ(events, std::vector<RecoverEvent>{RecoverEvent::Back});

    // A start: Back reaches the e-mail, and the late answer still moves on to the wait.
    events.clear();
    // Drops the controller with its open request; the start is then tried on a fresh one.
    make();
    enter_codes();
    view->submit();
    view->back();
    EXPECT_EQ(view->step, RecoverStep::Email);
    EXPECT_FALSE(view->busy);
    // The person has gone back, but an accepted start can't be taken for unsent: ignoring it would
    // leave a running recovery the screen knows nothing about.
    start_answers.back()->set_value(waiting_for(90'000));
    deliver();
    EXPECT_EQ(view->step, RecoverStep::Waiting);

    // The finish installs an account: Back waits for it, and the answer is taken up.
    make();
    const std::string strong = "correct horse battery staple";
    view->go_to_step(RecoverStep::NewPassword);
    recovery_code.type(good_recovery_code);
    password.type(strong);
    confirmation.type(strong);
    view->submit();
    // Has no effect while the finish is open: no event, no step change, and busy stays, so the
    // account can't be installed behind a screen that was left.
    view->back();
    EXPECT_TRUE(view->busy);
    EXPECT_EQ(view->step, RecoverStep::NewPassword);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(view->render().submit_label, "Recovering…");
    finish_answers.back()->set_value(std::unexpected(AccountErrorKind::Offline{}));
    deliver();
    EXPECT_FALSE(view->busy);
    // The failure ended the request, so the same call now leaves.
    view->back();
    EXPECT_EQ(events, std::vector<RecoverEvent>{RecoverEvent::Back});
}

TEST_F(RecoverTest, TheWaitDrawsTimeLeftDateAndProgressInTheComputersZone) {
    // now is 2026-12-27T11:45:06Z, 08:45 in São Paulo.
    utc_offset_seconds = -3 * 3600;
    struct Row {
        const char* name;
        std::int64_t left_ms;
        const char* time_left;
        const char* date_en;
        const char* date_pt;
    };
    constexpr std::int64_t minute = 60'000;
    // Time left rounds up to whole minutes while the date drops its seconds. With 61 min 1 ms, 62
    // minutes read "1h 2min", and 11:45:06 plus that time is 12:46 UTC, 9:46 at three hours
    // behind. Hours never turn into days, so five days read "120h", and the day word is left out
    // beyond tomorrow.
    const Row rows[] = {
        {"61 min 1 ms", 61 * minute + 1, "1h 2min", "today, Dec 27, 9:46 AM",
         "hoje, 27 de dez., 09:46"},
        {"exactly 120 min", 120 * minute, "2h", "today, Dec 27, 10:45 AM",
         "hoje, 27 de dez., 10:45"},
        {"59 min 1 s", 59 * minute + 1000, "1h", "today, Dec 27, 9:44 AM",
         "hoje, 27 de dez., 09:44"},
        {"30 s", 30'000, "1min", "today, Dec 27, 8:45 AM", "hoje, 27 de dez., 08:45"},
        {"a day", 24 * 60 * minute, "24h", "tomorrow, Dec 28, 8:45 AM",
         "amanhã, 28 de dez., 08:45"},
        {"days", 5 * 24 * 60 * minute, "120h", "Jan 1, 8:45 AM", "1 de jan., 08:45"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view->pending = waiting_for(row.left_ms);
        // Entered again for each row, so the minutes are worked out anew from the record just set.
        view->go_to_step(RecoverStep::Waiting);
        i18n::set_current_locale("en");
        RecoverDrawing drawing = view->render();
        EXPECT_EQ(drawing.step, RecoverStep::Waiting);
        EXPECT_EQ(drawing.step_counter, "");
        EXPECT_EQ(drawing.remaining_label, "TIME LEFT");
        EXPECT_EQ(drawing.time_left, row.time_left);
        EXPECT_EQ(drawing.date_text, row.date_en);
        EXPECT_FALSE(drawing.submit_enabled);
        // The same controller is drawn in both languages, so its texts must be looked up at each
        // render() and not stored.
        i18n::set_current_locale("pt-BR");
        drawing = view->render();
        EXPECT_EQ(drawing.remaining_label, "TEMPO RESTANTE");
        EXPECT_EQ(drawing.date_text, row.date_pt);
        EXPECT_EQ(drawing.description,
                  "Para sua segurança, leva 24 horas. Você conclui neste computador quando a "
                  "espera terminar.");
        // Back to English, which the description check after the loop relies on.
        i18n::set_current_locale("en");
    }
    EXPECT_EQ(view->render().description,
              "For your safety, it takes 24 hours. You finish it on this computer when the wait "
              "is over.");

    // Progress is the elapsed share of the whole wait: 0 of 120 minutes is 0, and 60 of 120 is
    // 0.5.
    view->pending = StoredRecovery{"ana@b.co", now_ms, now_ms + 2 * 60 * minute};
    view->go_to_step(RecoverStep::Waiting);
    EXPECT_FLOAT_EQ(view->render().progress, 0.0F);
    // No scheduler tick follows, so the half shows that render() reads the clock itself.
    clock.advance(std::chrono::minutes(60));
    EXPECT_FLOAT_EQ(view->render().progress, 0.5F);
}

}  // namespace
}  // namespace vorlamen::auth::recover
