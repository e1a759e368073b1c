/*
 * Turns random bytes into UUID text; the second function folds a failing source into a log line
 * and an empty string, so its callers test for emptiness.
 */
#include "command/form/model/places_token.h"

#include <array>
#include <cstdint>

#include "platform/log.h"

namespace vorlamen::command::form {

std::expected<std::string, std::error_code> new_places_token(platform::RandomSource& random) {
    std::array<std::uint8_t, 16> bytes{};
    if (auto filled = platform::random_bytes(bytes, random); !filled) {
        return std::unexpected(filled.error());
    }
    // Only the top bits are overwritten and the rest stay random: 0xff becomes 0x4f here and 0xbf
    // in byte 8.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    constexpr std::string_view hex = "0123456789abcdef";
    std::string token;
    token.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            token.push_back('-');
        }
        token.push_back(hex[bytes[i] >> 4]);
        token.push_back(hex[bytes[i] & 0x0f]);
    }
    return token;
}

std::string places_token_or_empty(platform::RandomSource& random) {
    auto token = new_places_token(random);
    if (!token) {
        platform::log_failure("could not make a places session token", token.error().message());
        return {};
    }
    return *std::move(token);
}

}  // namespace vorlamen::command::form
