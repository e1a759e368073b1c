// The settings window on its own, for looking at its pages and for the X11 check that walks it.
//
//   settings_demo [--page NAME] [--lang LOCALE] [--screenshot FILE]
//
// opens the window on the page NAME ("general" by default) in LOCALE ("en" by default). With
// --screenshot it saves the window as a PNG once it is shown and ends (any platform, offscreen
// included). Without, it answers the lines of standard input as tests/x11/element_answers.h
// says, where "text ID" reads the texts of the visible labels and buttons inside that element,
// in order, joined by "|", and one more request:
//   phase PHASE [VERSION]   sets the update phase (idle, checking, installing, uptodate, ready,
//                           failed, none for no updater) and answers "phase set".
// A click on "Check now" prints "event check", on "Restart now" "event restart"; the window's
// closing prints "event closed". Its settings and autostart entry go to VORLAMEN_APP_DATA_DIR
// and XDG_CONFIG_HOME; without the first, both go to a new folder under /tmp.

#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "locked/session/session.h"
#include "platform/testing/x11_wait.h"
#include "settings/window/settings_window.h"
#include "shell/actions/bindings.h"
#include "shell/globals/globals.h"
#include "shell/i18n/ui_language.h"
#include "shell/shell.h"
#include "tests/x11/element_answers.h"
#include "updates/update_phase.h"

namespace {

using namespace vorlamen;

using x11_testing::say;

QString widget_text(const QWidget& widget) {
    if (const auto* label = qobject_cast<const design::TextLabel*>(&widget)) {
        return label->text();
    }
    if (const auto* tracked = qobject_cast<const design::TrackedText*>(&widget)) {
        return tracked->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    return {};
}

QString texts(QWidget& found) {
    QStringList parts;
    if (const QString own = widget_text(found); !own.isEmpty()) {
        parts.append(own);
    }
    for (QWidget* child : found.findChildren<QWidget*>()) {
        if (child->isVisible()) {
            if (const QString text = widget_text(*child); !text.isEmpty()) {
                parts.append(text);
            }
        }
    }
    return parts.join(QLatin1Char('|'));
}

std::optional<UpdatePhase> phase_named(std::string_view name) {
    const struct {
        std::string_view name;
        UpdatePhase phase;
    } phases[] = {
        {"idle", UpdatePhase::Idle},
        {"checking", UpdatePhase::Checking},
        {"installing", UpdatePhase::Installing},
        {"uptodate", UpdatePhase::UpToDate},
        {"ready", UpdatePhase::Ready},
        {"failed", UpdatePhase::Failed},
    };
    for (const auto& known : phases) {
        if (known.name == name) {
            return known.phase;
        }
    }
    return std::nullopt;
}

// "phase PHASE [VERSION]".
std::optional<std::string> set_phase(framework::AppContext& context, const std::string& rest) {
    const std::size_t space = rest.find(' ');
    const std::string name = rest.substr(0, space);
    std::optional<std::string> version;
    if (space != std::string::npos) {
        version = rest.substr(space + 1);
    }
    if (name == "none") {
        // No updater: the page reads as Unsupported.
        context.globals().set(Updates{UpdatePhase::Unsupported, std::nullopt});
        return "phase set";
    }
    const std::optional<UpdatePhase> phase = phase_named(name);
    if (!phase) {
        return "phase unknown";
    }
    context.globals().set(Updates{*phase, version});
    return "phase set";
}

int usage() {
    std::fprintf(stderr,
                 "usage: settings_demo [--page NAME] [--lang LOCALE] [--screenshot FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string page = "general";
    std::string locale = "en";
    std::optional<std::string> screenshot;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        if (arg == "--page") {
            page = argv[++i];
        } else if (arg == "--lang") {
            locale = argv[++i];
        } else if (arg == "--screenshot") {
            screenshot = argv[++i];
        } else {
            return usage();
        }
    }
    if (::getenv("VORLAMEN_APP_DATA_DIR") == nullptr) {
        char folder[] = "/tmp/settings-demo-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            std::perror("settings_demo: a data folder");
            return 2;
        }
        ::setenv("VORLAMEN_APP_DATA_DIR", folder, 1);
        ::setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
    }

    framework::Application app(argc, argv);
    framework::AppContext context(app);
    if (!context.keymap().install(default_key_bindings())) {
        std::fprintf(stderr, "settings_demo: the key bindings\n");
        return 2;
    }
    i18n::apply_ui_language(locale);
    design::start_design(context);
    install_start_up_globals(context);
    install_session(context);
    shell::ShellHooks hooks;
    hooks.check_for_updates = [](framework::AppContext&) { say("event check"); };
    hooks.restart_into_update = [](framework::AppContext&, bool) { say("event restart"); };
    context.globals().set(std::move(hooks));

    settings::open_settings_page(context, nullptr, page);
    const auto* open = context.globals().find<settings::OpenSettingsView>();
    QPointer<QWidget> window = open != nullptr ? open->view.data() : nullptr;
    if (window.isNull()) {
        std::fprintf(stderr, "settings_demo: no window\n");
        return 2;
    }
    QObject::connect(window.data(), &QObject::destroyed, [] { say("event closed"); });
    if (!QTest::qWaitForWindowExposed(window->windowHandle(),
                                      platform::testing::x11_wait_bound_ms)) {
        std::fprintf(stderr, "settings_demo: the window never showed\n");
        return 2;
    }
    if (screenshot) {
        QCoreApplication::processEvents();
        if (!window->grab().save(QString::fromStdString(*screenshot), "PNG")) {
            std::fprintf(stderr, "settings_demo: could not save %s\n", screenshot->c_str());
            return 1;
        }
        return 0;
    }
    x11_testing::ElementAnswers answers(
        *window, [](QWidget& element) { return std::optional(texts(element)); },
        {{"phase", [&context](const std::string& rest) { return set_phase(context, rest); }}});
    say("ready");
    return QApplication::exec();
}
