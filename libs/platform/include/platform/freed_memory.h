#pragma once

// Heap blocks are overwritten with zeros as they are freed, so that a text the program showed
// (a decrypted item in a label, a line edit, a text layout, a copy the toolkit made for one
// paint) does not outlive its owner in freed memory. Under AddressSanitizer the sanitizer's free
// hook wipes; otherwise this unit replaces the C library's `free`, `realloc` and `reallocarray`
// by ones that wipe the old block before it goes back to the allocator. Only programs that link
// `vorlamen_platform_freed_memory` get it.

namespace vorlamen::platform {

// Starts the wiping for the whole process (without a sanitizer it runs from the start already);
// false when the sanitizer refused the hook. Call it first thing in `main`.
[[nodiscard]] bool wipe_freed_memory() noexcept;

}  // namespace vorlamen::platform
