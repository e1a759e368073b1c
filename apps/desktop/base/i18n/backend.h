#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/i18n/json_tables.h"
#include "base/i18n/packed_table.h"

namespace vorlamen::i18n {

// One locale's translations as the program carries them: the JSON text and the packed table
// made from it at build time. Both must outlive the backend that reads them (the built-in ones
// are static).
struct LocaleSource {
    std::string_view locale;
    std::string_view json;
    std::string_view packed;
};

// The built-in sources: "en", then "pt-BR".
[[nodiscard]] std::span<const LocaleSource> builtin_locale_sources() noexcept;

// Every locale's tables: the texts read from its JSON (owned copies), and the packed table
// (borrowing its bytes) for keys the JSON table lacks. Read-only once built, so any thread may
// look up.
class TranslationBackend {
  public:
    // Reads each source. A JSON text or packed table that does not read counts as empty, so
    // building never fails.
    explicit TranslationBackend(std::span<const LocaleSource> sources);

    // The text of `key` in the table of `locale` itself (no fallback); none when that locale has
    // no table or its table lacks the key. The view lives as long as the backend.
    [[nodiscard]] std::optional<std::string_view> find(std::string_view locale,
                                                       std::string_view key) const noexcept;

  private:
    struct Tables {
        std::string locale;
        // The pairs read from the JSON text; `from_json` borrows them, so they never change
        // once built (moving the vector keeps its elements where they are).
        TablePairs json_pairs;
        BorrowedTable from_json;
        BorrowedTable packed;
    };
    // A handful of locales: a linear search beats hashing the locale.
    std::vector<Tables> locales_;
};

// A backend over `sources`.
[[nodiscard]] TranslationBackend build_translation_backend(std::span<const LocaleSource> sources);

// The backend over the built-in sources, built on first use (concurrent first callers wait for
// the one build) and kept until the program ends.
[[nodiscard]] const TranslationBackend& translation_backend();

}  // namespace vorlamen::i18n
