#pragma once

// The readers and display forms of typed draft values: phones, days, times and card expiries as
// typed and as displayed. Every function takes any bytes (invalid UTF-8 included) and never fails;
// results holding a value are secret texts.

#include <optional>
#include <string>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/item/item_content.h"

namespace vorlamen::vault {

// A typed card expiry: the trimmed text split at its first "/", both parts trimmed and made only
// of the digits 0 to 9; the month 1 to 12 (leading zeros allowed), the year four digits from 2000
// to 2100 or two digits meaning 2000 plus their value. Nothing otherwise ("08-30", "/30").
[[nodiscard]] std::optional<CardExpiry> parse_card_expiry(std::string_view text);

// A URL row as saved: trimmed; nothing for a blank row; a row holding "://" anywhere stays as it
// is, any other gets "https://" in front.
[[nodiscard]] std::optional<SecretString> normalize_url(std::string_view row);

// A typed phone as saved: the E.164 form of the number read in `region`, or the trimmed text
// when it does not read as a number.
[[nodiscard]] SecretString phone_for_storage(std::string_view text, std::string_view region);

// A stored phone as shown, and the region it is shown for.
struct PhoneDisplay {
    SecretString text;
    // The region of the number when one is found, else the region given.
    std::string region;
};
// The number is read once, in the region given; the region becomes the number's own region when
// the phone functions find one, and the number is shown in the national form when its country
// calling code is that region's, else in the international form. (Reading it again in its own
// region would turn a call prefix such as "0055" into another number.) A text that does not read
// comes back trimmed.
[[nodiscard]] PhoneDisplay display_phone_number(std::string_view stored, std::string_view region);
// The text of `display_phone_number`.
[[nodiscard]] SecretString format_phone_number(std::string_view stored, std::string_view region);

// "•••• " and the last four ASCII digits of a card number, or nothing with fewer than four.
[[nodiscard]] std::optional<SecretString> masked_card_digits(std::string_view number);

}  // namespace vorlamen::vault
