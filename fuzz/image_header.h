#pragma once

// The size a PNG or JPEG file declares in its header, read by a reader of its own rather than
// Qt's: PNG's IHDR chunk right after the signature (with its bit depth and colour type), or a
// JPEG's first frame header (SOF0 to SOF15, not DHT, JPG or DAC), found by walking the segments
// from the start-of-image marker. Also a GIF's logical screen, the PNGs an ICO file's entries
// hold, and the least a PNG takes decoded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorlamen::fuzz {

struct DeclaredSize {
    enum class Format { Png, Jpeg, Gif };
    Format format = Format::Png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A PNG's bits a sample and colour type (IHDR), where its header holds them.
    std::uint8_t bit_depth = 8;
    std::uint8_t colour_type = 0;
};

inline std::uint32_t big_endian(std::span<const std::uint8_t> bytes, std::size_t at,
                                std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | bytes[at + i];
    }
    return value;
}

inline bool is_png_signature(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof signature) {
        return false;
    }
    for (std::size_t i = 0; i < sizeof signature; ++i) {
        if (bytes[i] != signature[i]) {
            return false;
        }
    }
    return true;
}

inline std::optional<DeclaredSize> declared_png_size(std::span<const std::uint8_t> bytes) {
    if (!is_png_signature(bytes) || bytes.size() < 24 || big_endian(bytes, 8, 4) != 13 ||
        bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') {
        return std::nullopt;
    }
    DeclaredSize declared{DeclaredSize::Format::Png, big_endian(bytes, 16, 4),
                          big_endian(bytes, 20, 4)};
    if (bytes.size() >= 26) {
        declared.bit_depth = bytes[24];
        declared.colour_type = bytes[25];
    }
    return declared;
}

inline std::optional<DeclaredSize> declared_jpeg_size(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xff || bytes[1] != 0xd8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    while (at + 1 < bytes.size()) {
        if (bytes[at] != 0xff) {
            return std::nullopt;
        }
        while (at + 1 < bytes.size() && bytes[at + 1] == 0xff) {
            ++at;
        }
        if (at + 1 >= bytes.size()) {
            return std::nullopt;
        }
        const std::uint8_t marker = bytes[at + 1];
        at += 2;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            continue;
        }
        if (marker == 0xd9 || marker == 0xda || at + 2 > bytes.size()) {
            return std::nullopt;
        }
        const std::size_t length = big_endian(bytes, at, 2);
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (length < 7 || at + 7 > bytes.size()) {
                return std::nullopt;
            }
            return DeclaredSize{DeclaredSize::Format::Jpeg, big_endian(bytes, at + 5, 2),
                                big_endian(bytes, at + 3, 2)};
        }
        if (length < 2) {
            return std::nullopt;
        }
        at += length;
    }
    return std::nullopt;
}

inline std::optional<DeclaredSize> declared_size(std::span<const std::uint8_t> bytes) {
    if (auto png = declared_png_size(bytes)) {
        return png;
    }
    return declared_jpeg_size(bytes);
}

// The logical screen a GIF declares after its signature, into which Qt decodes its frames.
inline std::optional<DeclaredSize> declared_gif_screen(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 10 || bytes[0] != 'G' || bytes[1] != 'I' || bytes[2] != 'F' ||
        bytes[3] != '8' || (bytes[4] != '7' && bytes[4] != '9') || bytes[5] != 'a') {
        return std::nullopt;
    }
    return DeclaredSize{DeclaredSize::Format::Gif, bytes[6] | (std::uint32_t{bytes[7]} << 8),
                        bytes[8] | (std::uint32_t{bytes[9]} << 8)};
}

// The declared sizes of the PNGs an ICO (or cursor) holds: each directory entry whose data, at
// the offset the entry names, starts with the PNG signature.
inline std::vector<DeclaredSize> ico_png_sizes(std::span<const std::uint8_t> bytes) {
    const auto little = [&](std::size_t at, std::size_t count) {
        std::uint32_t value = 0;
        for (std::size_t i = count; i-- > 0;) {
            value = (value << 8) | bytes[at + i];
        }
        return value;
    };
    std::vector<DeclaredSize> sizes;
    if (bytes.size() < 6 || little(0, 2) != 0 || (little(2, 2) != 1 && little(2, 2) != 2)) {
        return sizes;
    }
    for (std::size_t i = 0; i < little(4, 2) && 6 + 16 * (i + 1) <= bytes.size(); ++i) {
        const std::size_t offset = little(6 + 16 * i + 12, 4);
        if (offset < bytes.size()) {
            if (auto png = declared_png_size(bytes.subspan(offset))) {
                sizes.push_back(*png);
            }
        }
    }
    return sizes;
}

// The fewest bytes Qt decodes a PNG of this header to: 8 a pixel for colour or alpha at 16 bits
// a sample, 4 at 8 bits. None for grey and palettes, which may take less.
inline std::optional<std::uint64_t> least_decoded_bytes(const DeclaredSize& declared) {
    const bool colour_or_alpha =
        declared.colour_type == 2 || declared.colour_type == 4 || declared.colour_type == 6;
    if (declared.format != DeclaredSize::Format::Png || !colour_or_alpha) {
        return std::nullopt;
    }
    return std::uint64_t{declared.width} * declared.height * (declared.bit_depth == 16 ? 8 : 4);
}

}  // namespace vorlamen::fuzz
