// The feedback window on a real X server, for feedback_x11_check.py: a dev server of its own, an
// account signed up and signed in there, its vault open in the session, the window's sender and
// operating-system text installed as start-up installs them, and the window opened as the menu
// opens it. It answers the lines of standard input as tests/x11/element_answers.h says, where
// "text ID" reads the text of a text element or of the message input, and four more requests:
//   state        "state editing|sending|sent|failed";
//   shot PATH    saves the window as the X server shows it: "shot PATH W H", or "shot PATH failed";
//   refuse       the server answers the next feedback with 429 "rate_limited": "refuse ok";
//   stored       "stored JSON": the last feedback the server stored, or "stored none".
// Usage: feedback_x11_demo.
#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "account/accounts.h"
#include "base/actions/bindings.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "feedback/feedback_sender.h"
#include "feedback/feedback_window.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/testing/x11_wait.h"
#include "session/session.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server.h"
#include "sync/testing/local_device.h"
#include "tests/x11/element_answers.h"

namespace {

using namespace vorlamen;
using x11_testing::say;

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "feedback_x11_demo: %s\n", why.c_str());
    std::exit(2);
}

bool shot(QWidget& window, const std::string& path) {
    if (!QTest::qWaitForWindowExposed(window.windowHandle(),
                                      platform::testing::x11_wait_bound_ms)) {
        return false;
    }
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    window.repaint();
    return window.screen()->grabWindow(window.winId()).save(QString::fromStdString(path), "PNG");
}

std::optional<QString> shown_text(QWidget& element) {
    if (auto* input = qobject_cast<QPlainTextEdit*>(&element)) {
        return input->toPlainText();
    }
    if (auto* label = qobject_cast<design::TextLabel*>(&element)) {
        return label->text();
    }
    if (auto* label = qobject_cast<design::TrackedText*>(&element)) {
        return label->text();
    }
    return std::nullopt;
}

const char* state_name(const feedback::FeedbackState& state) {
    switch (state.index()) {
        case 0:
            return "editing";
        case 1:
            return "sending";
        case 2:
            return "sent";
        default:
            return "failed";
    }
}

}  // namespace

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    framework::AppContext context(app);
    design::start_design(context);
    if (!context.keymap().install(default_key_bindings())) {
        give_up("the key bindings do not install");
    }
    auto server = sync::testing::DevServer::start();
    if (!server) {
        give_up("no dev server");
    }
    auto api = sync::ApiClient::create(server->url(), std::nullopt);
    if (!api) {
        give_up("no API client");
    }
    auto account = sync::testing::create_account(*api, *server, "ana@example.test", "pw one");
    if (!account) {
        give_up("no account: " + account.error().debug());
    }
    auto signed_in = sync::testing::sign_in(*api, *account, "pw one", account->device);
    if (!signed_in) {
        give_up("no sign-in: " + signed_in.error().debug());
    }
    auto device =
        sync::testing::make_local_device(*api, *signed_in, account->secret_key, account->device);
    if (!device) {
        give_up("no device");
    }
    context.globals().set(Session{{}, device->vault, 0});
    context.globals().set(Accounts{device->accounts});
    feedback::install_feedback(context);

    feedback::open_feedback_window(context, nullptr);
    const auto* open = context.globals().find<feedback::OpenFeedbackWindow>();
    QPointer<feedback::FeedbackWindow> window = open != nullptr ? open->window : nullptr;
    if (window.isNull() || !QTest::qWaitForWindowExposed(window->windowHandle(),
                                                         platform::testing::x11_wait_bound_ms)) {
        give_up("the window never showed");
    }
    sync::testing::DevServer& dev = *server;
    x11_testing::ElementAnswers answers(
        *window, shown_text,
        {{"shot",
          [window](const std::string& path) -> std::optional<std::string> {
              if (window.isNull() || !shot(*window, path)) {
                  return "shot " + path + " failed";
              }
              return "shot " + path + " " + std::to_string(window->width()) + " " +
                     std::to_string(window->height());
          }},
         {"state",
          [window](const std::string&) -> std::optional<std::string> {
              return std::string("state ") +
                     (window.isNull() ? "closed" : state_name(window->state().state));
          }},
         {"refuse",
          [&dev](const std::string&) -> std::optional<std::string> {
              dev.script("POST", "/v1/feedback",
                         nlohmann::json::array(
                             {{{"status", 429}, {"body", {{"error", "rate_limited"}}}}}));
              return "refuse ok";
          }},
         {"stored", [&dev](const std::string&) -> std::optional<std::string> {
              const nlohmann::json stored = dev.stored_feedback()["feedback"];
              return "stored " + (stored.empty() ? std::string("none") : stored.back().dump());
          }}});
    say("ready");
    return QApplication::exec();
}
