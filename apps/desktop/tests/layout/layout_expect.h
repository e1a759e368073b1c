#pragma once

// The layout check as a test expectation: each finding is one failure, traced with the state.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <string>

#include "tests/layout/layout_check.h"

namespace vorlamen::layout_testing {

// Lets the layout requests climb to the window (one level a round) and reports every finding.
inline void expect_layout_fits(QWidget& window, const std::string& state) {
    for (int round = 0; round < 6; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    for (const std::string& finding : layout_findings(window)) {
        ADD_FAILURE() << state << ": " << finding;
    }
}

}  // namespace vorlamen::layout_testing
