/*
 * Turns a picker search into country rows by scanning the country table, ranking the matches and
 * sorting them. The table, the folded names and the calling codes are parallel arrays, so one
 * index means the same country in all three. Folded names and calling codes are computed on first
 * use and kept in function statics, which later searches only read.
 */
#include "command/form/model/country_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <numeric>

#include "vault/base/search_fold.h"
#include "vault/base/unicode.h"
#include "vault/model/phone.h"

namespace vorlamen::command::form {

namespace {

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Empty text does not count as digits: otherwise a lone "+" would leave an empty prefix, which
// begins every calling code.
bool all_ascii_digits(std::string_view text) noexcept {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Folded with the search folding of the list, on ICU 72's Unicode 15 data.
std::array<std::string, country_count> fold_names(CountryNameLanguage language) {
    std::array<std::string, country_count> folded;
    const auto table = country_table();
    for (std::size_t i = 0; i < country_count; ++i) {
        const auto& entry = table[i];
        const auto name =
            language == CountryNameLanguage::Portuguese ? entry.portuguese : entry.english;
        // The view belongs to a temporary that ends with this statement, so the text is copied
        // out.
        folded[i] = std::string(vault::fold_for_search(name).view());
    }
    return folded;
}

// A country's calling code and its decimal text.
struct CallingCode {
    bool present = false;
    std::uint16_t code = 0;
    std::uint8_t length = 0;
    std::array<char, 5> digits{};
    [[nodiscard]] std::string_view text() const noexcept { return {digits.data(), length}; }
};

// Every country's calling code, read from the phone metadata once: a keystroke asks for all of
// them, and a metadata look-up costs far more than the row it keeps.
const std::array<CallingCode, country_count>& calling_codes() {
    // The initializer runs once, even when several threads make the first call together.
    static const auto codes = [] {
        std::array<CallingCode, country_count> made{};
        const auto table = country_table();
        for (std::size_t i = 0; i < country_count; ++i) {
            const auto code = vault::country_calling_code_of(table[i].code);
            // A skipped country keeps its default entry, whose present flag is false, and gets no
            // row. The bound also makes the cast lossless and ensures the five-character buffer
            // suffices, since the largest value is 65535.
            if (!code || *code > 0xFFFF) {
                continue;
            }
            CallingCode& entry = made[i];
            entry.present = true;
            entry.code = static_cast<std::uint16_t>(*code);
            const auto written = std::to_chars(entry.digits.data(),
                                               entry.digits.data() + entry.digits.size(), *code);
            entry.length = static_cast<std::uint8_t>(written.ptr - entry.digits.data());
        }
        return made;
    }();
    return codes;
}

}  // namespace

std::span<const CountryEntry, country_count> country_table() noexcept {
    return detail::country_entries;
}

std::size_t country_position(std::string_view code) noexcept {
    const auto table = country_table();
    // The binary search holds only while the table is sorted by code in byte order. A code past
    // the last entry yields the end iterator, which is tested before it is read.
    const auto it = std::ranges::lower_bound(table, code, {}, &CountryEntry::code);
    if (it == table.end() || it->code != code) {
        return country_count;
    }
    return static_cast<std::size_t>(it - table.begin());
}

std::span<const std::string, country_count> folded_country_names(CountryNameLanguage language) {
    // Both languages are folded on the first call, whichever one it asks for.
    static const auto english = fold_names(CountryNameLanguage::English);
    static const auto portuguese = fold_names(CountryNameLanguage::Portuguese);
    return language == CountryNameLanguage::Portuguese ? portuguese : english;
}

std::vector<CountryRow> phone_country_rows(std::string_view query, CountryNameLanguage language) {
    // Owns the text that t and digits view, so it must outlive both.
    const auto folded_query = vault::fold_for_search(vault::trim(query));
    const std::string_view t = folded_query.view();
    std::string_view digits = t;
    // "+55" leaves "55" in digits, while t keeps the plus for the name and code tests.
    while (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    const bool by_calling_code = all_ascii_digits(digits);

    const auto table = country_table();
    const auto names = folded_country_names(language);
    const auto& codes = calling_codes();
    struct Kept {
        CountryRank rank;
        std::size_t position;
        std::uint16_t calling_code;
    };
    // On the stack: a keystroke keeps at most every country, and needs no heap for it.
    std::array<Kept, country_count> kept;
    std::size_t kept_count = 0;
    for (std::size_t i = 0; i < country_count; ++i) {
        const std::string_view name = names[i];
        // The query is folded but the table's codes are upper case, so "br" has to equal "BR"
        // here.
        const bool code_typed = ascii_equal_ignoring_case(t, table[i].code);
        const bool by_text = t.empty() || code_typed || name.find(t) != std::string_view::npos;
        if (!by_text && !by_calling_code) {
            continue;  // no calling code can keep it, so the metadata is not asked
        }
        const CallingCode& code = codes[i];
        if (!code.present) {
            continue;
        }
        const std::string_view calling = code.text();
        if (!by_text && !calling.starts_with(digits)) {
            continue;
        }
        CountryRank rank = CountryRank::Other;
        // Typing "35" keeps a country with calling code 351 as Other; typing "351" makes it Exact.
        if (code_typed || (by_calling_code && calling == digits)) {
            rank = CountryRank::Exact;
        } else if (name.starts_with(t)) {
            // Every name starts with the empty text, so an empty query ranks all rows alike and
            // leaves them in name order.
            rank = CountryRank::NameStart;
        }
        // Elements from kept_count onward stay uninitialized, so the sort and the row loop must
        // stop there.
        kept[kept_count++] = {rank, i, code.code};
    }
    // The position makes the order total, so any sort gives the one order there is (and this one
    // takes no buffer).
    std::sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(kept_count),
              [&](const Kept& a, const Kept& b) {
                  if (a.rank != b.rank) {
                      return a.rank < b.rank;
                  }
                  const int by_name = names[a.position].compare(names[b.position]);
                  if (by_name != 0) {
                      return by_name < 0;
                  }
                  return a.position < b.position;
              });

    std::vector<CountryRow> rows;
    rows.reserve(kept_count);
    for (std::size_t n = 0; n < kept_count; ++n) {
        const Kept& k = kept[n];
        const auto& entry = table[k.position];
        rows.push_back({std::string(entry.code),
                        std::string(language == CountryNameLanguage::Portuguese ? entry.portuguese
                                                                                : entry.english),
                        k.calling_code});
    }
    return rows;
}

}  // namespace vorlamen::command::form
