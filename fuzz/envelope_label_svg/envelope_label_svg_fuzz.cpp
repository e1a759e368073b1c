// The envelope label's document for arbitrary text: always the fixed frame around the text, the
// text holds no raw "<" or ">" and no "&" that does not start an escape, and undoing the escapes
// gives the upper case of the input.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "onboarding/core/envelope_label.h"
#include "vault/base/unicode.h"

namespace {

constexpr std::string_view head =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"568\" height=\"298\">\n"
    "  <g transform=\"translate(273.7 185.3) rotate(-11)\">\n"
    "    <text x=\"100\" y=\"17.3\" text-anchor=\"middle\" font-family=\"Rubik\" "
    "font-weight=\"700\" font-size=\"18\" letter-spacing=\"1.44\" fill=\"#191919\">";
constexpr std::string_view tail = "</text>\n  </g>\n</svg>\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string svg = onboarding::envelope_label_svg(input);
    fuzz::require(svg.size() >= head.size() + tail.size());
    fuzz::require(svg.starts_with(head) && svg.ends_with(tail));
    const std::string_view text =
        std::string_view(svg).substr(head.size(), svg.size() - head.size() - tail.size());
    fuzz::require(text.find_first_of("<>") == std::string_view::npos);

    std::string unescaped;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '&') {
            unescaped += text[at++];
            continue;
        }
        bool known = false;
        for (const auto& [escape, character] :
             {std::pair<std::string_view, char>{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}}) {
            if (text.substr(at).starts_with(escape)) {
                unescaped += character;
                at += escape.size();
                known = true;
                break;
            }
        }
        fuzz::require(known);
    }
    fuzz::require(unescaped == vault::to_upper_case(input).view());
    return 0;
}
