// The pages against the dev server: answering an invitation from the Spaces page, whose accept
// and decline answers are scripted (the toast, the busy buttons, the invitation list and the
// spaces store after each outcome, and a window closed before the answer ends), and the Devices
// page over devices the server describes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <tuple>
#include <vector>
#include "account/accounts.h"
#include "account/texts/settings_texts.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/ui_language.h"
#include "design/kit/button.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "settings/elements/person_rows.h"
#include "settings/elements/row_number.h"
#include "settings/pages/pages.h"
#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"
#include "sync/client/api_client.h"
#include "sync/spaces/space_invites.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/local_device.h"
#include "window/toast.h"

namespace vorlamen::settings {
namespace {

// Runs the real settings pages in an AppContext against the dev server. The account is made once
// and shared by the suite, while the local device, the context and the invitation are new for each
// test. Tests script the server, act on widgets, and wait with run_until while the event loop
// turns.
class PagesDevServerTest : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before api_ and server_ are used.
        if (HasFatalFailure()) {
            return;
        }
        // Only the first test to get here creates the account and signs in; later ones reuse the
        // result. account_ is set after both steps succeed, so a failed attempt leaves it null and
        // the next test tries again.
        if (account_ == nullptr) {
            auto account =
                sync::testing::create_account(*api_, *server_, "iris@example.test", "pw");
            ASSERT_TRUE(account) << account.error().debug();
            auto signed_in = sync::testing::sign_in(*api_, *account, "pw", account->device);
            ASSERT_TRUE(signed_in) << signed_in.error().debug();
            account_ = new Signed{std::move(*account), std::move(*signed_in)};
        }
        device_ = sync::testing::make_local_device(
            *api_, account_->signed_in, account_->account.secret_key, account_->account.device);
        ASSERT_NE(device_, nullptr);
        // The configuration folder lies in the device's temporary directory and is set before the
        // context is built, so the settings code starts without the user's own configuration.
        environment_.set("XDG_CONFIG_HOME", (device_->dir.path() / "config").string());
        i18n::apply_ui_language("en");
        context_.emplace(*framework::Application::instance());
        ASSERT_TRUE(context_->keymap().install(default_key_bindings()));
        design::start_design(*context_);
        install_start_up_globals(*context_);
        install_settings_pages(*context_);
        context_->globals().set(Session{{}, device_->vault, 0});
        context_->globals().set(Accounts{device_->accounts});
        // The last byte of the id is the number that shows up in the element names, hence
        // "join-space:7" and "decline-space:7" in the tests.
        invitation_.invitation_id[15] = 7;
        invitation_.space_name = "Acme";
        invitation_.invited_by = "ana@example.test";
        invitation_.expiry_text = "2027-01-15T12:00:00Z";
        context_->globals().set(sync::Invites{{invitation_}, true, false, false});
    }

    // Goes from the outside in: first the window, which was opened on the context, then the
    // context, whose Session and Accounts came from the device, then the device. Deleting is
    // harmless when a test has already destroyed the window, because the view pointer is then
    // null.
    void TearDown() override {
        if (context_) {
            if (const auto* open = context_->globals().find<OpenSettingsView>()) {
                delete open->view.data();
            }
        }
        context_.reset();
        device_.reset();
        DevServerClientTest::TearDown();
    }

    static void TearDownTestSuite() {
        delete account_;
        // Back to null, so another run of the suite in the same process creates a new account
        // instead of using a deleted one.
        account_ = nullptr;
        DevServerClientTest::TearDownTestSuite();
    }

    SettingsWindow& open_spaces() {
        open_settings_page(*context_, nullptr, "spaces");
        SettingsWindow& window = *context_->globals().find<OpenSettingsView>()->view;
        // The answer buttons are absent while the spaces are loading, so the window is handed over
        // only once the store holds a loaded value.
        run_until([&] { return context_->globals().find<SpacesStore>()->loaded() != nullptr; });
        return window;
    }

    // Turns the event loop until the condition holds, sleeping 1 ms between rounds and giving up
    // after 20000 of them, which is at least 20 seconds. The assertion at the end leaves only this
    // helper: after a timeout the test is marked as failed but the caller carries on.
    void run_until(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 20000 && !done(); ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(done());
    }

    // Sets the answer for one POST to the accept or decline path of the fixture's invitation. It
    // has to run before the click that sends the request.
    void script_answer(bool accept, nlohmann::json answer) {
        server_->script("POST",
                        "/v1/invitations/" + sync::uuid_text(invitation_.invitation_id) +
                            (accept ? "/accept" : "/decline"),
                        nlohmann::json::array({std::move(answer)}));
    }

