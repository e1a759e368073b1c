#include "vault/model/generator.h"

#include <gmp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include "platform/log.h"

namespace vorlamen::vault {
namespace {

constexpr std::size_t draw_bytes = 8;
constexpr std::uint64_t max_bits = std::numeric_limits<std::uint32_t>::max();
// Every class switched on, nothing removed.
constexpr std::size_t full_pool_size = 26 + 26 + 10 + 17;

bool class_switch(const PasswordRecipe& recipe, CharacterClass cls) noexcept {
    switch (cls) {
        case CharacterClass::Lowercase:
            return recipe.lowercase;
        case CharacterClass::Uppercase:
            return recipe.uppercase;
        case CharacterClass::Digits:
            return recipe.digits;
        case CharacterClass::Symbols:
            return recipe.symbols;
    }
    return false;
}

bool& class_switch(PasswordRecipe& recipe, CharacterClass cls) noexcept {
    switch (cls) {
        case CharacterClass::Uppercase:
            return recipe.uppercase;
        case CharacterClass::Digits:
            return recipe.digits;
        case CharacterClass::Symbols:
            return recipe.symbols;
        case CharacterClass::Lowercase:
            break;
    }
    return recipe.lowercase;
}

// Which ASCII characters the recipe takes out of every class. Class characters are ASCII and
// UTF-8 never uses ASCII bytes inside a longer sequence, so a byte scan of `excluded` finds exactly
// its ASCII characters, even when the text is not valid UTF-8.
class Removed {
  public:
    explicit Removed(const PasswordRecipe& recipe) noexcept {
        for (char c : recipe.excluded) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < removed_.size()) {
                removed_[byte] = true;
            }
        }
        if (recipe.avoid_ambiguous) {
            for (char c : ambiguous_characters) {
                removed_[static_cast<unsigned char>(c)] = true;
            }
        }
    }
    bool operator()(char c) const noexcept { return removed_[static_cast<unsigned char>(c)]; }

  private:
    std::array<bool, 128> removed_{};
};

std::size_t class_size(const Removed& removed, CharacterClass cls) noexcept {
    std::size_t size = 0;
    for (char c : character_class_alphabets[std::to_underlying(cls)]) {
        size += removed(c) ? 0 : 1;
    }
    return size;
}

std::string class_characters_with(const Removed& removed, CharacterClass cls) {
    std::string out;
    for (char c : character_class_alphabets[std::to_underlying(cls)]) {
        if (!removed(c)) {
            out.push_back(c);
        }
    }
    return out;
}

// Uniform choices from the random source. Draws for a known number of choices are read in one
// request; the stream of 8-byte values is the same as one request per choice, so a rejected value
// only costs one further 8-byte read. Every buffer is wiped when the drawer goes.
class Drawer {
  public:
    explicit Drawer(platform::RandomSource& source) noexcept : source_(source) {}

    std::expected<void, GeneratorError> prefetch(std::size_t choices) {
        buffer_.clear();
        buffer_.resize(choices * draw_bytes);
        next_ = 0;
        if (!platform::random_bytes(buffer_.span(), source_)) {
            return std::unexpected(GeneratorError::random());
        }
        return {};
    }

    // A value in [0, n), n > 0.
    std::expected<std::size_t, GeneratorError> choose(std::size_t n) {
        const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
        const std::uint64_t r = limit % n;
        for (;;) {
            auto m = next_value();
            if (!m) {
                return std::unexpected(m.error());
            }
            if (*m < limit - r) {
                return static_cast<std::size_t>(*m % n);
            }
        }
    }

  private:
    std::expected<std::uint64_t, GeneratorError> next_value() {
        if (next_ + draw_bytes > buffer_.size()) {
            if (auto filled = prefetch(1); !filled) {
                return std::unexpected(filled.error());
            }
        }
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < draw_bytes; ++i) {
            m |= static_cast<std::uint64_t>(buffer_[next_ + i]) << (8 * i);
        }
        next_ += draw_bytes;
        return m;
    }

    platform::RandomSource& source_;
    SecretBytes buffer_;
    std::size_t next_ = 0;
};

std::string_view pool_of(SlotKind kind) noexcept {
    switch (kind) {
        case SlotKind::Consonant:
            return consonant_pool;
        case SlotKind::Vowel:
            return vowel_pool;
        case SlotKind::Separator:
            return separator_pool;
        case SlotKind::Digit:
            break;
    }
    return easy_digit_pool;
}

