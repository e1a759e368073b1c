/*
 * Merges each source into one entry per locale and answers key lookups from those entries.
 * Construction does the parsing; after that, lookups only read, and they try a locale's JSON texts
 * before its packed ones. A shared instance over the built-in sources is made on the first
 * request.
 */
#include "base/i18n/backend.h"

#include <algorithm>

namespace vorlamen::i18n {

TranslationBackend::TranslationBackend(std::span<const LocaleSource> sources) {
    for (const LocaleSource& source : sources) {
        // A locale listed twice reuses its entry, as `find` stops at the first match. A later
        // table that reads replaces the earlier one whole; one that fails leaves it in place.
        auto same = std::find_if(locales_.begin(), locales_.end(), [&](const Tables& tables) {
            return tables.locale == source.locale;
        });
        Tables& tables = same != locales_.end() ? *same : locales_.emplace_back();
        tables.locale = source.locale;
        if (auto packed = load_packed_table(source.packed)) {
            tables.packed = std::move(packed->entries);
        }
        if (auto pairs = read_json_tables(source.json)) {
            // The old views point into the old pairs, so they are dropped before those pairs are
            // replaced.
            tables.from_json.clear();
            tables.json_pairs = std::move(*pairs);
            tables.from_json.reserve(tables.json_pairs.size());
            for (const auto& [key, value] : tables.json_pairs) {
                tables.from_json.insert_or_assign(key, value);
            }
        }
    }
}

std::optional<std::string_view> TranslationBackend::find(std::string_view locale,
                                                         std::string_view key) const noexcept {
    for (const Tables& tables : locales_) {
        if (tables.locale != locale) {
            continue;
        }
        // An empty JSON text still counts as found, so the packed text does not stand in for it.
        if (const auto text = tables.from_json.find(key); text != tables.from_json.end()) {
            return text->second;
        }
        if (const auto text = tables.packed.find(key); text != tables.packed.end()) {
            return text->second;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

TranslationBackend build_translation_backend(std::span<const LocaleSource> sources) {
    return TranslationBackend(sources);
}

const TranslationBackend& translation_backend() {
    static const TranslationBackend backend(builtin_locale_sources());
    return backend;
}

}  // namespace vorlamen::i18n
