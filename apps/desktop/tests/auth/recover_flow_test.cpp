// The recovery screen on the real flows: its runners on an account service's run time, against
// the dev server.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "auth/recover/recover.h"
#include "auth/testing/fake_auth_input.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/fixed_clock.h"
#include "sync/account/quick_unlock.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/memory_sealer.h"
#include "vault/crypto/code_text.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::auth::recover {
namespace {

using testing::FakeAuthInput;

// 2026-12-27T11:45:06.120Z.
constexpr std::int64_t now_ms = 1798371906120;

// The text of "errors.rateLimited".
constexpr std::string_view rate_limited = "Too many attempts. Wait a few minutes and try again.";

// A six-digit code other than `code`.
std::string other_code(const std::string& code) {
    // Adds one and wraps, so 999999 becomes 0. The number loses its leading zeros, so they are put
    // back: 000123 gives 124, then 000124.
    const std::string next = std::to_string((std::stoi(code) + 1) % 1'000'000);
    return std::string(6 - next.size(), '0') + next;
}

class RecoverFlowTest : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function only, so this one must
        // stop by itself before it uses the server or the client.
        if (HasFatalFailure()) {
            return;
        }
        // A new address for each test keeps the guesses counted against one account from limiting
        // the next test.
        email_ = "flow" + std::to_string(++made_) + "@example.test";
        auto account =
            sync::testing::create_account(*api_, *server_, email_, "correct horse battery staple");
        ASSERT_TRUE(account) << account.error().debug();
        // Written as a person would have saved it: the 16 secret bytes as text with the R1 prefix,
        // which the screen must parse back.
        recovery_code_ = std::string(
            vault::format_secret_key(
                std::span<const std::uint8_t, 16>(account->recovery_secret.data(), 16), "R1")
                .view());
        // The service works in the test's own folder, where the tests later look for recovery.json
        // next to the vault path given to the view.
        sync::AccountServiceParts parts{*api_, dir_.path(),
                                        std::make_shared<sync::testing::MemorySealer>(),
                                        std::make_shared<sync::UnsupportedProtector>()};
        auto made = sync::AccountService::create(std::move(parts));
        ASSERT_TRUE(made);
        service_ = std::move(*made);
        RecoverHooks hooks;
        hooks.changed = [this] { ++renders_; };
        view_ = std::make_unique<Recover>(
            RecoverInputs{email_input_, code_, recovery_code_input_, password_, confirmation_},
            run_recovery_on(service_, clock_), std::move(hooks), scheduler_, clock_,
            dir_ / "vault.sqlite", &owner_);
        // Creating the account also talked to the server; clearing here lets a test count just the
        // screen's requests.
        server_->clear_requests();
    }

    // Runs the event loop until the submit's answer is applied (bounded, never a fixed sleep).
    bool settled() {
        // False means the 30 seconds ran out with the submit still busy, so callers assert on it.
        return QTest::qWaitFor([this] { return !view_->busy; }, 30000);
    }

    std::string file_text(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Goes through the real e-mail step, so the server has mailed a code by the time this returns
    // on the codes step.
    void to_codes() {
        email_input_.type(email_);
        view_->submit();
        ASSERT_TRUE(settled());
        ASSERT_EQ(view_->step, RecoverStep::Codes) << (view_->error ? view_->error->second : "");
    }

    // Static, because a new fixture object is made for each test and a plain member would start
    // again at zero.
    static inline int made_ = 0;
    std::string email_;
    std::string recovery_code_;
    vault::testing::TempDir dir_;
    sync::Accounts service_;
    FakeAuthInput email_input_, code_, recovery_code_input_, password_, confirmation_;
    framework::testing::FakeScheduler scheduler_;
    platform::testing::FixedClock clock_{now_ms};
    QObject owner_;
    int renders_ = 0;
    // Declared last and so destroyed first, while the inputs, scheduler, clock and owner it was
    // given still exist.
    std::unique_ptr<Recover> view_;
};

