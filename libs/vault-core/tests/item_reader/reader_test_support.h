#pragma once

// Helpers of the item reader tests: items around a content or a field, and reading one text on
// both paths.

#include <gtest/gtest.h>

#include <expected>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "vault/item_reader/item_reader.h"
#include "vault/item_reader/json_value.h"

namespace vorlamen::vault::testing {

inline constexpr std::string_view test_id = "0f1e2d3c-4b5a-4968-8776-655443322110";

// The smallest item text with `content` as its content and `extra` members added at the end.
inline std::string item_with_content(std::string_view content, std::string_view extra = "") {
    std::string text = "{\"id\":\"";
    text.append(test_id);
    text.append("\",\"title\":\"t\",\"content\":");
    text.append(content);
    text.append(",\"created_at\":1,\"updated_at\":2");
    if (!extra.empty()) {
        text.push_back(',');
        text.append(extra);
    }
    text.push_back('}');
    return text;
}

// A secure note item with `members` added after the required ones.
inline std::string note_with(std::string_view members) {
    return item_with_content("{\"kind\":\"secure_note\"}", members);
}

// A content object of `kind` with `members` after the kind.
inline std::string content_of(std::string_view kind, std::string_view members = "") {
    std::string text = "{\"kind\":\"";
    text.append(kind);
    text.push_back('"');
    if (!members.empty()) {
        text.push_back(',');
        text.append(members);
    }
    text.push_back('}');
    return text;
}

inline std::expected<Item, ReadError> read_value_path(std::string_view text) {
    auto value = parse_json_value(text);
    if (!value) {
        return std::unexpected(value.error());
    }
    return read_item_value(std::move(*value));
}

// Reads `text` on both paths and checks that they agree: the same item, or the same failure kind
// (the value path without a position).
inline std::expected<Item, ReadError> read_both(std::string_view text) {
    auto from_text = read_item_json(text);
    auto from_value = read_value_path(text);
    EXPECT_EQ(from_text.has_value(), from_value.has_value()) << text;
    if (from_text && from_value) {
        EXPECT_TRUE(*from_text == *from_value) << text;
    } else if (!from_text && !from_value) {
        EXPECT_EQ(from_text.error().kind, from_value.error().kind)
            << text << "\n"
            << from_text.error().debug() << "\n"
            << from_value.error().debug();
        EXPECT_TRUE(from_text.error().line.has_value());
        EXPECT_FALSE(from_value.error().line.has_value());
    }
    return from_text;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string reader_data(std::string_view name) {
    return read_file(std::string(VORLAMEN_READER_DATA_DIR) + "/" + std::string(name));
}

// An item of kind login whose content holds `members`.
inline std::string login_with(std::string_view members) {
    return item_with_content(content_of("login", members));
}

}  // namespace vorlamen::vault::testing
