/*
 * Checks both directions of the handshake: JSON text from the extension is read into one of the
 * ExtensionFrame variants or gives a FrameReadError, and an AppFrame is written out as JSON. The
 * reader is tried on a folder of files and on tables of bodies, the writer against exact text.
 * Each row is a call of its own, named through SCOPED_TRACE when it fails.
 */
#include "bridge/handshake_frames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "vault/base/encoding.h"

namespace vorlamen::bridge {
namespace {

// Opens in binary mode, so the bytes arrive as they are in the file. A file that can't be opened
// gives an empty string, which the reader takes as malformed.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The seed files: "good_*" read as a frame, every other name says what is wrong with it.
TEST(ExtensionFrameReader, SeedFiles) {
    const std::filesystem::path folder =
        std::filesystem::path(VORLAMEN_BRIDGE_TEST_DATA) / "handshake";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().native();
        SCOPED_TRACE(name);
        ++files;
        const auto frame = read_extension_frame(read_file(entry.path()));
        EXPECT_EQ(frame.has_value(), name.starts_with("good_"));
    }
    // Without this an empty folder would pass, since the loop would have checked nothing.
    EXPECT_GT(files, 0u);
}

TEST(ExtensionFrameReader, Positive) {
    const std::string nonce = vault::encode_base64(vault::Bytes(32, 1));
    struct Row {
        const char* name;
        std::string body;
        ExtensionFrame expected;
    };
    const Row rows[] = {
        {"type not first, no notices",
         R"({"nonce":")" + nonce + R"(","type":"hello","pairing":"ab"})",
         Hello{"ab", nonce, false}},
        {"notices true", R"({"type":"hello","pairing":"ab","nonce":"n","notices":true})",
         Hello{"ab", "n", true}},
        {"extra key", R"({"type":"pair_start","client":"C","commitment":"x","foo":"bar"})",
         PairStart{"C", "x"}},
        {"keys of another variant",
         R"({"type":"pair_reveal","public_key":"p","nonce":"n","client":1})", PairReveal{"p", "n"}},
        {"sealed", R"({"type":"sealed","data":"AAAA"})", Sealed{"AAAA"}},
        {"escapes in a string", R"({"type":"pair_start","client":"a\"b\u00e9","commitment":"x"})",
         PairStart{"a\"b\xc3\xa9", "x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto frame = read_extension_frame(row.body);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(*frame, row.expected);
    }
}

TEST(ExtensionFrameReader, Negative) {
    struct Row {
        const char* name;
        std::string body;
        FrameReadError expected;
    };
    // The table pins which error each fault gives. A type of null is UnknownType, not WrongType;
    // notices may be left out but may not be null; pair_done is a frame the app sends, so this
    // reader doesn't know it. The deep row puts 127 arrays inside the object, 128 levels in all.
    const Row rows[] = {
        {"empty body", "", FrameReadError::Malformed},
        {"not JSON", "hello", FrameReadError::Malformed},
        {"trailing text", R"({"type":"sealed","data":""} x)", FrameReadError::Malformed},
        {"not an object", R"(["sealed"])", FrameReadError::NotObject},
        {"missing type", R"({"data":""})", FrameReadError::NoType},
        {"type twice", R"({"type":"sealed","type":"hello","data":""})",
         FrameReadError::RepeatedKey},
        {"unknown variant", R"({"type":"pair_done","data":""})", FrameReadError::UnknownType},
        {"type not a string", R"({"type":null,"data":""})", FrameReadError::UnknownType},
        {"no data", R"({"type":"sealed"})", FrameReadError::MissingKey},
        {"notices null", R"({"type":"hello","pairing":"a","nonce":"n","notices":null})",
         FrameReadError::WrongType},
        {"client a number", R"({"type":"pair_start","client":1,"commitment":"x"})",
         FrameReadError::WrongType},
        {"two clients", R"({"type":"pair_start","client":"a","client":"b","commitment":"x"})",
         FrameReadError::RepeatedKey},
        {"data an array", R"({"type":"sealed","data":["x"]})", FrameReadError::WrongType},
        {"too deep",
         R"({"type":"sealed","data":"","x":)" + std::string(127, '[') + std::string(127, ']') + "}",
         FrameReadError::TooDeep},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto frame = read_extension_frame(row.body);
        ASSERT_FALSE(frame.has_value());
        EXPECT_EQ(frame.error(), row.expected);
    }
}

TEST(ExtensionFrameReader, SkipsUnknownValuesAtTheDepthLimit) {
    // One object and 126 arrays make 127 levels, the deepest that is still read; the "too deep"
    // row above has one more.
    const std::string just_enough =
        R"({"type":"sealed","data":"","x":)" + std::string(126, '[') + std::string(126, ']') + "}";
    EXPECT_TRUE(read_extension_frame(just_enough).has_value());
}

TEST(AppFrameWriter, CompactWithTheTagFirst) {
    struct Row {
        const char* name;
        AppFrame frame;
        std::string expected;
    };
    // The whole text is compared, so the order of keys and the absence of blanks are fixed, and
    // the characters +, / and = in sealed data must come out unescaped.
    const Row rows[] = {
        {"pair_reply", PairReply{"PK", "N"},
         R"({"type":"pair_reply","public_key":"PK","nonce":"N"})"},
        {"pair_done", PairDone{"id", "P"}, R"({"type":"pair_done","pairing":"id","proof":"P"})"},
        {"pair_rejected", PairRejected{}, R"({"type":"pair_rejected"})"},
        {"hello_reply", HelloReply{"N"}, R"({"type":"hello_reply","nonce":"N"})"},
        {"unknown_pairing", UnknownPairing{}, R"({"type":"unknown_pairing"})"},
        {"sealed", SealedReply{"D+/="}, R"({"type":"sealed","data":"D+/="})"},
        {"app_unavailable", AppUnavailable{}, R"({"type":"app_unavailable"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(write_app_frame(row.frame), row.expected);
    }
}

}  // namespace
}  // namespace vorlamen::bridge
