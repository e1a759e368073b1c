// `window_frame_demo`: one window in the application's chrome, for screenshots and for checks
// of its X11 state under a real display.
//
//   window_frame_demo --state unlocked|locked|framed|trash [--pinned] [--translucent]
//                     [--screenshot FILE] [--stay]
//
// unlocked is the 800 x 540 frameless window, locked the 560 x 72 one, framed a standard-frame
// window whose content is 300 px high under its title strip, and trash the command window
// asking to move two items to the trash (when the command area is built). Once the window is
// exposed (under a window manager: framed and mapped) it prints "window ID X Y WIDTH HEIGHT MARGIN"
// (the native id, its geometry and the shadow margin, in logical pixels). --screenshot then writes
// the whole screen as a PNG once it shows the window drawn: it differs from the screen before the
// window and has stopped changing (a compositor draws it some time after it is exposed); then it
// exits. --stay keeps running until a signal ends it; without either it exits.

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef VORLAMEN_DEMO_COMMAND_WINDOW
#include "command/window/command_window_view.h"
#endif
#include "base/globals/standard_frame.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/log.h"
#include "tests/x11/still_picture.h"
#include "window/frameless_window.h"
#include "window/title_bar.h"
#include "window/translucent_window.h"

namespace {

using namespace vorlamen;

QImage grab_screen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->grabWindow(0).toImage() : QImage();
}

// How often the window's state and the screen are looked at.
constexpr int look_interval_ms = 50;
// Grabs in a row that must match for the picture to count as still.
constexpr int still_grabs = 3;

// The content of a frameless window: a label, so the screenshot shows where the content sits.
QWidget* frameless_window(framework::AppContext& context, int width, int height, bool pinned,
                          bool translucent) {
    auto* window = new QWidget;
    window::make_window_frameless(*window, context);
    window::set_window_title(*window);
    auto* layout = new QVBoxLayout(window);
    auto* label = new QLabel(QStringLiteral("Vorlamen"));
    label->setStyleSheet(QStringLiteral("color: #e0e0e0; font-size: 18px;"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    window::decorate_new_window(*window, context, pinned);
    window::set_window_size(window, width, height);
    window::place_on_cursor_monitor(*window, 540);
    if (translucent) {
        window::register_translucent_window(*window, context);
    }
    return window;
}

QWidget* framed_window(framework::AppContext& context, window::HeightCell& cell) {
    auto* window = new QWidget;
    register_standard_frame_window(window);
    window::set_window_title(*window);
    auto* content = new QLabel(QStringLiteral("task body"));
    content->setAlignment(Qt::AlignCenter);
    content->setFixedHeight(300);
    content->setStyleSheet(QStringLiteral("color: #e0e0e0; background: #2a2a2a;"));
    window::render_title_bar(*window, context, content, cell);
    window::decorate_new_window(*window, context, true);
    window::set_window_size(window, 600, 316);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.dunmorvel.vorlamen"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"state", "unlocked, locked or framed.", "STATE", "unlocked"});
    parser.addOption({"pinned", "Show the window in the task bar."});
    parser.addOption({"translucent", "Ask for the blurred backdrop."});
    parser.addOption({"screenshot", "Write the screen to FILE (PNG) and exit.", "FILE"});
    parser.addOption({"stay", "Keep running until a signal ends the program."});
    parser.process(app);

    framework::AppContext context(app);
    if (!framework::quit_on_termination_signals(context)) {
        platform::log_failure("can't watch the termination signals", "no signal handler");
    }
    design::start_design(context);

    const QString state = parser.value("state");
    window::HeightCell cell;
    QWidget* shown = nullptr;
    if (state == QStringLiteral("unlocked")) {
        shown = frameless_window(context, 800, 540, parser.isSet("pinned"),
                                 parser.isSet("translucent"));
    } else if (state == QStringLiteral("locked")) {
        shown =
            frameless_window(context, 560, 72, parser.isSet("pinned"), parser.isSet("translucent"));
    } else if (state == QStringLiteral("framed")) {
        shown = framed_window(context, cell);
#ifdef VORLAMEN_DEMO_COMMAND_WINDOW
    } else if (state == QStringLiteral("trash")) {
        command::CommandWindowView* view = command::CommandWindow::open(context, nullptr);
        view->record().trash_prompt =
            command::TrashPrompt{{vault::ItemId{}, vault::ItemId{}}, QStringLiteral("Bank")};
        view->refresh();
        shown = view;
#endif
    } else {
        std::fprintf(stderr, "window_frame_demo: unknown state\n");
        return EXIT_FAILURE;
    }
    std::unique_ptr<QWidget> owner(shown);
    const bool screenshot = parser.isSet("screenshot");
    const QImage before = screenshot ? grab_screen() : QImage();
    shown->show();

    bool told = false;
    x11_testing::StillPicture still(before, still_grabs);
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &app, [&] {
        if (!told) {
            if (shown->windowHandle() == nullptr || !shown->windowHandle()->isExposed()) {
                return;
            }
            const auto* chrome = window::WindowChrome::of(shown);
            std::printf("window %llu %d %d %d %d %d\n",
                        static_cast<unsigned long long>(shown->winId()), shown->x(), shown->y(),
                        shown->width(), shown->height(), chrome != nullptr ? chrome->margin() : 0);
            std::fflush(stdout);
            told = true;
        }
        if (screenshot) {
            const QImage picture = grab_screen();
            if (picture.isNull()) {
                platform::log_failure("can't write the screenshot", "the screen did not grab");
                QCoreApplication::exit(EXIT_FAILURE);
                return;
            }
            if (!still.add(picture)) {
                return;
            }
            if (!picture.save(parser.value("screenshot"), "PNG")) {
                platform::log_failure("can't write the screenshot", "the file was not written");
                QCoreApplication::exit(EXIT_FAILURE);
                return;
            }
        }
        look.stop();
        if (!parser.isSet("stay")) {
            QCoreApplication::quit();
        }
    });
    look.start(look_interval_ms);
    return QCoreApplication::exec();
}
