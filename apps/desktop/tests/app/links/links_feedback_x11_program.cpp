// Links the desktop opens and the feedback window, for links_feedback_x11_check.py: the program
// answering about its windows (tests/x11/answering_program.h).
#include "tests/x11/answering_program.h"

int main(int argc, char** argv) {
    return vorlamen::x11_testing::run_answering_program(argc, argv);
}
