/*
 * Lays out phone digits while they are typed and reads finished numbers through libphonenumber.
 * Typing goes through format_phone_input, which keeps the digits, finds the country's metadata and
 * tries its formats until one template has room for them. A template is a string of nines and
 * literals, built from group lengths that each format's cache measures once with ICU. Finished
 * text goes through parse_with_library, whose checks come before the library sees anything, and
 * PhoneReading keeps the parsed result so that several forms can be made from one parse. Temporary
 * plain strings and buffers holding digits are overwritten after use.
 */
#include "vault/model/phone.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <sodium.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "vault/base/unicode.h"
#include "vault/model/card.h"

namespace vorlamen::vault {

namespace detail {

// Filled once by compile_into and only read afterwards. The entries of leading keep the order of
// the format's leading_digits_patterns, because format_with_templates picks them by index.
struct PhonePatternCache::State {
    std::once_flag once;
    // The pattern compiled and matched in the probe: the lengths of the whole match ([0]) and of
    // each group (0 for a group that took no part).
    bool usable = false;
    std::vector<std::size_t> group_lengths;
    // One per leading-digits pattern; null where a pattern does not compile.
    std::vector<std::unique_ptr<icu::RegexPattern>> leading;
};

PhonePatternCache::PhonePatternCache() : state_(std::make_unique<State>()) {}
// A copy starts with an empty state and compiles again on its first use, since a once_flag can be
// neither copied nor reset.
PhonePatternCache::PhonePatternCache(const PhonePatternCache&) : PhonePatternCache() {}
PhonePatternCache& PhonePatternCache::operator=(const PhonePatternCache&) {
    // Replacing the state ends the life of what get returned earlier, so no reference from get may
    // be held across an assignment.
    state_ = std::make_unique<State>();
    return *this;
}
// Defined here because destroying the unique_ptr needs the complete State type.
PhonePatternCache::~PhonePatternCache() = default;

namespace {

std::unique_ptr<icu::RegexPattern> compile(const std::string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, status));
    // A pattern ICU rejects becomes null instead of an error, and callers treat null as "never
    // matches".
    return U_SUCCESS(status) ? std::move(compiled) : nullptr;
}

void compile_into(PhonePatternCache::State& state, const PhoneFormat& format) {
    for (const std::string& leading : format.leading_digits_patterns) {
        // Null results are pushed too, so that the positions stay in step with the source
        // patterns.
        state.leading.push_back(compile(leading));
    }
    const std::unique_ptr<icu::RegexPattern> pattern = compile(format.pattern);
    if (!pattern) {
        // Leaving early keeps usable false, and format_with_templates then skips this format.
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString probe = icu::UnicodeString::fromUTF8(template_probe);
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(probe, status));
    // find takes the first match anywhere in the probe, so the pattern need not cover the whole
    // probe. The lengths read below belong to that match.
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) {
        return;
    }
    const int32_t groups = matcher->groupCount();
    for (int32_t g = 0; g <= groups; ++g) {
        // ICU gives -1 as the start of a group that took no part, which is stored as length 0 so
        // that group numbers still index the vector directly.
        const int32_t start = matcher->start(g, status);
        const int32_t end = matcher->end(g, status);
        state.group_lengths.push_back(
            U_SUCCESS(status) && start >= 0 ? static_cast<std::size_t>(end - start) : 0);
    }
    // ICU calls do nothing once status holds a failure, so this one test covers every start and
    // end call in the loop.
    state.usable = U_SUCCESS(status);
}

}  // namespace

const PhonePatternCache::State& PhonePatternCache::get(const PhoneFormat& format) const {
    // call_once lets several threads ask for the same format at once: one compiles while the
    // others wait. The format is read only on that first run, so a cache must always be asked with
    // the format it belongs to.
    std::call_once(state_->once, [&] { compile_into(*state_, format); });
    return *state_;
}

}  // namespace detail

