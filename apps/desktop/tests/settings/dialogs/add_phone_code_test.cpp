/*
 * Checks the add-device link and the QR code made from it. Links are built from an e-mail, an
 * optional name and a fixed sixteen-byte key, and compared as text. The grid made from one link is
 * written as a picture and read back by zbarimg, so a separate program judges the encoder. Further
 * tests pin the pixel layout, the longest text a grid can take and the zeroing of released memory.
 */
#include "settings/dialogs/add_phone_code.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "vault/testing/released_blocks.h"

namespace vorlamen::settings {
namespace {

constexpr std::array<std::uint8_t, 16> key_bytes = {1, 2,  3,  4,  5,  6,  7,  8,
                                                    9, 10, 11, 12, 13, 14, 15, 16};

std::string link_of(std::string_view email, std::optional<std::string_view> name) {
    // The link is a temporary that ends with this statement, so its text is copied out rather than
    // handed back as a view.
    return std::string(add_device_link(email, name, key_bytes).view());
}

std::string key_pair(const std::string& link) {
    const auto at = link.rfind("&key=");
    return at == std::string::npos ? std::string{} : link.substr(at + 5);
}

TEST(AddDeviceLink, PairsTrimmedAndEncoded) {
    struct Case {
        std::string_view email;
        std::optional<std::string_view> name;
        std::string_view start;
    };
    const std::vector<Case> cases = {
        {"  a+b@example.com ", "Ana Lima",
         "vorlamen://add-device?email=a%2Bb%40example.com&name=Ana+Lima&key="},
        {"a@b.c", "   ", "vorlamen://add-device?email=a%40b.c&key="},
        {"a@b.c", std::nullopt, "vorlamen://add-device?email=a%40b.c&key="},
        {"", std::nullopt, "vorlamen://add-device?email=&key="},
        {"x@y.z", "\u2003Jos\u00e9\u00a0",
         "vorlamen://add-device?email=x%40y.z&name=Jos%C3%A9&key="},
        {"*-._~!", "a&b=c", "vorlamen://add-device?email=*-._%7E%21&name=a%26b%3Dc&key="},
    };
    for (const Case& c : cases) {
        const std::string link = link_of(c.email, c.name);
        EXPECT_TRUE(link.starts_with(c.start)) << link;
        // The key takes 33 characters: "V1-" is 3, the first group 6, and four groups of a dash
        // and five characters make 24. An equal length also proves that nothing follows the key.
        EXPECT_EQ(link.size(), c.start.size() + 33) << link;
        // Each character stands for five bits: bytes 1, 2, 3, 4, 5 split into 0, 4, 1, 0, 6, 1, 0,
        // 5, the start of this text.
        EXPECT_EQ(key_pair(link), "V1-041061-050R3-GG28A-1C60T-3GF20") << link;
    }
}

// The expected numbers follow from a 248 px canvas and a quiet zone of 4 modules on each side. For
// 25 modules, 248 / 33 gives 7 px, the side is 33 * 7 = 231, and half of the remaining 17 px
// rounds up to 9. A module never drops below 1 px, so 300 modules overflow the canvas and the
// corner turns negative.
TEST(QrDrawing, ModuleSizeSideAndCentredCorner) {
    EXPECT_EQ(qr_drawing(25), (QrDrawing{.module = 7, .side = 231, .corner = 9}));
    EXPECT_EQ(qr_drawing(53), (QrDrawing{.module = 4, .side = 244, .corner = 2}));
    EXPECT_EQ(qr_drawing(177), (QrDrawing{.module = 1, .side = 185, .corner = 32}));
    EXPECT_EQ(qr_drawing(300), (QrDrawing{.module = 1, .side = 308, .corner = -30}));
}

// The grid as a PGM picture, 4 px a module with its quiet zone, for an independent decoder.
std::filesystem::path write_pgm(const QrCode& code) {
    const std::size_t scale = 4;
    const std::size_t side = (code.width + 8) * scale;
    const auto path = std::filesystem::temp_directory_path() /
                      ("vorlamen-qr-" + std::to_string(::getpid()) + ".pgm");
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << side << ' ' << side << "\n255\n";
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            const std::size_t r = y / scale;
            const std::size_t c = x / scale;
            // This must be tested before the grid is read: r and c are unsigned, so r - 4 in the
            // quiet zone would wrap to a huge index.
            const bool inside = r >= 4 && c >= 4 && r < code.width + 4 && c < code.width + 4;
            out.put(inside && code.dark(r - 4, c - 4) ? '\0' : '\xff');
        }
    }
    return path;
}

std::string zbar_decode(const std::filesystem::path& picture) {
    const std::string command = "zbarimg --raw -q '" + picture.string() + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        out += buffer.data();
    }
    ::pclose(pipe);
    // zbarimg ends its output with a newline that is not part of the link. When nothing could be
    // decoded the text stays empty and the comparison with the link fails.
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

TEST(QrCodeGrid, DecodesBackToTheLink) {
    const vault::SecretString link = add_device_link("a+b@example.com", "Ana Lima", key_bytes);
    const std::optional<QrCode> code = encode_qr_code(link);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->modules.size(), code->width * code->width);
    EXPECT_EQ((code->width - 17) % 4, 0U);  // a full QR version, never Micro
    const auto picture = write_pgm(*code);
    EXPECT_EQ(zbar_decode(picture), link.view());
    std::filesystem::remove(picture);
}

TEST(QrCodeGrid, LevelMSmallestVersion) {
    // 20 bytes fit version 1 at level M (up to 14 bytes) no more; version 2 holds 26.
    EXPECT_EQ(encode_qr_code(vault::SecretString("abcdefghijklmn"))->width, 21U);
    EXPECT_EQ(encode_qr_code(vault::SecretString("abcdefghijklmnopqrst"))->width, 25U);
}

TEST(QrCodeGrid, TooLongForVersionFortyGivesNone) {
    EXPECT_TRUE(encode_qr_code(vault::SecretString(std::string(2331, 'a'))).has_value());
    EXPECT_FALSE(encode_qr_code(vault::SecretString(std::string(2332, 'a'))).has_value());
    // 1200 bytes become 3600 characters, past the 2331 that still fit above.
    const std::string long_name(1200, '\xff');  // each byte grows to "%FF"
    EXPECT_FALSE(add_phone_code("a@b.c", long_name, key_bytes).has_value());
}

TEST(QrCodeGrid, EveryBufferIsWipedWhenDropped) {
    // Watching starts before the code is made, and the inner block drops the code before the
    // counts are read.
    vault::testing::ReleasedBlocks released;
    { const std::optional<QrCode> code = add_phone_code("a@b.c", "Ana", key_bytes); }
    EXPECT_GE(released.count(), 3U);  // the link, its terminated copy, the grid
    EXPECT_TRUE(released.all_zeroed());
}

}  // namespace
}  // namespace vorlamen::settings
