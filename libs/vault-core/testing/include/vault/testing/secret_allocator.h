#pragma once

// The allocator of the secret types in a test program, so a test can inspect every block they
// take and release. Calling set_secret_allocator links this library's definitions of the base
// library's two block functions in place of its std::malloc and std::free ones.

#include <cstddef>
#include <cstdint>

namespace vorlamen::vault::testing {

// Blocks come from std::malloc and go back through std::free, whichever allocator is installed.
struct SecretAllocator {
    void* (*allocate)(std::size_t bytes);
    // Receives the block with its whole capacity, already wiped.
    void (*release)(std::uint8_t* block, std::size_t capacity);
};

// Replaces the allocator; returns the previous one. Not thread-safe: set it while no other thread
// takes or releases secrets.
SecretAllocator set_secret_allocator(SecretAllocator allocator) noexcept;

}  // namespace vorlamen::vault::testing
