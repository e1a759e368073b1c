/*
 * Pins down the SVG made for an envelope label: first the whole document byte for byte, then the
 * text node alone where upper-casing and escaping meet, and last the text as an independent XML
 * parser reads it.
 */
#include "onboarding/core/envelope_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "vault/base/unicode.h"

namespace vorlamen::onboarding {
namespace {

TEST(EnvelopeLabelSvg, ExactDocument) {
    EXPECT_EQ(envelope_label_svg("If I forget"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"568\" height=\"298\">\n"
              "  <g transform=\"translate(273.7 185.3) rotate(-11)\">\n"
              "    <text x=\"100\" y=\"17.3\" text-anchor=\"middle\" font-family=\"Rubik\" "
              "font-weight=\"700\" font-size=\"18\" letter-spacing=\"1.44\" "
              "fill=\"#191919\">IF I FORGET</text>\n"
              "  </g>\n"
              "</svg>\n");
}

TEST(EnvelopeLabelSvg, UpperCasesThenEscapes) {
    // Cuts out the text between the fill attribute and the closing tag. The searched string is 15
    // characters long, so adding 15 lands on the first character of the text.
    const auto text_of = [](std::string_view input) {
        const std::string svg = envelope_label_svg(input);
        const std::size_t start = svg.find("fill=\"#191919\">") + 15;
        return svg.substr(start, svg.find("</text>") - start);
    };
    EXPECT_EQ(text_of("Se eu esquecer"), "SE EU ESQUECER");
    EXPECT_EQ(text_of("straße"), "STRASSE");
    // Escaping after upper-casing: "&amp;" is never upper-cased into "&AMP;".
    EXPECT_EQ(text_of("a&b<c>"), "A&amp;B&lt;C&gt;");
    // Input that looks escaped already gets no special treatment: its "&" becomes "&amp;" and its
    // letters "amp;" become "AMP;".
    EXPECT_EQ(text_of("&amp;"), "&amp;AMP;");
    EXPECT_EQ(text_of(""), "");
}

// Python's XML parser, written apart from this code, reads one text node equal to its own upper
// case of the input; the document parses however hostile the text.
TEST(EnvelopeLabelSvg, PythonReadsTheTextBack) {
    // Some samples grow in upper case, as "ß" becomes "SS"; others hold markup or a character
    // reference that must come back as plain text.
    const std::vector<std::string> inputs{
        "If I forget",  "Se eu esquecer", "straße ǆ ﬁ", "A&B<C>", "</text><script>x</script>",
        "]]>&#x41;\"'", "ĳ ΐ ﬀ",          "çà ñ ø"};
    for (const std::string& input : inputs) {
        // The script gets the document as argv[1] and the raw input as argv[2]. A failed assert
        // prints nothing to standard output, and a mismatch prints the text that was read, so
        // neither can equal "same\n".
        const std::vector<std::string> arguments{
            "-c",
            "import sys, xml.etree.ElementTree as E\n"
            "root = E.fromstring(sys.argv[1].encode())\n"
            "texts = [e for e in root.iter() if e.tag.endswith('}text')]\n"
            "assert len(texts) == 1 and len(list(texts[0])) == 0\n"
            "text = texts[0].text or ''\n"
            "print('same' if text == sys.argv[2].upper() else repr(text))",
            envelope_label_svg(input), input};
        const auto answer = platform::run_for_output(VORLAMEN_SYSTEM_PYTHON, arguments);
        ASSERT_TRUE(answer.has_value()) << input;
        EXPECT_EQ(*answer, "same\n") << input;
    }
}

}  // namespace
}  // namespace vorlamen::onboarding
