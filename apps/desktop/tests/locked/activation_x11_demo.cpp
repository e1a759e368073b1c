// `locked_activation_demo`: the command window with another window of ours beside it, for the
// checks of its activation on a real X server (activation_x11_check.py).
//
//   locked_activation_demo [--locked] [--asking] [--pinned] [--pairing]
//
// --locked shows the lock screen, whose unlocks never answer; --asking also offers the quick
// unlock, so the request starts 400 ms after the window is active and stays running. --pinned
// pins the window; --pairing leaves a pairing request waiting. Once both windows are exposed it
// prints "command ID" and "other ID", and "asking" when the quick unlock is asked for. A line
// "shot FILE" on standard input writes the screen to FILE as a PNG and answers "shot"; a line
// "focus" answers "focus command", "focus other" or "focus none", the window Qt last told the
// application has the focus, once what the X server sent before has been read (the command window
// has by then answered every change of the focus). It runs until a signal ends it.

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "command/window/command_window_view.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "locked/lock_screen.h"
#include "platform/log.h"
#include "session/session.h"
#include "shared/requests/pairing_prompt.h"

namespace {

using namespace vorlamen;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Keeps every unlock running: the lock screen stays in its check or its quick-unlock request.
class HeldUnlocker final : public locked::Unlocker {
  public:
    explicit HeldUnlocker(bool allowed) : allowed_(allowed) {}
    void unlock_with_password(
        vault::SecretString /*password*/,
        std::move_only_function<void(PasswordUnlockResult)> deliver) override {
        held_password_.push_back(std::move(deliver));
    }
    void quick_unlock(std::string /*prompt*/,
                      std::move_only_function<void(QuickUnlockResult)> deliver) override {
        held_quick_.push_back(std::move(deliver));
        say("asking");
    }
    bool quick_unlock_allowed() override { return allowed_; }
    void forget_unlock_key() override {}

  private:
    bool allowed_;
    std::vector<std::move_only_function<void(PasswordUnlockResult)>> held_password_;
    std::vector<std::move_only_function<void(QuickUnlockResult)>> held_quick_;
};

}  // namespace

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"locked", "Show the lock screen."});
    parser.addOption({"asking", "Offer the quick unlock, which then stays running."});
    parser.addOption({"pinned", "Pin the command window."});
    parser.addOption({"pairing", "Leave a pairing request waiting."});
    parser.process(app);

    framework::AppContext context(app);
    if (!framework::quit_on_termination_signals(context)) {
        platform::log_failure("can't watch the termination signals", "no signal handler");
    }
    design::start_design(context);
    install_start_up_globals(context);
    install_session(context);
    set_pinned(context, parser.isSet("pinned"));
    if (parser.isSet("pairing")) {
        command::set_shown_pairing_prompt(context, command::PairingPrompt{"Firefox", "123456", 1});
    }

    HeldUnlocker unlocker(parser.isSet("asking"));
    locked::AppLockedSession session(context);
    locked::LockScreen port(context, unlocker, session, [] {});
    std::unique_ptr<command::CommandWindowView> window(
        command::CommandWindow::open(context, parser.isSet("locked") ? &port : nullptr));

    // Another window of ours, as the settings window would be.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Vorlamen other"));
    auto* label = new QLabel(QStringLiteral("other window"), &other);
    (new QVBoxLayout(&other))->addWidget(label);
    other.resize(400, 300);
    other.move(40, 40);
    other.show();
    window->show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input, &window, &other] {
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        const QString line = QString::fromUtf8(buffer, static_cast<int>(n)).trimmed();
        if (line == QStringLiteral("focus")) {
            QGuiApplication::sync();
            const QWindow* focus = QGuiApplication::focusWindow();
            say(focus == nullptr                  ? "focus none"
                : focus == window->windowHandle() ? "focus command"
                : focus == other.windowHandle()   ? "focus other"
                                                  : "focus elsewhere");
        }
        if (line.startsWith(QStringLiteral("shot "))) {
            QScreen* screen = QGuiApplication::primaryScreen();
            const QPixmap picture = screen != nullptr ? screen->grabWindow(0) : QPixmap();
            if (picture.isNull() || !picture.save(line.mid(5), "PNG")) {
                platform::log_failure("can't write the screenshot", "the screen did not grab");
            }
            say("shot");
        }
    });

    QTimer exposed;
    QObject::connect(&exposed, &QTimer::timeout, &app, [&] {
        for (const QWidget* shown : {static_cast<QWidget*>(window.get()), &other}) {
            if (shown->windowHandle() == nullptr || !shown->windowHandle()->isExposed()) {
                return;
            }
        }
        exposed.stop();
        say("command " + std::to_string(window->winId()));
        say("other " + std::to_string(other.winId()));
    });
    exposed.start(20);
    return QCoreApplication::exec();
}
