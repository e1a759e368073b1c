#pragma once

// A check that what a shown window draws fits: it walks the window's widget tree and names the
// widgets where two visible siblings overlap and neither is an overlay, where a widget lies
// outside its parent without a scroll area around it, where a widget is laid out smaller than
// its layout needs, and where a label's text is wider or taller than its box and the label may
// not cut it.

#include <QWidget>

#include <string>
#include <vector>

namespace vorlamen::layout_testing {

// One line per finding, naming the widgets; empty when everything fits.
[[nodiscard]] std::vector<std::string> layout_findings(const QWidget& window);

// The findings of every visible top-level window, each line led by its window's name.
[[nodiscard]] std::vector<std::string> layout_findings_of_all_windows();

}  // namespace vorlamen::layout_testing
