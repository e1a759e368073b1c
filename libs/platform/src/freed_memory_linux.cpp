#include "platform/freed_memory.h"

#include <malloc.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define VORLAMEN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLAMEN_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(VORLAMEN_ADDRESS_SANITIZER)

// The sanitizer's allocator interface; GCC ships no header for it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
int __sanitizer_get_ownership(const volatile void* p);
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

void on_malloc(const volatile void*, std::size_t) {}

// Runs before the block is quarantined, while it is still addressable.
void on_free(const volatile void* block) {
    if (block != nullptr && __sanitizer_get_ownership(block) != 0) {
        explicit_bzero(const_cast<void*>(block), __sanitizer_get_allocated_size(block));
    }
}

}  // namespace

namespace vorlamen::platform {

bool wipe_freed_memory() noexcept {
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    return installed;
}

}  // namespace vorlamen::platform

#else

// The C library's own entry points, which these replacements hand the blocks to.
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
}

extern "C" {

void free(void* block) {
    if (block != nullptr) {
        explicit_bzero(block, malloc_usable_size(block));
        __libc_free(block);
    }
}

// The C library's realloc would release a moved block unwiped: a block that must grow is
// copied into a new one here and the old one freed through `free`.
void* realloc(void* block, std::size_t size) {
    if (block == nullptr) {
        return __libc_malloc(size);
    }
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const std::size_t usable = malloc_usable_size(block);
    if (size <= usable) {
        return block;
    }
    void* grown = __libc_malloc(size);
    if (grown == nullptr) {
        return nullptr;
    }
    std::memcpy(grown, block, usable);
    free(block);
    return grown;
}

void* reallocarray(void* block, std::size_t count, std::size_t size) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, bytes);
}

}  // extern "C"

namespace vorlamen::platform {

bool wipe_freed_memory() noexcept {
    return true;
}

}  // namespace vorlamen::platform

#endif
