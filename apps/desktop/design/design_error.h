#pragma once

#include <string>

namespace vorlamen::design {

// A failure of the design's start-up: what went wrong and, where one exists, the reason below
// it (a colour parser's reason).
struct DesignError {
    std::string text;
    std::string cause;

    bool operator==(const DesignError&) const = default;
};

// The text, followed by ": " and the cause when there is one.
[[nodiscard]] inline std::string describe(const DesignError& error) {
    return error.cause.empty() ? error.text : error.text + ": " + error.cause;
}

}  // namespace vorlamen::design
