// The authentication window on a real X server, for auth_window_x11_check.py: the window made as
// the program makes it, over an account service against the server of VORLAMEN_API_URL with the
// data folder of VORLAMEN_APP_DATA_DIR, its device keys in the session's Secret Service and a
// light master-password cost. It answers the lines of standard input as
// tests/x11/element_answers.h says, where "text ID" reads the text of that element's unmasked
// input (a masked input, or none, answers "text ID none"), and one more request:
//   shot PATH    saves the window as the X server shows it: "shot PATH W H", or "shot PATH failed".
// The root's events come as "event AccountCreated", "event AccountJoined" or "event Finished",
// followed by "files yes" or "files no" (vault.sqlite and device.json both exist) and "session
// vault" or "session none". With "--shots DIR" it instead saves the sign-in screen (as it opens and
// with both its error lines) and the recovery screen's four steps into DIR and ends; "--lang pt-BR"
// draws in Portuguese.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "account/account_start.h"
#include "account/accounts.h"
#include "account/joining/pending_recovery.h"
#include "account/usage_events.h"
#include "auth/auth.h"
#include "auth/recover/recover_view.h"
#include "auth/sign_in/sign_in_view.h"
#include "base/entry/data_folder.h"
#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/clock.h"
#include "platform/idle_time.h"
#include "platform/os_info.h"
#include "platform/secret_service.h"
#include "platform/testing/x11_wait.h"
#include "session/session.h"
#include "session/sync/sync_triggers.h"
#include "session/wiring.h"
#include "sync/account/account_service.h"
#include "sync/account/device_sealer.h"
#include "sync/account/quick_unlock.h"
#include "tests/x11/element_answers.h"
#include "window/frameless_window.h"
#include "window/title_bar.h"

namespace {

using namespace vorlamen;

using x11_testing::say;

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "auth_window_x11_demo: %s\n", why.c_str());
    std::exit(2);
}

// The account service as the program builds it, with the cost tests use for new passwords.
void open_service(framework::AppContext& context) {
    auto base = api_base_url();
    if (!base) {
        give_up("VORLAMEN_API_URL is not usable");
    }
    auto api = sync::ApiClient::create(std::move(*base), platform::os_version_text());
    if (!api) {
        give_up("no API client");
    }
    static sync::SecretServiceSealer sealer(platform::desktop_secret_service());
    sync::AccountServiceParts parts{
        .api = std::move(*api),
        .data_dir = app_data_dir(),
        .sealer = std::shared_ptr<sync::DeviceSealer>(std::shared_ptr<void>(), &sealer),
        .protector = std::make_shared<sync::UnsupportedProtector>(),
        // Results reach the main thread, as the program's do.
        .hooks = std::make_shared<DesktopAccountHooks>(settings_path(app_data_dir())),
    };
    parts.new_password_cost = sync::NewPasswordCost{19456, 2, 1};
    auto service = sync::AccountService::create(std::move(parts));
    if (!service) {
        give_up("no account service");
    }
    context.globals().set(Accounts{std::move(*service)});
}

QWidget* open_window(framework::AppContext& context) {
    auto* window = new QWidget();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window::make_window_frameless(*window, context);
    window::set_window_title(*window);
    window->winId();
    window::decorate_new_window(*window, context, true);
    window::set_window_size(window, 848, 672);
    window::place_on_cursor_monitor(*window, 672);
    return window;
}

bool shot(QWidget& window, const std::string& path) {
    if (!QTest::qWaitForWindowExposed(window.windowHandle(),
                                      platform::testing::x11_wait_bound_ms)) {
        return false;
    }
    // Posted shows, layouts and deletions first, then one paint flushed to the server, whose
    // picture the grab reads back on the same connection.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    window.repaint();
    const QPixmap pixmap = window.screen()->grabWindow(window.winId());
    return pixmap.save(QString::fromStdString(path), "PNG");
}

// The text of the element's input, where the person can read it on the screen: a masked input
// tells nothing.
std::optional<QString> unmasked_input_text(QWidget& element) {
    auto* input = qobject_cast<QLineEdit*>(&element);
    if (input == nullptr) {
        input = element.findChild<QLineEdit*>();
    }
    if (input == nullptr || input->echoMode() != QLineEdit::Normal) {
        return std::nullopt;
    }
    return input->text();
}

