/*
 * Encrypts and authenticates byte strings with libsodium's XChaCha20-Poly1305, using a fresh
 * random nonce for every seal. Sealed data travels either as a SealedBox or as one blob with the
 * nonce first and the ciphertext with its tag after it. A stored blob goes through split_sealed
 * and then open_sealed, which needs the same key and associated data that sealed it. Failures come
 * back as VaultError: Random when no nonce could be drawn, Corrupted for the rest.
 */
#include "vault/base/sealed_box.h"

#include <sodium.h>

#include <algorithm>

#include "vault/base/sodium_init.h"

namespace vorlamen::vault {

// The buffer arithmetic below uses the project's own constants, so the build must stop if they
// ever differ from libsodium's sizes.
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == key_bytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == nonce_bytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == tag_bytes);

Bytes SealedBox::to_blob() const {
    return concat_bytes(nonce, ciphertext);
}

std::expected<SealedBox, VaultError> seal_with_random_nonce(KeyView key, ByteView associated_data,
                                                            ByteView plaintext,
                                                            platform::RandomSource& random) {
    ensure_sodium();
    SealedBox box;
    if (!platform::random_bytes(box.nonce, random)) {
        return std::unexpected(VaultError(VaultErrorKind::Random));
    }
    // Checked before anything is written, so no buffer ever holds part of a refused plaintext.
    if (plaintext.size() >= max_plaintext_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    // The cipher reads the caller's plaintext and writes straight into the one ciphertext buffer.
    box.ciphertext.resize(plaintext.size() + tag_bytes);
    // Receives the output length from libsodium. Nothing reads it, because the buffer already has
    // the exact size of plaintext plus tag.
    unsigned long long written = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(box.ciphertext.data(), &written,
                                                   plaintext.data(), plaintext.size(),
                                                   associated_data.data(), associated_data.size(),
                                                   nullptr, box.nonce.data(), key.data()) != 0) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return box;
}

std::expected<SecretBytes, VaultError> open_sealed(KeyView key, ByteView associated_data,
                                                   const SealedBox& box) {
    ensure_sodium();
    // Without this check the subtraction below would wrap around to a huge size. A box holding
    // just a tag passes and opens to an empty plaintext if the tag verifies.
    if (box.ciphertext.size() < tag_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    SecretBytes plaintext(box.ciphertext.size() - tag_bytes);
    unsigned long long written = 0;
    // libsodium verifies the tag before it decrypts anything, and clears the output on failure.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            plaintext.data(), &written, nullptr, box.ciphertext.data(), box.ciphertext.size(),
            associated_data.data(), associated_data.size(), box.nonce.data(), key.data()) != 0) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return plaintext;
}

// Hides the exact plaintext length by filling up to whole blocks with spaces before encrypting.
// The padding is part of the encrypted text and open_sealed does not strip it, so callers get the
// trailing spaces back and need a format that tolerates them.
std::expected<Bytes, VaultError> seal_padded(KeyView key, ByteView associated_data,
                                             ByteView plaintext, platform::RandomSource& random) {
    ensure_sodium();
    if (plaintext.size() >= max_plaintext_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    // Rounds up to whole blocks, with at least one. An empty plaintext takes one block, a
    // plaintext of exactly one block adds no padding, and one byte more takes two blocks.
    const std::size_t blocks = std::max<std::size_t>(
        1, (plaintext.size() + padding_block_bytes - 1) / padding_block_bytes);
    const std::size_t padded = blocks * padding_block_bytes;
    // One buffer, nonce then ciphertext. The padded plaintext is laid out where the ciphertext
    // goes and encrypted in place, so no separate plaintext copy exists to be wiped.
    Bytes blob(nonce_bytes + padded + tag_bytes);
    if (!platform::random_bytes(std::span(blob.data(), nonce_bytes), random)) {
        return std::unexpected(VaultError(VaultErrorKind::Random));
    }
    std::uint8_t* body = blob.data() + nonce_bytes;
    std::copy(plaintext.begin(), plaintext.end(), body);
    std::fill(body + plaintext.size(), body + padded, std::uint8_t{' '});
    unsigned long long written = 0;
    // Input and output are the same pointer, which libsodium allows; the tag lands in the last
    // tag_bytes of the blob, right after the padded text.
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(body, &written, body, padded,
                                                   associated_data.data(), associated_data.size(),
                                                   nullptr, blob.data(), key.data()) != 0) {
        // The body may still hold the plaintext at this point, so it is wiped before the buffer is
        // freed.
        sodium_memzero(blob.data(), blob.size());
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return blob;
}

// Only checks that a whole nonce is there. A blob of exactly nonce_bytes gives an empty
// ciphertext, which open_sealed then refuses as shorter than a tag.
std::expected<SealedBox, VaultError> split_sealed(ByteView blob) {
    if (blob.size() < nonce_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    SealedBox box;
    std::copy_n(blob.begin(), nonce_bytes, box.nonce.begin());
    box.ciphertext.assign(blob.begin() + nonce_bytes, blob.end());
    return box;
}

}  // namespace vorlamen::vault
