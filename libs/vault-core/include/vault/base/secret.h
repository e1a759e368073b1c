#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorlamen::vault {

namespace detail {

// The one block type behind both secret types: pointer, size and capacity, no small buffer.
// Every block it gives back to the allocator has been wiped over its whole capacity.
class SecretBlock {
  public:
    SecretBlock() noexcept = default;
    explicit SecretBlock(std::size_t size);  // zero-filled
    SecretBlock(const void* data, std::size_t size);
    SecretBlock(const SecretBlock& other);
    SecretBlock(SecretBlock&& other) noexcept;
    SecretBlock& operator=(const SecretBlock& other);
    SecretBlock& operator=(SecretBlock&& other) noexcept;
    ~SecretBlock();

    std::uint8_t* data() noexcept { return data_; }
    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }

    void reserve(std::size_t capacity);
    void resize(std::size_t size);  // new bytes are zero; bytes cut off are wiped
    void append(const void* data, std::size_t size);
    void clear() noexcept;    // wipes the whole capacity, keeps it, size 0
    void release() noexcept;  // wipes and frees the block

  private:
    void grow_to(std::size_t capacity);

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace detail

// Zeroes `size` bytes at `data` with writes the compiler keeps, for secrets held in plain memory.
void wipe_bytes(void* data, std::size_t size) noexcept;

// Owned secret bytes (keys, decrypted plaintexts, decoded secrets). Copies are deep; a move leaves
// the source empty; growth, clear and destruction wipe every released or abandoned byte.
class SecretBytes {
  public:
    SecretBytes() noexcept = default;
    // `size` zero bytes.
    explicit SecretBytes(std::size_t size) : block_(size) {}
    // A copy of `bytes`.
    explicit SecretBytes(std::span<const std::uint8_t> bytes)
        : block_(bytes.data(), bytes.size()) {}

    std::uint8_t* data() noexcept { return block_.data(); }
    const std::uint8_t* data() const noexcept { return block_.data(); }
    std::size_t size() const noexcept { return block_.size(); }
    std::size_t capacity() const noexcept { return block_.capacity(); }
    bool empty() const noexcept { return block_.size() == 0; }
    std::uint8_t& operator[](std::size_t i) noexcept { return block_.data()[i]; }
    const std::uint8_t& operator[](std::size_t i) const noexcept { return block_.data()[i]; }

    std::span<std::uint8_t> span() noexcept { return {block_.data(), block_.size()}; }
    std::span<const std::uint8_t> span() const noexcept { return {block_.data(), block_.size()}; }
    operator std::span<const std::uint8_t>() const noexcept { return span(); }

    void reserve(std::size_t capacity) { block_.reserve(capacity); }
    void resize(std::size_t size) { block_.resize(size); }
    void append(std::span<const std::uint8_t> bytes) { block_.append(bytes.data(), bytes.size()); }
    void push_back(std::uint8_t byte) { block_.append(&byte, 1); }
    // Wipes the whole capacity and empties; the capacity is kept.
    void clear() noexcept { block_.clear(); }

    // Constant-time comparison of equal-length contents.
    friend bool operator==(const SecretBytes& a, const SecretBytes& b) noexcept;

  private:
    detail::SecretBlock block_;
};

// Owned secret UTF-8 text (passwords, decrypted item strings, code texts). Same rules as
// `SecretBytes`; no terminating zero is kept, so use `view()`.
class SecretString {
  public:
    SecretString() noexcept = default;
    explicit SecretString(std::string_view text) : block_(text.data(), text.size()) {}

    const char* data() const noexcept { return reinterpret_cast<const char*>(block_.data()); }
    char* data() noexcept { return reinterpret_cast<char*>(block_.data()); }
    std::size_t size() const noexcept { return block_.size(); }
    std::size_t capacity() const noexcept { return block_.capacity(); }
    bool empty() const noexcept { return block_.size() == 0; }

    std::string_view view() const noexcept { return {data(), size()}; }
    std::span<const std::uint8_t> bytes() const noexcept { return {block_.data(), block_.size()}; }

    void reserve(std::size_t capacity) { block_.reserve(capacity); }
    void resize(std::size_t size) { block_.resize(size); }
    void append(std::string_view text) { block_.append(text.data(), text.size()); }
    void push_back(char c) { block_.append(&c, 1); }
    void clear() noexcept { block_.clear(); }

    friend bool operator==(const SecretString& a, const SecretString& b) noexcept;
    friend bool operator==(const SecretString& a, std::string_view b) noexcept;

  private:
    detail::SecretBlock block_;
};

}  // namespace vorlamen::vault
