#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "shell/i18n/packed_table.h"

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
    using OwnedTable = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
    struct Tables {
        OwnedTable from_json;
        BorrowedTable packed;
    };
    std::unordered_map<std::string, Tables, TextHash, std::equal_to<>> locales_;
};

// A backend over `sources`.
[[nodiscard]] TranslationBackend build_translation_backend(std::span<const LocaleSource> sources);

// The backend over the built-in sources, built on first use (concurrent first callers wait for
// the one build) and kept until the program ends.
[[nodiscard]] const TranslationBackend& translation_backend();

}  // namespace vorlamen::i18n
