// The tray icon on a real X server, for tray_x11_check.py: the shell set up with the program's
// tray, a first window opener that opens one window titled "Vorlamen", and one line on standard
// output for each thing the check waits for ("tray shown", "first window", "menu shown"). On
// standard input, "hide" takes the application off the screen as a copy does ("hide done").

#include <QWidget>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/shell.h"
#include "app/tray.h"
#include "base/globals/window_globals.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "session/session.h"
#include "shared/forward/forward.h"
#include "shared/forward/hide_app.h"
#include "tests/x11/element_answers.h"

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vorlamen;
    framework::Application app(argc, argv);
    framework::AppContext context(app);
    install_session(context);
    std::unique_ptr<QWidget> first;
    shell::set_open_first_window(context, [&](framework::AppContext&) {
        first = std::make_unique<QWidget>();
        first->setWindowTitle(QStringLiteral("Vorlamen"));
        first->setGeometry(400, 300, 400, 300);  // clear of the tray at the top left
        first->show();
        say("first window");
    });
    shell::set_up_shell(context, true, {});
    // Unpinned, hiding takes the windows off the screen rather than minimising them.
    set_pinned(context, false);
    const auto* tray = context.globals().find<shell::tray::Tray>();
    if (tray == nullptr) {
        say("no tray");
        return 1;
    }
    QObject::connect(tray->menu.get(), &QMenu::aboutToShow, [] { say("menu shown"); });
    const x11_testing::ElementAnswers answers(
        [](QWidget&) { return std::optional<QString>(); },
        {{"hide", [&context](const std::string&) -> std::optional<std::string> {
              command::details::hide_app(context);
              return "hide done";
          }}});
    say("tray shown");
    return QApplication::exec();
}
