/*
 * Stores secret bytes in blocks from the secret allocator and wipes each block before handing it
 * back. SecretBlock owns at most one block; growing moves the contents to a new block and wipes
 * the old one, and the destructor and move assignment go through release. Comparisons of secret
 * contents use libsodium's constant-time compare.
 */
#include "vault/base/secret.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "secret_memory.h"

namespace vorlamen::vault {
namespace detail {
namespace {

// Wipes the whole capacity, not just the used size. The allocator also needs that same capacity
// back, so capacity_ must match the allocated size.
void wipe_and_release(std::uint8_t* block, std::size_t capacity) noexcept {
    if (block == nullptr) {
        return;
    }
    sodium_memzero(block, capacity);
    release_secret_block(block, capacity);
}

}  // namespace

SecretBlock::SecretBlock(std::size_t size) {
    // Size zero allocates nothing, so an empty block has a null data_ and zero capacity.
    if (size > 0) {
        data_ = allocate_secret_block(size);
        std::memset(data_, 0, size);
        size_ = capacity_ = size;
    }
}

SecretBlock::SecretBlock(const void* data, std::size_t size) {
    if (size > 0) {
        data_ = allocate_secret_block(size);
        std::memcpy(data_, data, size);
        size_ = capacity_ = size;
    }
}

SecretBlock::SecretBlock(const SecretBlock& other) : SecretBlock(other.data_, other.size_) {}

SecretBlock::SecretBlock(SecretBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBlock& SecretBlock::operator=(const SecretBlock& other) {
    if (this != &other) {
        // The copy is finished before the move assignment releases the old contents.
        SecretBlock copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SecretBlock& SecretBlock::operator=(SecretBlock&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

SecretBlock::~SecretBlock() {
    release();
}

// Callers must pass a capacity of at least size_, or the copy would overrun the new block.
void SecretBlock::grow_to(std::size_t capacity) {
    std::uint8_t* grown = allocate_secret_block(capacity);
    if (size_ > 0) {
        std::memcpy(grown, data_, size_);
    }
    wipe_and_release(data_, capacity_);
    data_ = grown;
    capacity_ = capacity;
}

void SecretBlock::reserve(std::size_t capacity) {
    if (capacity > capacity_) {
        grow_to(capacity);
    }
}

void SecretBlock::resize(std::size_t size) {
    if (size > capacity_) {
        // At least doubles, to keep repeated growth cheap: from capacity 32, a size of 40 gives 64
        // and a size of 100 gives 100.
        grow_to(std::max(size, capacity_ * 2));
    }
    if (size > size_) {
        std::memset(data_ + size_, 0, size - size_);
    } else if (size < size_) {
        // The cut-off tail is wiped at once because the block keeps its capacity and would
        // otherwise still hold those bytes.
        sodium_memzero(data_ + size, size_ - size);
    }
    size_ = size;
}

void SecretBlock::append(const void* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    if (size_ + size > capacity_) {
        grow_to(std::max(size_ + size, capacity_ * 2));
    }
    std::memcpy(data_ + size_, data, size);
    size_ += size;
}

// Wipes the contents but keeps the block, so refilling it up to the same capacity needs no new
// allocation.
void SecretBlock::clear() noexcept {
    if (data_ != nullptr) {
        sodium_memzero(data_, capacity_);
    }
    size_ = 0;
}

void SecretBlock::release() noexcept {
    if (data_ != nullptr) {
        wipe_and_release(data_, capacity_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
}

}  // namespace detail

bool operator==(const SecretBytes& a, const SecretBytes& b) noexcept {
    // Differing lengths return early, so only the contents are compared in constant time. The
    // empty check keeps null pointers away from sodium_memcmp.
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

bool operator==(const SecretString& a, const SecretString& b) noexcept {
    return a == b.view();
}

bool operator==(const SecretString& a, std::string_view b) noexcept {
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

void wipe_bytes(void* data, std::size_t size) noexcept {
    sodium_memzero(data, size);
}

}  // namespace vorlamen::vault
