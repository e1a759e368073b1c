#pragma once

// Tests only: the allocation hook of the secret types, so a test can inspect every block they
// release. Production code never includes this header.

#include <cstddef>
#include <cstdint>

namespace vorlamen::vault::detail {

// Blocks come from std::malloc and go back through std::free, whichever hook is installed.
struct SecretAllocator {
    void* (*allocate)(std::size_t bytes);
    // Receives the block with its whole capacity, already wiped.
    void (*release)(std::uint8_t* block, std::size_t capacity);
};

// Replaces the hook; returns the previous one. Not thread-safe: set it before any secret exists.
SecretAllocator set_secret_allocator(SecretAllocator allocator) noexcept;

}  // namespace vorlamen::vault::detail