TEST_F(RecoverFlowTest, TheCodesStartARecoveryThatIsKeptAndWaitedFor) {
    to_codes();
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["body"].get<std::string>(),
              R"({"email":")" + email_ + R"(","locale":"en","purpose":"recovery"})");

    code_.type(server_->email_code(email_));
    // The spaces around the code stand for a careless paste; the start must be accepted all the
    // same.
    recovery_code_input_.type(" " + recovery_code_ + " ");
    view_->submit();
    ASSERT_TRUE(settled());
    ASSERT_EQ(view_->step, RecoverStep::Waiting) << (view_->error ? view_->error->second : "");
    ASSERT_TRUE(view_->pending);
    // The server's instant is a day after its own (real) clock; the view counts from the
    // injected one.
    const std::int64_t left = view_->pending->available_at - now_ms;
    // Adding 59,999 before dividing rounds up: 60,000 ms left is 1 minute and 60,001 ms is 2.
    EXPECT_EQ(view_->remaining_minutes, static_cast<std::uint64_t>((left + 59'999) / 60'000));
    EXPECT_TRUE(view_->ticking());
    const std::string text = file_text(dir_ / "recovery.json");
    // rfind() with position 0 can match at the start only, so this is a "starts with" check. The
    // server's instant isn't known beforehand, so the text is compared up to it and then its
    // ending alone.
    EXPECT_EQ(text.rfind(R"({"email":")" + email_ +
                             R"(","startedAt":"2026-12-27T11:45:06.120Z",)"
                             R"("availableAt":")",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.back(), '}');
    EXPECT_NE(text.find("Z\"}"), std::string::npos);
}

TEST_F(RecoverFlowTest, ARefusedRecoveryCodeGetsANewEmailCode) {
    to_codes();
    code_.type(server_->email_code(email_));
    // Well formed, so it passes the screen's own check and the refusal comes from the server.
    const std::string wrong = "R1-000000-00000-00000-00000-00000";
    recovery_code_input_.type(wrong);
    view_->submit();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(view_->error);
    EXPECT_EQ(*view_->error,
              std::pair(ErrorSpot::RecoveryCode, std::string("Wrong e-mail or recovery code.")));
    EXPECT_EQ(code_.text(), "");
    EXPECT_TRUE(recovery_code_input_.selected);
    // The new code is requested after the refusal is applied and busy has ended, so settled()
    // can't tell when it was sent; the note does.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return view_->code_note.kind == CodeNote::Kind::Resent; }, 30000));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "recovery.json"));
}

// The server lets an address guess a few times only; the window then says to wait.
TEST_F(RecoverFlowTest, GuessedEmailCodesEndInAWait) {
    to_codes();
    // Derived from the mailed code, so the guess can't be right by chance.
    const std::string wrong = other_code(server_->email_code(email_));
    recovery_code_input_.type(recovery_code_);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        // Typed again in each round, since a refused code is cleared from its input.
        code_.type(wrong);
        view_->submit();
        ASSERT_TRUE(settled());
        ASSERT_TRUE(view_->error);
        // Attempts 1 to 4 are refused at the code input; the fifth is answered with the rate
        // limit, which belongs to the whole form.
        if (attempt < 5) {
            ASSERT_EQ(view_->error->first, ErrorSpot::Code) << view_->error->second;
        }
    }
    EXPECT_EQ(*view_->error, std::pair(ErrorSpot::Form, std::string(rate_limited)));
    EXPECT_EQ(view_->step, RecoverStep::Codes);
}

TEST_F(RecoverFlowTest, GuessedRecoveryCodesEndInAWait) {
    to_codes();
    const std::string wrong = "R1-000000-00000-00000-00000-00000";
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        // Reads the newest mailed code, so the recovery code is the one thing wrong in each
        // attempt.
        code_.type(server_->email_code(email_));
        recovery_code_input_.type(wrong);
        view_->submit();
        ASSERT_TRUE(settled());
        ASSERT_TRUE(view_->error);
        if (attempt < 5) {
            ASSERT_EQ(view_->error->first, ErrorSpot::RecoveryCode) << view_->error->second;
            // Each refusal mails a new code; the next guess waits for it.
            ASSERT_TRUE(QTest::qWaitFor(
                [this] { return view_->code_note.kind == CodeNote::Kind::Resent; }, 30000));
        }
    }
    // The limit replaces the recovery code error on the fifth attempt, and still no recovery has
    // been recorded on the device.
    EXPECT_EQ(*view_->error, std::pair(ErrorSpot::Form, std::string(rate_limited)));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "recovery.json"));
}

}  // namespace
}  // namespace vorlamen::auth::recover
