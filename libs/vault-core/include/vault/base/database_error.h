#pragma once

#include <cstdint>
#include <string>

namespace vorlamen::vault {

// A failure of the database layer: an SQLite result code with SQLite's message, or a failure to
// map a row onto a record.
struct DatabaseError {
    enum class Kind : std::uint8_t {
        Sqlite,
        MissingRow,
        WrongColumnType,
        IntegerOutOfRange,
    };

    Kind kind = Kind::Sqlite;
    int code = 0;         // the extended SQLite result code, for `Sqlite`
    std::string message;  // SQLite's text, or the column that failed to map

    // The display text: SQLite's message, or a fixed text naming the mapping failure.
    std::string text() const;
    std::string debug() const;

    friend bool operator==(const DatabaseError&, const DatabaseError&) = default;
};

}  // namespace vorlamen::vault