    // Looks widgets up by object name and passes over hidden ones, so null means that nothing by
    // that name shows in the window. Being visible relative to the window does not require the
    // window itself to be on screen.
    QWidget* element(SettingsWindow& window, const QString& id) {
        for (QWidget* found : window.findChildren<QWidget*>(id)) {
            if (found->isVisibleTo(&window)) {
                return found;
            }
        }
        return nullptr;
    }

    // Gives an empty string when no toast state exists or its view is gone, so a missing toast
    // fails a comparison instead of crashing. qobject_cast accepts a null pointer.
    [[nodiscard]] QString toast_message() const {
        const auto* state = context_->globals().find<window::ToastState>();
        const auto* view = state != nullptr
                               ? qobject_cast<const toast::ToastView*>(state->window.data())
                               : nullptr;
        return view != nullptr ? view->toast().message : QString();
    }

    // Reads the shared invitation list, not the page, so it still works after the window has been
    // closed.
    [[nodiscard]] bool listed() const {
        return !context_->globals().find<sync::Invites>()->invitations.empty();
    }

    struct Signed {
        sync::testing::Account account;
        sync::testing::SignedIn signed_in;
    };
    // Static because googletest builds a new fixture object for each test; the shared account has
    // to outlive them all and is freed in TearDownTestSuite.
    static inline Signed* account_ = nullptr;
    std::unique_ptr<sync::testing::LocalDevice> device_;
    platform::testing::ScopedEnvironment environment_;
    std::optional<framework::AppContext> context_;
    sync::SpaceInvitation invitation_;
};

// One scripted answer and what should follow from it. "stays" says whether the invitation is still
// listed afterwards: it is for refusals that may pass later, such as a full family, and for a lost
// connection.
struct AnswerRow {
    const char* name;
    bool accept;
    nlohmann::json answer;
    QString toast;
    bool stays;
};

