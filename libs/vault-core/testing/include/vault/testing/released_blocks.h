#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vault/testing/secret_allocator.h"

namespace vorlamen::vault::testing {

// While alive, records for every block a secret type releases whether it read zero over its
// whole capacity. One at a time; not thread-safe.
class ReleasedBlocks {
  public:
    ReleasedBlocks() {
        previous_ = set_secret_allocator({allocate, release});
        current() = this;
    }
    ReleasedBlocks(const ReleasedBlocks&) = delete;
    ReleasedBlocks& operator=(const ReleasedBlocks&) = delete;
    ~ReleasedBlocks() {
        set_secret_allocator(previous_);
        current() = nullptr;
    }

    std::size_t count() const { return zeroed_.size(); }
    bool all_zeroed() const {
        return std::all_of(zeroed_.begin(), zeroed_.end(), [](bool z) { return z; });
    }
    // Total bytes of the released blocks, to check that whole capacities were handed back.
    std::size_t released_bytes() const { return released_bytes_; }

  private:
    static ReleasedBlocks*& current() {
        static ReleasedBlocks* instance = nullptr;
        return instance;
    }
    static void* allocate(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
    static void release(std::uint8_t* block, std::size_t capacity) {
        if (ReleasedBlocks* self = current()) {
            self->zeroed_.push_back(
                std::all_of(block, block + capacity, [](std::uint8_t b) { return b == 0; }));
            self->released_bytes_ += capacity;
        }
        std::free(block);
    }

    SecretAllocator previous_{};
    std::vector<bool> zeroed_;
    std::size_t released_bytes_ = 0;
};

}  // namespace vorlamen::vault::testing
