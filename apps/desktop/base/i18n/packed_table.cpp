/*
 * Reads and writes a table of length-prefixed texts. Reading moves a single cursor forward: the
 * entry count, then for each entry both lengths, the key and the value. Every step is checked
 * against the bytes left, and the first failure ends the read with an error. Entries are views
 * into the input, so no text is copied. For example, "1;1,2;abc" reads as one entry, "a" with the
 * value "bc", and 9 bytes read.
 */
#include "base/i18n/packed_table.h"

#include <algorithm>
#include <optional>

namespace vorlamen::i18n {
namespace {

// A forward cursor over borrowed bytes. `at_` never exceeds the size, which keeps the subtractions
// below from wrapping around.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // Digits up to `end_mark`, which is consumed.
    std::expected<std::size_t, PackedTableError> number(char end_mark) {
        std::size_t value = 0;
        std::size_t digits = 0;
        while (true) {
            if (at_ >= bytes_.size()) {
                return std::unexpected(PackedTableError::PastEnd);
            }
            const char c = bytes_[at_++];
            if (c == end_mark) {
                break;
            }
            // The digit count rises only for a real digit, since `||` stops at the first true
            // test. Leading zeros count too, so "0000000001" is refused at its tenth digit.
            if (c < '0' || c > '9' || ++digits > max_packed_number_digits) {
                return std::unexpected(PackedTableError::BadNumber);
            }
            value = value * 10 + static_cast<std::size_t>(c - '0');
        }
        // The end mark came first, as in ",5;" where the key length is empty.
        if (digits == 0) {
            return std::unexpected(PackedTableError::BadNumber);
        }
        return value;
    }

    std::optional<std::string_view> take(std::size_t count) {
        // Comparing with the bytes left, rather than adding `count` to `at_`, leaves no sum that
        // could overflow.
        if (count > bytes_.size() - at_) {
            return std::nullopt;
        }
        const std::string_view part = bytes_.substr(at_, count);
        at_ += count;
        return part;
    }

    std::size_t position() const noexcept { return at_; }
    std::size_t remaining() const noexcept { return bytes_.size() - at_; }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Every entry takes at least "0,0;", so a count beyond that cannot be real; reserving for it
// would let a short input ask for a huge allocation.
constexpr std::size_t min_entry_bytes = 4;

}  // namespace

std::string_view describe(PackedTableError error) noexcept {
    switch (error) {
        case PackedTableError::BadNumber:
            return "a length in the packed table isn't a number of at most nine digits";
        case PackedTableError::PastEnd:
            return "an entry of the packed table runs past its end";
    }
    return "the packed table is malformed";
}

std::expected<PackedTable, PackedTableError> load_packed_table(std::string_view bytes) {
    Reader reader(bytes);
    const auto count = reader.number(';');
    if (!count) {
        return std::unexpected(count.error());
    }
    // With "5;0,0;" four bytes remain after the count, room for one entry, so a count of 5 fails
    // before anything is reserved.
    if (*count > reader.remaining() / min_entry_bytes) {
        return std::unexpected(PackedTableError::PastEnd);
    }
    PackedTable table;
    table.entries.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) {
        // Both lengths stand before both texts, so the two numbers must be read before either
        // `take`.
        const auto key_bytes = reader.number(',');
        if (!key_bytes) {
            return std::unexpected(key_bytes.error());
        }
        const auto value_bytes = reader.number(';');
        if (!value_bytes) {
            return std::unexpected(value_bytes.error());
        }
        const auto key = reader.take(*key_bytes);
        if (!key) {
            return std::unexpected(PackedTableError::PastEnd);
        }
        const auto value = reader.take(*value_bytes);
        if (!value) {
            return std::unexpected(PackedTableError::PastEnd);
        }
        table.entries.insert_or_assign(*key, *value);
    }
    table.bytes_read = reader.position();
    return table;
}

std::string write_packed_table(std::vector<std::pair<std::string, std::string>> pairs) {
    // Sorting makes the output independent of the order in which the pairs came.
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = std::to_string(pairs.size());
    out += ';';
    for (const auto& [key, value] : pairs) {
        // `size` counts bytes, not characters, matching what `take` consumes on reading.
        out += std::to_string(key.size());
        out += ',';
        out += std::to_string(value.size());
        out += ';';
        out += key;
        out += value;
    }
    return out;
}

}  // namespace vorlamen::i18n