// Slots that may carry the capital: consonants that open a group of letters, i.e. with a
// multiple of six letters before them since the start or the last separator.
std::vector<std::size_t> capital_candidates(std::span<const SlotKind> pattern) {
    std::vector<std::size_t> candidates;
    std::size_t letters = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const SlotKind kind = pattern[i];
        if (kind == SlotKind::Separator) {
            letters = 0;
            continue;
        }
        if (kind == SlotKind::Consonant && letters % letters_per_group == 0) {
            candidates.push_back(i);
        }
        if (kind == SlotKind::Consonant || kind == SlotKind::Vowel) {
            ++letters;
        }
    }
    return candidates;
}

std::expected<SecretString, GeneratorError> generate_easy_to_type(const PasswordRecipe& recipe,
                                                                  platform::RandomSource& random) {
    if (recipe.length < easy_to_type_min_length || recipe.length > max_password_length) {
        return std::unexpected(
            GeneratorError::bad_length(easy_to_type_min_length, max_password_length));
    }
    const std::vector<SlotKind> pattern = syllable_pattern(recipe);
    Drawer drawer(random);
    if (auto filled = drawer.prefetch(pattern.size() + (recipe.uppercase ? 1 : 0)); !filled) {
        return std::unexpected(filled.error());
    }
    std::optional<std::size_t> capital;
    if (recipe.uppercase) {
        const std::vector<std::size_t> candidates = capital_candidates(pattern);
        auto pick = drawer.choose(candidates.size());
        if (!pick) {
            return std::unexpected(pick.error());
        }
        capital = candidates[*pick];
    }
    SecretString password;
    password.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::string_view pool = pool_of(pattern[i]);
        auto pick = drawer.choose(pool.size());
        if (!pick) {
            return std::unexpected(pick.error());
        }
        char c = pool[*pick];
        if (capital == i && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        password.push_back(c);
    }
    return password;
}

std::expected<SecretString, GeneratorError> generate_random(const PasswordRecipe& recipe,
                                                            platform::RandomSource& random) {
    const Removed removed(recipe);
    // The pool in fixed storage: it is built on every call, and at most every class is in it.
    std::array<char, full_pool_size> pool_chars{};
    std::array<std::uint8_t, full_pool_size> class_of{};  // class list index per pool entry
    std::size_t pool_size = 0;
    std::size_t class_count = 0;
    for (CharacterClass cls : character_class_order) {
        if (!class_switch(recipe, cls)) {
            continue;
        }
        const std::size_t before = pool_size;
        for (char c : character_class_alphabets[std::to_underlying(cls)]) {
            if (!removed(c)) {
                pool_chars[pool_size] = c;
                class_of[pool_size] = static_cast<std::uint8_t>(class_count);
                ++pool_size;
            }
        }
        if (pool_size != before) {
            ++class_count;
        }
    }
    const std::string_view pool(pool_chars.data(), pool_size);
    if (class_count == 0) {
        const bool any_on = recipe.lowercase || recipe.uppercase || recipe.digits || recipe.symbols;
        return std::unexpected(any_on ? GeneratorError::nothing_left()
                                      : GeneratorError::no_character_type());
    }
    if (recipe.length < random_min_length || recipe.length > max_password_length) {
        return std::unexpected(GeneratorError::bad_length(random_min_length, max_password_length));
    }
    const auto length = static_cast<std::size_t>(recipe.length);
    Drawer drawer(random);
    SecretString password;
    password.reserve(length);
    for (;;) {
        if (auto filled = drawer.prefetch(length); !filled) {
            return std::unexpected(filled.error());
        }
        password.clear();
        unsigned seen = 0;
        for (std::size_t i = 0; i < length; ++i) {
            auto pick = drawer.choose(pool.size());
            if (!pick) {
                return std::unexpected(pick.error());
            }
            password.push_back(pool[*pick]);
            seen |= 1u << class_of[*pick];
        }
        if (seen == (1u << class_count) - 1) {
            return password;
        }
    }
}

struct BigScratch {
    mpz_t sum;
    mpz_t term;
    BigScratch() {
        mpz_init(sum);
        mpz_init(term);
    }
    BigScratch(const BigScratch&) = delete;
    BigScratch& operator=(const BigScratch&) = delete;
    ~BigScratch() {
        mpz_clear(term);
        mpz_clear(sum);
    }
};

