// The authentication window on a real X server, for auth_window_x11_check.py: the window made as
// the program makes it, over an account service against the server of VORLAMEN_API_URL with the
// data folder of VORLAMEN_APP_DATA_DIR, its device keys in the session's Secret Service and a
// light master-password cost. It answers one line on standard output per line read on standard
// input:
//   element ID   "element ID X Y W H ENABLED FOCUSED" in screen pixels for the visible element of
//                that object name (its inner input counts as focused), or "element ID none";
//   root ID      "root ID X Y W H" in the window's coordinates, or "root ID none";
//   text ID      "text ID =TEXT": the text of that element's unmasked input, or "text ID none";
//   focus        "focus ID": the object name of the focus widget or of its nearest named parent;
//   shot PATH    saves the window as the X server shows it: "shot PATH W H";
//   quit         ends with status 0.
// The root's events come as "event AccountCreated" or "event Finished", followed by "files yes"
// or "files no" (vault.sqlite and device.json both exist) and "session vault" or "session none".
// With "--shots DIR" it instead saves the sign-in screen and the recovery screen's four steps
// into DIR and ends; "--lang pt-BR" draws in Portuguese.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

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
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "locked/session/session.h"
#include "locked/session/wiring.h"
#include "platform/clock.h"
#include "platform/idle_time.h"
#include "platform/os_info.h"
#include "platform/secret_service.h"
#include "shell/entry/data_folder.h"
#include "shell/i18n/ui_language.h"
#include "sync/account_service.h"
#include "sync/device_sealer.h"
#include "sync/quick_unlock.h"
#include "syncing/sync_triggers.h"
#include "window/frameless_window.h"
#include "window/title_bar.h"

namespace {

using namespace vorlamen;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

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

// The visible element named `id` inside `window`, preferring the innermost.
QWidget* element(QWidget& window, const QString& id) {
    QWidget* found = nullptr;
    for (QWidget* child : window.findChildren<QWidget*>(id)) {
        if (child->isVisible()) {
            found = child;
        }
    }
    return found;
}

QString named_focus() {
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty()) {
            return widget->objectName();
        }
    }
    return QStringLiteral("none");
}

bool shot(QWidget& window, const std::string& path) {
    if (!QTest::qWaitForWindowExposed(window.windowHandle(), 20000)) {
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

void answer(QWidget& window, const std::string& line) {
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    const QString id = QString::fromStdString(rest);
    if (verb == "element") {
        QWidget* found = element(window, id);
        if (found == nullptr) {
            say("element " + rest + " none");
            return;
        }
        const QPoint at = found->mapToGlobal(QPoint(0, 0));
        const bool focused = QApplication::focusWidget() != nullptr &&
                             (QApplication::focusWidget() == found ||
                              found->isAncestorOf(QApplication::focusWidget()));
        say("element " + rest + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
            std::to_string(found->width()) + " " + std::to_string(found->height()) + " " +
            (found->isEnabled() ? "enabled" : "disabled") + " " +
            (focused ? "focused" : "unfocused"));
    } else if (verb == "root") {
        QWidget* found = element(window, id);
        if (found == nullptr) {
            say("root " + rest + " none");
            return;
        }
        const QPoint at = found->mapTo(&window, QPoint(0, 0));
        say("root " + rest + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
            std::to_string(found->width()) + " " + std::to_string(found->height()));
    } else if (verb == "text") {
        // Only what the person can read on the screen: a masked input tells nothing.
        auto* input = qobject_cast<QLineEdit*>(element(window, id));
        if (input == nullptr) {
            input = element(window, id) != nullptr ? element(window, id)->findChild<QLineEdit*>()
                                                   : nullptr;
        }
        if (input == nullptr || input->echoMode() != QLineEdit::Normal) {
            say("text " + rest + " none");
            return;
        }
        say("text " + rest + " =" + input->text().toStdString());
    } else if (verb == "focus") {
        say("focus " + named_focus().toStdString());
    } else if (verb == "shot") {
        if (!shot(window, rest)) {
            say("shot " + rest + " failed");
            return;
        }
        say("shot " + rest + " " + std::to_string(window.width()) + " " +
            std::to_string(window.height()));
    } else if (verb == "quit") {
        QApplication::exit(0);
    } else {
        say("unknown " + verb);
    }
}

void report_event(framework::AppContext& context, auth::AuthEvent event) {
    say(event == auth::AuthEvent::AccountCreated ? "event AccountCreated" : "event Finished");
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
    if (!QTest::qWaitForWindowExposed(window->windowHandle(), 20000)) {
        give_up("the window never showed");
    }
    if (shots) {
        std::filesystem::create_directories(*shots);
        return save_screens(context, *window, *root, *shots, language == "en" ? "" : language + "-",
                            language == "en");
    }

    // Lines are read whole from the raw descriptor, so that none waits in a stream's buffer.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [window, &input, &pending] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QApplication::exit(0);
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            answer(*window, line);
        }
    });
    say("ready");
    const int status = QApplication::exec();
    syncing::stop_account_threads(context);
    return status;
}
