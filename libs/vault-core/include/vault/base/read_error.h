#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vorlamen::vault {

// What went wrong reading stored JSON. Never renumber: callers store and compare these numbers.
enum class ReadErrorKind : std::uint8_t {
    MissingField = 0,
    DuplicateField = 1,
    WrongType = 2,
    OutOfRange = 3,
    WrongLength = 4,
    UnlistedName = 5,
    WrongShape = 6,
    BadTextForm = 7,
    ValueCheck = 8,
    SyntaxError = 9,
    TrailingText = 10,
    TooDeep = 11,
};

// The failure of a read. The message names keys, types and expectations, never a value read.
// Line (from 1) and column (bytes from the line's start) are set on the JSON text path only.
struct ReadError {
    ReadErrorKind kind = ReadErrorKind::SyntaxError;
    std::string message;
    std::optional<std::size_t> line;
    std::optional<std::size_t> column;

    // The message, then " at line L column C" when a position is known.
    std::string text() const;
    // `ReadError { kind: WrongType, message: "...", line: 1, column: 7 }`
    std::string debug() const;

    friend bool operator==(const ReadError&, const ReadError&) = default;
};

const char* read_error_kind_name(ReadErrorKind kind) noexcept;

}  // namespace vorlamen::vault