// floor(log2) of the number of passwords of `length` over classes of these sizes that hold every
// class: the inclusion-exclusion sum over all subsets S of (total - sum of S)^length, signed by
// the parity of S. Subsets leaving the same count share one power, with their signs summed.
std::uint32_t counted_bits(std::span<const std::size_t> sizes, unsigned long length) {
    std::size_t total = 0;
    for (std::size_t size : sizes) {
        total += size;
    }
    // The signed multiplicity of each remaining pool size, and which sizes occur: a subset's
    // count is that of the subset without its lowest class, less that class.
    constexpr std::size_t most_subsets = 1u << character_class_order.size();
    std::array<std::size_t, most_subsets> left_of{};
    std::array<std::int8_t, full_pool_size + 1> coefficient{};
    std::array<std::uint64_t, full_pool_size / 64 + 1> occurs{};
    const unsigned subsets = 1u << sizes.size();
    for (unsigned subset = 0; subset < subsets; ++subset) {
        const std::size_t left =
            subset == 0 ? total : left_of[subset & (subset - 1)] - sizes[std::countr_zero(subset)];
        left_of[subset] = left;
        coefficient[left] += std::popcount(subset) % 2 == 0 ? 1 : -1;
        occurs[left / 64] |= std::uint64_t{1} << (left % 64);
    }
    // Kept per thread: the powers reach about 800 bits, and growing fresh integers to that size
    // on every call costs as much as a quarter of the arithmetic.
    thread_local BigScratch scratch;
    mpz_ptr sum = scratch.sum;
    mpz_ptr term = scratch.term;
    mpz_set_ui(sum, 0);
    for (std::size_t word = 0; word < occurs.size(); ++word) {
        for (std::uint64_t pending = occurs[word]; pending != 0; pending &= pending - 1) {
            const std::size_t left =
                word * 64 + static_cast<std::size_t>(std::countr_zero(pending));
            const long c = coefficient[left];
            if (c == 0 || (left == 0 && length > 0)) {
                continue;  // no term, or 0^length
            }
            mpz_ui_pow_ui(term, left, length);
            // A plain add or subtract where the multiplicity is one, the most common case, is
            // cheaper than a multiply-add.
            if (c == 1) {
                mpz_add(sum, sum, term);
            } else if (c == -1) {
                mpz_sub(sum, sum, term);
            } else if (c > 0) {
                mpz_addmul_ui(sum, term, static_cast<unsigned long>(c));
            } else {
                mpz_submul_ui(sum, term, static_cast<unsigned long>(-c));
            }
        }
    }
    std::uint64_t bits = 0;
    if (mpz_cmp_ui(sum, 1) > 0) {
        bits = mpz_sizeinbase(sum, 2) - 1;
    }
    return static_cast<std::uint32_t>(std::min(bits, max_bits));
}

}  // namespace

std::string describe(const GeneratorError& error) {
    switch (error.kind()) {
        case GeneratorError::Kind::NoCharacterType:
            return "select at least one character type";
        case GeneratorError::Kind::NothingLeft:
            return "the excluded characters leave none to use";
        case GeneratorError::Kind::BadLength:
            return "length must be between " + std::to_string(error.minimum()) + " and " +
                   std::to_string(error.maximum());
        case GeneratorError::Kind::Random:
            break;
    }
    return "the system random number generator failed";
}

void log_generator_failure(const GeneratorError& error) noexcept {
    try {
        platform::log_failure("could not generate a password", describe(error));
    } catch (...) {
        // Out of memory while building the text: there is nothing better to log.
    }
}

std::string class_characters(const PasswordRecipe& recipe, CharacterClass cls) {
    return class_characters_with(Removed(recipe), cls);
}

bool class_is_exhausted(const PasswordRecipe& recipe, CharacterClass cls) {
    return class_size(Removed(recipe), cls) == 0;
}

std::vector<std::string> character_classes(const PasswordRecipe& recipe) {
    const Removed removed(recipe);
    std::vector<std::string> classes;
    for (CharacterClass cls : character_class_order) {
        if (class_switch(recipe, cls)) {
            std::string chars = class_characters_with(removed, cls);
            if (!chars.empty()) {
                classes.push_back(std::move(chars));
            }
        }
    }
    return classes;
}

