#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/random_bytes.h"

namespace vorlamen::platform::testing {

// Succeeds for the first `good_bytes` bytes asked for (from the system generator), then fails
// every request with EIO.
class FailingRandom final : public RandomSource {
  public:
    explicit FailingRandom(std::size_t good_bytes = 0) : good_bytes_(good_bytes) {}
    std::expected<void, std::error_code> fill(std::span<std::uint8_t> out) noexcept override {
        if (out.size() > good_bytes_) {
            good_bytes_ = 0;
            return std::unexpected(std::error_code(EIO, std::generic_category()));
        }
        good_bytes_ -= out.size();
        return system_random().fill(out);
    }

  private:
    std::size_t good_bytes_;
};

// Hands out the given bytes in order, then repeats them; for known-answer tests.
class FixedRandom final : public RandomSource {
  public:
    explicit FixedRandom(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::expected<void, std::error_code> fill(std::span<std::uint8_t> out) noexcept override {
        for (auto& b : out) {
            b = bytes_[next_++ % bytes_.size()];
        }
        return {};
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t next_ = 0;
};

}  // namespace vorlamen::platform::testing
