#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "vault/base/secret.h"

namespace vorlamen::vault {

// A payment card's brand, read from the number's leading digits and never stored. Never renumber:
// the code travels between processes (and 255 for none).
enum class CardBrand : std::uint8_t {
    Visa = 0,
    Mastercard = 1,
    AmericanExpress = 2,
    Elo = 3,
    Hipercard = 4,
    DinersClub = 5,
    Discover = 6,
    Jcb = 7,
    UnionPay = 8,
    Maestro = 9,
};
inline constexpr std::size_t card_brand_count = std::size_t(CardBrand::Maestro) + 1;

inline constexpr std::array<std::string_view, card_brand_count> card_brand_names{
    "Visa",     "Mastercard", "American Express", "Elo",    "Hipercard", "Diners Club",
    "Discover", "JCB",        "UnionPay",         "Maestro"};
inline constexpr std::array<std::string_view, card_brand_count> card_brand_icons{
    "card-brands/visa.svg",     "card-brands/mastercard.svg", "card-brands/amex.svg",
    "card-brands/elo.svg",      "card-brands/hipercard.svg",  "card-brands/diners.svg",
    "card-brands/discover.svg", "card-brands/jcb.svg",        "card-brands/unionpay.svg",
    "card-brands/maestro.svg"};
// The element id of the brand's icon.
inline constexpr std::string_view card_brand_element_id = "card-brand";
// The code a missing brand travels as.
inline constexpr std::uint8_t card_brand_none_code = 255;

// "Visa" … "Maestro".
[[nodiscard]] constexpr std::string_view card_brand_name(CardBrand brand) noexcept {
    return card_brand_names[std::to_underlying(brand)];
}
// The embedded image asset, "card-brands/visa.svg" ….
[[nodiscard]] constexpr std::string_view card_brand_icon(CardBrand brand) noexcept {
    return card_brand_icons[std::to_underlying(brand)];
}

// The code a brand travels as: 0 to 9, or 255 for none.
[[nodiscard]] constexpr std::uint8_t card_brand_code(std::optional<CardBrand> brand) noexcept {
    return brand ? std::to_underlying(*brand) : card_brand_none_code;
}

// The longest number a brand (or none) allows: 14, 15 or 19 digits.
[[nodiscard]] std::size_t card_number_max_digits(std::optional<CardBrand> brand) noexcept;
// The security code length for a brand (or none): 4 for American Express and none, else 3.
[[nodiscard]] std::size_t security_code_digits(std::optional<CardBrand> brand) noexcept;

// Every function below is a pure function of its texts: any bytes are accepted (invalid UTF-8
// included), nothing fails, and the results are secret texts because card values are.

// The ASCII digits "0" to "9" of `text` in order; every other byte is dropped, so digits of other
// scripts never count.
[[nodiscard]] SecretString digits_only(std::string_view text);

// The brand of a number written with any separators, from its first six digits; no length or
// check digit is tested, so a single "4" is already Visa. Nothing when no rule matches.
[[nodiscard]] std::optional<CardBrand> detect_card_brand(std::string_view number) noexcept;

// The digits of `text` grouped with single spaces by the brand of the text: 4-6-5 for American
// Express, 4-6-4 for Diners Club below 15 digits, else 4-4-4-4-3 with any further digits kept in
// the last group. No trailing space; no digits give "".
[[nodiscard]] SecretString group_card_digits(std::string_view text);

// A typed card number as it reads after an edit: the digits cut to the brand's longest number,
// then grouped (the brand found again on the cut digits).
[[nodiscard]] SecretString format_card_number_input(std::string_view typed);

// A typed security code as it reads after an edit: its digits, cut to the length of the brand of
// `number` (the card number typed so far). No spaces are added.
[[nodiscard]] SecretString limit_security_code(std::string_view typed_code,
                                               std::string_view number);

// A run of expiry digits split into its month part and the digits after it.
struct ExpirySplit {
    SecretString month;  // "", "0", "1", or two digits "01" to "12"
    SecretString rest;
};
// `digits` is expected to hold only ASCII digits. "" gives two empty parts; "0" and "1" stay a
// one-character month; "5" gives "05"; "00…" drops the first zero and starts again; "13" gives
// "01" and the rest "3".
[[nodiscard]] ExpirySplit split_expiry_month(std::string_view digits);

// A typed expiry as it reads after an edit: month, and "/" and up to four year digits when
// there are any ("1227" gives "12/27", "2027/5" gives "05/2027", "/27" stays "/27").
[[nodiscard]] SecretString format_expiry_input(std::string_view typed);

}  // namespace vorlamen::vault