namespace {

namespace pn = i18n::phonenumbers;

constexpr std::string_view phone_separators = " ()-./";

// An empty body passes, which lets a lone "+" through. A second "+" or any letter fails.
bool is_phone_body(std::string_view body) noexcept {
    for (char c : body) {
        if (!(c >= '0' && c <= '9') && phone_separators.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::string_view skip_leading_white_space(std::string_view text) noexcept {
    std::size_t at = 0;
    while (at < text.size()) {
        const CodePoint cp = code_point_at(text, at);
        // An undecodable byte is reported as U+FFFD with length 1 and ends the skip, so it stays
        // in the text.
        if (!is_white_space(cp.value) || (cp.value == 0xFFFD && cp.length == 1)) {
            break;
        }
        at += cp.length;
    }
    return text.substr(at);
}

bool is_valid_utf8(std::string_view text) noexcept {
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint cp = code_point_at(text, at);
        // Length 1 tells a malformed byte from a real U+FFFD, which takes three bytes in UTF-8 and
        // is accepted.
        if (cp.value == 0xFFFD && cp.length == 1) {
            return false;
        }
        at += cp.length;
    }
    return true;
}

std::string upper_region(std::string_view region) {
    std::string out(region);
    for (char& c : out) {
        // Only ASCII letters change, whatever the locale: "gb" becomes "GB", the case in which the
        // library knows its regions.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Holds a plain string the library hands back or takes, and wipes it when done.
struct WipedString {
    std::string text;
    WipedString() = default;
    explicit WipedString(std::string_view from) : text(from) {}
    WipedString(const WipedString&) = delete;
    WipedString& operator=(const WipedString&) = delete;
    // The whole capacity is cleared, not just the size, because the buffer may hold remains of a
    // longer earlier value.
    ~WipedString() { sodium_memzero(text.data(), text.capacity()); }
};

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty, or the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The format string the template is built from (the national rule applied).
std::string layout_of(const PhoneFormat& format, std::optional<std::string_view> prefix,
                      bool international) {
    if (!international && !format.national_prefix_formatting_rule.empty()) {
        // With rule "($NP$FG)", prefix "0" and format "$1 $2", the rule becomes "(0$1)" and the
        // layout "(0$1) $2". Without a prefix, $NP vanishes and the layout is "($1) $2".
        std::string rule = replace_all(format.national_prefix_formatting_rule, "$NP",
                                       prefix.value_or(std::string_view()));
        rule = replace_all(std::move(rule), "$FG", "$1");
        // Trimming matters when $NP was empty: "$NP $FG" leaves " $1", whose space would otherwise
        // open the layout.
        return replace_all(format.format, "$1", trim(rule));
    }
    if (!international && prefix) {
        return std::string(*prefix) + format.format;
    }
    return format.format;
}

// The probe with the pattern's match replaced by the layout: each "$n" becomes the nines of
// group n.
std::string template_of(std::string_view layout, const std::vector<std::size_t>& groups) {
    // With group lengths {10, 3, 3, 4}, the layout "($1) $2-$3" gives "(999) 999-9999". Index 0 is
    // the whole match, so "$1" reads index 1.
    std::string out;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] == '$' && i + 1 < layout.size() && layout[i + 1] >= '0' &&
            layout[i + 1] <= '9') {
            const auto group = static_cast<std::size_t>(layout[i + 1] - '0');
            // A group number the pattern does not have adds nothing, instead of reading past the
            // vector.
            out.append(group < groups.size() ? groups[group] : 0, '9');
            ++i;
        } else {
            out.push_back(layout[i]);
        }
    }
    return out;
}

bool leading_digits_match(const icu::RegexPattern* pattern, std::string_view national) {
    if (pattern == nullptr) {
        return false;
    }
    // The digits go to ICU through a read-only alias of a stack buffer that is wiped afterwards.
    std::array<UChar, 64> units;
    if (national.size() > units.size()) {
        return false;  // longer than any template; the caller has already refused it
    }
    for (std::size_t i = 0; i < national.size(); ++i) {
        units[i] = static_cast<UChar>(static_cast<unsigned char>(national[i]));
    }
    bool matched = false;
    {
        // The first argument says that the units are not NUL-terminated. The matcher refers to
        // this string, and the string to the buffer, so the inner block ends both before the
        // buffer is wiped.
        const icu::UnicodeString input(false, units.data(), static_cast<int32_t>(national.size()));
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
        if (U_SUCCESS(status)) {
            // lookingAt anchors at the start but not at the end, as fits a pattern that describes
            // only the leading digits.
            matched = matcher->lookingAt(status) && U_SUCCESS(status);
        }
    }
    sodium_memzero(units.data(), sizeof units);
    return matched;
}

// Fills the template's nines with the digits in order; a separator is written only once a
// further digit follows it. Nothing when digits are left at the template's end.
std::optional<SecretString> fill(std::string_view layout_template, std::string_view digits) {
    SecretString out;
    out.reserve(layout_template.size());
    std::size_t next = 0;
    std::size_t pending_from = 0;  // start of separators not yet written
    for (std::size_t i = 0; i < layout_template.size() && next < digits.size(); ++i) {
        if (layout_template[i] != '9') {
            continue;
        }
        // Literals wait here until the next digit is placed. For "999-9999", the digits "123" give
        // "123" and "1234" gives "123-4"; for "(999) 999", "123" gives "(123" with the bracket
        // still open.
        out.append(layout_template.substr(pending_from, i - pending_from));
        out.push_back(digits[next++]);
        pending_from = i + 1;
    }
    if (next < digits.size()) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::size_t> country_code_length(std::string_view digits,
                                               std::optional<CountryCodeMatch>& match) {
    // Shorter prefixes are tried first and the first hit wins. Each try overwrites match, so it is
    // empty after a failed search.
    for (std::size_t n = 1; n <= std::min(max_country_code_digits, digits.size()); ++n) {
        match = phone_metadata_for_prefix(digits, n);
        if (match) {
            return n;
        }
    }
    return std::nullopt;
}

// The library refuses numbers of more than 250 characters, but only after its extraction has run
// regular expressions over the whole text, which takes time quadratic in a long run of letters
// (a pasted megabyte took minutes). No text that long after trimming holds a phone number.
inline constexpr std::size_t max_parsed_text_bytes = 250;

bool parse_with_library(std::string_view text, std::string_view region, pn::PhoneNumber& number) {
    if (!is_valid_utf8(text)) {
        return false;  // the library's own decoding is not made for arbitrary bytes
    }
    if (trim(text).size() > max_parsed_text_bytes) {
        return false;
    }
    // The text is passed on untrimmed; trimming above serves only the length test.
    const WipedString input(text);
    // The region matters for text without an international prefix; a number with "+" and its code
    // carries its own country. Success means the text could be read as a number, not that the
    // number is in use or valid.
    return pn::PhoneNumberUtil::GetInstance()->Parse(input.text, upper_region(region), &number) ==
           pn::PhoneNumberUtil::NO_PARSING_ERROR;
}

// The library's region of a parsed number, when it is a two-letter one ("ZZ" is its unknown
// region, "001" a non-geographic code).
std::optional<std::string> library_region_of(const pn::PhoneNumber& number) {
    std::string found;
    pn::PhoneNumberUtil::GetInstance()->GetRegionCodeForNumber(number, &found);
    if (found.size() == 2 && found != "ZZ" && found[0] >= 'A' && found[0] <= 'Z' &&
        found[1] >= 'A' && found[1] <= 'Z') {
        return found;
    }
    return std::nullopt;
}

// The entry of the shortest country calling code after a leading "+".
std::optional<std::string> region_of_leading_code(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (!trimmed.starts_with('+')) {
        return std::nullopt;
    }
    const SecretString digits = digits_only(trimmed.substr(1));
    std::optional<CountryCodeMatch> match;
    if (!country_code_length(digits.view(), match)) {
        return std::nullopt;
    }
    return match->metadata->id;
}

SecretString format_number(const pn::PhoneNumber& number, PhoneForm form) {
    const pn::PhoneNumberUtil::PhoneNumberFormat library_form =
        form == PhoneForm::E164       ? pn::PhoneNumberUtil::E164
        : form == PhoneForm::National ? pn::PhoneNumberUtil::NATIONAL
                                      : pn::PhoneNumberUtil::INTERNATIONAL;
    // The library writes into a plain string, which is wiped on return, after the result has been
    // built from it.
    WipedString formatted;
    pn::PhoneNumberUtil::GetInstance()->Format(number, library_form, &formatted.text);
    return SecretString(formatted.text);
}

void wipe_string(std::string& text) noexcept {
    // Wiping must come before clear, which changes the size but leaves the characters in memory.
    sodium_memzero(text.data(), text.capacity());
    text.clear();
}

}  // namespace

std::optional<SecretString> format_with_templates(std::string_view national,
                                                  const PhoneMetadata& metadata,
                                                  std::span<const PhoneFormat> formats,
                                                  std::optional<std::string_view> national_prefix,
                                                  bool international) {
    // This also protects the subtraction that picks the leading-digits pattern below, which would
    // wrap around for a shorter number.
    if (national.size() < min_layout_digits) {
        return std::nullopt;
    }
    for (const PhoneFormat& format : formats) {
        if (format.format == "NA") {
            continue;
        }
        const auto& compiled = format.patterns.get(format);
        if (!compiled.usable) {
            continue;
        }
        const std::string layout_template =
            template_of(layout_of(format, national_prefix, international), compiled.group_lengths);
        // The nines are the template's room for digits. A template smaller than the country's
        // shortest number is refused even if the digits typed so far would fit, and so is one with
        // fewer nines than digits.
        const auto nines = static_cast<std::size_t>(
            std::count(layout_template.begin(), layout_template.end(), '9'));
        // Both length tests come before the pattern test, so a long paste costs no regex work;
        // the first format whose every test passes wins either way.
        if (nines < metadata.shortest_length || nines < national.size()) {
            continue;
        }
        // A format without leading-digits patterns accepts any number that passed the length
        // tests.
        if (!compiled.leading.empty()) {
            // Each digit beyond min_layout_digits moves on to the next pattern until the last,
            // which then serves all longer numbers. With two patterns, the minimum count uses
            // index 0 and any higher count index 1.
            const std::size_t index =
                std::min(compiled.leading.size() - 1, national.size() - min_layout_digits);
            if (!leading_digits_match(compiled.leading[index].get(), national)) {
                continue;
            }
        }
        if (auto filled = fill(layout_template, national)) {
            return filled;
        }
    }
    return std::nullopt;
}

SecretString format_phone_input(std::string_view typed, std::string_view region) {
    const std::string_view t = skip_leading_white_space(typed);
    const bool plus = t.starts_with('+');
    const std::string_view body = plus ? t.substr(1) : t;
    if (!is_phone_body(body)) {
        // Text with other characters comes back exactly as typed, including its leading white
        // space.
        return SecretString(typed);
    }
    const SecretString digits = digits_only(body);
    const std::string_view d = digits.view();

    if (plus) {
        SecretString out("+");
        std::optional<CountryCodeMatch> match;
        const std::optional<std::size_t> code_length = country_code_length(d, match);
        if (!code_length) {
            // With no known code yet, the result is "+" and the bare digits, without the typed
            // separators.
            out.append(d);
            return out;
        }
        out.append(match->code);
        const std::string_view national = d.substr(*code_length);
        if (national.empty()) {
            // A code with nothing after it gets no trailing space.
            return out;
        }
        const PhoneMetadata& m = *match->metadata;
        const auto& formats =
            m.international_formats.empty() ? m.national_formats : m.international_formats;
        out.push_back(' ');
        if (auto laid_out = format_with_templates(national, m, formats, std::nullopt, true)) {
            out.append(laid_out->view());
        } else {
            // When no template fits, because there are too few or too many digits, the rest
            // follows the code ungrouped.
            out.append(national);
        }
        return out;
    }

    const PhoneMetadata* m = metadata_for_region(region);
    if (m == nullptr) {
        return SecretString(typed);
    }
    std::optional<std::string_view> prefix;
    std::string_view national = d;
    // The prefix is taken off because the patterns describe the number without it. It travels
    // separately so that layout_of can put it back, for instance as "0$1 $2".
    if (!m->national_prefix.empty() && d.starts_with(m->national_prefix)) {
        prefix = m->national_prefix;
        national.remove_prefix(m->national_prefix.size());
    }
    if (auto laid_out = format_with_templates(national, *m, m->national_formats, prefix, false)) {
        return std::move(*laid_out);
    }
    // This returns d and not national, so a prefix removed above is still in the result.
    return SecretString(d);
}

std::optional<std::string> phone_region_of(std::string_view text, std::string_view region) {
    pn::PhoneNumber number;
    if (parse_with_library(text, region, number)) {
        // A number can parse and still have no two-letter region, as with non-geographic codes;
        // the leading code is then tried as well.
        if (auto found = library_region_of(number)) {
            return found;
        }
    }
    return region_of_leading_code(text);
}

std::optional<SecretString> format_phone_number(std::string_view text, std::string_view region,
                                                PhoneForm form) {
    pn::PhoneNumber number;
    if (!parse_with_library(text, region, number)) {
        return std::nullopt;
    }
    return format_number(number, form);
}

std::optional<std::uint32_t> country_calling_code_of(std::string_view region) {
    const int code =
        pn::PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(upper_region(region));
    // The library returns 0 for a region it does not know.
    if (code <= 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(code);
}

// Holds the one parsed number behind a PhoneReading. Copying is disabled so that its digits stay
// in a single object, which overwrites them when it is destroyed.
struct PhoneReading::Number {
    pn::PhoneNumber value;

    Number() = default;
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
    ~Number() {
        wipe_string(*value.mutable_extension());
        wipe_string(*value.mutable_preferred_domestic_carrier_code());
        value.set_national_number(0);
    }
};

PhoneReading::PhoneReading(std::string region, std::unique_ptr<Number> number)
    : region_(std::move(region)), number_(std::move(number)) {}
// The moves and the destructor are defaulted after Number is complete, as its unique_ptr requires.
// A moved-from reading has no number and then yields no code and no forms.
PhoneReading::PhoneReading(PhoneReading&&) noexcept = default;
PhoneReading& PhoneReading::operator=(PhoneReading&&) noexcept = default;
PhoneReading::~PhoneReading() = default;

std::optional<std::uint32_t> PhoneReading::country_calling_code() const noexcept {
    // A null number means that the text did not parse; the region may be set all the same.
    if (!number_) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(number_->value.country_code());
}

std::optional<SecretString> PhoneReading::form(PhoneForm form) const {
    if (!number_) {
        return std::nullopt;
    }
    return format_number(number_->value, form);
}

PhoneReading read_phone_number(std::string_view text, std::string_view region) {
    auto number = std::make_unique<PhoneReading::Number>();
    const bool parsed = parse_with_library(text, region, number->value);
    std::optional<std::string> found;
    if (parsed) {
        found = library_region_of(number->value);
    }
    if (!found) {
        // This runs after a failed parse too: "+44" alone is too short to parse, but its code can
        // still name an entry.
        found = region_of_leading_code(text);
    }
    if (!parsed) {
        // Whatever a failed parse left in the number is dropped, so a non-null pointer always
        // stands for a successful parse.
        number.reset();
    }
    // Unlike phone_region_of, this falls back on the caller's region, in the case it was given.
    return PhoneReading(found ? std::move(*found) : std::string(region), std::move(number));
}

}  // namespace vorlamen::vault
