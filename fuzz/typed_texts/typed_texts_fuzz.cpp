// Typed and imported texts (card numbers, security codes, expiry texts, phone texts, passwords)
// may be any bytes. The formatters never fail, card inputs come back as digits and single spaces,
// a phone text holding a letter, "*" or "#" comes back exactly as typed, and the strength verdict
// always carries a reason exactly when it is Weak.
//
// Input: bytes 0 and 1 are the phone region code; the rest is the typed text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "vault/base/unicode.h"
#include "vault/model/card.h"
#include "vault/model/password_strength.h"
#include "vault/model/phone.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::require;

bool digits_and_spaces(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            require(i > 0 && i + 1 < text.size() && text[i - 1] != ' ');
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool has_letter_star_or_hash(std::string_view text) {
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '*' || c == '#') {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view region(reinterpret_cast<const char*>(data), 2);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    const SecretString number = format_card_number_input(text);
    require(digits_and_spaces(number.view()));
    require(digits_and_spaces(group_card_digits(text).view()));
    require(limit_security_code(text, number.view()).size() <= 4);
    (void)detect_card_brand(text);

    const SecretString expiry = format_expiry_input(text);
    require(expiry.size() <= 7);  // "MM/YYYY" at most

    const SecretString phone = format_phone_input(text, region);
    if (has_letter_star_or_hash(text)) {
        require(phone == text);
    }
    (void)phone_region_of(text, region);

    const PasswordStrength verdict = estimate_password_strength(text);
    require(verdict.weak_reason().has_value() == !verdict.is_acceptable());
    require(verdict.level_number() >= 1 && verdict.level_number() <= 4);
    (void)password_strength_bits(text);
    (void)to_upper_case(text);
    return 0;
}
