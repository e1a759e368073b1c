/*
 * Builds item ids from given or random bytes and writes them as lower-case hex text. Both public
 * creators draw from one helper and differ only when the random source fails: one returns a
 * VaultError, the other calls platform::fatal.
 */
#include "vault/base/item_id.h"

#include <algorithm>

#include "platform/log.h"
#include "vault/base/try_new_item_id.h"

namespace vorlamen::vault {

ItemId::ItemId(std::span<const std::uint8_t, item_id_bytes> bytes) noexcept {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

std::string ItemId::to_string() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(item_id_text_length);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, so the text starts with groups of 8, 4, 4 and 4
        // digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0f]);
    }
    return text;
}

namespace {

std::expected<ItemId, std::error_code> random_version4_id(platform::RandomSource& random) {
    std::array<std::uint8_t, item_id_bytes> bytes{};
    if (auto filled = platform::random_bytes(bytes, random); !filled) {
        return std::unexpected(filled.error());
    }
    // Fixes the version and variant bits and keeps the rest random: 0xAB becomes 0x4B here, and
    // 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    return ItemId(bytes);
}

}  // namespace

std::expected<ItemId, VaultError> try_new_item_id(platform::RandomSource& random) {
    auto id = random_version4_id(random);
    if (!id) {
        return std::unexpected(VaultError(VaultErrorKind::Random));
    }
    return *id;
}

ItemId new_item_id(platform::RandomSource& random) {
    auto id = random_version4_id(random);
    if (!id) {
        platform::fatal("the system random number generator failed", id.error().message());
    }
    return *id;
}

}  // namespace vorlamen::vault
