// The program as `vorlamen` builds it (the same entry, start-up and loop), answering the lines of
// standard input about all its visible windows as tests/x11/element_answers.h says, for
// two_people_x11_check.py. Besides the shared verbs: "text ID" reads a label, a line or text
// input, a design text, or the first design text inside the element; "titles" answers "titles
// =T1|T2|..." with the titles of the rows the command window's list shows now, in their order
// ("titles none" without the window).
#include <openssl/crypto.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>
#include <string>

#include "command/command_window_view.h"
#include "design/tracked_text.h"
#include "platform/termination_signals.h"
#include "settings/prefs/prefs.h"
#include "shell/entry/program_entry.h"
#include "shell/startup/startup.h"
#include "tests/x11/element_answers.h"

namespace {

using namespace vorlamen;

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
    // A row made of labels (a menu's): its first label.
    if (auto* label = element.findChild<design::TextLabel*>()) {
        return label->text();
    }
    return std::nullopt;
}

command::CommandWindowView* command_window_view() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<command::CommandWindowView*>(top)) {
            return view;
        }
        if (auto* view = top->findChild<command::CommandWindowView*>()) {
            return view;
        }
    }
    return nullptr;
}

std::optional<std::string> list_titles(const std::string&) {
    command::CommandWindowView* view = command_window_view();
    if (view == nullptr) {
        return "titles none";
    }
    const command::CommandWindow& record = view->record();
    std::string line = "titles =";
    bool first = true;
    for (const command::ListRow& row : command::window_rows(record)) {
        if (row.quick_action || !record.entries || row.entry >= record.entries->size()) {
            continue;
        }
        line += first ? "" : "|";
        line += std::string((*record.entries)[row.entry].title);
        first = false;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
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
                    x11_testing::ElementAnswers answers(shown_text, {{"titles", &list_titles}});
                    x11_testing::say("ready");
                    return shell::run_application(app, std::move(hand_over));
                },
        });
}
