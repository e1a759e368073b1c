/*
 * Reads vector files and hex text for the crypto tests. Problems are reported through ADD_FAILURE,
 * which marks the running test as failed but does not stop it, so each function still returns a
 * usable, possibly empty, value.
 */
#include "vector_file.h"
#include "vault/base/ascii.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

namespace vorlamen::vault::testing {
namespace {

std::string trim_ascii(std::string_view text) {
    // The cast is needed because std::isspace is undefined for negative values, which a plain char
    // can hold.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::ifstream open_vectors(const std::string& relative_path) {
    const std::string path = std::string(VORLAMEN_CRYPTOGRAPHY_VECTORS) + "/" + relative_path;
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path << " (package python3-cryptography-vectors)";
    }
    // A stream that failed to open is returned as it is; the callers' getline loops then end at
    // once and yield an empty list.
    return in;
}

}  // namespace

Bytes from_hex(std::string_view hex) {
    Bytes out;
    if (hex.size() % 2 != 0) {
        ADD_FAILURE() << "odd hex length " << hex.size();
        return {};
    }
    // Each pair gives one byte, so "2f" becomes 2 * 16 + 15 = 47. A bad digit discards the bytes
    // already read.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = vault::ascii_hex_value(hex[i]);
        const int low = vault::ascii_hex_value(hex[i + 1]);
        if (high < 0 || low < 0) {
            ADD_FAILURE() << "bad hex at " << i;
            return {};
        }
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

std::vector<VectorRecord> read_vector_records(const std::string& relative_path) {
    std::ifstream in = open_vectors(relative_path);
    std::vector<VectorRecord> records;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Splits at the first '=', so a value may contain more of them. Lines without one, such as
        // section headings, are skipped.
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string name = trim_ascii(std::string_view(line).substr(0, equals));
        const std::string value = trim_ascii(std::string_view(line).substr(equals + 1));
        // The second condition gives names that come before any COUNT line a record to go into. A
        // name repeated within a record overwrites the earlier value.
        if (name == "COUNT" || records.empty()) {
            records.emplace_back();
        }
        records.back()[name] = value;
    }
    return records;
}

std::vector<std::string> read_vector_lines(const std::string& relative_path) {
    std::ifstream in = open_vectors(relative_path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace vorlamen::vault::testing