TEST_F(PagesDevServerTest, EachOutcomeToastsAndKeepsOrDropsTheInvitation) {
    const auto refusal = [](const char* code) {
        return nlohmann::json{{"status", 409}, {"body", {{"error", code}}}};
    };
    const AnswerRow rows[] = {
        {"joined",
         true,
         {{"status", 200}, {"body", nlohmann::json::object()}},
         QStringLiteral("You joined Acme."),
         false},
        {"declined",
         false,
         {{"status", 200}, {"body", nlohmann::json::object()}},
         QStringLiteral("Invitation declined."),
         false},
        {"already a member", true, refusal("already_member"),
         QStringLiteral("This invitation is no longer valid. Ask whoever invited you for a new "
                        "one."),
         false},
        {"family full", true, refusal("family_full"),
         QStringLiteral("This family already has 6 people. Ask whoever runs it to free up a spot."),
         true},
        {"space limited", true, refusal("space_limited"),
         QStringLiteral("This space is limited and takes nothing new for now."), true},
        // The connection drops before any answer: the server cannot be reached.
        {"unreachable",
         true,
         {{"status", 200}, {"body", nlohmann::json::object()}, {"cut", 0}},
         QString::fromStdString(settings_error_text(sync::AccountErrorKind::Offline{})),
         true},
    };
    for (const AnswerRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Earlier rows may have dropped the invitation, so each row starts from a list that holds
        // it again.
        context_->globals().set(sync::Invites{{invitation_}, true, false, false});
        SettingsWindow& window = open_spaces();
        script_answer(row.accept, row.answer);
        // Opening the page has already loaded the spaces. Without clearing the record, that
        // earlier request could satisfy the wait for a reload at the end of the joined row.
        server_->clear_requests();
        QWidget* button = element(window, row.accept ? QStringLiteral("join-space:7")
                                                     : QStringLiteral("decline-space:7"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // Checked straight after the click, with no event loop turn in between, so the window has
        // to turn busy inside the click handler.
        EXPECT_TRUE(window.state().busy);
        // The button is looked up again because the click changes the window state and the page
        // may have replaced its widgets since.
        auto* busy = qobject_cast<design::kit::Button*>(
            element(window, row.accept ? QStringLiteral("join-space:7")
                                       : QStringLiteral("decline-space:7")));
        ASSERT_NE(busy, nullptr);
        EXPECT_TRUE(busy->loading());
        // Only the pressed button shows progress, but both are blocked, so an invitation cannot be
        // accepted and declined at once.
        EXPECT_FALSE(element(window, row.accept ? QStringLiteral("decline-space:7")
                                                : QStringLiteral("join-space:7"))
                         ->isEnabled());
        run_until([&] { return !window.state().busy; });
        EXPECT_EQ(toast_message(), row.toast);
        EXPECT_EQ(listed(), row.stays);
        // The page has to agree with the store: the join button is there exactly when the
        // invitation is still listed.
        EXPECT_EQ(element(window, QStringLiteral("join-space:7")) != nullptr, row.stays);
        // The name is compared because "already a member" is also an accepted row whose invitation
        // goes away, and no reload is expected of it here.
        if (row.accept && !row.stays && std::string(row.name) == "joined") {
            // A join reloads the spaces.
            run_until([&] {
                for (const auto& request : server_->requests()) {
                    if (request["method"] == "GET" && request["path"] == "/v1/spaces") {
                        return true;
                    }
                }
                return false;
            });
        }
        delete &window;
        // Carries out pending deleteLater calls now, so objects left over from this row do not
        // live on into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PagesDevServerTest, AWindowClosedMidAnswerStillToastsAndUpdatesTheList) {
    SettingsWindow& window = open_spaces();
    script_answer(false, {{"status", 200}, {"body", nlohmann::json::object()}});
    QWidget* decline = element(window, QStringLiteral("decline-space:7"));
    ASSERT_NE(decline, nullptr);
    QTest::mouseClick(decline, Qt::LeftButton, {}, decline->rect().center());
    // The window goes away after the click has sent the answer and before the event loop has
    // handled a reply, so finishing the answer must not depend on the window.
    delete &window;
    // There is no window left whose busy flag could be watched, so the shared list shows when the
    // answer has ended.
    run_until([&] { return !listed(); });
    EXPECT_EQ(toast_message(), QStringLiteral("Invitation declined."));
}

// Two more devices signed in, their last-seen times, platforms and names set on the server;
// the page compares with 2026-03-09 12:00:00 UTC.
TEST_F(PagesDevServerTest, DevicesShowWhatTheServerSaysOfThem) {
    // In seconds, as the server stores last-seen times; the clock below takes milliseconds, hence
    // the factor of 1000.
    constexpr std::int64_t march_9_noon = 1773057600;
    std::vector<std::string> ids;
    // 299 seconds is just inside the five minutes that count as active. Four days before noon on 9
    // March is noon on 5 March, which gives "Seen March 5".
    for (const auto& [seen, platform, name] :
         {std::tuple{march_9_noon - 299, "ios", "iPad Air"},
          std::tuple{march_9_noon - 4 * 86400, "macos", "Mac mini"}}) {
        const auto device = sync::testing::Device::make();
        // Signing in with a fresh device id is what adds a device to the account; the server is
        // then told what to report about it.
        ASSERT_TRUE(sync::testing::sign_in(*api_, account_->account, "pw", device));
        ids.push_back(sync::uuid_text(device.id));
        server_->set_device(ids.back(),
                            {{"lastSeenAt", seen}, {"platform", platform}, {"name", name}});
    }
    platform::testing::FixedClock clock(march_9_noon * 1000);
    SettingsPagesHooks hooks;
    hooks.clock = &clock;
    // Set before the page opens, so the rows are built against the fixed clock instead of today's
    // time.
    context_->globals().set(std::move(hooks));
    // Keeps the local day of the last-seen times independent of the zone of the machine running
    // the tests.
    environment_.set("TZ", "UTC");
    open_settings_page(*context_, nullptr, "devices");
    SettingsWindow& window = *context_->globals().find<OpenSettingsView>()->view;
    run_until([&] {
        const auto* devices = context_->globals().find<DevicesStore>()->loaded();
        // At least three, not exactly three: the account is shared by the whole suite, so other
        // sign-ins may add devices.
        return devices != nullptr && devices->size() >= 3;
    });
    std::vector<std::string> activity;
    for (const auto* line : window.page_view()->findChildren<person_rows::OneLine*>(
             QStringLiteral("device-activity"))) {
        activity.push_back(line->text().toStdString());
    }
    ASSERT_GE(activity.size(), 3U);
    EXPECT_EQ(activity.front(), "Active now");  // this device
    // Counted from the end, because the two devices added here come last however many others the
    // account has.
    EXPECT_EQ(activity[activity.size() - 2], "Active now");
    EXPECT_EQ(activity.back(), "Seen March 5");
    const auto* devices = context_->globals().find<DevicesStore>()->loaded();
    EXPECT_EQ(devices->back().name, "Mac mini");
    // The element name ends in a number computed from the id, as these ids come from Device::make
    // and are not chosen by the test.
    EXPECT_NE(element(window, QString::fromStdString(
                                  "device-more:" + std::to_string(row_number(devices->back().id)))),
              nullptr);
    i18n::apply_ui_language("pt-BR");
    // Texts already on the page are made again in the new language by this refresh; the label is
    // then looked up afresh.
    window.refresh();
    EXPECT_EQ(window.page_view()
                  ->findChildren<person_rows::OneLine*>(QStringLiteral("device-activity"))
                  .back()
                  ->text(),
              QStringLiteral("Visto em 5 de março"));
    i18n::apply_ui_language("en");
}

}  // namespace
}  // namespace vorlamen::settings
