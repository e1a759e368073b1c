#include "shell/i18n/backend.h"

#include "shell/i18n/json_tables.h"

namespace vorlamen::i18n {

TranslationBackend::TranslationBackend(std::span<const LocaleSource> sources) {
    for (const LocaleSource& source : sources) {
        Tables& tables = locales_[std::string(source.locale)];
        if (auto packed = load_packed_table(source.packed)) {
            tables.packed = std::move(packed->entries);
        }
        if (auto pairs = read_json_tables(source.json)) {
            tables.from_json.reserve(pairs->size());
            for (auto& [key, value] : *pairs) {
                tables.from_json.insert_or_assign(std::move(key), std::move(value));
            }
        }
    }
}

std::optional<std::string_view> TranslationBackend::find(std::string_view locale,
                                                         std::string_view key) const noexcept {
    const auto tables = locales_.find(locale);
    if (tables == locales_.end()) {
        return std::nullopt;
    }
    if (const auto text = tables->second.from_json.find(key);
        text != tables->second.from_json.end()) {
        return std::string_view(text->second);
    }
    if (const auto text = tables->second.packed.find(key); text != tables->second.packed.end()) {
        return text->second;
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
