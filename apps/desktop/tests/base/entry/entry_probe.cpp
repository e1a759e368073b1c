// A first copy for the entry's tests: runs the program entry and prints "ready" once it listens,
// then one line per request it receives ("s", "t" or "h"); a second copy prints nothing and ends.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/entry/program_entry.h"
#include "base/entry/single_instance.h"

namespace {

void print_line(const std::string& text) {
    const std::string line = text + "\n";
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vorlamen;
    return run_program_entry(
        argc, argv,
        EntryHooks{.crash_reports_in = {},
                   .start = [](framework::Application& app, HandOver hand_over) {
                       if (!hand_over.guard) {
                           print_line("no guard");
                           return EXIT_FAILURE;
                       }
                       // The socket already listens; later copies' requests wait in it.
                       print_line("ready");
                       auto listener =
                           start_instance_listener(std::move(*hand_over.guard), [](auto request) {
                               print_line(std::string(1, request_byte(request)));
                               return true;
                           });
                       if (!listener) {
                           return EXIT_FAILURE;
                       }
                       return app.exec();
                   }});
}
