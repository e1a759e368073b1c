// generate_password.

#include "method_table.h"
#include "vault/model/generator.h"

namespace vorlamen::bridge::methods {

// Checks the length itself, then lets the generator judge the rest of the recipe and turns its
// error kinds into bridge errors.
Done generate(const MethodDeps& deps, RequestContext&, const GeneratePasswordRequest& request) {
    const GeneratorOptions& options = request.options;
    // The length comes from outside: bounded before any recipe arithmetic sees it.
    if (options.length < min_generated_length || options.length > max_generated_length) {
        return fail(BridgeError::invalid_input("length"));
    }
    vault::PasswordRecipe recipe;
    recipe.style = vault::PasswordStyle::Random;
    recipe.length = options.length;
    recipe.lowercase = options.lowercase;
    recipe.uppercase = options.uppercase;
    recipe.digits = options.digits;
    recipe.symbols = options.symbols;
    recipe.avoid_ambiguous = options.avoid_ambiguous;
    // A source in `deps` takes precedence; without one, the overload that takes only the recipe is
    // called.
    auto password = deps.random != nullptr ? vault::generate_password(recipe, *deps.random)
                                           : vault::generate_password(recipe);
    if (!password) {
        // Both character-set errors name the same request field, "characterTypes". A random source
        // failure is not the caller's input, so it leaves the switch and becomes `Internal`, as
        // would a kind without a case here.
        switch (password.error().kind()) {
            case vault::GeneratorError::Kind::NoCharacterType:
            case vault::GeneratorError::Kind::NothingLeft:
                return fail(BridgeError::invalid_input("characterTypes"));
            case vault::GeneratorError::Kind::BadLength:
                return fail(BridgeError::invalid_input("length"));
            case vault::GeneratorError::Kind::Random:
                break;
        }
        return fail(BridgeError::of(BridgeErrorCode::Internal));
    }
    // The strength is computed from the recipe, not from the password, so moving the password out
    // in the same expression does not affect it.
    return ok(PasswordResult{
        GeneratedPassword{std::move(*password), vault::recipe_strength_bits(recipe)}});
}

}  // namespace vorlamen::bridge::methods
