/*
 * Checks the matching of typed text against share candidates, the keys that mark a recipient as
 * chosen, removal by index, and the lower-casing beneath them. Matching is tested through the list
 * function and through the step-by-step walk, with ranges given in bytes of the label's UTF-8.
 * Lower-casing is held against two independent references: ICU for each code point, and a fixture
 * file computed in Python. Most tests run a table of named rows, and the trace names the row that
 * failed.
 */
#include "account/share_candidates/share_candidates.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorlamen::account::sharing {
namespace {

using Range = std::optional<std::pair<std::size_t, std::size_t>>;

// The label and the recipient's name are the same text here, so a range found in the label also
// fits the name.
ShareCandidate group(std::string name) {
    return {name, {RecipientKind::Group, name, "id-" + name}};
}

ShareCandidate everyone() {
    return {"Everyone in the space", {RecipientKind::Space, "", "space-id"}};
}

// The labels and ranges of every suggestion, in order.
std::vector<std::pair<std::string, Range>> offered(const ShareCandidate* space,
                                                   const std::vector<ShareCandidate>& groups,
                                                   const std::vector<std::string>& chosen,
                                                   std::string_view typed) {
    std::vector<std::pair<std::string, Range>> found;
    // Labels are copied out because a suggestion only points at its candidate; the expected values
    // can then be written as plain literals.
    for (const ShareSuggestion& suggestion : new_recipients(space, groups, chosen, typed)) {
        found.emplace_back(suggestion.candidate->label,
                           std::pair{suggestion.begin, suggestion.end});
    }
    return found;
}

TEST(ShareCandidates, OfferTheCandidatesNotChosenYetWithTheirRanges) {
    const ShareCandidate space = everyone();
    // The last group has no name; its absence from the offers for an empty text shows that a
    // candidate without a label is left out.
    const std::vector<ShareCandidate> groups = {group("Sales team"), group("Équipe"), group("ΟΔΟΣ"),
                                                group("Design"), group("")};
    using Offers = std::vector<std::pair<std::string, Range>>;
    // Ranges count bytes, not characters. "É" takes two bytes, so "quipe" in "Équipe" runs from 2
    // to 7, and the four Greek letters, two bytes each, give 0 to 8. Chosen entries are whole keys
    // with their kind in front, which is why "person:design" leaves the group "Design" on offer.
    const struct {
        const char* name;
        bool with_space;
        std::vector<std::string> chosen;
        std::string typed;
        Offers expected;
    } rows[] = {
        {"capitals find a group at 0-5", false, {}, "SALES", {{"Sales team", Range({0, 5})}}},
        {"a chosen group differing only in case is not offered",
         false,
         {"group:sales team"},
         "SALES",
         {}},
        {"from an accented capital's second character, at byte 2",
         false,
         {},
         "quipe",
         {{"Équipe", Range({2, 7})}}},
        {"Greek capitals match small letters", false, {}, "οδοσ", {{"ΟΔΟΣ", Range({0, 8})}}},
        {"the space first, then groups in order",
         true,
         {},
         "e",
         {{"Everyone in the space", Range({0, 1})},
          {"Sales team", Range({3, 4})},
          {"Équipe", Range({6, 7})},
          {"Design", Range({1, 2})}}},
        {"the space never once chosen", true, {"space"}, "every", {}},
        {"a person's key does not hide a group",
         false,
         {"person:design"},
         "DES",
         {{"Design", Range({0, 3})}}},
        {"an empty text offers every non-empty label at 0-0",
         true,
         {"group:équipe", "group:οδοσ"},
         "",
         {{"Everyone in the space", Range({0, 0})},
          {"Sales team", Range({0, 0})},
          {"Design", Range({0, 0})}}},
        {"a typed text found nowhere", true, {}, "zz", {}},
        {"a typed text that is not UTF-8", true, {}, "s\xff", {}},
        {"a lone continuation byte", true, {}, "\x80", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(offered(row.with_space ? &space : nullptr, groups, row.chosen, row.typed),
                  row.expected);
    }
}

// The bad labels are a lead byte cut off at the end, an encoded surrogate and an overlong form.
// Each also holds a readable "sales", so a matcher that merely skipped bad bytes would offer them.
TEST(ShareCandidates, LabelsThatAreNotUtf8NeverMatch) {
    const std::vector<ShareCandidate> groups = {group("Sales\xc3"), group("\xed\xa0\x80sales"),
                                                group("\xc0\xafsales"), group("sales")};
    EXPECT_EQ(offered(nullptr, groups, {}, "sales"),
              (std::vector<std::pair<std::string, Range>>{{"sales", Range({0, 5})}}));
    // An empty text matches each valid non-empty label, so a count of 1 shows the three bad labels
    // are dropped even when there is nothing to compare.
    EXPECT_EQ(offered(nullptr, groups, {}, "").size(), 1u);
}

// The typed "B" matches "ab" and "b" but not "c". Comparing addresses shows that the walk hands
// out pointers into the caller's vector, so `groups` has to outlive what it yields.
TEST(ShareCandidates, TheWalkYieldsEachSuggestionOnceThenNothing) {
    const std::vector<ShareCandidate> groups = {group("ab"), group("b"), group("c")};
    const std::vector<std::string> chosen;
    ShareCandidateWalk walk(nullptr, groups, chosen, "B");
    auto first = next_new_recipient(walk);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->candidate, &groups[0]);
    auto second = next_new_recipient(walk);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->candidate, &groups[1]);
    EXPECT_FALSE(next_new_recipient(walk));
    // Asking again after the end must stay harmless and keep giving nothing.
    EXPECT_FALSE(next_new_recipient(walk));
}

