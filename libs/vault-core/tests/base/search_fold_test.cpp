/*
 * Checks the folding that turns text into search keys, first with small hand-written tables and
 * then against a reference produced by a Python script. The tables cover chosen letters, invalid
 * UTF-8, buffer reuse and the map from folded bytes back to the source. The reference tests run
 * over the Unicode range and a list of normalization cases, and also check the white space and
 * alphanumeric predicates. Their fixture runs the script once and shares the parsed result,
 * read-only, between its tests.
 */
#include "vault/base/search_fold.h"

#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "vault/base/unicode.h"

namespace vorlamen::vault {
namespace {

// Encodes one code point by hand, so the expected texts do not depend on the code under test.
// U+00C9 becomes 0xC0 | 3 and 0x80 | 9, which is C3 89. Surrogates and values above U+10FFFF are
// not rejected, so callers must keep them out.
std::string utf8_of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(SearchFold, KnownAnswers) {
    // The row with a NUL gives its length explicitly, because a view built from a plain literal
    // would end at the NUL.
    struct Row {
        const char* name;
        std::string_view text;
        std::string_view folded;
    } rows[] = {
        {"accents dropped", "Ünïcödé", "unicode"},
        {"dotted capital I decomposes first", "İSTANBUL", "istanbul"},
        {"ligature letter only lowered", "Æble", "æble"},
        {"no final sigma", "ΟΔΟΣ", "οδοσ"},
        {"sharp s stays", "Straße", "straße"},
        {"capital sharp s lowers to sharp s", "\u1E9E", "\u00DF"},
        {"fi ligature is no canonical decomposition", "\uFB01", "\uFB01"},
        {"full-width letter stays wide", "\uFF21", "\uFF41"},
        {"Hangul syllable into jamo", "\uD55C", "\u1112\u1161\u11AB"},
        {"Kelvin sign", "\u212A", "k"},
        {"long s and micro sign stay", "\u017F\u00B5", "\u017F\u00B5"},
        {"Latin-1 symbols copied", "\u00A8\u00AA\u00BF", "\u00A8\u00AA\u00BF"},
        {"lone combining mark dropped", "a\u0301\u20DD", "a"},
        {"Portuguese", "Ação Cartão CORAÇÃO", "acao cartao coracao"},
        {"ASCII", "GitHub Mail-EX @ 42 [x]", "github mail-ex @ 42 [x]"},
        {"empty", "", ""},
        {"stray continuation byte", "a\x80z", "a\uFFFDz"},
        {"truncated sequence at the end", "a\xC3", "a\uFFFD"},
        {"overlong NUL, one per byte", "\xC0\x80", "\uFFFD\uFFFD"},
        {"encoded surrogate, one per byte", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"NUL kept", std::string_view("A\0B", 3), std::string_view("a\0b", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fold_for_search(row.text).view(), row.folded);
        const FoldedText with_offsets = fold_with_offsets(row.text);
        EXPECT_EQ(with_offsets.text.view(), row.folded);
        // Folding a folded text must change nothing, so a stored key can be folded again and still
        // match.
        EXPECT_EQ(fold_for_search(row.folded).view(), row.folded);
    }
}

// Folding is written against the data of one Unicode version; another ICU would change the
// folded keys and the reference below, so the version is checked, not assumed.
TEST(SearchFold, IcuCarriesUnicode15) {
    UVersionInfo version;
    u_getUnicodeVersion(version);
    // Only the major and minor numbers are compared, so an update release of 15.0 passes.
    EXPECT_EQ(version[0], 15);
    EXPECT_EQ(version[1], 0);
}

TEST(SearchFold, IntoAppendsAndReusesTheBuffer) {
    SecretString out("kept:");
    fold_for_search_into("ÉTÉ", out);
    EXPECT_EQ(out.view(), "kept:ete");
    out.clear();
    // The buffer has already held the 8 bytes of "kept:ete", so the 4 bytes of "noel" must fit
    // without a new block.
    const std::size_t capacity = out.capacity();
    fold_for_search_into("Noël", out);
    EXPECT_EQ(out.view(), "noel");
    EXPECT_EQ(out.capacity(), capacity);
    // Longer than the internal chunk, with multi-byte output crossing its end.
    std::string long_text;
    std::string long_folded;
    for (int i = 0; i < 400; ++i) {
        // Each round adds 5 source bytes and 10 folded bytes: one for the letter and nine for
        // three jamo. That makes 4000 bytes of output, and growth within a chunk has to be allowed
        // for.
        long_text += "Ä\uD55C";
        long_folded += "a\u1112\u1161\u11AB";
    }
    EXPECT_EQ(fold_for_search(long_text).view(), long_folded);
}

TEST(SearchFold, OffsetsLeadBackToTheSource) {
    // There is one offset per folded byte, giving the start of the source code point it came from,
    // and a last one holding the source length. "aÉb" folds to "aeb" with 0, 1, 3 and the end 4,
    // since É takes two bytes. A dropped mark has no entry of its own, so text made only of marks
    // leaves just the end offset.
    struct Row {
        const char* name;
        std::string_view text;
        std::vector<std::size_t> offsets;
    } rows[] = {
        {"empty", "", {0}},
        {"ASCII", "Ab", {0, 1, 2}},
        {"mark dropped", "e\u0301x", {0, 3, 4}},
        {"precomposed", "aÉb", {0, 1, 3, 4}},
        {"one syllable, three jamo of three bytes", "\uD55C!", {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4}},
        {"invalid byte grows", "\xFFz", {0, 0, 0, 1, 2}},
        {"all marks", "\u0301\u0302", {4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fold_with_offsets(row.text).offsets, row.offsets);
    }
    // Unlike `fold_for_search_into`, this overload replaces what the result held. Text or offsets
    // left from the longer first call would show up here.
    FoldedText reused;
    fold_with_offsets("LONGER TEXT FIRST", reused);
    fold_with_offsets("Ça", reused);
    EXPECT_EQ(reused.text.view(), "ca");
    EXPECT_EQ(reused.offsets, (std::vector<std::size_t>{0, 2, 3}));
}

// The reference folding, White_Space and letters-or-digits, computed by Python from Debian's
// Unicode Character Database files (unicode-data 15.0) without ICU.
struct Reference {
    std::string version;
    std::unordered_map<char32_t, std::string> folded;  // code points that change
    // Both range lists have inclusive ends and must be sorted by start without overlap, because
    // `in_ranges` does a binary search.
    std::vector<std::pair<char32_t, char32_t>> white_space;
    std::vector<std::pair<char32_t, char32_t>> alphanumeric;
    // Source text first, then its expected folding.
    std::vector<std::pair<std::string, std::string>> normalization;
};

// Turns hex code points joined by '-' into UTF-8, so "61-301" gives the bytes 61 CC 81. A lone "_"
// stands for the empty text, which the whitespace-separated format could not otherwise carry.
std::string sequence_text(const std::string& field) {
    std::string out;
    if (field == "_") {
        return out;
    }
    std::istringstream parts(field);
    std::string part;
    while (std::getline(parts, part, '-')) {
        out += utf8_of(static_cast<char32_t>(std::stoul(part, nullptr, 16)));
    }
    return out;
}

// Runs the script and sorts its lines into the tables by their first field. If the pipe cannot be
// opened the result stays empty, which `DataIsUnicode15` reports as a wrong version.
Reference load_reference() {
    const std::string command =
        std::string(VORLAMEN_PYTHON) + " " + VORLAMEN_UNICODE_REFERENCE_SCRIPT;
    // The deleter is `pclose`, which a pipe needs in place of `fclose`; it also waits for the
    // script to end. It is not called for a null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    Reference reference;
    if (!pipe) {
        return reference;
    }
    std::string output;
    std::array<char, 65536> chunk;
    // `fread` returns 0 at the end of the output or on an error, and either ends the loop.
    while (std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) {
        output.append(chunk.data(), got);
    }
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag, a, b;
        // A line with fewer fields leaves the later strings empty. That suits the version line,
        // but `hex` throws on an empty string, so the tags that use it need their fields present.
        fields >> tag >> a >> b;
        const auto hex = [](const std::string& s) {
            return static_cast<char32_t>(std::stoul(s, nullptr, 16));
        };
        if (tag == "V") {
            reference.version = a;
        } else if (tag == "F") {
            reference.folded.emplace(hex(a), sequence_text(b));
        } else if (tag == "W") {
            reference.white_space.emplace_back(hex(a), hex(b));
        } else if (tag == "A") {
            reference.alphanumeric.emplace_back(hex(a), hex(b));
        } else if (tag == "N") {
            reference.normalization.emplace_back(sequence_text(a), sequence_text(b));
        }
    }
    return reference;
}

// `upper_bound` finds the first range that starts after `c`, so only the one before it can contain
// `c`. With 9-D and 20-20, the value 0xA lands on the second range and is inside the first; 0x21
// lands on the end and fails against 20; 5 lands on the beginning and has no range before it.
bool in_ranges(const std::vector<std::pair<char32_t, char32_t>>& ranges, char32_t c) {
    auto it =
        std::upper_bound(ranges.begin(), ranges.end(), c,
                         [](char32_t value, const auto& range) { return value < range.first; });
    return it != ranges.begin() && c <= std::prev(it)->second;
}

// The reference is loaded per suite, not per test, so the script runs once. `reference()`
// dereferences the pointer unchecked and may be called only between suite setup and teardown.
class SearchFoldReference : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { reference_ = new Reference(load_reference()); }
    static void TearDownTestSuite() {
        delete reference_;
        reference_ = nullptr;
    }
    static const Reference& reference() { return *reference_; }

  private:
    static inline Reference* reference_ = nullptr;
};

TEST_F(SearchFoldReference, DataIsUnicode15) {
    EXPECT_EQ(reference().version, "15.0");
    // Sanity of the parse: thousands of changing code points and the normalization cases.
    EXPECT_GT(reference().folded.size(), 10'000u);
    // The lower bounds catch output that was cut short or parsed wrongly, which would otherwise
    // leave the tests below with little to compare.
    EXPECT_GT(reference().normalization.size(), 10'000u);
}

// Every scalar value alone, folded, folded again, and with offsets.
TEST_F(SearchFoldReference, EveryCodePoint) {
    SecretString out;
    FoldedText with_offsets;
    int mismatches = 0;
    // Stops after 20 mismatches, so one broad error does not flood the log with a line per code
    // point.
    for (char32_t c = 0; c <= 0x10FFFF && mismatches < 20; ++c) {
        // Surrogates are not scalar values and have no valid UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const std::string text = utf8_of(c);
        const auto changed = reference().folded.find(c);
        // A code point missing from the table is expected to fold to itself. A dropped mark is
        // therefore listed with an empty text, not left out.
        const std::string& expected = changed == reference().folded.end() ? text : changed->second;
        // The fold appends, so without this the results of earlier code points would pile up.
        out.clear();
        fold_for_search_into(text, out);
        if (out.view() != expected) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
            ++mismatches;
            continue;
        }
        SecretString again = fold_for_search(out.view());
        EXPECT_EQ(again.view(), out.view())
            << "not stable: U+" << std::hex << static_cast<unsigned>(c);
        // The variant with offsets is run for each code point that changes and for every 64th of
        // the others.
        if (c % 64 == 0 || changed != reference().folded.end()) {
            fold_with_offsets(text, with_offsets);
            EXPECT_EQ(with_offsets.text.view(), expected);
        }
    }
}

TEST_F(SearchFoldReference, NormalizationTestCases) {
    int mismatches = 0;
    for (const auto& [source, folded] : reference().normalization) {
        if (fold_for_search(source).view() != folded) {
            ADD_FAILURE() << ::testing::PrintToString(source);
            if (++mismatches == 20) {
                break;
            }
        }
    }
}

TEST_F(SearchFoldReference, WhiteSpaceAndAlphanumeric) {
    // An empty table would make `in_ranges` answer false throughout, so missing data is reported
    // here first.
    ASSERT_FALSE(reference().white_space.empty());
    ASSERT_FALSE(reference().alphanumeric.empty());
    // The predicates take a code point, not UTF-8, so surrogates can stay in this loop.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        ASSERT_EQ(is_white_space(c), in_ranges(reference().white_space, c))
            << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(is_alphanumeric(c), in_ranges(reference().alphanumeric, c))
            << std::hex << static_cast<unsigned>(c);
    }
}

}  // namespace
}  // namespace vorlamen::vault
