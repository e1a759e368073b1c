/*
 * Formats card fields as they are typed and works out a card's brand from the leading digits of
 * its number. The brand then decides how many digits a number or security code may keep and how
 * the number is grouped. Expiry text takes a separate path: `format_expiry_input` decides which
 * digits are month and year, and `join_expiry` puts them together.
 */
#include "vault/model/card.h"

#include <algorithm>
#include <array>
#include <span>

#include "vault/base/unicode.h"

namespace vorlamen::vault {
namespace {

struct Range {
    std::uint32_t low;
    std::uint32_t high;
};

// Inclusive bounds on the first six digits, in the order they are tested.
constexpr std::array<Range, 23> elo_ranges{{
    {401178, 401179}, {431274, 431274}, {438935, 438935}, {451416, 451416}, {457393, 457393},
    {457631, 457632}, {504175, 504175}, {506699, 506778}, {509000, 509999}, {627780, 627780},
    {636297, 636297}, {636368, 636368}, {650031, 650033}, {650035, 650051}, {650405, 650439},
    {650485, 650538}, {650541, 650598}, {650700, 650718}, {650720, 650727}, {650901, 650978},
    {651652, 651679}, {655000, 655019}, {655021, 655058},
}};

constexpr std::array<std::uint32_t, 9> hipercard_prefixes{606282, 384100, 384140, 384160, 637095,
                                                          637568, 637599, 637609, 637612};

constexpr bool is_ascii_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// The first up to six digits of a number, as the prefixes the brand rules test.
class Prefixes {
  public:
    // Characters other than digits are skipped and not counted, so "4111 11" and "411111" give the
    // same prefixes; reading stops at the sixth digit.
    explicit Prefixes(std::string_view text) noexcept {
        for (char c : text) {
            if (count_ == digits_.size()) {
                break;
            }
            if (is_ascii_digit(c)) {
                digits_[count_++] = static_cast<std::uint8_t>(c - '0');
            }
        }
    }
    ~Prefixes() { digits_.fill(0); }

    // The number formed by the first k digits, when there are that many.
    std::optional<std::uint32_t> of(std::size_t k) const noexcept {
        // Too few digits means no match, not a shorter prefix: with "35" typed, `of(4)` is empty
        // and `in(4, 3528, 3589)` is false.
        if (count_ < k) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < k; ++i) {
            value = value * 10 + digits_[i];
        }
        return value;
    }
    bool in(std::size_t k, std::uint32_t low, std::uint32_t high) const noexcept {
        auto value = of(k);
        return value && *value >= low && *value <= high;
    }

  private:
    std::array<std::uint8_t, 6> digits_{};
    std::size_t count_ = 0;
};

// The first `count` bytes of `text` (all of it when shorter).
std::string_view head(std::string_view text, std::size_t count) noexcept {
    return text.substr(0, std::min(count, text.size()));
}

// An empty year leaves out the slash, so "12" and "" give "12"; an empty month still gets one, ""
// and "26" giving "/26". Year digits past the fourth are dropped.
SecretString join_expiry(std::string_view month, std::string_view year_digits) {
    SecretString out;
    std::string_view year = head(year_digits, 4);
    out.reserve(month.size() + 1 + year.size());
    out.append(month);
    if (!year.empty()) {
        out.push_back('/');
        out.append(year);
    }
    return out;
}

SecretString two_digit_month(unsigned value) {
    SecretString out;
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
    return out;
}

}  // namespace

std::size_t card_number_max_digits(std::optional<CardBrand> brand) noexcept {
    if (brand == CardBrand::DinersClub) {
        return 14;
    }
    if (brand == CardBrand::AmericanExpress) {
        return 15;
    }
    return 19;
}

// An unknown brand gets the longer limit, 4, so a code typed before the number is not cut short.
std::size_t security_code_digits(std::optional<CardBrand> brand) noexcept {
    return (!brand || *brand == CardBrand::AmericanExpress) ? 4 : 3;
}

