#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <system_error>

namespace vorlamen::platform {

// A source of cryptographic randomness. Implementations are safe to call from any thread.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Fills all of `out`, or returns the system's error (then `out` holds nothing usable).
    [[nodiscard]] virtual std::expected<void, std::error_code> fill(
        std::span<std::uint8_t> out) noexcept = 0;
};

// The kernel's generator (getrandom(2)); one instance for the process.
[[nodiscard]] RandomSource& system_random() noexcept;

// Fills `out` from `source`; on failure `out` is zeroed and the error returned.
[[nodiscard]] std::expected<void, std::error_code> random_bytes(
    std::span<std::uint8_t> out, RandomSource& source = system_random()) noexcept;

}  // namespace vorlamen::platform
