/*
 * Checks a filter that sums up a text's letter pairs in 64 bits and compares them with a needle's,
 * and the name keys that come with it. The filter is one-sided: false from may_hold_pairs must
 * mean the text does not hold the needle, while true proves nothing. So the tests try pieces that
 * must pass, needles that must fail, and texts the pairs cannot describe, which must let any
 * needle pass.
 */
#include "command/list_math/letter_pairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlamen::command {
namespace {

// Every piece of a text, upper-cased or with its punctuation dropped, must pass the text's
// pairs: the pairs may only rule out needles the text cannot hold.
TEST(LetterPairs, NeverRuleOutANeedleTheTextHolds) {
    const std::vector<std::string> texts = {"https://login.shop5.co.uk/",
                                            "http://Example.COM:8080/a?b=c#d",
                                            "Acme portal",
                                            "a.b-c_d e/f",
                                            "ana@example.com",
                                            "x1y2z3",
                                            "https://xn--bcher-kva.de/",
                                            "  Site 123  ",
                                            "shop.co.uk"};
    for (const std::string& text : texts) {
        const std::uint64_t pairs = letter_pairs(text);
        for (std::size_t at = 0; at < text.size(); ++at) {
            for (std::size_t size = 1; at + size <= text.size(); ++size) {
                std::string needle = text.substr(at, size);
                EXPECT_TRUE(may_hold_pairs(pairs, needle_pairs(needle))) << text << " / " << needle;
                for (char& c : needle) {
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
                std::erase_if(needle, [](char c) { return !std::isalnum(c); });
                // Dropping punctuation joins letters that stood apart: "co.uk" becomes "COUK", so
                // the text's pairs must also cover the "ou" across the dot.
                EXPECT_TRUE(may_hold_pairs(pairs, needle_pairs(needle))) << text << " / " << needle;
            }
        }
    }
    // Over several texts, a needle held by any one of them.
    const std::vector<std::string_view> sites = {"https://a.example/", "https://shop.co.uk/"};
    EXPECT_TRUE(may_hold_pairs(letter_pairs(sites), needle_pairs("shop.co.uk")));
}

TEST(LetterPairs, RuleOutNeedlesOfOtherPairs) {
    struct Row {
        const char* text;
        const char* needle;
    };
    // One absent pair is enough to rule a needle out: "shopcouk" shares "co", "ou" and "uk" with
    // the first address but fails on "sh". An empty text has no pairs at all.
    for (const Row& row : {Row{"https://site123.co.uk/", "shop"}, Row{"Site 123", "shop"},
                           Row{"https://site123.co.uk/", "shopcouk"}, Row{"", "ab"}}) {
        EXPECT_FALSE(may_hold_pairs(letter_pairs(row.text), needle_pairs(row.needle)))
            << row.text << " / " << row.needle;
    }
    // Pairs never span two texts: "ab" lies across them only.
    const std::vector<std::string_view> parts = {"xa", "by"};
    EXPECT_TRUE(may_hold_pairs(letter_pairs(std::string_view("xaby")), needle_pairs("ab")));
    EXPECT_FALSE(may_hold_pairs(letter_pairs(parts), needle_pairs("ab")));
}

TEST(LetterPairs, TextsTheParserRewritesHoldEveryPair) {
    // The literals are split after \xBC because the "c" that follows would be read as another hex
    // digit. The explicit length 3 keeps the NUL inside the view, which would otherwise end at it.
    for (const std::string_view text :
         {std::string_view("https://b\xC3\xBC"
                           "cher.de/"),
          std::string_view("https://a%62c/"), std::string_view("a\tb"), std::string_view("a\nb"),
          std::string_view("a\rb"), std::string_view("a\0b", 3)}) {
        EXPECT_EQ(letter_pairs(text), any_letter_pairs) << text;
    }
    const std::vector<std::string_view> sites = {"https://a.example/", "https://a%62c/"};
    // One such text opens the whole set, since "%62" stands for "b" and the host it hides is
    // "abc".
    EXPECT_EQ(letter_pairs(sites), any_letter_pairs);
    // A needle the pairs cannot describe asks for nothing.
    EXPECT_EQ(needle_pairs("b\xC3\xBC"
                           "cher"),
              0U);
    // One letter makes no pair, and "a.-" is one letter once its punctuation is gone. A mask of 0
    // passes any text.
    EXPECT_EQ(needle_pairs("a"), 0U);
    EXPECT_EQ(needle_pairs("a.-"), 0U);
}

TEST(LetterPairs, NameKeysIgnoreCaseAndOuterSpace) {
    EXPECT_EQ(name_key("Ana"), name_key(" ana\t"));
    EXPECT_EQ(name_key("ANA@Example.com"), name_key("ana@example.com"));
    EXPECT_NE(name_key("ana"), name_key("anna"));
    EXPECT_NE(name_key("ana"), name_key("an a"));
    // The key of an empty name differs from 0, and a name of spaces alone shares it.
    EXPECT_NE(name_key(""), 0U);
    EXPECT_EQ(name_key(""), name_key("   "));
}

}  // namespace
}  // namespace vorlamen::command
