/*
 * Pins the password rating on its way from text to a bit count, a verdict and text keys. The first
 * table gives one password to both the bit estimate and the verdict, so a change in the counting
 * and a change in the order of the checks show up separately. The next two tests look at the
 * common-password lookup alone, first with chosen spellings and then with the whole built-in list.
 * The last test needs no password and checks what a finished verdict reports about itself.
 */
#include "vault/model/password_strength.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen::vault {
namespace {

using Level = PasswordStrength::Level;

std::string repeat(std::string_view unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += unit;
    }
    return out;
}

TEST(PasswordStrength, BitsAndVerdicts) {
    struct Row {
        const char* name;
        std::string password;
        std::uint32_t bits;
        // Of the two pattern reasons the more frequent one is reported: five repeats against four
        // steps is Repeated, four repeats against five steps is Sequence. Three steps in ten
        // characters are too few for either, which leaves Predictable at 35 bits.
        PasswordStrength verdict;
    } rows[] = {
        {"empty", "", 0, PasswordStrength::weak(WeakReason::TooShort)},
        {"listed but short: length test first", "password", 0,
         PasswordStrength::weak(WeakReason::TooShort)},
        {"listed word, capital, three digits and a symbol", "Football123!", 0,
         PasswordStrength::weak(WeakReason::Common)},
        {"listed ten digits", "1234567890", 0, PasswordStrength::weak(WeakReason::Common)},
        // log2 10 twice, 1 for each of the other nine
        {"eleven digits wrapping through zero", "12345678901", 15,
         PasswordStrength::weak(WeakReason::Sequence)},
        // log2 26 and nine times 1
        {"ten copies of one letter", std::string(10, 'q'), 13,
         PasswordStrength::weak(WeakReason::Repeated)},
        {"a to j", "abcdefghij", 13, PasswordStrength::weak(WeakReason::Sequence)},
        {"steps down count like steps up", "abababababab", 15,
         PasswordStrength::weak(WeakReason::Sequence)},
        {"five doubled letters: 5 repeats, 4 steps", "aabbccddee", 13,
         PasswordStrength::weak(WeakReason::Repeated)},
        {"one letter five times then five after it", "aaaaabcdef", 13,
         PasswordStrength::weak(WeakReason::Sequence)},
        // 7 log2 26 + 3
        {"three steps, no repeats", "abqxcdmzef", 35,
         PasswordStrength::weak(WeakReason::Predictable)},
        {"twelve unrelated letters", "qwhtmzkrpxbv", 56, PasswordStrength::fair()},
        {"fourteen with two capitals", "qwhtmzkrpxbvQW", 79, PasswordStrength::strong()},
        // pool 59, 17 log2 59 + 4
        {"three words joined by spaces", "correct horse battery", 104,
         PasswordStrength::very_strong()},
        // pool 110: 2 log2 110 + 8
        {"nine two-byte letters and a digit", repeat("\u00e9", 9) + "7", 21,
         PasswordStrength::weak(WeakReason::Repeated)},
        {"nine characters of more than ten bytes", repeat("\u00e9", 9), 14,
         PasswordStrength::weak(WeakReason::TooShort)},
        {"control characters only", "\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x7f", 0,
         PasswordStrength::weak(WeakReason::Sequence)},
        // each invalid byte is one U+FFFD in the other pool: log2 100 + 9
        {"invalid utf-8", std::string(10, '\xff'), 15,
         PasswordStrength::weak(WeakReason::Repeated)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(password_strength_bits(row.password), row.bits);
        EXPECT_EQ(estimate_password_strength(row.password), row.verdict);
    }
}

// Expected lower-casings from python3's str.lower on the same texts.
TEST(PasswordStrength, CommonPasswordsAfterFullLowerCase) {
    // A password is common if its lower-cased text is an entry, or becomes one once the digits and
    // symbols at its end are removed. Both need a whole match, so one extra letter, space or
    // invalid byte is enough to miss.
    struct Row {
        const char* name;
        std::string_view password;
        bool common;
    } rows[] = {
        {"exact entry", "dragon", true},
        {"upper case", "DRAGON", true},
        {"digits and symbols appended", "dragon2024!?", true},
        {"kelvin sign lowers to k", "MON\u212AEY", true},
        {"dotted capital I lowers to i and a combining dot", "\u0130LOVEYOU", false},
        {"only digits and symbols: stripping leaves nothing", "123456!", false},
        {"space is not stripped", "dragon ", false},
        {"nothing stripped at the start", "1dragon", false},
        {"letters appended", "dragons", false},
        {"an entry's own digits are stripped too", "trustno11!", false},
        {"stripping may reach a shorter entry", "senha1234", true},
        {"invalid byte appended", "dragon\xff", false},
        {"empty", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_common_password(row.password), row.common);
    }
}

TEST(PasswordStrength, EveryListedPasswordIsCommon) {
    // Reading the last character below requires that no entry is empty.
    for (std::string_view entry : COMMON_PASSWORDS) {
        SCOPED_TRACE(std::string(entry));
        EXPECT_TRUE(is_common_password(entry));
        // Stripping takes an entry's own trailing digits too ("trustno1" with "1!" appended
        // leaves "trustno"), so only entries that end in a letter are sure to be found again.
        if (entry.back() >= 'a' && entry.back() <= 'z') {
            // The final letter stops the stripping exactly at the entry: "dragon1!" goes back to
            // "dragon".
            EXPECT_TRUE(is_common_password(std::string(entry) + "1!"));
        }
    }
}

TEST(PasswordStrength, LevelsAndKeys) {
    struct Row {
        PasswordStrength verdict;
        unsigned level;
        std::string_view label;
        bool acceptable;
    } rows[] = {
        {PasswordStrength::weak(WeakReason::Common), 1, "generator.levels.weak", false},
        {PasswordStrength::fair(), 2, "generator.levels.fair", true},
        {PasswordStrength::strong(), 3, "generator.levels.strong", true},
        {PasswordStrength::very_strong(), 4, "generator.levels.veryStrong", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.verdict.level_number(), row.level);
        EXPECT_EQ(row.verdict.label_key(), row.label);
        EXPECT_EQ(PasswordStrength::label_key(row.verdict.level()), row.label);
        EXPECT_EQ(row.verdict.is_acceptable(), row.acceptable);
        // A reason exists exactly when the verdict is not acceptable, so callers have to test for
        // it before reading it.
        EXPECT_EQ(row.verdict.weak_reason().has_value(), !row.acceptable);
    }
    EXPECT_EQ(weak_reason_hint_key(WeakReason::TooShort), "masterPassword.tooShort");
    EXPECT_EQ(weak_reason_hint_key(WeakReason::Common), "masterPassword.common");
    EXPECT_EQ(weak_reason_hint_key(WeakReason::Repeated), "masterPassword.repeated");
    EXPECT_EQ(weak_reason_hint_key(WeakReason::Sequence), "masterPassword.sequence");
    EXPECT_EQ(weak_reason_hint_key(WeakReason::Predictable), "masterPassword.predictable");
}

}  // namespace
}  // namespace vorlamen::vault
