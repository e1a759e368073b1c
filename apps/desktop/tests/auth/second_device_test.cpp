// A second device joins an account the first made on the dev server, through the authentication
// window as a person meets it: the sign-up screen's link, the three inputs typed as keys and
// Enter, then the window's event and an open vault on the new device.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/accounts.h"
#include "auth/auth.h"
#include "auth/sign_in/sign_in_view.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/fixed_clock.h"
#include "session/session.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/memory_sealer.h"
#include "vault/crypto/code_text.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::auth {
namespace {

// Drives the authentication window against an account service and the test server: a helper
// creates the first account directly, then the window signs in to it from a service with a new
// directory of its own. The base fixture supplies api_ and server_, so its SetUp runs first and
// its TearDown last. The context, scheduler and clock are members that the window is built on, and
// TearDown destroys the window while they still exist. Sign-in answers through the event loop, so
// the test waits on conditions with a limit and not for a fixed time.
class SecondDeviceTest : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this check keeps
        // the steps below from running on a half-made fixture.
        if (HasFatalFailure()) {
            return;
        }
        design::start_design(context_);
        install_session(context_);
    }

    void TearDown() override {
        window_.reset();
        // Destroying the window can leave deferred deletes, and running those can post more, so
        // the pair repeats. processEvents alone does not deliver DeferredDelete events, hence the
        // explicit send.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        DevServerClientTest::TearDown();
    }

    // Gives the focus to the input of the field named `id` and types `text` into it as keys.
    void type_into(const char* id, const std::string& text) {
        // The id names the field's outer widget; the line edit that takes the keys is found inside
        // it.
        QWidget* field = root_->view()->findChild<QWidget*>(QString::fromLatin1(id));
        ASSERT_NE(field, nullptr) << id;
        auto* input = field->findChild<QLineEdit*>();
        ASSERT_NE(input, nullptr) << id;
        // The focus stays here after typing, which is what lets the test send Enter to the focused
        // widget.
        input->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(input, QString::fromStdString(text));
    }

    // context_ is given this scheduler, so the scheduler is declared first and destroyed after it.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    platform::testing::FixedClock clock_{1'700'000'000'000};
    std::unique_ptr<QWidget> window_;
    Auth* root_ = nullptr;
};

TEST_F(SecondDeviceTest, SignsInThroughTheWindowToTheFirstDevicesAccount) {
    const std::string email = "second@example.test";
    const std::string password = "amber-glacier-teapot-58";
    auto first = sync::testing::create_account(*api_, *server_, email, password);
    ASSERT_TRUE(first) << first.error().debug();
    // The key is passed as exactly 16 bytes, and the formatted text is copied into a string
    // because view() looks into a temporary.
    const std::string key(
        vault::format_secret_key(std::span<const std::uint8_t, 16>(first->secret_key.data(), 16),
                                 vault::secret_key_prefix)
            .view());

    const vault::testing::TempDir dir;
    auto service = sync::AccountService::create(sync::AccountServiceParts{
        *api_, dir.path(), std::make_shared<sync::testing::MemorySealer>(), nullptr});
    ASSERT_TRUE(service);
    context_.globals().set(Accounts{*service});

    window_ = std::make_unique<QWidget>();
    window_->resize(848, 672);
    root_ = AuthWindow_new(AuthScreen::SignUp, std::nullopt, *window_, context_, clock_);
    std::vector<AuthEvent> events;
    root_->set_on_event([&events](AuthEvent event) { events.push_back(event); });
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));

    // The sign-up screen's link leads to the sign-in screen.
    QWidget* link = root_->view()->findChild<QWidget*>(QStringLiteral("sign-in"));
    ASSERT_NE(link, nullptr);
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([this] { return root_->screen() == AuthScreen::SignIn; }));
    // The screen's value and its view are waited for separately, since type_into searches whatever
    // view is in place at that moment.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return qobject_cast<sign_in::SignInView*>(root_->view()) != nullptr; }));

    type_into("email", email);
    type_into("secret-key", key);
    type_into("password", password);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto& screen = *qobject_cast<sign_in::SignInView*>(root_->view());
    // Ends on an event or once the screen is idle, so a refused sign-in does not use up the 60
    // seconds. The next wait then insists on the event and prints the screen's error if none
    // comes.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !events.empty() || !screen.controller().busy; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 5000))
        << screen.controller().error.value_or("no error shown");

    EXPECT_EQ(events, std::vector<AuthEvent>{AuthEvent::AccountJoined});
    EXPECT_TRUE((*service)->has_local_account());
    const Session* session = context_.globals().find<Session>();
    ASSERT_NE(session, nullptr);
    EXPECT_NE(session->vault, nullptr);
}

}  // namespace
}  // namespace vorlamen::auth
