#pragma once

// The one way a fuzz target reports a broken property: it names the line of the broken property
// on standard error, and libFuzzer catches the abort and keeps the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <source_location>

namespace vorlamen::fuzz {

inline void require(bool condition,
                    const std::source_location where = std::source_location::current()) {
    if (!condition) {
        std::fprintf(stderr, "broken property at %s:%u\n", where.file_name(),
                     static_cast<unsigned>(where.line()));
        std::abort();
    }
}

}  // namespace vorlamen::fuzz
