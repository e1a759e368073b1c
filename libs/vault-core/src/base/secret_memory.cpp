/*
 * Puts secret blocks on the C heap: a null from std::malloc becomes std::bad_alloc, and the
 * release leaves the capacity unused.
 */
#include "secret_memory.h"

#include <cstdlib>
#include <new>

namespace vorlamen::vault::detail {

std::uint8_t* allocate_secret_block(std::size_t bytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<std::uint8_t*>(block);
}

void release_secret_block(std::uint8_t* block, std::size_t) noexcept {
    std::free(block);
}

}  // namespace vorlamen::vault::detail