void report_event(framework::AppContext& context, auth::AuthEvent event) {
    say(event == auth::AuthEvent::AccountCreated  ? "event AccountCreated"
        : event == auth::AuthEvent::AccountJoined ? "event AccountJoined"
                                                  : "event Finished");
    const std::filesystem::path dir = app_data_dir();
    std::error_code error;
    const bool files = std::filesystem::exists(dir / "vault.sqlite", error) &&
                       std::filesystem::exists(dir / "device.json", error);
    say(files ? "files yes" : "files no");
    const Session* session = context.globals().find<Session>();
    say(session != nullptr && session->vault != nullptr ? "session vault" : "session none");
}

// The sign-in screen and the recovery screen's steps, saved one after the other.
int save_screens(framework::AppContext& context, QWidget& window, auth::Auth& root,
                 const std::filesystem::path& dir, const std::string& prefix, bool all) {
    const auto save = [&](const std::string& name) {
        const std::string path = (dir / (prefix + name + ".png")).string();
        if (!shot(window, path)) {
            give_up("no screenshot " + path);
        }
        say("shot " + path);
    };
    const auto recover = [&root] { return qobject_cast<auth::recover::RecoverView*>(root.view()); };
    root.show_screen(auth::AuthScreen::SignIn, std::nullopt);
    save("sign-in");
    // Its tallest state: both error lines, the longer one the missing keyring's.
    if (auto* sign_in = qobject_cast<auth::sign_in::SignInView*>(root.view())) {
        sign_in->controller().invalid_account_key = true;
        sign_in->controller().error = i18n::translate("errors.noSecretService");
        sign_in->refresh();
        save("sign-in-errors");
    }
    if (all) {
        root.show_screen(auth::AuthScreen::Recover, "ana@example.test");
        save("recover-email");
        recover()->controller().go_to_step(auth::recover::RecoverStep::Codes);
        recover()->refresh();
        save("recover-codes");
    }
    // A recovery this device started an hour ago, with a day to wait.
    const std::int64_t now = platform::now_millis();
    const auto service = account_service(context.globals());
    if (!account::joining::write_pending_recovery(
            service->vault_path(), {"bia@example.test", now - 3'600'000, now + 82'800'000})) {
        give_up("no recovery.json");
    }
    root.show_screen(auth::AuthScreen::Recover, std::nullopt);
    save("recover-waiting");
    if (all) {
        recover()->controller().go_to_step(auth::recover::RecoverStep::NewPassword);
        recover()->refresh();
        save("recover-new-password");
    }
    std::filesystem::remove(account::joining::recovery_file_path(service->vault_path()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> shots;
    std::string language = "en";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--shots") {
            shots = argv[i + 1];
        } else if (option == "--lang") {
            language = argv[i + 1];
        }
    }
    framework::Application app(argc, argv);
    framework::AppContext context(app);
    i18n::apply_ui_language(language);
    design::start_design(context);
    install_session_wiring(context, platform::system_idle_time());
    open_service(context);
    install_usage_events(context);
    syncing::install_sync_triggers(context);

    QWidget* window = open_window(context);
    auth::Auth* root =
        auth::AuthWindow_new(auth::AuthScreen::SignUp, std::nullopt, *window, context);
    root->set_on_event([&context](auth::AuthEvent event) { report_event(context, event); });
    window->show();
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window->windowHandle(),
                                      platform::testing::x11_wait_bound_ms)) {
        give_up("the window never showed");
    }
    if (shots) {
        std::filesystem::create_directories(*shots);
        const int saved = save_screens(context, *window, *root, *shots,
                                       language == "en" ? "" : language + "-", language == "en");
        syncing::stop_account_threads(context);
        return saved;
    }

    x11_testing::ElementAnswers answers(
        *window, unmasked_input_text,
        {{"shot", [window](const std::string& path) -> std::optional<std::string> {
              if (!shot(*window, path)) {
                  return "shot " + path + " failed";
              }
              return "shot " + path + " " + std::to_string(window->width()) + " " +
                     std::to_string(window->height());
          }}});
    say("ready");
    const int status = QApplication::exec();
    syncing::stop_account_threads(context);
    return status;
}
