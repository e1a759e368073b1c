// Recipes as sync and import may hand them over: any style and switches, any 64-bit length, any
// excluded text. Every operation returns promptly with a password of the recipe's length or one
// of the fixed errors, and the strength never depends on more than the bounded length.
//
// Input: byte 0 holds the style (bit 0) and the switches lowercase, uppercase, digits, symbols,
// avoid_ambiguous (bits 1 to 5); bytes 1 to 8 the length, little-endian; the rest is `excluded`.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "platform/random_bytes.h"
#include "vault/model/generator.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::require;

// A seeded stream (splitmix64): deterministic per input, and never so regular that the random
// style's redraws could go on forever.
class SeededRandom final : public vorlamen::platform::RandomSource {
  public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
    std::expected<void, std::error_code> fill(std::span<std::uint8_t> out) noexcept override {
        for (auto& b : out) {
            if (left_ == 0) {
                state_ += 0x9E3779B97F4A7C15ull;
                std::uint64_t z = state_;
                z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
                z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
                word_ = z ^ (z >> 31);
                left_ = 8;
            }
            b = static_cast<std::uint8_t>(word_);
            word_ >>= 8;
            --left_;
        }
        return {};
    }

  private:
    std::uint64_t state_;
    std::uint64_t word_ = 0;
    int left_ = 0;
};

bool in(std::string_view pool, char c) {
    return pool.find(c) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    PasswordRecipe recipe;
    recipe.style = (data[0] & 1) ? PasswordStyle::EasyToType : PasswordStyle::Random;
    recipe.lowercase = (data[0] >> 1) & 1;
    recipe.uppercase = (data[0] >> 2) & 1;
    recipe.digits = (data[0] >> 3) & 1;
    recipe.symbols = (data[0] >> 4) & 1;
    recipe.avoid_ambiguous = (data[0] >> 5) & 1;
    recipe.length = 0;
    for (int i = 0; i < 8; ++i) {
        recipe.length |= static_cast<std::uint64_t>(data[1 + i]) << (8 * i);
    }
    recipe.excluded.assign(reinterpret_cast<const char*>(data + 9), size - 9);

    std::uint64_t seed = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        seed = (seed ^ data[i]) * 0x100000001b3ull;
    }
    SeededRandom random(seed);

    const auto password = generate_password(recipe, random);
    if (password) {
        require(password->size() == recipe.length);
        require(recipe.length <= max_password_length);
        if (recipe.style == PasswordStyle::Random) {
            for (char c : password->view()) {
                require(!in(recipe.excluded, c));
                require(!recipe.avoid_ambiguous || !in(ambiguous_characters, c));
            }
        }
    } else {
        require(!describe(password.error()).empty());
        require(password.error().kind() != GeneratorError::Kind::Random);
    }

    const std::uint32_t bits = recipe_strength_bits(recipe);
    if (recipe.length > max_password_length) {
        require(bits == 0);
    }
    require(syllable_pattern(recipe).size() <= max_password_length + 2);

    const std::size_t usable = usable_class_count(recipe);
    require(usable <= 4);
    for (CharacterClass cls : character_class_order) {
        const auto flipped = toggle_class(recipe, cls);
        if (flipped && recipe.style == PasswordStyle::Random) {
            require(usable_class_count(*flipped) >= 1);
        }
        require(class_is_exhausted(recipe, cls) == class_characters(recipe, cls).empty());
    }
    return 0;
}
