#pragma once

#include <string>

namespace vorlamen::framework {

// A keystroke or context text that does not parse: the text and why.
struct TextError {
    std::string text;
    std::string reason;

    bool operator==(const TextError&) const = default;
};

// "\"<text>\": <reason>".
[[nodiscard]] inline std::string describe(const TextError& error) {
    return "\"" + error.text + "\": " + error.reason;
}

}  // namespace vorlamen::framework
