/*
 * Checks the tolerant scan that picks tags of one name, with their attributes, out of raw page
 * text. The first test covers how tags and attributes are cut out of untidy markup, the second how
 * character references in a value are decoded. Both go through find_tags, so decoding is seen only
 * as a part of reading an attribute.
 */
#include "icons/tag_scan.h"

#include <gtest/gtest.h>

namespace vorlamen::icons {
namespace {

TEST(TagScan, ReadsAttributesAsThePagesWriteThem) {
    struct Row {
        const char* name;
        const char* html;
        std::vector<TagAttributes> expected;
    };
    // An empty outer list means no tag was found, while an empty inner one is a tag without
    // attributes. In "a quoted > ends the tag" the scan stops at the first > even between quotes,
    // so the title is "a" and the rel behind it is lost.
    const Row rows[] = {
        {"capitals and quotes",
         R"(<LINK REL="Icon" HREF='/a.png'>)",
         {{{"rel", "Icon"}, {"href", "/a.png"}}}},
        {"unquoted before a closing slash",
         "<link rel=icon href=/a.png/>",
         {{{"rel", "icon"}, {"href", "/a.png/"}}}},
        {"first of two hrefs",
         R"(<link href="/1.png" rel=icon href="/2.png">)",
         {{{"href", "/1.png"}, {"rel", "icon"}}}},
        {"a quoted > ends the tag", R"(<link title="a>b" rel=icon>)", {{{"title", "a"}}}},
        {"linkage is not a link",
         R"(<linkage rel=icon href=/x.png><link rel=icon>)",
         {{{"rel", "icon"}}}},
        {"empty value and bare names",
         "<link async rel= icon defer>",
         {{{"async", ""}, {"rel", "icon"}, {"defer", ""}}}},
        {"unclosed quote takes the rest",
         R"(<link href="/a.png rel=icon)",
         {{{"href", "/a.png rel=icon"}}}},
        {"no closing >", "<link rel=icon", {{{"rel", "icon"}}}},
        {"tag at the very end", "text <link", {}},
        {"inside a comment", "<!-- <link rel=icon> -->", {{{"rel", "icon"}}}},
        {"tab, newline and U+00A0 after the name",
         "<link\trel=a><link\nrel=b><link\xC2\xA0rel=c>",
         {{{"rel", "a"}}, {{"rel", "b"}}, {{"rel", "c"}}}},
        {"slash and > after the name", "<link/rel=a><link>", {{{"rel", "a"}}, {}}},
        {"empty name dropped", R"(<link ="x" rel=icon>)", {{{"rel", "icon"}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(find_tags(row.html, "link"), row.expected);
    }
}

TEST(TagScan, DecodesOnlyTheKnownReferences) {
    struct Row {
        const char* value;
        const char* decoded;
    };
    // Limits show in pairs: 1114111 is 0x10FFFF, the last code point, and is decoded, while
    // 0x110000 stays as written. Eight digits are decoded and nine are not, though both stand for
    // 65.
    const Row rows[] = {
        {"A&amp;B &lt;3 &#x41;&#66; &nbsp;x &bogus; &#xD800;", "A&B <3 AB  x &bogus; &#xD800;"},
        {"&quot;&apos;&gt;", "\"'>"},
        {"&AMP; &Amp;", "&AMP; &Amp;"},
        {"&#X263a; &#+65; &#x+41;", "\xE2\x98\xBA A A"},
        {"&#; &#x; &#+; &#-1; &#x110000; &#1114111;",
         "&#; &#x; &#+; &#-1; &#x110000; \xF4\x8F\xBF\xBF"},
        {"&#4294967296; &#000000065;", "&#4294967296; &#000000065;"},
        {"&#00000065;", "A"},
        {"&&amp;", "&&"},
        {"& amp;", "& amp;"},
        {"&", "&"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // The value sits between double quotes, so a row may not hold a bare one.
        const auto tags = find_tags(std::string("<meta content=\"") + row.value + "\">", "meta");
        // Stops the test before tags[0] is read from an empty list.
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].at("content"), row.decoded);
    }
}

}  // namespace
}  // namespace vorlamen::icons
