#pragma once

// Where the secret types take their blocks and hand them back. The base library defines both
// functions with std::malloc and std::free in secret_memory.cpp, alone in its object file: a test
// program links its own definitions of the two in its place (vorlamen_vault_testing does, to watch
// every released block), so that file must hold nothing else.

#include <cstddef>
#include <cstdint>

namespace vorlamen::vault::detail {

// A block of `bytes` bytes (more than zero), uninitialised; throws std::bad_alloc when there is
// no memory.
[[nodiscard]] std::uint8_t* allocate_secret_block(std::size_t bytes);

// Takes back a block from allocate_secret_block, already wiped over its whole `capacity`.
void release_secret_block(std::uint8_t* block, std::size_t capacity) noexcept;

}  // namespace vorlamen::vault::detail
