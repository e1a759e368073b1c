#pragma once

// A fuzz input read as a series of values, for targets whose readers take more than one text.
// Every take succeeds: an input that runs short gives zeros and empty texts, so any bytes are a
// valid series and mutations change values, not whether the target runs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vault/base/bytes.h"

namespace vorlamen::fuzz {

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}
    explicit FuzzInput(vault::ByteView bytes) : rest_(bytes) {}

    [[nodiscard]] bool empty() const noexcept { return rest_.empty(); }

    [[nodiscard]] std::uint8_t byte() noexcept {
        if (rest_.empty()) {
            return 0;
        }
        const std::uint8_t b = rest_.front();
        rest_ = rest_.subspan(1);
        return b;
    }

    // Eight bytes, little-endian.
    [[nodiscard]] std::uint64_t u64() noexcept {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            value |= std::uint64_t{byte()} << (8 * i);
        }
        return value;
    }

    // The next `count` bytes, or all that is left.
    [[nodiscard]] vault::ByteView bytes(std::size_t count) noexcept {
        const vault::ByteView taken = rest_.first(std::min(count, rest_.size()));
        rest_ = rest_.subspan(taken.size());
        return taken;
    }

    // A length byte, then that many bytes.
    [[nodiscard]] vault::ByteView sized_bytes() noexcept { return bytes(byte()); }
    [[nodiscard]] std::string_view sized_text() noexcept { return as_text(sized_bytes()); }

    // Everything left.
    [[nodiscard]] vault::ByteView rest() noexcept { return bytes(rest_.size()); }
    [[nodiscard]] std::string_view rest_text() noexcept { return as_text(rest()); }

    [[nodiscard]] static std::string_view as_text(vault::ByteView bytes) noexcept {
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }

  private:
    vault::ByteView rest_;
};

}  // namespace vorlamen::fuzz
