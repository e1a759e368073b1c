#include "vault/testing/secret_allocator.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "secret_memory.h"

namespace vorlamen::vault {
namespace testing {
namespace {

void* default_allocate(std::size_t bytes) {
    return std::malloc(bytes);
}
void default_release(std::uint8_t* block, std::size_t) {
    std::free(block);
}

SecretAllocator installed{default_allocate, default_release};

}  // namespace

SecretAllocator set_secret_allocator(SecretAllocator allocator) noexcept {
    return std::exchange(installed, allocator);
}

}  // namespace testing

// The base library's block functions, replaced: a test that calls set_secret_allocator pulls this
// object in before the linker searches the base library's archive, which then needs nothing from
// its own secret_memory.o. Both are defined here: were one missing, that object would be linked for
// it and clash with the other.
namespace detail {

std::uint8_t* allocate_secret_block(std::size_t bytes) {
    void* block = testing::installed.allocate(bytes);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<std::uint8_t*>(block);
}

void release_secret_block(std::uint8_t* block, std::size_t capacity) noexcept {
    testing::installed.release(block, capacity);
}

}  // namespace detail
}  // namespace vorlamen::vault
