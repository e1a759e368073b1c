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
#include "auth/testing/fake_auth_input.h"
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

struct Calls {
    std::vector<std::pair<std::string, bool>> codes;  // e-mail as typed, Portuguese
    std::vector<std::string> starts;                  // e-mail as typed, then code
    std::vector<std::size_t> finishes;                // password sizes
};

class RecoverTest : public ::testing::Test {
  protected:
    RecoverTest() { make(); }

    void make() {
        RecoverRunners runners;
        runners.request_code = [this](std::string email, bool portuguese) {
            calls.codes.emplace_back(std::move(email), portuguese);
            auto [promise, future] = framework::make_promise<CodeResult>();
            code_answers.push_back(
                std::make_unique<framework::Promise<CodeResult>>(std::move(promise)));
            return std::move(future);
        };
        runners.start = [this](std::string email, vault::SecretString code,
                               vault::SecretBytes secret) {
            calls.starts.push_back(email + " " + std::string(code.view()));
            last_secret_size = secret.size();
            auto [promise, future] = framework::make_promise<StartResult>();
            start_answers.push_back(
                std::make_unique<framework::Promise<StartResult>>(std::move(promise)));
            return std::move(future);
        };
        runners.finish = [this](vault::SecretString password, vault::SecretBytes secret, bool) {
            calls.finishes.push_back(password.size());
            last_secret_size = secret.size();
            auto [promise, future] = framework::make_promise<FinishResult>();
            finish_answers.push_back(
                std::make_unique<framework::Promise<FinishResult>>(std::move(promise)));
            return std::move(future);
        };
        RecoverHooks hooks;
        hooks.focus_view = [this] { ++view_focused; };
        hooks.changed = [this] { ++renders; };
        hooks.emit_event = [this](RecoverEvent event) { events.push_back(event); };
        view = std::make_unique<Recover>(
            RecoverInputs{email, code, recovery_code, password, confirmation}, std::move(runners),
            std::move(hooks), scheduler, clock, dir / "vault.sqlite", &owner);
    }

    // Runs the continuations of answers given so far.
    static void deliver() { QCoreApplication::sendPostedEvents(); }

    void enter_codes() {
        email.type("ana@example.test");
        view->go_to_step(RecoverStep::Codes);
        code.type("123456");
        recovery_code.type(good_recovery_code);
    }

    StoredRecovery waiting_for(std::int64_t left_ms) const {
        return {"ana@example.test", now_ms - 1000, now_ms + left_ms};
    }

    vault::testing::TempDir dir;
    FakeAuthInput email, code, recovery_code, password, confirmation;
    framework::testing::FakeScheduler scheduler;
    platform::testing::FixedClock clock{now_ms};
    QObject owner;
    Calls calls;
    std::size_t last_secret_size = 0;
    std::vector<std::unique_ptr<framework::Promise<CodeResult>>> code_answers;
    std::vector<std::unique_ptr<framework::Promise<StartResult>>> start_answers;
    std::vector<std::unique_ptr<framework::Promise<FinishResult>>> finish_answers;
    int view_focused = 0;
    int renders = 0;
    std::vector<RecoverEvent> events;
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
        view->step = row.step;
        email.type(row.email);
        code.type(row.code);
        recovery_code.type(row.recovery);
        password.type(row.password);
        confirmation.type(row.confirmation);
        EXPECT_EQ(view->can_submit(), row.enabled);
        view->busy = true;
        EXPECT_FALSE(view->can_submit());
        view->busy = false;
    }
}

TEST_F(RecoverTest, TheEmailStepSendsTheTypedEmailAndMovesToCodes) {
    email.type("ana@example.test");
    code.type("999");
    view->submit();
    ASSERT_EQ(calls.codes.size(), 1u);
    EXPECT_EQ(calls.codes[0], std::pair(std::string("ana@example.test"), false));
    EXPECT_TRUE(view->busy);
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
    EXPECT_EQ(view->step, RecoverStep::Email);
    ASSERT_TRUE(view->error);
    EXPECT_EQ(view->error->first, ErrorSpot::Form);
    EXPECT_EQ(view->error->second, auth_error_text(AccountErrorKind::Server{"rate_limited"}));
}

