#pragma once

#include <cstddef>
#include <vector>

#include "updates/package/install_update.h"

namespace vorlamen::updates::testing {

// The file system's moves, except that call number `fail_at_call` (counting renames and removals
// together from 1) fails with EIO and changes nothing. Every call is recorded.
class FailingMoves final : public FileMoves {
  public:
    explicit FailingMoves(std::size_t fail_at_call) : fail_at_call_(fail_at_call) {}

    std::error_code rename(const std::filesystem::path& from,
                           const std::filesystem::path& to) override;
    std::error_code remove(const std::filesystem::path& path) override;

    [[nodiscard]] std::size_t calls() const noexcept { return calls_; }

  private:
    bool fails_now() noexcept { return ++calls_ == fail_at_call_; }

    std::size_t fail_at_call_;
    std::size_t calls_ = 0;
};

}  // namespace vorlamen::updates::testing
