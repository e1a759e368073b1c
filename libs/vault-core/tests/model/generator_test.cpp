/*
 * Checks password generation and the recipe helpers around it: which characters a recipe may draw,
 * how syllable patterns are laid out, when a recipe is refused and how many bits of strength it is
 * credited with. Recipes go through `generate_password` with a random source picked to suit the
 * test: the system source where a property must hold whatever is drawn, fixed or seeded streams
 * where exact output or statistics matter, failing ones for the error path. Table-driven tests put
 * the row's name in a `SCOPED_TRACE`, so a failure shows its row. Strength is compared with
 * hand-worked values, then with a Python script's exact counts.
 */
#include "vault/model/generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "platform/testing/fake_random.h"
#include "vault/base/encoding.h"

namespace vorlamen::vault {
namespace {

using platform::testing::FailingRandom;
using platform::testing::FixedRandom;

// A seeded stream, so statistical tests give the same answer on every run.
class SeededRandom final : public platform::RandomSource {
  public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    // Takes one 64-bit engine output per byte and keeps its low 8 bits. The engine's state carries
    // over between calls, so successive passwords from one instance differ while the whole
    // sequence repeats for a given seed. It never reports an error.
    std::expected<void, std::error_code> fill(std::span<std::uint8_t> out) noexcept override {
        for (auto& b : out) {
            b = static_cast<std::uint8_t>(engine_());
        }
        return {};
    }

