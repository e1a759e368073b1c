/*
 * Computes the code a record shows at the clock's present time. The time becomes a period counter,
 * the counter is run through HMAC with the record's secret, and four bytes of the result are
 * reduced to decimal digits.
 */
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <array>

#include "platform/log.h"
#include "vault/item/totp_record.h"
#include "vault/totp/totp.h"

namespace vorlamen::vault {
namespace {

const EVP_MD* digest_of(TotpAlgorithm algorithm) noexcept {
    switch (algorithm) {
        case TotpAlgorithm::SHA1:
            return EVP_sha1();
        case TotpAlgorithm::SHA256:
            return EVP_sha256();
        case TotpAlgorithm::SHA512:
            return EVP_sha512();
    }
    return EVP_sha1();
}

// Indexed by digit count, so a record may have at most 8 digits.
constexpr std::array<std::uint32_t, 9> powers_of_ten{1,      10,      100,      1000,     10000,
                                                     100000, 1000000, 10000000, 100000000};

}  // namespace

TotpCode current_code(const TotpRecord& record, const platform::Clock& clock) {
    // now_millis reads a clock before 1970 as 0.
    const auto t = static_cast<std::uint64_t>(platform::now_millis(clock)) / 1000;
    // With a period of 30, second 59 gives counter 1 and second 60 gives counter 2.
    const std::uint64_t counter = t / record.period();
    std::array<std::uint8_t, 8> message{};
    for (std::size_t i = 0; i < message.size(); ++i) {
        // Most significant byte first, whatever the machine's byte order.
        message[i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
    }

    // HMAC hashes a key longer than the block itself (RFC 2104).
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> mac{};
    unsigned int mac_length = 0;
    if (HMAC(digest_of(record.algorithm()), record.secret().data(),
             static_cast<int>(record.secret().size()), message.data(), message.size(), mac.data(),
             &mac_length) == nullptr ||
        mac_length < 20) {
        // Only an exhausted or broken libcrypto gets here; there is no code to show.
        platform::fatal("one-time code", "HMAC operation failed");
    }

    // RFC 4226 section 5.3, dynamic truncation.
    const std::size_t offset = mac[mac_length - 1] & 0x0F;
    const std::uint32_t value =
        (std::uint32_t{mac[offset]} & 0x7F) << 24 | std::uint32_t{mac[offset + 1]} << 16 |
        std::uint32_t{mac[offset + 2]} << 8 | std::uint32_t{mac[offset + 3]};
    sodium_memzero(mac.data(), mac.size());

    // The offset is at most 15, so the last byte read is at index 18, within the 20 checked above.
    std::uint32_t rest = value % powers_of_ten[record.digits()];
    TotpCode code;
    code.code.resize(record.digits());
    // Filled from the right so leading zeros survive: a rest of 4829 with 6 digits gives "004829".
    for (std::size_t i = record.digits(); i > 0; --i) {
        code.code.data()[i - 1] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    // Ranges from 1 to the period, never 0: with a period of 30, second 59 leaves 1 and second 60
    // leaves 30.
    code.seconds_left = record.period() - static_cast<std::uint32_t>(t % record.period());
    return code;
}

}  // namespace vorlamen::vault
