/*
 * Tests the sign-in controller at two depths. The first fixture gives it fake inputs and a runner
 * that records its arguments and returns a future, so a test decides when and how a sign-in is
 * answered. The second passes run_sign_in_on with an account service, so the same controller goes
 * through the joining flow to the test server. In both, results reach the controller through Qt's
 * event loop, so events must be processed before busy, error or the hooks are checked.
 */
#include "auth/sign_in/sign_in.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/unlock/auth_error_text.h"
#include "auth/testing/fake_auth_input.h"
#include "base/i18n/translate.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/memory_sealer.h"
#include "vault/crypto/code_text.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::auth::sign_in {
namespace {

using testing::FakeAuthInput;

// Lowercase and with a space for one of the hyphens, yet it is read as a key of 16 bytes, so
// neither case nor that separator matters to the controller.
constexpr const char* good_key = "v1-abcdef-ghjkm npqrs-tvwxy-z0120";

// A sign-in screen whose runner records each start and hands back a future the test completes.
class SignInControllerTest : public ::testing::Test {
  protected:
    SignInControllerTest() { make_controller(); }

    // Called from the constructor's body, when the fields below already exist, so the callbacks
    // can hold `this`.
    void make_controller() {
        controller_ = std::make_unique<SignIn>(
            email_, key_, password_,
            [this](std::string email, vault::SecretString password, vault::SecretBytes key) {
                ++starts_;
                sent_email_ = std::move(email);
                // Copied to a plain string because the secret is a parameter that ends with this
                // call; for the key only the size is kept.
                sent_password_ = std::string(password.view());
                sent_key_size_ = key.size();
                auto [promise, future] = framework::make_promise<SignInResult>();
                // There is room for one promise: a later start replaces it, so answer() resolves
                // the latest sign-in.
                promise_.emplace(std::move(promise));
                return std::move(future);
            },
            SignInHooks{{},
                        [this] { ++renders_; },
                        [this](SignInEvent event) { events_.push_back(std::move(event)); },
                        [this](vault::VaultStore) { ++synced_; }},
            &owner_);
    }

    // Sets the texts without calling handle_input, so can_submit has to read the inputs as they
    // are when it is asked.
    void fill(std::string email, std::string key, std::string password) {
        email_.type(email);
        key_.type(key);
        password_.type(password);
    }

    // Needs a sign-in started before it, as promise_ is empty until then. The event pass lets the
    // controller receive the result before the test goes on to its checks.
    void answer(SignInResult result) {
        promise_->set_value(std::move(result));
        QCoreApplication::processEvents();
    }

