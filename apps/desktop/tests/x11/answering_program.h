#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "tests/x11/element_answers.h"

// The program as `vorlamen` builds it (the same entry, start-up and loop) for a check on a real
// X server: once started, it says "ready" and answers the lines of standard input about all its
// visible windows as element_answers.h says, with `own_verbs` beside the shared ones. A copy the
// desktop starts for a link hands it over before start-up, so it answers nothing.
namespace vorlamen::x11_testing {

// What "text ID" reads: a plain or one-line input, a design text, a label, or else the first
// design text inside the element (a menu row made of labels).
[[nodiscard]] std::optional<QString> shown_text(QWidget& element);

// Runs the program; its exit status.
int run_answering_program(int argc, char** argv, Verbs own_verbs = {});

}  // namespace vorlamen::x11_testing