SecretString digits_only(std::string_view text) {
    SecretString out;
    std::size_t count = 0;
    for (char c : text) {
        count += is_ascii_digit(c) ? 1 : 0;
    }
    out.reserve(count);
    for (char c : text) {
        if (is_ascii_digit(c)) {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<CardBrand> detect_card_brand(std::string_view number) noexcept {
    const Prefixes p(number);
    // These two lists come first because some of their prefixes also fall under broader rules
    // below: 401178 would pass for Visa, 627780 for UnionPay and 384100 for Diners Club. They need
    // six digits, so the brand can change during typing: "40117" is Visa, "401178" is Elo.
    if (auto six = p.of(6)) {
        for (const Range& range : elo_ranges) {
            if (*six >= range.low && *six <= range.high) {
                return CardBrand::Elo;
            }
        }
        for (std::uint32_t prefix : hipercard_prefixes) {
            if (*six == prefix) {
                return CardBrand::Hipercard;
            }
        }
    }
    if (p.in(1, 4, 4)) {
        return CardBrand::Visa;
    }
    if (p.in(2, 34, 34) || p.in(2, 37, 37)) {
        return CardBrand::AmericanExpress;
    }
    if (p.in(2, 51, 55) || p.in(4, 2221, 2720)) {
        return CardBrand::Mastercard;
    }
    if (p.in(3, 300, 305) || p.in(2, 36, 36) || p.in(2, 38, 39)) {
        return CardBrand::DinersClub;
    }
    if (p.in(4, 6011, 6011) || p.in(3, 644, 649) || p.in(2, 65, 65)) {
        return CardBrand::Discover;
    }
    if (p.in(4, 3528, 3589)) {
        return CardBrand::Jcb;
    }
    if (p.in(2, 62, 62)) {
        return CardBrand::UnionPay;
    }
    if (p.in(2, 50, 50) || p.in(2, 56, 58) || p.in(2, 67, 67)) {
        return CardBrand::Maestro;
    }
    return std::nullopt;
}

// The brand picks the group sizes, such as 4-6-5 for American Express. A number still being typed
// simply ends in a partial group: "411111" gives "4111 11".
SecretString group_card_digits(std::string_view text) {
    const SecretString digits = digits_only(text);
    const std::optional<CardBrand> brand = detect_card_brand(digits.view());
    static constexpr std::array<std::size_t, 3> amex{4, 6, 5};
    static constexpr std::array<std::size_t, 3> short_diners{4, 6, 4};
    static constexpr std::array<std::size_t, 5> standard{4, 4, 4, 4, 3};
    std::span<const std::size_t> groups = standard;
    if (brand == CardBrand::AmericanExpress) {
        groups = amex;
    } else if (brand == CardBrand::DinersClub && digits.size() < 15) {
        groups = short_diners;
    }

    SecretString out;
    out.reserve(digits.size() + groups.size());
    std::string_view left = digits.view();
    for (std::size_t g = 0; g < groups.size() && !left.empty(); ++g) {
        if (g > 0) {
            out.push_back(' ');
        }
        // The last group also takes every digit beyond the sum of the sizes.
        const std::size_t take = g + 1 == groups.size() ? left.size() : groups[g];
        out.append(head(left, take));
        left.remove_prefix(head(left, take).size());
    }
    return out;
}

// The cut comes before grouping and leaves at least 14 digits of a longer number, so
// `group_card_digits` finds the same brand again from the first six.
SecretString format_card_number_input(std::string_view typed) {
    const SecretString digits = digits_only(typed);
    const std::size_t limit = card_number_max_digits(detect_card_brand(digits.view()));
    return group_card_digits(head(digits.view(), limit));
}

// `number` may still hold its spaces, since brand detection skips them.
SecretString limit_security_code(std::string_view typed_code, std::string_view number) {
    const std::size_t limit = security_code_digits(detect_card_brand(number));
    const SecretString digits = digits_only(typed_code);
    return SecretString(head(digits.view(), limit));
}

ExpirySplit split_expiry_month(std::string_view digits) {
    // Leading double zeros drop one zero each and start again.
    while (digits.size() >= 2 && digits[0] == '0' && digits[1] == '0') {
        digits.remove_prefix(1);
    }
    ExpirySplit split;
    if (digits.empty()) {
        return split;
    }
    const char first = digits[0];
    // A lone 0 or 1 may still grow into a two-digit month and stays as it is; 2 to 9 cannot, so
    // "5" becomes "05".
    if (digits.size() == 1) {
        if (first != '0' && first != '1') {
            split.month.push_back('0');
        }
        split.month.push_back(first);
        return split;
    }
    const char second = digits[1];
    // After the loop a leading 0 is followed by 1 to 9, so that pair is a month. "1226" gives "12"
    // and "26", "1326" gives "01" and "326", "526" gives "05" and "26".
    if (first == '0' || (first == '1' && second >= '0' && second <= '2')) {
        split.month.append(digits.substr(0, 2));
        split.rest.append(digits.substr(2));
    } else if (first == '1') {
        split.month.append("01");
        split.rest.append(digits.substr(1));
    } else {
        split.month.push_back('0');
        split.month.push_back(first);
        split.rest.append(digits.substr(1));
    }
    return split;
}

SecretString format_expiry_input(std::string_view typed) {
    const std::string_view trimmed = trim(typed);
    // Text that starts with a slash has no month yet: "/26" stays "/26", and a lone "/" gives an
    // empty text.
    if (!trimmed.empty() && trimmed.front() == '/') {
        const SecretString year = digits_only(trimmed.substr(1));
        return join_expiry("", year.view());
    }

    std::size_t start = 0;
    while (start < typed.size() && !is_ascii_digit(typed[start])) {
        ++start;
    }
    const std::string_view s = typed.substr(start);
    std::size_t n = 0;
    while (n < s.size() && is_ascii_digit(s[n])) {
        ++n;
    }
    const std::string_view run = s.substr(0, n);

    // Digits with nothing after them, or no digits at all: "1226" gives "12/26", empty text stays
    // empty. Past this point `s` starts with a digit, so `n` is at least 1 and `run[0]` can be
    // read.
    if (n == s.size()) {
        const ExpirySplit split = split_expiry_month(run);
        return join_expiry(split.month.view(), split.rest.view());
    }
    const SecretString r = digits_only(s.substr(n));
    const unsigned run_value =
        n <= 2 ? static_cast<unsigned>(n == 1 ? run[0] - '0' : (run[0] - '0') * 10 + run[1] - '0')
               : 0;

    // "1/26" stays "1/26", unpadded. With no digits after the separator, "1/" goes on to the
    // padding below and gives "01".
    if (n == 1 && (run[0] == '0' || run[0] == '1') && !r.empty()) {
        return join_expiry(run, r.view());
    }
    // With three digits before the separator, only the month part of the run is kept, so "123/26"
    // gives "12/26".
    if (n == 3 && !r.empty()) {
        const ExpirySplit split = split_expiry_month(run);
        return join_expiry(split.month.view(), r.view());
    }
    // Year first: "2026-5" and "2026-05" both give "05/2026". A month outside 1 to 12 falls
    // through to the general split at the end.
    if (n == 4 && (r.size() == 1 || r.size() == 2)) {
        const unsigned month =
            r.size() == 1 ? static_cast<unsigned>(r.view()[0] - '0')
                          : static_cast<unsigned>((r.view()[0] - '0') * 10 + r.view()[1] - '0');
        if (month >= 1 && month <= 12) {
            return join_expiry(two_digit_month(month).view(), run);
        }
    }
    if ((n == 1 || n == 2) && run_value >= 1 && run_value <= 12) {
        return join_expiry(two_digit_month(run_value).view(), r.view());
    }
    // What no case above accepted loses its separators and is split afresh: "13/26" becomes "1326"
    // and then "01/326".
    const SecretString all = digits_only(s);
    const ExpirySplit split = split_expiry_month(all.view());
    return join_expiry(split.month.view(), split.rest.view());
}

}  // namespace vorlamen::vault
