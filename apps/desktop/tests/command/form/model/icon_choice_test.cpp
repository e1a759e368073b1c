/*
 * Checks svg_is_self_contained, which accepts an SVG only if drawing it needs nothing beyond its
 * own bytes. Each table row gives a whole SVG text and the expected answer, and contained passes
 * it on as bytes. A second test pins the size limit to the exact byte.
 */
#include "command/form/model/icon_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen::command::form {
namespace {

bool contained(const std::string& svg) {
    return svg_is_self_contained(
        std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
}

TEST(SvgSelfContained, DrawsOnlyWhatTheBytesHold) {
    struct Row {
        const char* name;
        std::string svg;
        bool contained;
    };
    // A reference passes when it is a quoted fragment or a data: image, whatever the spacing
    // around the equals sign. Other targets, href values without proper quotes and any doctype are
    // refused, in either letter case. The hreflang and plain text rows show that the letters
    // "href" alone do not cause a refusal.
    const Row rows[] = {
        {"plain", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="4" height="4"/></svg>)",
         true},
        {"fragment use", R"(<svg><use xlink:href="#a"/><use href='#b'/></svg>)", true},
        {"embedded image", R"(<svg><image href = "data:image/png;base64,AAAA"/></svg>)", true},
        {"hreflang is another name", R"(<svg><a hreflang="en"/></svg>)", true},
        {"the word href in text", "<svg><text>href here</text></svg>", true},
        {"fragment paint", R"x(<svg><rect style="fill:url(#g)"/></svg>)x", true},
        {"external use", R"(<svg><use xlink:href="other.svg#a"/></svg>)", false},
        {"external image", R"(<svg><image HREF="https://tracker.example/p.png"/></svg>)", false},
        {"file image", R"(<svg><image href="file:///etc/passwd"/></svg>)", false},
        {"data that is not an image", R"(<svg><use href="data:text/html,x"/></svg>)", false},
        {"unquoted href", "<svg><use href=#a/></svg>", false},
        {"unclosed href", R"(<svg><use href="#a/></svg>)", false},
        {"external css url",
         R"x(<svg><style>rect{fill:url( 'https://x.example/f')}</style></svg>)x", false},
        {"doctype", R"(<!DOCTYPE svg><svg/>)", false},
        {"entity", R"(<!doctype svg [<!ENTITY e SYSTEM "file:///etc/passwd">]><svg>&e;</svg>)",
         false},
        {"too large", "<svg>" + std::string(max_self_contained_svg_bytes, ' ') + "</svg>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(contained(row.svg), row.contained);
    }
}

TEST(SvgSelfContained, TakesTheLargestAllowedSize) {
    const std::string head = "<svg>";
    const std::string tail = "</svg>";
    // The tags take 5 and 6 bytes, so the padding is the limit less 11 and the whole is exactly at
    // the limit. One more space must then be refused.
    const std::string at_limit =
        head + std::string(max_self_contained_svg_bytes - head.size() - tail.size(), ' ') + tail;
    EXPECT_TRUE(contained(at_limit));
    EXPECT_FALSE(contained(at_limit + " "));
}

}  // namespace
}  // namespace vorlamen::command::form
