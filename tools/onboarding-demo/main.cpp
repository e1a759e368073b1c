// Shows one page of the onboarding window offscreen and saves it, for looking at the pages:
//   onboarding_demo --step welcome|import|extension|shortcut|account-key|recovery-code
//                   [--lang pt-BR] --screenshot out.png
// The view runs over ports of its own: an import opener (so Import is offered), the stored
// default shortcut, and no account, so nothing leaves the program.

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/first_window.h"
#include "base/globals/globals.h"
#include "base/hot_key/hot_key.h"
#include "base/i18n/ui_language.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "onboarding/onboarding.h"
#include "onboarding/view/envelope_label_image.h"
#include "onboarding/view/onboarding_view.h"

namespace {

using namespace vorlamen;
using onboarding::OnboardingStep;

// Does not return, so code after a call may rely on the check that led to it, as main does when it
// dereferences `step`. The message goes out with an explicit length because a string_view need not
// end in a NUL.
[[noreturn]] void usage(std::string_view why) {
    std::fprintf(stderr,
                 "onboarding_demo: %.*s\nusage: onboarding_demo --step "
                 "welcome|import|extension|shortcut|account-key|recovery-code [--lang LANG] "
                 "--screenshot FILE\n",
                 static_cast<int>(why.size()), why.data());
    std::exit(2);
}

// Matches exactly and by case, so "Welcome" gives nullopt, which main turns into a usage error.
std::optional<OnboardingStep> step_named(std::string_view name) {
    if (name == "welcome")
        return OnboardingStep::Welcome;
    if (name == "import")
        return OnboardingStep::Import;
    if (name == "extension")
        return OnboardingStep::Extension;
    if (name == "shortcut")
        return OnboardingStep::Shortcut;
    if (name == "account-key")
        return OnboardingStep::AccountKey;
    if (name == "recovery-code")
        return OnboardingStep::RecoveryCode;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<OnboardingStep> step;
    std::string language = "en";
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Every option takes a value, so this test comes before the name is looked at: a lone
        // `--foo` at the end is reported as missing its value, not as unknown.
        if (i + 1 >= argc)
            usage("a value is missing after " + std::string(option));
        // Takes the next argument whatever it looks like: `--step --lang` fails with "unknown step
        // --lang". A repeated option keeps its last value.
        const std::string_view value = argv[++i];
        if (option == "--step") {
            step = step_named(value);
            if (!step)
                usage("unknown step " + std::string(value));
        } else if (option == "--lang") {
            language = value;
        } else if (option == "--screenshot") {
            screenshot = value;
        } else {
            usage("unknown option " + std::string(option));
        }
    }
    if (!step || screenshot.empty())
        usage("--step and --screenshot are needed");

    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform while the application object is built, so the variable has to be set
    // before this line. The 0 passed to setenv keeps a platform already chosen in the environment.
    framework::Application app(argc, argv);
    framework::AppContext context(app);
    i18n::apply_ui_language(language);
    design::start_design(context);
    install_start_up_globals(context);

    const shell::OnboardingStart start{
        {shell::OnboardingStep::Import, shell::OnboardingStep::Extension,
         shell::OnboardingStep::Shortcut, shell::OnboardingStep::SecretKey,
         shell::OnboardingStep::Recovery},
        {shell::BrowserKind::Brave}};
    onboarding::OnboardingPorts ports;
    ports.current_shortcut = [] {
        return std::optional(
            onboarding::StoredShortcut{shell::shortcut::default_key_combo(), true, true});
    };
    onboarding::OnboardingView view(context, onboarding::initial_onboarding(start, true),
                                    std::move(ports), context.scheduler(), nullptr,
                                    &onboarding::rasterise_envelope_label);
    view.resize(600, 644);
    view.show();
    // Walks forward from the initial step with the controller's own advance(), so the page is
    // reached through the flow rather than set directly. If advance() leaves the step unchanged,
    // the target cannot be reached and the program exits with 2 instead of looping forever.
    while (view.controller().state().step != *step) {
        const OnboardingStep before = view.controller().state().step;
        view.controller().advance();
        if (view.controller().state().step == before)
            usage("the step is not offered");
    }
    // Lets pending layout and paint events run before the view is grabbed.
    QApplication::processEvents();
    const QImage image = view.grab().toImage();
    // No format is passed, so Qt chooses it from the file name's suffix; a name without a known
    // one fails here and ends with 1, while usage errors end with 2.
    if (!image.save(QString::fromStdString(screenshot))) {
        std::fprintf(stderr, "onboarding_demo: could not save %s\n", screenshot.c_str());
        return 1;
    }
    return 0;
}
