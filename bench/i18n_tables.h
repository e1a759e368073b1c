#pragma once

// Synthetic translation tables of the built-in tables' size: 1,891 keys per locale, "en" about
// 120 KB of JSON and "pt-BR" a little longer, some values with one placeholder; "pt-BR" lacks
// one key so that a lookup falls back to "en".

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "base/i18n/backend.h"
#include "base/i18n/packed_table.h"

namespace vorlamen::bench {

inline constexpr std::size_t synthetic_key_count = 1891;
inline constexpr const char* missing_in_portuguese = "area0.key1000";  // synthetic_key(1000)

inline std::string synthetic_key(std::size_t n) {
    return "area" + std::to_string(n % 40) + ".key" + std::to_string(n);
}

struct SyntheticTables {
    std::string en_json;
    std::string pt_json;
    std::string en_packed;
    std::string pt_packed;
    std::vector<i18n::LocaleSource> sources() const {
        return {{"en", en_json, en_packed}, {"pt-BR", pt_json, pt_packed}};
    }
};

inline SyntheticTables make_synthetic_tables() {
    nlohmann::ordered_json en = nlohmann::ordered_json::object();
    nlohmann::ordered_json pt = nlohmann::ordered_json::object();
    std::vector<std::pair<std::string, std::string>> en_pairs;
    std::vector<std::pair<std::string, std::string>> pt_pairs;
    for (std::size_t n = 0; n < synthetic_key_count; ++n) {
        const std::string key = synthetic_key(n);
        const std::string tail = n % 10 == 0 ? " for %{name}" : " in the list";
        const std::string en_text = "The text number " + std::to_string(n) + tail + " here";
        const std::string pt_text = "O texto número " + std::to_string(n) + tail + " aqui, sim";
        en[key] = en_text;
        en_pairs.emplace_back(key, en_text);
        if (key != missing_in_portuguese) {
            pt[key] = pt_text;
            pt_pairs.emplace_back(key, pt_text);
        }
    }
    SyntheticTables tables;
    tables.en_json = en.dump(2);
    tables.pt_json = pt.dump(2);
    tables.en_packed = i18n::write_packed_table(en_pairs);
    tables.pt_packed = i18n::write_packed_table(pt_pairs);
    return tables;
}

}  // namespace vorlamen::bench
