#pragma once

// The size a PNG or JPEG file declares in its header, read by a reader of its own rather than
// Qt's: PNG's IHDR chunk right after the signature, or a JPEG's first frame header (SOF0 to
// SOF15, not DHT, JPG or DAC), found by walking the segments from the start-of-image marker.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vorlamen::fuzz {

struct DeclaredSize {
    enum class Format { Png, Jpeg };
    Format format = Format::Png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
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
    return DeclaredSize{DeclaredSize::Format::Png, big_endian(bytes, 16, 4),
                        big_endian(bytes, 20, 4)};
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

}  // namespace vorlamen::fuzz
