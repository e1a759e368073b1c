// The onboarding window on a real X server, for onboarding_window_x11_check.py: the view the
// program makes for a new account (no import opener, no account service), in a frameless
// 600 x 644 window. It answers one line on standard output per line read on standard input:
//   element ID   "element ID X Y W H ENABLED FOCUSED" in screen pixels for the visible element of
//                that object name (a focused child counts), or "element ID none";
//   root ID      "root ID X Y W H" in the window's coordinates, or "root ID none";
//   text ID      "text ID =TEXTS": the visible texts of that element's labels, buttons and
//                inputs, in order, joined by "|", or "text ID none";
//   caps         "caps =CAPS": the key caps the Shortcut step draws, then its trailing text,
//                joined by "|", or "caps none" on another step;
//   focus        "focus ID": the object name of the focus widget or of its nearest named parent;
//   quit         ends with status 0.
// Finishing the onboarding prints "event finished"; closing its window prints "event closed".

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "onboarding/drawings.h"
#include "onboarding/onboarding.h"
#include "onboarding/view/onboarding_view.h"
#include "shell/first_window.h"
#include "shell/globals/globals.h"
#include "shell/i18n/ui_language.h"
#include "window/frameless_window.h"
#include "window/title_bar.h"

namespace {

using namespace vorlamen;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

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

QString widget_text(const QWidget& widget) {
    if (const auto* tracked = qobject_cast<const design::TrackedText*>(&widget)) {
        return tracked->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (const auto* input = qobject_cast<const QLineEdit*>(&widget)) {
        return input->echoMode() == QLineEdit::Normal ? input->text() : QString();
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

void answer(QWidget& window, const std::string& line) {
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    const QString id = QString::fromStdString(rest);
    QWidget* found = rest.empty() ? nullptr : element(window, id);
    if (verb == "element") {
        if (found == nullptr) {
            say("element " + rest + " none");
            return;
        }
        const QPoint at = found->mapToGlobal(QPoint(0, 0));
        const QWidget* focus = QApplication::focusWidget();
        const bool focused = focus != nullptr && (focus == found || found->isAncestorOf(focus));
        say("element " + rest + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
            std::to_string(found->width()) + " " + std::to_string(found->height()) + " " +
            (found->isEnabled() ? "enabled" : "disabled") + " " +
            (focused ? "focused" : "unfocused"));
    } else if (verb == "root") {
        if (found == nullptr) {
            say("root " + rest + " none");
            return;
        }
        const QPoint at = found->mapTo(&window, QPoint(0, 0));
        say("root " + rest + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
            std::to_string(found->width()) + " " + std::to_string(found->height()));
    } else if (verb == "text") {
        say(found == nullptr ? "text " + rest + " none"
                             : "text " + rest + " =" + texts(*found).toStdString());
    } else if (verb == "caps") {
        auto* view = window.findChild<onboarding::OnboardingView*>();
        const auto page = view != nullptr
                              ? std::optional(onboarding::render_page(view->controller()))
                              : std::nullopt;
        const auto* step = page ? std::get_if<onboarding::StepPageDrawing>(&*page) : nullptr;
        const auto* body =
            step != nullptr ? std::get_if<onboarding::ShortcutBody>(&step->body) : nullptr;
        if (body == nullptr) {
            say("caps none");
            return;
        }
        std::string caps;
        for (const onboarding::KeyCap& cap : body->caps) {
            caps += (caps.empty() ? "" : "|") + cap.text;
        }
        if (body->trailing) {
            caps += (caps.empty() ? "" : "|") + *body->trailing;
        }
        say("caps =" + caps);
    } else if (verb == "focus") {
        say("focus " + named_focus().toStdString());
    } else if (verb == "quit") {
        QApplication::exit(0);
    } else {
        say("unknown " + verb);
    }
}

}  // namespace

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    framework::AppContext context(app);
    i18n::apply_ui_language("en");
    design::start_design(context);
    install_start_up_globals(context);

    auto* window = new QWidget();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window::make_window_frameless(*window, context);
    window::set_window_title(*window);
    window->winId();
    window::decorate_new_window(*window, context, true);
    window::set_window_size(window, shell::onboarding_window_size.width(),
                            shell::onboarding_window_size.height());
    QObject::connect(window, &QObject::destroyed, [] { say("event closed"); });

    // The program's list for a new account; Import drops out, as no import opener is installed.
    const shell::OnboardingStart start{
        {shell::OnboardingStep::Import, shell::OnboardingStep::Extension,
         shell::OnboardingStep::Shortcut, shell::OnboardingStep::SecretKey,
         shell::OnboardingStep::Recovery},
        {}};
    QWidget* view = onboarding::make_onboarding_view(context, start, [] { say("event finished"); });
    if (view == nullptr) {
        std::fprintf(stderr, "onboarding_window_x11_demo: no view\n");
        return 2;
    }
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->show();
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window->windowHandle(), 20000)) {
        std::fprintf(stderr, "onboarding_window_x11_demo: the window never showed\n");
        return 2;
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
    return QApplication::exec();
}
