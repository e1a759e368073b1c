/*
 * Builds the label by putting the upper-cased, XML-escaped text into a fixed SVG template, with
 * each layout number written through `number`.
 */
#include "onboarding/core/envelope_label.h"

#include <array>
#include <charconv>

#include "vault/base/unicode.h"

namespace vorlamen::onboarding {

namespace {

// The shortest text that reads back as `value`.
std::string number(float value) {
    // 32 characters hold the shortest form of any float, so the conversion can't run out of room.
    std::array<char, 32> buffer{};
    // `std::to_chars` ignores the locale, so the decimal separator is always the point SVG needs:
    // 568.0F gives "568", 1.44F gives "1.44".
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)error;
    return std::string(buffer.data(), end);
}

}  // namespace

std::string envelope_label_svg(std::string_view text) {
    // Upper-casing has to come before escaping: the other way round "&amp;" would become "&AMP;",
    // which XML does not define.
    const vault::SecretString upper = vault::to_upper_case(text);
    std::string escaped;
    escaped.reserve(upper.size());
    for (const char c : upper.view()) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    std::string svg;
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(568.0F) + "\" height=\"" +
           number(298.0F) + "\">\n";
    svg += "  <g transform=\"translate(" + number(273.7F) + " " + number(185.3F) + ") rotate(" +
           number(-11.0F) + ")\">\n";
    svg += "    <text x=\"" + number(100.0F) + "\" y=\"" + number(17.3F) +
           "\" text-anchor=\"middle\" font-family=\"Rubik\" font-weight=\"700\" font-size=\"" +
           number(18.0F) + "\" letter-spacing=\"" + number(1.44F) + "\" fill=\"#191919\">" +
           escaped + "</text>\n";
    svg += "  </g>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace vorlamen::onboarding