    // The owner and the inputs are declared before controller_, which refers to them, so the
    // controller is destroyed first.
    QObject owner_;
    FakeAuthInput email_;
    FakeAuthInput key_;
    FakeAuthInput password_;
    std::unique_ptr<SignIn> controller_;
    std::optional<framework::Promise<SignInResult>> promise_;
    int starts_ = 0;
    int renders_ = 0;
    int synced_ = 0;
    std::vector<SignInEvent> events_;
    std::string sent_email_;
    std::string sent_password_;
    std::size_t sent_key_size_ = 0;
};

TEST_F(SignInControllerTest, CanSubmitNeedsAnEmailAKeyAndAPassword) {
    struct Row {
        const char* name;
        std::string email;
        std::string key;
        std::string password;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"all three", "a@b.c", good_key, "pw", true},
        {"e-mail with spaces around", " a@b.c ", good_key, "pw", false},
        {"not an e-mail", "ab.c", good_key, "pw", false},
        {"blank key", "a@b.c", " \t", "pw", false},
        {"unreadable key still submits", "a@b.c", "nonsense", "pw", true},
        {"no password", "a@b.c", good_key, "", false},
        {"a blank password counts", "a@b.c", good_key, " ", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fill(row.email, row.key, row.password);
        EXPECT_EQ(controller_->can_submit(), row.expected);
    }
}

TEST_F(SignInControllerTest, AnUnreadableKeyIsMarkedAndSendsNothing) {
    // In turn: another prefix, a U as the last character, a last character that differs from
    // good_key's (3 for 0), and a key cut short after its first group. The third shows that the
    // right shape alone is not enough.
    for (const char* key :
         {"W1-ABCDEF-GHJKM-NPQRS-TVWXY-Z0123", "V1-ABCDEF-GHJKM-NPQRS-TVWXY-Z012U",
          "V1-ABCDEF-GHJKM-NPQRS-TVWXY-Z0123", "V1-ABCDEF"}) {
        SCOPED_TRACE(key);
        fill("a@b.c", key, "pw");
        // The round before left this true, so it is cleared for the check below to prove that this
        // submit moved the focus.
        key_.focused = false;
        controller_->handle_input(SignInInput::Password, InputEvent::Enter);
        EXPECT_TRUE(controller_->invalid_account_key);
        EXPECT_TRUE(key_.focused);
        EXPECT_FALSE(controller_->busy);
        EXPECT_EQ(starts_, 0);
        // Typing in the key clears the mark; typing elsewhere does not.
        controller_->handle_input(SignInInput::Email, InputEvent::Change);
        EXPECT_TRUE(controller_->invalid_account_key);
        controller_->handle_input(SignInInput::AccountKey, InputEvent::Change);
        EXPECT_FALSE(controller_->invalid_account_key);
    }
}

TEST_F(SignInControllerTest, SubmitsOnceWhileBusyAndTypingClearsOnlyTheError) {
    // The spaces around the key are accepted, unlike spaces around the e-mail, and the runner
    // still gets 16 bytes.
    fill("a@b.c", " " + std::string(good_key) + " ", "correct horse");
    controller_->handle_input(SignInInput::Email, InputEvent::Enter);
    EXPECT_TRUE(controller_->busy);
    EXPECT_EQ(starts_, 1);
    EXPECT_EQ(sent_email_, "a@b.c");
    EXPECT_EQ(sent_password_, "correct horse");
    EXPECT_EQ(sent_key_size_, 16u);

    // While the first sign-in is pending, neither Enter nor a direct submit may start another, so
    // starts_ stays at 1.
    controller_->handle_input(SignInInput::Password, InputEvent::Enter);
    controller_->submit();
    EXPECT_EQ(starts_, 1);
    // Set by hand, as nothing has been answered yet. The Change event must clear it without
    // touching busy, or a second sign-in could start beside the first.
    controller_->error = "shown";
    controller_->handle_input(SignInInput::Password, InputEvent::Change);
    EXPECT_FALSE(controller_->error);
    EXPECT_TRUE(controller_->busy);
    controller_->handle_input(SignInInput::Password, InputEvent::Focus);
    controller_->handle_input(SignInInput::Password, InputEvent::Blur);
    EXPECT_EQ(starts_, 1);
}

TEST_F(SignInControllerTest, AFailureShowsItsTextAndSelectsThePassword) {
    i18n::set_current_locale("en");
    fill("a@b.c", good_key, "wrong");
    controller_->submit();
    // Cleared so that the focus seen later can only come from the failure being applied.
    password_.focused = false;
    answer(std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Offline{})));
    EXPECT_FALSE(controller_->busy);
    ASSERT_TRUE(controller_->error);
    EXPECT_EQ(*controller_->error,
              auth_error_text(sync::AccountErrorKind(sync::AccountErrorKind::Offline{})));
    EXPECT_TRUE(password_.focused);
    EXPECT_TRUE(password_.selected);
    EXPECT_EQ(email_.text(), "a@b.c");
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(synced_, 0);
    // Idle again: a second submit starts a second sign-in.
    controller_->submit();
    EXPECT_EQ(starts_, 2);
}

TEST_F(SignInControllerTest, WorkThatNeverAnswersIsInternal) {
    fill("a@b.c", good_key, "pw");
    controller_->submit();
    // Destroying the promise without a value must still finish the sign-in. If it did not, busy
    // would stay set and block later submits.
    promise_.reset();  // dropped unrun
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller_->busy);
    ASSERT_TRUE(controller_->error);
    EXPECT_EQ(*controller_->error,
              auth_error_text(sync::AccountErrorKind(sync::AccountErrorKind::Internal{})));
}

TEST_F(SignInControllerTest, ADroppedControllerNeverFinishes) {
    fill("a@b.c", good_key, "pw");
    controller_->submit();
    // Taken after submit, so renders caused by starting are not counted against the late answer.
    const int renders = renders_;
    // The promise belongs to the fixture and not to the controller, so it can still be answered
    // after this.
    controller_.reset();
    answer(std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Offline{})));
    EXPECT_EQ(renders_, renders);
    EXPECT_TRUE(events_.empty());
    // A failure selects the password in a live controller, and the input outlives the controller,
    // so a late answer that was applied would show here.
    EXPECT_FALSE(password_.selected);
}

