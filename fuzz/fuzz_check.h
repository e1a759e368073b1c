#pragma once

// The one way a fuzz target reports a broken property: libFuzzer catches the abort and keeps the
// input that caused it.

#include <cstdlib>

namespace vorlamen::fuzz {

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace vorlamen::fuzz
