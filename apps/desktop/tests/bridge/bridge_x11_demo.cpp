// The browser bridge with the command window on a real X server, for bridge_x11_check.py: the
// command window as the program opens it and start-up's bridge slot in the folders given, with
// pairing keys sealed in memory and test methods in place of the program's: "passkey_sign_in"
// and "passkey_create" ask for the owner check and, once confirmed, answer "done"; every other
// method answers "internal".
//
//   bridge_x11_demo --data DIR --local DIR --exe-folder DIR
//                   [--pairing-timeout-ms N] [--confirm-wait-ms N]
//
// Its first line is "socket PATH" once the bridge listens. Then it answers the lines of standard
// input as tests/x11/element_answers.h says (about the command window) and these besides:
//   panel          "panel =TEXTS": the texts of the pairing prompt's labels joined by " | ", or
//                  "panel none" while no prompt is shown;
//   accept         answers the shown pairing prompt with Connect, as the button does: "accept
//                  done", or "accept none" without one;
//   hold           "hold armed": the next time the shown prompt goes, it is put back once, as
//                  it stays on the screen between its request's expiry and the moment the
//                  withdrawal reaches it; "held" is written when it has been put back;
//   alert          "alert WINDOW ON =MESSAGE" for the shown owner check (its X window id, and
//                  "command" when it belongs to the command window, else "other"), or "alert
//                  none";
//   alerts         "alerts" and, for every message box the program has, " WINDOW V E M"
//                  (visible, exposed and modal as 0 or 1), with QGuiApplication's modal
//                  window's id last: for a failed check to say what was on the screen;
//   detail         "detail =TEXT": the shown owner check's detail text, or "detail none";
//   button N       "button N X Y W H =TEXT" in screen pixels for the owner check's button N,
//                  counted from the left, or "button N none";
//   continued      "continued N V": the confirmed continuations run so far, and V the number of
//                  them that ran with user verification.
// Every toast shown is written as "toast TEXT" when it appears.

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/crypto.h>

#include "bridge/bridge_startup.h"
#include "command/command_window.h"
#include "command/list/list_globals.h"
#include "command/window/command_window_view.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/subscription.h"
#include "shared/requests/pairing_prompt.h"
#include "sync/testing/memory_sealer.h"
#include "tests/x11/element_answers.h"
#include "window/toast.h"

namespace {

using namespace vorlamen;

// The passkey uses ask for the owner check; their continuations count what ran.
class DemoMethods final : public bridge::MethodRunner {
  public:
    bridge::MethodOutcome run_method(bridge::RequestContext&,
                                     const bridge::BridgeRequest& request) override {
        const auto confirm = [this](bridge::ConfirmKind kind, const std::optional<std::string>& rp,
                                    const std::string& url) -> bridge::MethodOutcome {
            return bridge::NeedsConfirmation{
                kind, rp.value_or(url), [this](bridge::RequestContext& context) {
                    continued_.fetch_add(1);
                    if (context.user_verified) {
                        verified_.fetch_add(1);
                    }
                    return bridge::Done{bridge::DoneResult{}, std::nullopt};
                }};
        };
        if (const auto* sign_in = std::get_if<bridge::PasskeySignInRequest>(&request)) {
            return confirm(bridge::ConfirmKind::SignIn, sign_in->rp_id, sign_in->url);
        }
        if (const auto* create = std::get_if<bridge::PasskeyCreateRequest>(&request)) {
            return confirm(bridge::ConfirmKind::Create, create->rp_id, create->url);
        }
        return bridge::Done{bridge::BridgeError::of(bridge::BridgeErrorCode::Internal),
                            std::nullopt};
    }

    [[nodiscard]] int continued() const { return continued_.load(); }
    [[nodiscard]] int verified() const { return verified_.load(); }

  private:
    std::atomic<int> continued_{0};
    std::atomic<int> verified_{0};
};

// The owner check on the screen: the application's one visible message box.
QMessageBox* shown_alert() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

std::vector<QAbstractButton*> buttons_from_left(QMessageBox& box) {
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : box.buttons()) {
        buttons.push_back(button);
    }
    std::ranges::sort(buttons, [](QAbstractButton* a, QAbstractButton* b) {
        return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
    });
    return buttons;
}

}  // namespace

