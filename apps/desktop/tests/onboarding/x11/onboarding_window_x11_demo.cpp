// The onboarding window on a real X server, for onboarding_window_x11_check.py: the view the
// program makes for a new account (no import opener, no account service), in a frameless
// 600 x 644 window. It answers the lines of standard input as tests/x11/element_answers.h says,
// where "text ID" reads the visible texts of that element's labels, buttons and inputs, in order,
// joined by "|", and one more request:
//   caps         "caps =CAPS": the key caps the Shortcut step draws, then its trailing text,
//                joined by "|", or "caps none" on another step.
// Finishing the onboarding prints "event finished"; closing its window prints "event closed".
// With "--import" an import opener is installed, as the program does, so the Import step is
// shown too; a file chosen there prints "event import".

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/first_window.h"
#include "base/globals/globals.h"
#include "base/i18n/ui_language.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "onboarding/drawings.h"
#include "onboarding/onboarding.h"
#include "onboarding/view/onboarding_view.h"
#include "platform/testing/x11_wait.h"
#include "tests/x11/element_answers.h"
#include "window/frameless_window.h"
#include "window/title_bar.h"

namespace {

using namespace vorlamen;

using x11_testing::say;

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

// The answer to "caps" about the view in `window`, which may be gone.
std::string caps_answer(const QWidget* window) {
    auto* view = window != nullptr ? window->findChild<onboarding::OnboardingView*>() : nullptr;
    const auto page =
        view != nullptr ? std::optional(onboarding::render_page(view->controller())) : std::nullopt;
    const auto* step = page ? std::get_if<onboarding::StepPageDrawing>(&*page) : nullptr;
    const auto* body =
        step != nullptr ? std::get_if<onboarding::ShortcutBody>(&step->body) : nullptr;
    if (body == nullptr) {
        return "caps none";
    }
    std::string caps;
    for (const onboarding::KeyCap& cap : body->caps) {
        caps += (caps.empty() ? "" : "|") + cap.text;
    }
    if (body->trailing) {
        caps += (caps.empty() ? "" : "|") + *body->trailing;
    }
    return "caps =" + caps;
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

    if (std::string_view(argc > 1 ? argv[1] : "") == "--import") {
        context.globals().set(onboarding::ImportFileOpener{
            [](framework::AppContext&, const std::filesystem::path&) { say("event import"); }});
    }
    // The program's list for a new account; Import drops out unless an import opener is there.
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
    if (!QTest::qWaitForWindowExposed(window->windowHandle(),
                                      platform::testing::x11_wait_bound_ms)) {
        std::fprintf(stderr, "onboarding_window_x11_demo: the window never showed\n");
        return 2;
    }

    x11_testing::ElementAnswers answers(
        *window, [](QWidget& element) { return std::optional(texts(element)); },
        {{"caps", [shown = QPointer<QWidget>(window)](const std::string&) {
              return std::optional(caps_answer(shown));
          }}});
    say("ready");
    return QApplication::exec();
}
