#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace vorlamen::platform {
namespace {

class KernelRandom final : public RandomSource {
  public:
    std::expected<void, std::error_code> fill(std::span<std::uint8_t> out) noexcept override {
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return std::unexpected(std::error_code(errno, std::generic_category()));
            }
            done += static_cast<std::size_t>(got);
        }
        return {};
    }
};

}  // namespace

RandomSource& system_random() noexcept {
    // Never destroyed: worker threads may still draw nonces while the program's statics go.
    static auto* const source = new KernelRandom();
    return *source;
}

std::expected<void, std::error_code> random_bytes(std::span<std::uint8_t> out,
                                                  RandomSource& source) noexcept {
    auto filled = source.fill(out);
    if (!filled) {
        // Partial randomness must not be mistaken for a nonce or key.
        std::memset(out.data(), 0, out.size());
    }
    return filled;
}

}  // namespace vorlamen::platform
