#pragma once

// Loading of the JSON case files the web tests read.

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace vorlamen::vault::testing {

// JavaScript strings may hold lone surrogates ("\uD800"), which the URL API reads as U+FFFD
// (USVString conversion). JSON readers refuse them, so such escapes become "\uFFFD" first.
inline std::string replace_lone_surrogates(const std::string& text) {
    auto surrogate_at = [&text](std::size_t i) -> int {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') {
            return 0;
        }
        const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
        const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 3])));
        if (a != 'd') {
            return 0;
        }
        if (b >= '8' && b <= 'b') {
            return 1;  // high
        }
        if (b >= 'c' && b <= 'f') {
            return 2;  // low
        }
        return 0;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out.append(text, i, 2);
            i += 2;
            continue;
        }
        const int kind = surrogate_at(i);
        if (kind == 1 && surrogate_at(i + 6) == 2) {
            out.append(text, i, 12);
            i += 12;
        } else if (kind != 0) {
            out += "\\uFFFD";
            i += 6;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

// The parsed file, or nothing when it cannot be read or is not JSON.
inline std::optional<nlohmann::json> load_json_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto json = nlohmann::json::parse(replace_lone_surrogates(text.str()), nullptr, false);
    if (json.is_discarded()) {
        return std::nullopt;
    }
    return json;
}

}  // namespace vorlamen::vault::testing