TEST_F(RecoverTest, AMalformedRecoveryCodeSendsNothing) {
    enter_codes();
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
    EXPECT_EQ(last_secret_size, 16u);
    start_answers[0]->set_value(waiting_for(90'000));
    deliver();
    EXPECT_EQ(view->step, RecoverStep::Waiting);
    EXPECT_EQ(view->pending, waiting_for(90'000));
    EXPECT_EQ(code.text(), "");
    EXPECT_EQ(recovery_code.text(), "");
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
    EXPECT_EQ(recovery_code.text(), good_recovery_code);
    ASSERT_TRUE(view->error);
    EXPECT_EQ(*view->error,
              std::pair(ErrorSpot::RecoveryCode, std::string("Wrong e-mail or recovery code.")));
    ASSERT_EQ(calls.codes.size(), 1u);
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
    view->go_to_step(RecoverStep::Email);
    code_answers[0]->set_value(std::unexpected(AccountErrorKind::Offline{}));
    deliver();
    EXPECT_EQ(view->code_note, CodeNote{});
}

TEST_F(RecoverTest, AWrongEmailCodeClearsAndFocusesTheCode) {
    enter_codes();
    view->submit();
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
    view->pending = waiting_for(90'000);
    view->go_to_step(RecoverStep::Waiting);
    EXPECT_EQ(view->remaining_minutes, 2u);

    // 60,000 ms left exactly is one minute.
    clock.advance(30s);
    scheduler.advance(1s);
    EXPECT_EQ(view->remaining_minutes, 1u);
    EXPECT_EQ(view->step, RecoverStep::Waiting);

    clock.advance(59'999ms);
    scheduler.advance(1s);
    EXPECT_EQ(view->remaining_minutes, 1u);

    clock.advance(1ms);
    recovery_code.focused = false;
    scheduler.advance(1s);
    EXPECT_EQ(view->step, RecoverStep::NewPassword);
    EXPECT_TRUE(recovery_code.focused);
    EXPECT_FALSE(view->ticking());
    EXPECT_EQ(scheduler.waiting(), 0u);
}

TEST_F(RecoverTest, AWaitAlreadyOverGoesStraightToThePassword) {
    view->pending = waiting_for(0);
    view->go_to_step(RecoverStep::Waiting);
    EXPECT_EQ(view->step, RecoverStep::NewPassword);
    EXPECT_FALSE(view->ticking());
}

TEST_F(RecoverTest, GivingUpForgetsTheFileAndGoesBackWithoutTheServer) {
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
    EXPECT_EQ(view->step, RecoverStep::NewPassword);

    finish_with(AccountErrorKind::Server{"invalid_credentials"});
    EXPECT_EQ(view->error->first, ErrorSpot::RecoveryCode);
    EXPECT_TRUE(recovery_code.selected);

    std::ofstream(dir / "recovery.json") << "{}";
    view->pending = waiting_for(0);
    finish_with(AccountErrorKind::Server{"no_recovery"});
    EXPECT_EQ(view->step, RecoverStep::Email);
    EXPECT_FALSE(view->pending);
    EXPECT_FALSE(std::filesystem::exists(dir / "recovery.json"));
    EXPECT_EQ(*view->error,
              std::pair(ErrorSpot::Form,
                        std::string("No recovery is waiting for this account. Start one again.")));
    EXPECT_TRUE(events.empty());
}

TEST_F(RecoverTest, AResultForAControllerThatIsGoneIsDropped) {
    enter_codes();
    view->submit();
    const int renders_before = renders;
    view.reset();
    start_answers[0]->set_value(waiting_for(90'000));
    deliver();
    EXPECT_EQ(renders, renders_before);
    EXPECT_FALSE(std::filesystem::exists(dir / "recovery.json"));
}

}  // namespace
}  // namespace vorlamen::auth::recover