  private:
    std::mt19937_64 engine_;
};

// Lowercase is not a parameter because an easy-to-type password is built on lowercase letters; the
// other three switches add to them. The ambiguous and excluded settings stay at their defaults.
PasswordRecipe easy(std::uint64_t length, bool uppercase, bool digits, bool symbols) {
    PasswordRecipe recipe;
    recipe.style = PasswordStyle::EasyToType;
    recipe.length = length;
    recipe.uppercase = uppercase;
    recipe.digits = digits;
    recipe.symbols = symbols;
    return recipe;
}

// Leaves style and length at their defaults, which give a random password of 20 characters. A test
// that needs another length sets it on the returned recipe.
PasswordRecipe random_with(bool lower, bool upper, bool digits, bool symbols) {
    PasswordRecipe recipe;
    recipe.lowercase = lower;
    recipe.uppercase = upper;
    recipe.digits = digits;
    recipe.symbols = symbols;
    return recipe;
}

// Uses EXPECT because gtest's ASSERT macros work only in functions returning void. On an error it
// therefore carries on and returns an empty string, which a caller that checks the size or the
// exact text reports as well.
std::string generated(const PasswordRecipe& recipe, platform::RandomSource& random) {
    auto password = generate_password(recipe, random);
    EXPECT_TRUE(password.has_value());
    return password ? std::string(password->view()) : std::string();
}

bool holds_any(std::string_view text, std::string_view chars) {
    return text.find_first_of(chars) != std::string_view::npos;
}

// Chance alone would not pass this. A plain uniform draw of 20 characters from 79 has no digit
// with probability (69/79)^20, about 6.7%, so some 13 of the 200 passwords would lack one. The
// generator has to guarantee each class.
TEST(Generator, DefaultRandomRecipeHoldsEveryClass) {
    const PasswordRecipe recipe;
    const std::string pool =
        std::string(character_class_alphabets[0]) + std::string(character_class_alphabets[1]) +
        std::string(character_class_alphabets[2]) + std::string(character_class_alphabets[3]);
    // 26 lowercase + 26 uppercase + 10 digits + 17 symbols. The strength reference and the
    // chi-square bound further down rest on the same total, so a change to an alphabet has to
    // reach them too.
    ASSERT_EQ(pool.size(), 79u);
    for (int i = 0; i < 200; ++i) {
        const std::string password = generated(recipe, platform::system_random());
        ASSERT_EQ(password.size(), 20u);
        EXPECT_EQ(password.find_first_not_of(pool), std::string::npos) << password;
        for (std::string_view alphabet : character_class_alphabets) {
            EXPECT_TRUE(holds_any(password, alphabet)) << password;
        }
    }
}

TEST(Generator, RandomRespectsAmbiguousAndExcluded) {
    PasswordRecipe recipe;
    recipe.length = 128;
    recipe.avoid_ambiguous = true;
    // The exclusion list is free text: a character outside the alphabets, like the last one here,
    // has to be accepted and simply matches nothing in the pool.
    recipe.excluded = "abc\u00e9";
    for (int i = 0; i < 50; ++i) {
        const std::string password = generated(recipe, platform::system_random());
        EXPECT_FALSE(holds_any(password, "Il1O0oabc")) << password;
    }
}

// Four is the shortest random length accepted, and it leaves no spare position: with four classes
// switched on, each must appear exactly once.
TEST(Generator, LengthFourWithFourClassesHasOneOfEach) {
    PasswordRecipe recipe;
    recipe.length = 4;
    for (int i = 0; i < 50; ++i) {
        const std::string password = generated(recipe, platform::system_random());
        for (std::string_view alphabet : character_class_alphabets) {
            EXPECT_EQ(std::count_if(password.begin(), password.end(),
                                    [&](char c) { return alphabet.find(c) != alphabet.npos; }),
                      1)
                << password;
        }
    }
}

// Each refusal is checked both as an error value and as the text shown for it. The rows also fix
// which error wins when a recipe is wrong in two ways.
TEST(Generator, Refusals) {
    PasswordRecipe digits_gone = random_with(false, false, true, false);
    digits_gone.excluded = "0123456789";
    // Length 0 is out of range as well, yet the expected error is the missing character type, so
    // the classes are looked at before the length.
    PasswordRecipe nothing_on = random_with(false, false, false, false);
    nothing_on.length = 0;
    PasswordRecipe short_random;
    short_random.length = 3;
    PasswordRecipe long_random;
    long_random.length = 129;
    PasswordRecipe huge_random;
    huge_random.length = std::numeric_limits<std::uint64_t>::max();
    // The same order for excluded characters: the copied recipe has no usable digit left and a
    // length of 10^9, and the first of the two is what gets reported.
    PasswordRecipe nothing_left_and_too_long = digits_gone;
    nothing_left_and_too_long.length = 1'000'000'000;

    struct Row {
        const char* name;
        PasswordRecipe recipe;
        GeneratorError error;
        std::string_view text;
    } rows[] = {
        {"every class excluded", digits_gone, GeneratorError::nothing_left(),
         "the excluded characters leave none to use"},
        {"no class on, whatever the length", nothing_on, GeneratorError::no_character_type(),
         "select at least one character type"},
        {"class test before length test", nothing_left_and_too_long, GeneratorError::nothing_left(),
         "the excluded characters leave none to use"},
        {"random length 3", short_random, GeneratorError::bad_length(4, 128),
         "length must be between 4 and 128"},
        {"random length 129", long_random, GeneratorError::bad_length(4, 128),
         "length must be between 4 and 128"},
        {"random length 2^64-1", huge_random, GeneratorError::bad_length(4, 128),
         "length must be between 4 and 128"},
        {"easy length 7", easy(7, true, true, true), GeneratorError::bad_length(10, 128),
         "length must be between 10 and 128"},
        {"easy length 129", easy(129, true, true, true), GeneratorError::bad_length(10, 128),
         "length must be between 10 and 128"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto password = generate_password(row.recipe);
        // Has to stop the test on failure, since `error()` on a result that holds a password is
        // undefined.
        ASSERT_FALSE(password.has_value());
        EXPECT_EQ(password.error(), row.error);
        EXPECT_EQ(describe(password.error()), row.text);
    }
}

// A source that fails at the start and one that fails after some good reads must end alike: an
// error and no shortened password. The default recipe needs at least 20 draws of 8 bytes, 160
// bytes in all.
TEST(Generator, RandomFailureEndsTheCall) {
    for (std::size_t good : {0u, 8u, 80u}) {
        SCOPED_TRACE(good);
        FailingRandom failing(good);
        auto password = generate_password(PasswordRecipe{}, failing);
        ASSERT_FALSE(password.has_value());
        EXPECT_EQ(password.error(), GeneratorError::random());
        EXPECT_EQ(describe(password.error()), "the system random number generator failed");
    }
    // The easy-to-type style follows its own path through the generator, so its failure is checked
    // separately.
    FailingRandom failing;
    auto easy_password = generate_password(easy(20, true, true, true), failing);
    ASSERT_FALSE(easy_password.has_value());
    EXPECT_EQ(easy_password.error(), GeneratorError::random());
}

TEST(Generator, FailureLogLineNamesOnlyTheError) {
    // The captured text is compared whole, so an extra line on stderr, a second newline or any
    // detail of the recipe in the message fails the test.
    testing::internal::CaptureStderr();
    log_generator_failure(GeneratorError::bad_length(4, 128));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vorlamen: could not generate a password: length must be between 4 and 128\n");
}

// Draws are 8 little-endian bytes; the value 2^64-1 lies in the rejected top remainder for
// every pool size, so it is read again.
TEST(Generator, KnownDrawsRejectTheTopAndReadLittleEndian) {
    // Taken modulo 26, 2^64-1 would give 15, the letter 'p'. Since 2^64 leaves a remainder of 16
    // when divided by 26, the top 16 values would favour the first 16 letters, which is why they
    // are drawn again.
    std::vector<std::uint8_t> stream(8, 0xFF);
    // Read little-endian this is 5, the index of 'f'. Read big-endian it would be 5 * 2^56, which
    // is 6 modulo 26 and would give 'g', so the expected text also fixes the byte order.
    stream.insert(stream.end(), {5, 0, 0, 0, 0, 0, 0, 0});
    FixedRandom fixed(stream);
    EXPECT_EQ(generated(random_with(true, false, false, false) /* length 20 */, fixed),
              std::string(20, 'f'));

    // Easy to type: the capital's candidate is drawn before any character. Values alternate 1, 0.
    FixedRandom alternating({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The first draw, 1, puts the capital on the second candidate, position 7. The characters then
    // draw 0, 1, 0, 1 and so on: 'b' and 'e' three times, 0 for '-', 1 for 'c' written as 'C',
    // then 0 and 1 for '2' and '3'. The separator uses up a draw although its pool holds one
    // character; skipping it would shift all that follows.
    EXPECT_EQ(generated(easy(10, true, true, true), alternating), "bebebe-C23");
    FixedRandom zeros({0});
    // Every draw is 0, so the capital goes to the first letter and each slot takes the first
    // character of its pool: 'b', 'a', '-' and '2'.
    EXPECT_EQ(generated(easy(10, true, true, true), zeros), "Bababa-b22");
}

// Pearson's chi-square over the pool with a seeded stream; the bounds are the 0.001 critical
// values of the chi-square distribution (26 classes: 52.62 for 25 degrees of freedom; 79: 124.84
// for 78).
TEST(Generator, UsesThePoolUniformly) {
    struct Row {
        const char* name;
        PasswordRecipe recipe;
        std::string_view pool;
        double critical;
    } rows[] = {
        {"lowercase only", random_with(true, false, false, false), character_class_alphabets[0],
         52.62},
        {"default pool", PasswordRecipe{},
         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&*+-.:;=?@^_~", 124.84},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Long passwords keep the one-of-each-class guarantee from skewing the counts. At 128
        // characters a uniform draw lacks a digit with a chance of about 3 in 10^8, against 6.7%
        // at length 20, where the digits would come out visibly too often.
        row.recipe.length = 128;
        SeededRandom seeded(7);
        // Indexed by character code, which is enough because the alphabets are plain ASCII, below
        // 128.
        std::array<double, 128> counts{};
        const int passwords = 400;
        for (int i = 0; i < passwords; ++i) {
            for (char c : generated(row.recipe, seeded)) {
                counts[static_cast<unsigned char>(c)] += 1;
            }
        }
        // The count per character if the draw is uniform: 51200 / 26 is about 1969 for lowercase
        // only, 51200 / 79 about 648 for the default pool.
        const double expected = passwords * 128.0 / static_cast<double>(row.pool.size());
        double chi = 0;
        for (char c : row.pool) {
            const double d = counts[static_cast<unsigned char>(c)] - expected;
            chi += d * d / expected;
        }
        EXPECT_LT(chi, row.critical);
    }
}

// Writes a pattern as text so that a mismatch can be read at a glance, for example "cvcvcv-cdd"
// for three syllables, a separator, a consonant and two digits.
std::string slot_shape(const std::vector<SlotKind>& pattern) {
    std::string shape;
    for (SlotKind kind : pattern) {
        // The enumerator's number is the index, so this relies on the order consonant, vowel,
        // separator, digit. The `pools` array in `EasyToTypeFollowsThePattern` relies on it too;
        // reordering `SlotKind` means changing both.
        shape.push_back("cv-d"[static_cast<int>(kind)]);
    }
    return shape;
}

// Letters alternate in groups of six with a separator between groups, and the two digits take the
// last places: 18 = 6 + 1 + 6 + 1 + 2 + 2. A separator is left out where no letter would follow
// it, hence seven letters in a row at length 7. The function does not apply the generator's
// minimum of 10, so length 1 with digits still gives both digit slots; an oversized length gives
// an empty pattern.
TEST(Generator, SyllablePatterns) {
    struct Row {
        const char* name;
        PasswordRecipe recipe;
        std::string_view shape;
    } rows[] = {
        {"length 10 with digits and symbols", easy(10, false, true, true), "cvcvcv-cdd"},
        {"length 12 with symbols, no digits", easy(12, false, false, true), "cvcvcv-cvcvc"},
        {"seventh letter only at the very end", easy(7, false, false, true), "cvcvcvc"},
        {"no symbols alternate throughout", easy(14, false, false, false), "cvcvcvcvcvcvcv"},
        {"two groups and digits", easy(18, false, true, true), "cvcvcv-cvcvcv-cvdd"},
        {"length 1 with digits", easy(1, false, true, false), "dd"},
        {"beyond the bound no slots", easy(1'000'000'000, false, true, true), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(slot_shape(syllable_pattern(row.recipe)), row.shape);
    }
}

// Rebuilds the pattern on its own and checks each generated character against its slot. The
// pattern says nothing of capitals, so the capital is tested apart: exactly one if the recipe asks
// for it, on a consonant that starts a group of six.
TEST(Generator, EasyToTypeFollowsThePattern) {
    for (const PasswordRecipe& recipe :
         {easy(10, false, true, true), easy(12, false, false, true), easy(64, true, true, true),
          easy(37, true, true, false), easy(128, true, false, true)}) {
        SCOPED_TRACE(recipe.length);
        const std::vector<SlotKind> pattern = syllable_pattern(recipe);
        for (int i = 0; i < 30; ++i) {
            const std::string password = generated(recipe, platform::system_random());
            ASSERT_EQ(password.size(), recipe.length);
            int capitals = 0;
            std::size_t letters = 0;  // since the start or the last separator
            for (std::size_t p = 0; p < password.size(); ++p) {
                char c = password[p];
                if (c >= 'A' && c <= 'Z') {
                    ++capitals;
                    EXPECT_EQ(pattern[p], SlotKind::Consonant);
                    // True at the start, right after a separator and, in a recipe without symbols,
                    // after each run of six letters. For length 10 with symbols that gives
                    // positions 0 and 7, the two candidates
                    // `KnownDrawsRejectTheTopAndReadLittleEndian` steers between.
                    EXPECT_EQ(letters % 6, 0u) << password;
                    // The pools hold lowercase letters only, so the capital is folded back before
                    // the lookup below.
                    c = static_cast<char>(c - 'A' + 'a');
                }
                const std::string_view pools[] = {consonant_pool, vowel_pool, separator_pool,
                                                  easy_digit_pool};
                EXPECT_NE(pools[static_cast<int>(pattern[p])].find(c), std::string_view::npos)
                    << password;
                letters = pattern[p] == SlotKind::Separator ? 0 : letters + 1;
            }
            EXPECT_EQ(capitals, recipe.uppercase ? 1 : 0) << password;
        }
    }
}

// Both ends of the range belong to it; the neighbours outside are covered by the refusal and
// strength tables.
TEST(Generator, EasyToTypeLengthBoundsAccepted) {
    EXPECT_TRUE(generate_password(easy(10, true, true, true)).has_value());
    EXPECT_TRUE(generate_password(easy(128, true, true, true)).has_value());
}

// `toggle_class` returns the changed recipe, or nothing when the switch may not move. It refuses
// to turn off the last usable class and to move a class whose characters are all excluded, so a
// recipe edited through it keeps something to draw from.
TEST(Generator, ClassesAndToggles) {
    PasswordRecipe recipe;
    recipe.avoid_ambiguous = true;
    recipe.excluded = "xyz!\xff";
    // 'l' and 'o' go as ambiguous and 'x', 'y', 'z' as excluded, while 'i' stays. The stray byte
    // 0xFF in the list matches nothing.
    EXPECT_EQ(class_characters(recipe, CharacterClass::Lowercase), "abcdefghijkmnpqrstuvw");
    EXPECT_EQ(class_characters(recipe, CharacterClass::Digits), "23456789");
    EXPECT_EQ(class_characters(recipe, CharacterClass::Symbols), "#$%&*+-.:;=?@^_~");

    PasswordRecipe only_digits = random_with(false, false, true, false);
    EXPECT_EQ(usable_class_count(only_digits), 1u);
    EXPECT_FALSE(toggle_class(only_digits, CharacterClass::Digits)) << "last usable class";
    auto with_lower = toggle_class(only_digits, CharacterClass::Lowercase);
    ASSERT_TRUE(with_lower);
    EXPECT_TRUE(with_lower->lowercase);
    EXPECT_EQ(usable_class_count(*with_lower), 2u);
    EXPECT_TRUE(toggle_class(*with_lower, CharacterClass::Digits)) << "two usable classes";

    PasswordRecipe upper_gone;
    upper_gone.excluded = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_TRUE(class_is_exhausted(upper_gone, CharacterClass::Uppercase));
    EXPECT_FALSE(toggle_class(upper_gone, CharacterClass::Uppercase)) << "exhausted, on";
    upper_gone.uppercase = false;
    EXPECT_FALSE(toggle_class(upper_gone, CharacterClass::Uppercase)) << "exhausted, off";
    EXPECT_EQ(character_classes(upper_gone).size(), 3u);

    // The last switched-on class is still refused when another class that is on is exhausted.
    PasswordRecipe one_usable = random_with(true, true, false, false);
    // Uppercase is on but has no characters left, so turning lowercase off would leave nothing
    // usable even though one switch would still be on. The rule counts usable classes, not
    // switches.
    one_usable.excluded = upper_gone.excluded;
    EXPECT_EQ(usable_class_count(one_usable), 1u);
    EXPECT_FALSE(toggle_class(one_usable, CharacterClass::Lowercase));

    // In the easy-to-type style lowercase is the one class that counts as usable and it cannot be
    // turned off. The other three are free options, and toggling one twice has to restore an equal
    // recipe.
    const PasswordRecipe easy_recipe = easy(20, true, true, true);
    EXPECT_EQ(usable_class_count(easy_recipe), 1u);
    EXPECT_FALSE(toggle_class(easy_recipe, CharacterClass::Lowercase));
    for (CharacterClass cls :
         {CharacterClass::Uppercase, CharacterClass::Digits, CharacterClass::Symbols}) {
        auto flipped = toggle_class(easy_recipe, cls);
        ASSERT_TRUE(flipped);
        EXPECT_NE(*flipped, easy_recipe);
        EXPECT_EQ(toggle_class(*flipped, cls), easy_recipe);
    }
}

// The strength is the base-2 logarithm, rounded down, of the number of passwords the recipe can
// produce. It is 0 when no class is on or the length is out of bounds. For random recipes lengths
// below 4 still count, although the generator refuses them, whereas easy recipes below 10 give 0.
TEST(RecipeStrength, KnownValues) {
    PasswordRecipe lower_one = random_with(true, false, false, false);
    lower_one.length = 1;
    // Both classes must appear, so one-class strings are taken off: 36^2 - 26^2 - 10^2 = 520, and
    // log2 520 is just above 9.
    PasswordRecipe lower_digits_two = random_with(true, false, true, false);
    lower_digits_two.length = 2;
    PasswordRecipe billion;
    billion.length = 1'000'000'000;
    PasswordRecipe widest;
    widest.length = std::numeric_limits<std::uint64_t>::max();
    PasswordRecipe past_bound;
    past_bound.length = 129;
    PasswordRecipe at_bound;
    at_bound.length = 128;
    PasswordRecipe none_on = random_with(false, false, false, false);

    struct Row {
        const char* name;
        PasswordRecipe recipe;
        std::uint32_t bits;
    } rows[] = {
        {"26 passwords", lower_one, 4},
        {"520 passwords", lower_digits_two, 9},
        // floor(4 * 4 + 3 * log2 5 + 0 + 2 * 3)
        {"easy 10 with digits and symbols", easy(10, false, true, true), 28},
        // with the capital at one of two candidates: one bit more
        {"easy 10 with a capital", easy(10, true, true, true), 29},
        {"easy below 10", easy(9, true, true, true), 0},
        {"easy above 128", easy(129, true, true, true), 0},
        {"random 10^9", billion, 0},
        {"random 2^64-1", widest, 0},
        {"random 129", past_bound, 0},
        // python3: sum((-1)**len(c) * (79 - sum(c))**128 for every subset c of the sizes
        // (26, 26, 10, 17)).bit_length() - 1
        {"random 128 default classes", at_bound, 806},
        {"no class", none_on, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recipe_strength_bits(row.recipe), row.bits);
    }
}

// Every switch combination, lengths 1 to 128, with and without random exclusions, against
// Python's exact integers counting by dynamic programming.
TEST(RecipeStrength, MatchesPythonReference) {
    const std::string command = std::string(VORLAMEN_PYTHON) + " " + VORLAMEN_RECIPE_COUNTS_SCRIPT;
    // The deleter closes the pipe on an early return from a failed assertion too. The script's
    // exit status is not looked at; a script that breaks off shows up in the row count at the end.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    std::array<char, 4096> chunk;
    while (std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) {
        output.append(chunk.data(), got);
    }
    std::istringstream lines(output);
    std::string switches, hex;
    int avoid = 0;
    std::uint64_t length = 0;
    std::uint32_t bits = 0;
    int rows = 0;
    // One line per case: four switches as 0 or 1, the ambiguous flag, the excluded bytes in hex,
    // the length and the expected bits. Hex keeps spaces and non-text bytes from splitting a
    // field.
    while (lines >> switches >> avoid >> hex >> length >> bits) {
        PasswordRecipe recipe = random_with(switches[0] == '1', switches[1] == '1',
                                            switches[2] == '1', switches[3] == '1');
        recipe.avoid_ambiguous = avoid == 1;
        // A dash stands for no exclusions, since `>>` skips white space and could not read an
        // empty field.
        if (hex != "-") {
            auto bytes = decode_hex(hex);
            ASSERT_TRUE(bytes.has_value());
            recipe.excluded.assign(bytes->begin(), bytes->end());
        }
        recipe.length = length;
        // Stops at the first mismatch; otherwise one fault could print thousands of failures.
        ASSERT_EQ(recipe_strength_bits(recipe), bits)
            << switches << " " << avoid << " " << hex << " " << length;
        ++rows;
    }
    // 6144 rows: 16 switch combinations, 3 exclusion variants and 128 lengths. Without this check,
    // a script that printed nothing would let the test pass with no case compared.
    EXPECT_EQ(rows, 16 * 3 * 128);
}

}  // namespace
}  // namespace vorlamen::vault
