/*
 * Turns a password into a key hash with Argon2id. The parameters are checked first, then the
 * password is brought to Unicode NFKD form, so that different encodings of the same text, such as
 * a composed or a decomposed accent, give the same hash. The text goes from UTF-8 to UTF-16, is
 * normalised there and goes back to UTF-8, each time into a buffer sized in advance for the worst
 * case.
 */
#include "vault/crypto/password_hash.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <limits>

#include "argon2id.h"

namespace vorlamen::vault {
namespace {

// NFKD turns one UTF-16 unit into at most 18 (Unicode Standard Annex #15, section 9), and a
// UTF-16 unit into at most 3 UTF-8 bytes. Sizing for that lets ICU write straight into our own
// wiped buffers; a growing buffer would leave copies in ICU's allocations.
constexpr std::int32_t nfkd_utf16_expansion = 18;
constexpr std::int32_t utf8_per_utf16_unit = 3;
// Keeps the later int32 sizes from overflowing: 2147483647 / 54 - 1 = 39768214. The - 1 leaves
// room for the terminator added to each capacity.
constexpr std::int32_t max_normalizable_units =
    std::numeric_limits<std::int32_t>::max() / (nfkd_utf16_expansion * utf8_per_utf16_unit) - 1;

UChar* as_uchars(SecretBytes& buffer) noexcept {
    return reinterpret_cast<UChar*>(buffer.data());
}

}  // namespace

std::expected<void, VaultError> check_kdf_params(const KdfParams& params) noexcept {
    if (params.parallelism < min_kdf_parallelism || params.parallelism > max_kdf_parallelism) {
        return std::unexpected(VaultError(VaultErrorKind::InvalidKdfParams));
    }
    if (params.iterations < min_kdf_iterations || params.iterations > max_kdf_iterations) {
        return std::unexpected(VaultError(VaultErrorKind::InvalidKdfParams));
    }
    // The lower limit grows with the number of lanes. parallelism has been range-checked above, so
    // the product is taken with a bounded value.
    if (params.memory_kib < min_kdf_memory_kib_per_lane * params.parallelism ||
        params.memory_kib > max_kdf_memory_kib) {
        return std::unexpected(VaultError(VaultErrorKind::InvalidKdfParams));
    }
    return {};
}

std::optional<SecretString> normalize_password(std::string_view password) {
    // An empty password is a valid input and gives an empty string, not nullopt.
    if (password.empty()) {
        return SecretString();
    }
    // Must come before the cast to int32, which could otherwise change the value.
    if (password.size() > static_cast<std::size_t>(max_normalizable_units)) {
        return std::nullopt;
    }
    const auto input_length = static_cast<std::int32_t>(password.size());
    UErrorCode status = U_ZERO_ERROR;

    // UTF-8 to UTF-16 never yields more units than there are bytes.
    SecretBytes utf16(static_cast<std::size_t>(input_length + 1) * sizeof(UChar));
    std::int32_t utf16_length = 0;
    u_strFromUTF8(as_uchars(utf16), input_length + 1, &utf16_length, password.data(), input_length,
                  &status);
    if (U_FAILURE(status)) {
        return std::nullopt;  // not valid UTF-8
    }

    // ICU owns this shared instance; it must not be closed here.
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // For a composed é, 2 bytes become 1 unit and the capacity is 1 * 18 + 1 = 19. It normalises
    // to 2 units, the UTF-8 capacity is then 2 * 3 + 1 = 7, and 3 bytes are used.
    const std::int32_t nfkd_capacity = utf16_length * nfkd_utf16_expansion + 1;
    SecretBytes normalized(static_cast<std::size_t>(nfkd_capacity) * sizeof(UChar));
    const std::int32_t normalized_length = unorm2_normalize(
        nfkd, as_uchars(utf16), utf16_length, as_uchars(normalized), nfkd_capacity, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }

    const std::int32_t utf8_capacity = normalized_length * utf8_per_utf16_unit + 1;
    SecretString utf8;
    utf8.resize(static_cast<std::size_t>(utf8_capacity));
    std::int32_t utf8_length = 0;
    u_strToUTF8(utf8.data(), utf8_capacity, &utf8_length, as_uchars(normalized), normalized_length,
                &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    utf8.resize(static_cast<std::size_t>(utf8_length));  // the cut-off bytes are wiped
    return utf8;
}

std::expected<SecretBytes, VaultError> derive_password_hash(std::string_view password,
                                                            const KdfParams& params) {
    if (auto checked = check_kdf_params(params); !checked) {
        return std::unexpected(checked.error());
    }
    std::optional<SecretString> normalized = normalize_password(password);
    if (!normalized) {
        // Invalid UTF-8, a password that is too long and an ICU failure are all reported as
        // InvalidKdfParams, the same kind as bad parameters.
        return std::unexpected(VaultError(VaultErrorKind::InvalidKdfParams));
    }
    return crypto::argon2id(normalized->bytes(), params, {}, {});
}

}  // namespace vorlamen::vault