std::size_t usable_class_count(const PasswordRecipe& recipe) {
    if (recipe.style == PasswordStyle::EasyToType) {
        return 1;
    }
    const Removed removed(recipe);
    std::size_t count = 0;
    for (CharacterClass cls : character_class_order) {
        if (class_switch(recipe, cls) && class_size(removed, cls) > 0) {
            ++count;
        }
    }
    return count;
}

std::optional<PasswordRecipe> toggle_class(const PasswordRecipe& recipe, CharacterClass cls) {
    if (recipe.style == PasswordStyle::EasyToType) {
        if (cls == CharacterClass::Lowercase) {
            return std::nullopt;
        }
    } else if (class_is_exhausted(recipe, cls) ||
               (class_switch(recipe, cls) && usable_class_count(recipe) == 1)) {
        return std::nullopt;
    }
    PasswordRecipe flipped = recipe;
    bool& on = class_switch(flipped, cls);
    on = !on;
    return flipped;
}

std::vector<SlotKind> syllable_pattern(const PasswordRecipe& recipe) {
    std::vector<SlotKind> pattern;
    if (recipe.length > max_password_length) {
        return pattern;
    }
    const auto length = static_cast<std::size_t>(recipe.length);
    const std::size_t letters = recipe.digits ? (length < 2 ? 0 : length - 2) : length;
    pattern.reserve(letters + 2);
    std::size_t count = 0;  // letters since the start or the last separator
    for (std::size_t p = 0; p < letters; ++p) {
        if (recipe.symbols && count == letters_per_group && p + 1 < letters) {
            pattern.push_back(SlotKind::Separator);
            count = 0;
            continue;
        }
        const std::size_t parity = recipe.symbols ? count : p;
        pattern.push_back(parity % 2 == 0 ? SlotKind::Consonant : SlotKind::Vowel);
        ++count;
    }
    if (recipe.digits) {
        pattern.push_back(SlotKind::Digit);
        pattern.push_back(SlotKind::Digit);
    }
    return pattern;
}

std::expected<SecretString, GeneratorError> generate_password(const PasswordRecipe& recipe,
                                                              platform::RandomSource& random) {
    if (recipe.style == PasswordStyle::EasyToType) {
        return generate_easy_to_type(recipe, random);
    }
    return generate_random(recipe, random);
}

std::uint32_t recipe_strength_bits(const PasswordRecipe& recipe) {
    if (recipe.style == PasswordStyle::EasyToType) {
        if (recipe.length < easy_to_type_min_length || recipe.length > max_password_length) {
            return 0;
        }
        const std::vector<SlotKind> pattern = syllable_pattern(recipe);
        const double vowel_bits = std::log2(static_cast<double>(vowel_pool.size()));
        double bits = 0;
        for (SlotKind kind : pattern) {
            switch (kind) {
                case SlotKind::Consonant:
                    bits += 4;
                    break;
                case SlotKind::Vowel:
                    bits += vowel_bits;
                    break;
                case SlotKind::Separator:
                    break;
                case SlotKind::Digit:
                    bits += 3;
                    break;
            }
        }
        if (recipe.uppercase) {
            bits += std::log2(static_cast<double>(capital_candidates(pattern).size()));
        }
        return static_cast<std::uint32_t>(std::clamp(std::floor(bits), 0.0, double(max_bits)));
    }
    // Bounded before any arithmetic: the count grows as pool^length, and lengths above 128 are
    // refused by the generator anyway.
    if (recipe.length > max_password_length) {
        return 0;
    }
    // Nothing removed, the usual case: every class keeps its whole alphabet.
    const bool whole = recipe.excluded.empty() && !recipe.avoid_ambiguous;
    const Removed removed(recipe);
    std::array<std::size_t, 4> sizes{};
    std::size_t count = 0;
    for (CharacterClass cls : character_class_order) {
        if (class_switch(recipe, cls)) {
            const std::size_t size = whole
                                         ? character_class_alphabets[std::to_underlying(cls)].size()
                                         : class_size(removed, cls);
            if (size > 0) {
                sizes[count++] = size;
            }
        }
    }
    return counted_bits(std::span(sizes).first(count), static_cast<unsigned long>(recipe.length));
}

}  // namespace vorlamen::vault
