// The sign-up screen on the real flows: its operations on an account service's run time, against
// the dev server.

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "auth/sign_up/sign_up.h"
#include "auth/testing/fake_auth_input.h"
#include "sync/account/quick_unlock.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/memory_sealer.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::auth::sign_up {
namespace {

using testing::FakeAuthInput;

// Runs the sign-up controller on an account service and the test server, with fake inputs holding
// the text. SetUp builds a service on a new directory and hooks that record the event and the
// synced e-mail; to_password then walks the e-mail and code steps with the code the server gives
// out. Answers are applied by the event loop, so a test waits for busy to clear, or for an event,
// before it looks at the step, the error or the files.
constexpr std::string_view strong = "amber-glacier-teapot-58";

class SignUpFlowTest : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // made_ is static, so it keeps counting although each test has a new fixture object:
        // signup1, then signup2. No test meets an account or a count of wrong codes left by
        // another.
        email_ = "signup" + std::to_string(++made_) + "@example.test";
        sync::AccountServiceParts parts{*api_, dir_.path(),
                                        std::make_shared<sync::testing::MemorySealer>(),
                                        std::make_shared<sync::UnsupportedProtector>()};
        parts.new_password_cost = sync::NewPasswordCost{19456, 2, 1};
        auto made = sync::AccountService::create(std::move(parts));
        ASSERT_TRUE(made);
        service_ = std::move(*made);
        SignUpHooks hooks;
        hooks.emit_event = [this](SignUpEvent event) { events_.push_back(event); };
        hooks.start_syncing = [this](vault::VaultStore store) {
            synced_email_ = store.account().email;
        };
        view_ =
            std::make_unique<SignUp>(SignUpInputs{email_input_, code_, password_, confirmation_},
                                     run_sign_up_on(service_), std::move(hooks), &owner_);
        // Forgets requests recorded during the set-up, so paths_of lists just what the sign-up
        // sends.
        server_->clear_requests();
    }

    // Runs the event loop until the submit's answer is applied (bounded, never a fixed sleep).
    bool settled() {
        // A submit that is refused leaves busy unset and makes this true at once, so callers check
        // the step or the error as well.
        return QTest::qWaitFor([this] { return !view_->busy; }, 60000);
    }

    void to_password() {
        email_input_.type(email_);
        view_->submit();
        ASSERT_TRUE(settled());
        ASSERT_EQ(view_->step, SignUpStep::Code) << view_->error.value_or("");
        // The server has a code for this address only after the first submit has been answered, so
        // the wait above must come first.
        code_.type(server_->email_code(email_));
        view_->handle_code_complete();
        ASSERT_TRUE(settled());
        ASSERT_EQ(view_->step, SignUpStep::Password) << view_->error.value_or("");
        // Both inputs need the same strong password and the acknowledgement must be set, or the
        // next submit would be refused without a request.
        password_.type(strong);
        confirmation_.type(strong);
        view_->set_acknowledged(true);
    }

    // Keeps the order in which the requests were made, so a comparison checks both their order and
    // their number.
    std::vector<std::string> paths_of(std::string_view method) {
        std::vector<std::string> paths;
        for (const auto& request : server_->requests()) {
            if (request["method"] == method) {
                paths.push_back(request["path"].get<std::string>());
            }
        }
        return paths;
    }

    static inline int made_ = 0;
    std::string email_;
    vault::testing::TempDir dir_;
    sync::Accounts service_;
    FakeAuthInput email_input_, code_, password_, confirmation_;
    QObject owner_;
    std::vector<SignUpEvent> events_;
    std::string synced_email_;
    // Declared last and so destroyed first, while the inputs and the owner it was given still
    // exist.
    std::unique_ptr<SignUp> view_;
};

TEST_F(SignUpFlowTest, TheThreeStepsCreateAndInstallTheAccount) {
    to_password();
    view_->submit();
    // Waits for the event because busy also clears after a failure; if none comes, the error on
    // the screen is printed.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !events_.empty(); }, 60000))
        << view_->error.value_or("");
    EXPECT_EQ(events_, std::vector<SignUpEvent>{SignUpEvent::SignUpFinished});
    EXPECT_EQ(synced_email_, email_);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "vault.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "device.json"));
    EXPECT_EQ(paths_of("POST"),
              (std::vector<std::string>{"/v1/auth/email-codes", "/v1/auth/email-codes/check",
                                        "/v1/account"}));
}

TEST_F(SignUpFlowTest, ACodeRefusedAtCreationAsksForTheCodeAgain) {
    to_password();
    // One scripted answer, set after to_password so that the first two steps get the server's own
    // answers and only the creation is refused.
    server_->script(
        "POST", "/v1/account",
        nlohmann::json::array({{{"status", 400}, {"body", {{"error", "invalid_code"}}}}}));
    view_->submit();
    ASSERT_TRUE(settled());
    EXPECT_EQ(view_->step, SignUpStep::Code);
    EXPECT_TRUE(view_->code_wrong);
    EXPECT_EQ(code_.text(), "");
    EXPECT_EQ(view_->error, "Wrong or expired code.");
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "vault.sqlite"));
}

// After a few wrong codes the server makes the address wait, and the window says so.
TEST_F(SignUpFlowTest, GuessedCodesEndInAWait) {
    email_input_.type(email_);
    view_->submit();
    ASSERT_TRUE(settled());
    ASSERT_EQ(view_->step, SignUpStep::Code) << view_->error.value_or("");
    const std::string code = server_->email_code(email_);
    // Makes a wrong code of six digits from the right one. "012345" reads as 12345, becomes 12346
    // and is padded to "012346"; "999999" wraps to 0 and gives "000000". Without the padding a
    // short code would not be submitted at all.
    const std::string next = std::to_string((std::stoi(code) + 1) % 1'000'000);
    const std::string wrong = std::string(6 - next.size(), '0') + next;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        // Typed anew each round, because a wrong code empties the input.
        code_.type(wrong);
        view_->handle_code_complete();
        ASSERT_TRUE(settled());
        if (attempt < 5) {
            ASSERT_EQ(view_->error, "Wrong or expired code.");
        }
    }
    EXPECT_EQ(view_->error, "Too many attempts. Wait a few minutes and try again.");
    EXPECT_EQ(view_->step, SignUpStep::Code);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "vault.sqlite"));
}

}  // namespace
}  // namespace vorlamen::auth::sign_up
