#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorlamen::i18n {

// The packed form of one translation table, all numbers unsigned decimal ASCII, all lengths in
// bytes:
//   N ";"                      the number of entries
//   then N times: K "," V ";"  the lengths of this entry's key and value,
//                 key, value   K bytes of key, then V bytes of value, with no separator.
// The writer sorts the entries by the bytes of their keys; the reader takes any order.

// Longest number a packed table may hold: nine digits keep every sum below 2^32.
inline constexpr std::size_t max_packed_number_digits = 9;

// Key to value; both borrow the bytes the table was read from. The standard string hash serves:
// the tables are built into the program, not outside input.
using BorrowedTable = std::unordered_map<std::string_view, std::string_view>;

struct PackedTable {
    BorrowedTable entries;
    // Bytes read up to the end of the last entry; anything after it is not part of the table.
    std::size_t bytes_read = 0;
};

enum class PackedTableError {
    BadNumber,  // a number with no digits, a non-digit or more than nine digits
    PastEnd,    // an entry, or its lengths, run past the end of the bytes
};

[[nodiscard]] std::string_view describe(PackedTableError error) noexcept;

// Reads a packed table. The result borrows `bytes`, which must outlive it. A key that occurs
// twice keeps its later value. Never reads outside `bytes`; any malformed number or entry gives
// the error and no table.
[[nodiscard]] std::expected<PackedTable, PackedTableError> load_packed_table(
    std::string_view bytes);

// Writes `pairs` in the packed form, sorted by key bytes. The keys must be unique.
[[nodiscard]] std::string write_packed_table(
    std::vector<std::pair<std::string, std::string>> pairs);

}  // namespace vorlamen::i18n
