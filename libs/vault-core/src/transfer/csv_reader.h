#pragma once

// The split of CSV text into records, over libcsv. The settings are RFC 4180's: "," between
// fields, '"' around a field that holds commas, quotes (doubled) or line breaks, records ending at
// CR, LF or CR LF, blank lines skipped. Strict: an unterminated quoted field, text after a closing
// quote and a quote inside an unquoted field are malformed. Nothing is trimmed.
//
// Field bytes are secrets. libcsv's field buffer grows through a wiping pair of allocation
// functions (geometric growth, every abandoned block wiped), and the bytes of each record are
// held in a wiping buffer that is cleared after the record has been handed over.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vault/base/secret.h"

namespace vorlamen::vault::transfer_detail {

// The input is fed to libcsv in slices of this size.
inline constexpr std::size_t csv_feed_bytes = 8192;

// One record's fields, borrowed until the handler returns.
class CsvRow {
  public:
    explicit CsvRow(const std::vector<std::string_view>& fields) noexcept : fields_(fields) {}

    std::size_t size() const noexcept { return fields_.size(); }
    // The field at `index`, or an empty text past the record's end.
    std::string_view field(std::size_t index) const noexcept {
        return index < fields_.size() ? fields_[index] : std::string_view();
    }

  private:
    const std::vector<std::string_view>& fields_;
};

// Receives the records in order; returning false ends the reading there.
class CsvRowHandler {
  public:
    virtual ~CsvRowHandler() = default;
    virtual bool on_row(const CsvRow& row) = 0;
};

enum class CsvStatus : std::uint8_t {
    Complete,   // every record was handed over
    Stopped,    // the handler ended the reading
    Malformed,  // the text breaks the CSV syntax (or libcsv ran out of memory) after the records
                // handed over so far
};

// Splits `text` into records and hands each one to `handler`. An exception of the handler leaves
// this function once libcsv has been released.
[[nodiscard]] CsvStatus read_csv_records(std::string_view text, CsvRowHandler& handler);

// The pair of allocation functions libcsv's field buffer is given. A block is a secret buffer whose
// header, before the bytes handed out, leads back to it: a request within its size keeps the
// block, a larger one grows it to at least twice its size (the old bytes wiped), and freeing wipes
// it whole. Null when memory runs out, as realloc; `block` is then unchanged.
[[nodiscard]] void* csv_field_realloc(void* block, std::size_t size) noexcept;
void csv_field_free(void* block) noexcept;

}  // namespace vorlamen::vault::transfer_detail