int main(int argc, char** argv) {
    // Connection threads are never joined and may still be inside OpenSSL at exit.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    framework::Application app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"data", "The data folder.", "DIR"});
    parser.addOption({"local", "The folder of the bridge socket.", "DIR"});
    parser.addOption({"exe-folder", "The folder of the native host.", "DIR"});
    parser.addOption({"pairing-timeout-ms", "How long a pairing request waits.", "N", "120000"});
    parser.addOption({"confirm-wait-ms", "How long an owner check is waited for.", "N", "60000"});
    parser.process(app);
    if (!parser.isSet("data") || !parser.isSet("local") || !parser.isSet("exe-folder")) {
        std::fprintf(stderr, "bridge_x11_demo: --data, --local and --exe-folder are needed\n");
        return EXIT_FAILURE;
    }

    framework::AppContext context(app);
    design::start_design(context);
    command::install_page_request(context);
    std::unique_ptr<command::CommandWindowView> view(
        command::CommandWindow::open(context, nullptr));
    view->show();
    // Without a window manager the keyboard comes only to a window that takes it.
    view->activateWindow();
    view->search_field()->setFocus();

    auto methods = std::make_shared<DemoMethods>();
    desktop_bridge::DesktopBridgeStart start;
    start.app_data_folder = parser.value("data").toStdString();
    start.executable_folder = parser.value("exe-folder").toStdString();
    start.local_folder = parser.value("local").toStdString();
    start.sealer = std::make_shared<sync::testing::MemorySealer>();
    start.options.pairing_timeout =
        std::chrono::milliseconds(parser.value("pairing-timeout-ms").toLongLong());
    start.runner = methods;
    start.confirm_times.answer =
        std::chrono::milliseconds(parser.value("confirm-wait-ms").toLongLong());
    if (auto started = desktop_bridge::start_desktop_bridge(context, std::move(start)); !started) {
        std::fprintf(stderr, "bridge_x11_demo: the bridge did not start: %s\n",
                     started.error().text.c_str());
        return EXIT_FAILURE;
    }
    x11_testing::say("socket " +
                     bridge::bridge_socket_path_in(parser.value("local").toStdString()).native());

    // Every toast as it appears.
    std::uint64_t toast_seen = 0;
    framework::Subscription toasts = context.globals().observe<window::ToastState>(
        [&toast_seen](const window::ToastState& state) {
            const auto* toast = qobject_cast<const toast::ToastView*>(state.window.data());
            if (toast == nullptr || state.generation == toast_seen) {
                return;
            }
            toast_seen = state.generation;
            x11_testing::say("toast " + toast->toast().message.toStdString());
        });

    // The prompt put back once after it goes, while armed.
    bool hold = false;
    std::optional<command::PairingPrompt> last_prompt;
    framework::Subscription prompts = context.globals().observe<command::ShownPairingPrompt>(
        [&](const command::ShownPairingPrompt& shown) {
            if (shown.prompt) {
                last_prompt = shown.prompt;
                return;
            }
            if (hold && last_prompt) {
                hold = false;
                command::set_shown_pairing_prompt(context, last_prompt);
                x11_testing::say("held");
            }
        });

    x11_testing::Verbs verbs;
    verbs["panel"] = [&](const std::string&) -> std::optional<std::string> {
        QWidget* panel = x11_testing::visible_element(*view, QStringLiteral("pairing-prompt"));
        if (panel == nullptr) {
            return "panel none";
        }
        QStringList texts;
        for (const QLabel* label : panel->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                texts.push_back(label->text());
            }
        }
        return "panel =" + texts.join(QStringLiteral(" | ")).toStdString();
    };
    verbs["accept"] = [&](const std::string&) -> std::optional<std::string> {
        if (!command::pending_pairing_text(context.globals())) {
            return "accept none";
        }
        command::answer_shown_pairing(context, true);
        return "accept done";
    };
    verbs["hold"] = [&](const std::string&) -> std::optional<std::string> {
        hold = true;
        return "hold armed";
    };
    verbs["alert"] = [&](const std::string&) -> std::optional<std::string> {
        QMessageBox* box = shown_alert();
        if (box == nullptr) {
            return "alert none";
        }
        const bool on_command = box->parentWidget() == view.get();
        return "alert " + std::to_string(box->winId()) + (on_command ? " command" : " other") +
               " =" + box->text().toStdString();
    };
    verbs["alerts"] = [&](const std::string&) -> std::optional<std::string> {
        std::string line = "alerts";
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                const QWindow* handle = box->windowHandle();
                line += " " + std::to_string(box->winId()) + " " + (box->isVisible() ? "1" : "0") +
                        (handle != nullptr && handle->isExposed() ? " 1" : " 0") +
                        (QApplication::activeModalWidget() == box ? " 1" : " 0");
            }
        }
        const QWindow* modal = QGuiApplication::modalWindow();
        return line + " modal " + (modal != nullptr ? std::to_string(modal->winId()) : "none");
    };
    verbs["detail"] = [&](const std::string&) -> std::optional<std::string> {
        QMessageBox* box = shown_alert();
        return box == nullptr ? "detail none" : "detail =" + box->informativeText().toStdString();
    };
    verbs["button"] = [&](const std::string& rest) -> std::optional<std::string> {
        QMessageBox* box = shown_alert();
        const std::size_t index = std::strtoull(rest.c_str(), nullptr, 10);
        if (box == nullptr) {
            return "button " + rest + " none";
        }
        const std::vector<QAbstractButton*> buttons = buttons_from_left(*box);
        if (index >= buttons.size()) {
            return "button " + rest + " none";
        }
        QAbstractButton* button = buttons[index];
        const QPoint at = button->mapToGlobal(QPoint(0, 0));
        return "button " + rest + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
               " " + std::to_string(button->width()) + " " + std::to_string(button->height()) +
               " =" + button->text().toStdString();
    };
    verbs["continued"] = [&](const std::string&) -> std::optional<std::string> {
        return "continued " + std::to_string(methods->continued()) + " " +
               std::to_string(methods->verified());
    };
    x11_testing::ElementAnswers answers(
        *view,
        [](QWidget& element) -> std::optional<QString> {
            if (auto* edit = qobject_cast<QLineEdit*>(&element)) {
                return edit->text();
            }
            if (auto* label = qobject_cast<QLabel*>(&element)) {
                return label->text();
            }
            if (auto* button = qobject_cast<QAbstractButton*>(&element)) {
                // The kit's buttons hold their label as a child.
                if (const auto* label = button->findChild<design::TrackedText*>();
                    label != nullptr) {
                    return label->text();
                }
                return button->text();
            }
            return std::nullopt;
        },
        std::move(verbs));
    const int status = QCoreApplication::exec();
    // The bridge's threads are never joined: leave without running destructors beneath them.
    std::fflush(stdout);
    std::_Exit(status);
}