// The screen over the real joining flow on a service's run time, against the dev server.
class SignInScreenTest : public sync::testing::DevServerClientTest {
  protected:
    // An account of `email` ("correct horse") on the server, its secret key as typed, and a
    // service without an account to sign in with.
    void make_account(const std::string& email) {
        auto account = sync::testing::create_account(*api_, *server_, email, "correct horse");
        ASSERT_TRUE(account) << account.error().debug();
        key_text_ =
            std::string(vault::format_secret_key(
                            std::span<const std::uint8_t, 16>(account->secret_key.data(), 16), "V1")
                            .view());
        sync::AccountServiceParts parts{*api_, dir_.path(),
                                        std::make_shared<sync::testing::MemorySealer>(), nullptr};
        auto accounts = sync::AccountService::create(std::move(parts));
        ASSERT_TRUE(accounts);
        accounts_ = std::move(*accounts);
    }

    // Sleeps between events instead of spinning. It relies on the answer arriving as an event that
    // clears busy, and sets no time limit of its own.
    static void wait_until_idle(const SignIn& screen) {
        while (screen.busy) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    // Declared before accounts_, so the directory outlives the fixture's hold on the service that
    // keeps its files there.
    const vault::testing::TempDir dir_;
    std::string key_text_;
    sync::Accounts accounts_;
};

TEST_F(SignInScreenTest, SigningInStartsSyncingThenTellsTheWindow) {
    const std::string email = "screen@b.c";
    make_account(email);
    // An ASSERT inside make_account leaves only that helper, so the test has to look for its
    // failure before it uses accounts_.
    ASSERT_FALSE(HasFatalFailure());
    QObject owner;
    FakeAuthInput email_input(" " + email);
    FakeAuthInput key_input(key_text_);
    FakeAuthInput password_input("correct horse");
    std::vector<SignInEvent> events;
    // The hook receives the store by value and the store ends with the call, so a copy of its
    // account row is kept for the checks.
    std::optional<vault::AccountRow> synced;
    // The first two hooks are left empty, which the controller accepts; the other two record what
    // they are given.
    SignIn screen(email_input, key_input, password_input, run_sign_in_on(accounts_),
                  SignInHooks{{},
                              {},
                              [&](SignInEvent event) { events.push_back(std::move(event)); },
                              [&](vault::VaultStore store) { synced = store.account(); }},
                  &owner);
    // Typed with a space before it, the e-mail does not look like one yet.
    EXPECT_FALSE(screen.can_submit());
    email_input.type(email);
    screen.submit();
    ASSERT_TRUE(screen.busy);
    wait_until_idle(screen);
    EXPECT_FALSE(screen.error) << *screen.error;
    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->email, email);
    EXPECT_EQ(events, (std::vector<SignInEvent>{SignedIn{}}));
    EXPECT_TRUE(accounts_->has_local_account());
}

// Wrong passwords for one address: after a few the server makes it wait, and the screen says so.
TEST_F(SignInScreenTest, GuessedPasswordsEndInAWait) {
    // The last check compares with English text, so the locale is fixed first.
    i18n::set_current_locale("en");
    const std::string email = "guessed@b.c";
    make_account(email);
    ASSERT_FALSE(HasFatalFailure());
    QObject owner;
    FakeAuthInput email_input(email);
    FakeAuthInput key_input(key_text_);
    FakeAuthInput password_input;
    std::vector<SignInEvent> events;
    SignIn screen(
        email_input, key_input, password_input, run_sign_in_on(accounts_),
        SignInHooks{{}, {}, [&](SignInEvent event) { events.push_back(std::move(event)); }, {}},
        &owner);
    // Attempts 1 to 4 must report invalid credentials, and the fifth is checked after the loop for
    // the text about waiting. The address is used by no other test in these fixtures, so the wrong
    // attempts counted are the ones made here.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        password_input.type("wrong horse");
        screen.submit();
        // If a submit were refused, wait_until_idle would return at once and the error of the
        // attempt before could pass for a new one.
        ASSERT_TRUE(screen.busy);
        wait_until_idle(screen);
        ASSERT_TRUE(screen.error);
        if (attempt < 5) {
            ASSERT_EQ(*screen.error, auth_error_text(sync::AccountErrorKind(
                                         sync::AccountErrorKind::Server{"invalid_credentials"})));
        }
    }
    EXPECT_EQ(*screen.error, "Too many attempts. Wait a few minutes and try again.");
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace vorlamen::auth::sign_in
