// Two people sharing a space, for two_people_x11_check.py: the program answering about its windows
// (tests/x11/answering_program.h), and besides: "titles" answers "titles =T1|T2|..." with the
// titles of the rows the command window's list shows now, in their order ("titles none" without
// the window).
#include <QApplication>

#include <optional>
#include <string>

#include "command/window/command_window_view.h"
#include "tests/x11/answering_program.h"

namespace {

using namespace vorlamen;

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
    return x11_testing::run_answering_program(argc, argv, {{"titles", &list_titles}});
}
