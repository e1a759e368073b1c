#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::command::form {

// The countries a phone number can belong to: the regions with a flag image, in code order.
inline constexpr std::size_t country_count = 245;

// One country: its two upper-case letters and its standard display names, generated at build
// time from ICU's locale data.
struct CountryEntry {
    std::string_view code;
    std::string_view english;
    std::string_view portuguese;  // Brazilian Portuguese
};

// The table, AC to ZW.
[[nodiscard]] std::span<const CountryEntry, country_count> country_table() noexcept;

enum class CountryNameLanguage : std::uint8_t { English, Portuguese };

// One row of the phone country picker.
struct CountryRow {
    std::string code;
    std::string name;  // in the language asked for
    std::uint16_t calling_code = 0;
    friend bool operator==(const CountryRow&, const CountryRow&) = default;
};

// The rank a kept row sorts by first: the code or the whole calling code typed, the name
// beginning with the query, anything else.
enum class CountryRank : std::uint8_t { Exact = 0, NameStart = 1, Other = 2 };

// The picker's rows for a search text (any bytes). The query is trimmed of white space and
// folded for search (accents and case ignored, on ICU 72's Unicode 15 data); a row is kept when the
// query is empty, its folded name contains the query, the query is its code in any ASCII case, or
// the query without its leading "+" signs is all ASCII digits and begins its calling code. Rows are
// ordered by rank, then folded name in byte order, then table position. A country without numbering
// metadata is left out. The rows are built anew on every call; only the names' folded forms are
// kept.
[[nodiscard]] std::vector<CountryRow> phone_country_rows(std::string_view query,
                                                         CountryNameLanguage language);

// The table position of a code (exact bytes, upper case), or `country_count` when it has none.
[[nodiscard]] std::size_t country_position(std::string_view code) noexcept;

// The folded names of the table in one language, in table order; folded once per process.
[[nodiscard]] std::span<const std::string, country_count> folded_country_names(
    CountryNameLanguage language);

namespace detail {
// The generated names, in table order.
extern const std::array<CountryEntry, country_count> country_entries;
}  // namespace detail

}  // namespace vorlamen::command::form
