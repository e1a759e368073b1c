/*
 * Runs the desktop program through its normal entry with an added way to answer questions about
 * its on-screen elements, and says ready just before the application starts.
 */
#include "tests/x11/answering_program.h"

#include <openssl/crypto.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <utility>

#include "app/startup/startup.h"
#include "base/entry/program_entry.h"
#include "base/prefs/prefs.h"
#include "design/tracked_text.h"
#include "platform/termination_signals.h"

namespace vorlamen::x11_testing {

// The first matching type decides, and an empty field gives an empty string, not nullopt. Other
// widgets answer with the first TextLabel among their descendants, if there is one.
std::optional<QString> shown_text(QWidget& element) {
    if (auto* input = qobject_cast<QPlainTextEdit*>(&element)) {
        return input->toPlainText();
    }
    if (auto* line = qobject_cast<QLineEdit*>(&element)) {
        return line->text();
    }
    if (auto* label = qobject_cast<design::TextLabel*>(&element)) {
        return label->text();
    }
    if (auto* label = qobject_cast<design::TrackedText*>(&element)) {
        return label->text();
    }
    if (auto* label = qobject_cast<QLabel*>(&element)) {
        return label->text();
    }
    if (auto* label = element.findChild<design::TextLabel*>()) {
        return label->text();
    }
    return std::nullopt;
}

int run_answering_program(int argc, char** argv, Verbs own_verbs) {
    (void)platform::termination_signal_fd();
    // OpenSSL settles its exit handling when it is first initialised, so this has to come before
    // other code that uses the library.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    return run_program_entry(
        argc, argv,
        EntryHooks{
            .crash_reports_in =
                [](const std::filesystem::path& app_data_dir) {
                    return load_prefs(settings_path(app_data_dir)).crash_reports;
                },
            .start =
                [own_verbs = std::move(own_verbs)](framework::Application& app,
                                                   HandOver hand_over) {
                    // Lives until run_application returns, and exists before ready is said, so
                    // whoever waits for that word finds it in place.
                    ElementAnswers answers(shown_text, own_verbs);
                    say("ready");
                    return shell::run_application(app, std::move(hand_over));
                },
        });
}

}  // namespace vorlamen::x11_testing
