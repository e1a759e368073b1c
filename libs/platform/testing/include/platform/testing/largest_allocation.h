#pragma once

// The largest heap block asked for while a watch lasts, seen through AddressSanitizer's
// allocation hook: a decoder that trusts a declared length asks for the block before it finds
// that the bytes are not there, so its refusal alone does not show the fault. Without the
// sanitizer nothing is seen and `available()` is false.

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VORLAMEN_TESTING_ALLOCATION_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLAMEN_TESTING_ALLOCATION_HOOK 1
#endif
#endif

#if defined(VORLAMEN_TESTING_ALLOCATION_HOOK)
// The sanitizer's allocator interface; GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace vorlamen::platform::testing {

// One watch at a time; blocks asked for by every thread count.
class LargestAllocation {
  public:
    LargestAllocation() noexcept {
        largest_.store(0);
        watching_.store(available());
    }
    ~LargestAllocation() { watching_.store(false); }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    // Whether blocks are seen: built with AddressSanitizer, which took the hook.
    [[nodiscard]] static bool available() noexcept {
#if defined(VORLAMEN_TESTING_ALLOCATION_HOOK)
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
        return installed;
#else
        return false;
#endif
    }

    // The size of the largest block asked for since the watch began.
    [[nodiscard]] std::size_t bytes() const noexcept {
        return largest_.load();
    }

  private:
    static void on_malloc(const volatile void*, std::size_t size) noexcept {
        if (!watching_.load(std::memory_order_relaxed)) {
            return;
        }
        std::size_t seen = largest_.load(std::memory_order_relaxed);
        while (size > seen && !largest_.compare_exchange_weak(seen, size)) {
        }
    }
    static void on_free(const volatile void*) noexcept {}

    static inline std::atomic<bool> watching_{false};
    static inline std::atomic<std::size_t> largest_{0};
};

}  // namespace vorlamen::platform::testing