// Lower-casing a whole string would turn the last "Σ" of "ΟΔΟΣ" into the final form "ς". Mapping
// each character alone gives "σ" wherever it stands, so a match or key does not depend on what
// follows. "İ" becomes "i" and a combining dot above, the bytes CC 87.
TEST(ShareRecipientKey, LowersEachCharacterOnItsOwn) {
    const struct {
        const char* name;
        ShareRecipient recipient;
        std::string key;
    } rows[] = {
        {"the space, whatever its name", {RecipientKind::Space, "Ignored", "x"}, "space"},
        {"a group", {RecipientKind::Group, "Sales Team", ""}, "group:sales team"},
        {"a person by address",
         {RecipientKind::Person, "Ana@Example.ORG", ""},
         "person:ana@example.org"},
        {"a final capital sigma is still σ", {RecipientKind::Group, "ΟΔΟΣ", ""}, "group:οδοσ"},
        {"a dotted capital I maps to two characters",
         {RecipientKind::Group, "İ", ""},
         "group:i\xcc\x87"},
        {"bytes that are not UTF-8 are kept", {RecipientKind::Group, "A\xffZ", ""}, "group:a\xffz"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recipient_key(row.recipient), row.key);
    }
}

// ICU's full lowercase of one code point on its own, the reference for the fast paths.
std::string icu_lower(UChar32 c) {
    // One code point needs at most two UTF-16 units. The append macro checks nothing, so the
    // caller must not pass a surrogate or a value beyond U+10FFFF.
    UChar source[2];
    std::int32_t length = 0;
    U16_APPEND_UNSAFE(source, length, c);
    UChar lowered[8];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t out = u_strToLower(lowered, 8, source, length, "", &status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::string utf8;
    // U16_NEXT moves `i` on by one or two units itself, hence no step in the loop header. The loop
    // is needed because one code point can lower to several.
    for (std::int32_t i = 0; i < out;) {
        UChar32 d = 0;
        U16_NEXT(lowered, i, out, d);
        char units[U8_MAX_LENGTH];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(units, n, d);
        utf8.append(units, static_cast<std::size_t>(n));
    }
    return utf8;
}

TEST(ShareRecipientKey, EveryCodePointLowersAsIcuMapsItAlone) {
    std::size_t differing = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not characters on their own and have no valid UTF-8 form, so there is
        // nothing to compare.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        char units[U8_MAX_LENGTH];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(units, n, c);
        if (share_lower_case(std::string_view(units, static_cast<std::size_t>(n))) !=
            icu_lower(c)) {
            ADD_FAILURE() << "U+" << std::hex << c;
            // ADD_FAILURE lets the loop go on; stopping at ten keeps a broad mismatch from
            // printing up to a million lines.
            if (++differing == 10) {
                return;
            }
        }
    }
}

TEST(ShareRemoval, TakesOutOnlyTheRecipientAtTheIndex) {
    const std::vector<std::string> start = {"space", "group:a", "person:b"};
    const struct {
        const char* name;
        std::size_t index;
        std::vector<std::string> left;
    } rows[] = {
        {"the first", 0, {"group:a", "person:b"}},
        {"one in the middle", 1, {"space", "person:b"}},
        {"the last", 2, {"space", "group:a"}},
        {"an index at the end removes nothing", 3, start},
        {"an index past the end removes nothing", 99, start},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh copy, since the call changes the vector in place.
        std::vector<std::string> chosen = start;
        // The result must tell whether something was removed: true for 0 to 2, false for 3 and 99.
        EXPECT_EQ(remove_share_recipient(chosen, row.index), row.index < start.size());
        EXPECT_EQ(chosen, row.left);
    }
}

// data/share_ranges.json, computed by make_fixture.py with Python's per-character str.lower().
TEST(ShareCandidates, RangesAgreeWithPythonsPerCharacterLowerCase) {
    std::ifstream file(VORLAMEN_SHARE_CANDIDATES_TEST_DATA_DIR "/share_ranges.json");
    ASSERT_TRUE(file);
    // With exceptions turned off, a syntax error gives a discarded value, which the next assertion
    // catches before it is indexed.
    const auto fixture = nlohmann::json::parse(file, nullptr, false);
    ASSERT_FALSE(fixture.is_discarded());
    // Without a minimum size, an emptied fixture would pass because the loop would check nothing.
    ASSERT_GT(fixture["matches"].size(), 40u);
    for (const auto& row : fixture["matches"]) {
        const std::string label = row["label"];
        const std::string query = row["query"];
        SCOPED_TRACE(label + " / " + query);
        const std::vector<ShareCandidate> groups = {group(label)};
        Range expected;
        // A null range in the fixture means no match; `expected` then stays empty and equals the
        // empty Range used when nothing is offered.
        if (!row["range"].is_null()) {
            expected =
                std::pair{row["range"][0].get<std::size_t>(), row["range"][1].get<std::size_t>()};
        }
        const auto found = offered(nullptr, groups, {}, query);
        EXPECT_EQ(found.empty() ? Range() : found[0].second, expected);
    }
    for (const auto& row : fixture["lower"]) {
        const std::string text = row["text"];
        SCOPED_TRACE(text);
        EXPECT_EQ(share_lower_case(text), row["lower"].get<std::string>());
        // Appended after a prefix, the prefix stays as it is.
        std::string keyed = "Group:";
        // The capital "G" would turn small if the function lowered the whole string instead of
        // just the added text.
        append_share_lower_case(keyed, text);
        EXPECT_EQ(keyed, "Group:" + row["lower"].get<std::string>());
    }
}

}  // namespace
}  // namespace vorlamen::account::sharing
