/*
 * Checks one-time code parameters and builds a TotpRecord from them. TotpRecord::make returns
 * either a finished record or the reason it refused, and totp_parameter_failure_text turns such a
 * reason into a sentence. The destructor clears the plain parameters when a record goes away.
 */
#include "vault/item/totp_record.h"

#include <sodium.h>

namespace vorlamen::vault {

std::string_view totp_parameter_failure_text(TotpParameterFailure failure) noexcept {
    switch (failure) {
        case TotpParameterFailure::BadSecret:
            return "the secret is empty or not valid base32";
        case TotpParameterFailure::NotOtpauthUri:
            return "not an otpauth://totp/ URI";
        case TotpParameterFailure::UnsupportedAlgorithm:
            return "unsupported algorithm (use SHA1, SHA256 or SHA512)";
        case TotpParameterFailure::BadDigits:
            return "codes must have 6 to 8 digits";
        case TotpParameterFailure::BadPeriod:
            return "the period must be between 1 and 600 seconds";
    }
    // Reached when the value matches none of the cases, such as an integer cast to the enum.
    return "the one-time code parameters are not valid";
}

std::expected<TotpRecord, TotpParameterFailure> TotpRecord::make(SecretBytes secret,
                                                                 TotpAlgorithm algorithm,
                                                                 std::uint8_t digits,
                                                                 std::uint32_t period) {
    // The first failed check decides the answer: an empty secret with 9 digits reports BadSecret,
    // not BadDigits. The algorithm is taken as given.
    if (secret.empty()) {
        return std::unexpected(TotpParameterFailure::BadSecret);
    }
    if (digits < totp_min_digits || digits > totp_max_digits) {
        return std::unexpected(TotpParameterFailure::BadDigits);
    }
    if (period < totp_min_period || period > totp_max_period) {
        return std::unexpected(TotpParameterFailure::BadPeriod);
    }
    return TotpRecord(std::move(secret), algorithm, digits, period);
}

// sodium_memzero is used because a compiler may drop ordinary writes to an object that is about to
// die.
TotpRecord::~TotpRecord() {
    // The parameters say little, but a discarded setting keeps nothing of its own.
    sodium_memzero(&algorithm_, sizeof algorithm_);
    sodium_memzero(&digits_, sizeof digits_);
    sodium_memzero(&period_, sizeof period_);
}

}  // namespace vorlamen::vault
