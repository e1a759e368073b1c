// The program as `vorlamen` builds it (the same entry, start-up and loop), answering the lines of
// standard input about all its visible windows as tests/x11/element_answers.h says, for
// links_feedback_x11_check.py; "text ID" reads a label, a line or text input, or a design text.
// The copies the desktop starts for a link hand it over before start-up, so they answer nothing.
#include <openssl/crypto.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>

#include "design/tracked_text.h"
#include "platform/termination_signals.h"
#include "settings/prefs/prefs.h"
#include "shell/entry/program_entry.h"
#include "shell/startup/startup.h"
#include "tests/x11/element_answers.h"

namespace {

std::optional<QString> shown_text(QWidget& element) {
    if (auto* input = qobject_cast<QPlainTextEdit*>(&element)) {
        return input->toPlainText();
    }
    if (auto* line = qobject_cast<QLineEdit*>(&element)) {
        return line->text();
    }
    if (auto* label = qobject_cast<vorlamen::design::TextLabel*>(&element)) {
        return label->text();
    }
    if (auto* label = qobject_cast<vorlamen::design::TrackedText*>(&element)) {
        return label->text();
    }
    if (auto* label = qobject_cast<QLabel*>(&element)) {
        return label->text();
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vorlamen;
    (void)platform::termination_signal_fd();
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    return run_program_entry(
        argc, argv,
        EntryHooks{
            .crash_reports_in =
                [](const std::filesystem::path& app_data_dir) {
                    return load_prefs(settings_path(app_data_dir)).crash_reports;
                },
            .start =
                [](framework::Application& app, HandOver hand_over) {
                    x11_testing::ElementAnswers answers(shown_text);
                    x11_testing::say("ready");
                    return shell::run_application(app, std::move(hand_over));
                },
        });
}
