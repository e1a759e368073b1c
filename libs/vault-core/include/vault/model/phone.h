#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vault/base/secret.h"

namespace vorlamen::vault {

// Phone numbers as typed: the layout of a partial number from the international numbering
// metadata (libphonenumber's compiled edition), and the few library calls the item drafts need.
// Every function takes any bytes (invalid UTF-8 included) and never fails; results that hold a
// number are secret texts, since an identity's phone is.

inline constexpr std::size_t max_country_code_digits = 3;
// One or two national digits are never laid out.
inline constexpr std::size_t min_layout_digits = 3;
// The number of nines a format's pattern is searched in, to build its template.
inline constexpr std::string_view template_probe = "999999999999999";

struct PhoneFormat;

namespace detail {
// The ICU patterns of one format, compiled on first use and kept; safe to use from several
// threads. A copy starts uncompiled.
class PhonePatternCache {
  public:
    struct State;

    PhonePatternCache();
    PhonePatternCache(const PhonePatternCache&);
    PhonePatternCache& operator=(const PhonePatternCache&);
    ~PhonePatternCache();

    // The compiled form of `format`, which must be the format that holds this cache.
    const State& get(const PhoneFormat& format) const;

  private:
    std::unique_ptr<State> state_;
};
}  // namespace detail

// One layout of a metadata entry.
struct PhoneFormat {
    std::string pattern;  // ICU regular expression with a group per part
    std::string format;   // "$1 $2-$3"; "NA" marks a format never used
    std::vector<std::string> leading_digits_patterns;
    // The national-prefix formatting rule with the national prefix written as "$NP" and the first
    // group as "$1" ("$NP$1", "($1)"); empty when the format has none.
    std::string national_prefix_formatting_rule;

    detail::PhonePatternCache patterns;
};

// One entry of the numbering metadata: a region, or a non-geographic code (id "001").
struct PhoneMetadata {
    std::string id;
    std::uint32_t country_calling_code = 0;
    bool main_country_for_code = false;
    std::string national_prefix;
    std::vector<PhoneFormat> national_formats;
    std::vector<PhoneFormat> international_formats;  // empty when they are the national ones
    // The shortest possible length of a fixed-line or mobile national number; 0 when neither
    // lists one.
    std::size_t shortest_length = 0;
};

// The entry of a two-letter region code (upper-cased, ASCII, before the lookup), or nullptr.
// Entries live for the whole process.
[[nodiscard]] const PhoneMetadata* metadata_for_region(std::string_view region);

struct CountryCodeMatch {
    std::string code;  // the first n digits
    const PhoneMetadata* metadata;
};
// The entry of the country calling code formed by the first n characters of `digits` (n from 1
// to 3): the main region of a shared code, or the first entry when none is marked. Nothing when
// those characters are not n decimal digits, begin with 0 (no code does), or no entry has that
// code.
[[nodiscard]] std::optional<CountryCodeMatch> phone_metadata_for_prefix(std::string_view digits,
                                                                        std::size_t n);

// The as-you-type layout of the national digits `national` under the first of `formats` whose
// template holds them, with `national_prefix` written where the format's national rule says
// (national layouts only). Nothing below three digits or when no format fits; a result never ends
// with a separator.
[[nodiscard]] std::optional<SecretString> format_with_templates(
    std::string_view national, const PhoneMetadata& metadata, std::span<const PhoneFormat> formats,
    std::optional<std::string_view> national_prefix, bool international);

// What the phone input shows after an edit, read in `region` unless it begins with "+". A text
// with anything but digits and " ()-./" after the optional "+" (a letter, "*", "#") comes back
// exactly as typed, and so does a national text in an unknown region. Without a fitting format
// the digits are shown bare.
[[nodiscard]] SecretString format_phone_input(std::string_view typed, std::string_view region);

// The two-letter region of a phone text: the library's region of the parsed number (`region`
// serving for numbers without "+"), else the entry of the shortest country calling code after a
// leading "+" (whose id may be "001" for a non-geographic code). Nothing otherwise.
[[nodiscard]] std::optional<std::string> phone_region_of(std::string_view text,
                                                         std::string_view region);

enum class PhoneForm : std::uint8_t { E164, National, International };
// The number that the library reads from `text` in `region`, in the library's E.164
// ("+5511987654321"), national or international form. Nothing when it does not parse.
[[nodiscard]] std::optional<SecretString> format_phone_number(std::string_view text,
                                                              std::string_view region,
                                                              PhoneForm form);

// The country calling code of a two-letter region (55 for "BR"), or nothing for an unknown one.
[[nodiscard]] std::optional<std::uint32_t> country_calling_code_of(std::string_view region);

// A stored phone text read by the library once, for showing it in its own region.
class PhoneReading {
  public:
    struct Number;

    PhoneReading(PhoneReading&&) noexcept;
    PhoneReading& operator=(PhoneReading&&) noexcept;
    ~PhoneReading();

    // `phone_region_of` the text when that gives a region, else the region as it was given.
    [[nodiscard]] const std::string& region() const noexcept { return region_; }
    // Whether the text reads as a number in the region it was given.
    [[nodiscard]] bool parsed() const noexcept { return number_ != nullptr; }
    // The number's country calling code; nothing when the text did not read.
    [[nodiscard]] std::optional<std::uint32_t> country_calling_code() const noexcept;
    // The number in one of the library's forms; nothing when the text did not read.
    [[nodiscard]] std::optional<SecretString> form(PhoneForm form) const;

  private:
    friend PhoneReading read_phone_number(std::string_view text, std::string_view region);
    PhoneReading(std::string region, std::unique_ptr<Number> number);

    std::string region_;
    std::unique_ptr<Number> number_;  // wiped when it goes
};

// `text` read as a phone number in `region`, with the library's parse run once: the number, and
// the region `phone_region_of` gives for it. The forms are those of that one reading, which
// `format_phone_number` of the text in `region` gives too. They are not read again in the
// number's own region, where a call prefix may mean something else ("0055 11 98765 4321" read in
// "DE" is a Brazilian number; read in "BR", "0055" is Brazil's own international prefix with a
// carrier code, and "1" the calling code after it).
[[nodiscard]] PhoneReading read_phone_number(std::string_view text, std::string_view region);

}  // namespace vorlamen::vault
