/*
 * Checks how a password and its recipe reach an item form, with a fake form that writes down each
 * call so that the order can be compared. The tests go in through three functions: one takes over
 * a password already made, one generates it for the form, and one changes the form's recipe. After
 * each, the panel state, the field's text and the recorded calls are compared. A failed generation
 * must leave the typed text and the recipe to save as they were, and the last test watches the
 * memory released along the way.
 */
#include "command/generator/rules/form_handover.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command/generator/rules/strength.h"
#include "platform/testing/fake_random.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::command::generator {
namespace {

using vault::PasswordRecipe;
using vault::PasswordStyle;
using vault::SecretString;

// A form as the item form issues implement it, recording each call in order.
class FakeForm final : public GeneratedPasswordTarget {
  public:
    bool password_field_present() const override { return has_password_field; }
    GeneratorPanelState& panel() override { return panel_; }
    void set_password_text(const SecretString& password) override {
        text = SecretString(password.view());
        calls.push_back("text");
    }
    void set_generated(unsigned value) override {
        generated = value;
        calls.push_back("generated");
    }
    void keep_recipe_to_save(const PasswordRecipe& recipe) override {
        to_save = recipe;
        calls.push_back("keep");
    }
    void unmark_password() override { calls.push_back("unmark"); }
    void dismiss_suggestions() override { calls.push_back("dismiss"); }
    void rerender() override { calls.push_back("render"); }

    bool has_password_field = true;
    GeneratorPanelState panel_ = GeneratorPanelState::for_form(std::nullopt);
    // The starting text stands for what a user typed. The failure rows look for it again to show
    // that nothing overwrote it.
    SecretString text{"typed"};
    unsigned generated = 0;
    std::optional<PasswordRecipe> to_save;
    std::vector<std::string> calls;
};

TEST(FormHandover, TakeGeneratedPasswordCarriesEveryRecipeField) {
    FakeForm form;
    PasswordRecipe recipe;
    // The length of 14, the two classes switched off and the avoided look-alikes differ from the
    // default recipe, so one of these lost on the way makes the comparison below fail.
    recipe.style = PasswordStyle::Random;
    recipe.length = 14;
    recipe.uppercase = false;
    recipe.symbols = false;
    recipe.avoid_ambiguous = true;
    recipe.excluded = "#!";
    take_generated_password(form, SecretString("pa55word-ok-x1"), recipe);
    EXPECT_EQ(form.panel_.recipe, recipe);
    EXPECT_EQ(form.panel_.length_slider.value(), 14.0);
    EXPECT_EQ(form.text.view(), "pa55word-ok-x1");
    // The level is worked out from the recipe, not from the characters of the password.
    EXPECT_EQ(form.generated, level_number(strength_level(recipe)));
    EXPECT_EQ(form.to_save, recipe);
    // Taking a finished password neither unmarks the field nor dismisses suggestions; those two
    // calls come only with generating in the form, as the next test shows.
    EXPECT_EQ(form.calls, (std::vector<std::string>{"text", "generated", "keep", "render"}));

    FakeForm note;
    note.has_password_field = false;
    take_generated_password(note, SecretString("x"), recipe);
    // Without a password field the function stops before its first call, so not even a redraw
    // happens.
    EXPECT_TRUE(note.calls.empty());
}

TEST(FormHandover, GenerateFormPasswordSetsTextLevelRecipeAndMarks) {
    FakeForm form;
    generate_form_password(form);
    EXPECT_EQ(form.text.size(), 20u);
    EXPECT_EQ(form.generated, 4u);
    EXPECT_EQ(form.to_save, PasswordRecipe{});
    // The whole sequence is compared, so a step that moves, repeats or drops out fails, and the
    // redraw has to come last, after all the state it shows.
    EXPECT_EQ(form.calls, (std::vector<std::string>{"text", "generated", "keep", "unmark",
                                                    "dismiss", "render"}));
}

TEST(FormHandover, GenerationFailuresLeaveTheText) {
    PasswordRecipe nothing_left;
    // Digits are the one class left on and all ten are excluded, so the recipe is valid in form
    // but has no character to draw from. That case redraws without a log line, unlike a recipe
    // with no class at all.
    nothing_left.lowercase = nothing_left.uppercase = nothing_left.symbols = false;
    nothing_left.excluded = "0123456789";
    PasswordRecipe no_class;
    no_class.lowercase = no_class.uppercase = no_class.digits = no_class.symbols = false;
    struct Row {
        std::string name;
        PasswordRecipe recipe;
        bool failing_random;
        std::vector<std::string> calls;
        std::string log;
    } rows[] = {
        {"nothing left only redraws", nothing_left, false, {"render"}, ""},
        {"no class logs",
         no_class,
         false,
         {},
         "vorlamen: could not generate a password: select at least one character type\n"},
        {"a failing random source logs",
         PasswordRecipe{},
         true,
         {},
         "vorlamen: could not generate a password: the system random number generator failed\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeForm form;
        form.panel_.recipe = row.recipe;
        platform::testing::FailingRandom failing;
        // The capture starts before generating and is compared whole, so an unexpected extra line
        // on stderr fails the row too.
        testing::internal::CaptureStderr();
        if (row.failing_random) {
            generate_form_password(form, failing);
        } else {
            generate_form_password(form);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.log);
        EXPECT_EQ(form.text.view(), "typed");
        EXPECT_EQ(form.calls, row.calls);
        EXPECT_FALSE(form.to_save.has_value());
    }
}

TEST(FormHandover, SetFormRecipeRegeneratesOnlyOnARealChange) {
    FakeForm form;
    // The form's panel starts with the default recipe, so handing in an equal one returns false
    // and makes no call.
    EXPECT_FALSE(set_form_recipe(form, PasswordRecipe{}));
    EXPECT_TRUE(form.calls.empty());
    PasswordRecipe longer;
    longer.length = 30;
    EXPECT_TRUE(set_form_recipe(form, longer));
    EXPECT_EQ(form.text.size(), 30u);
    EXPECT_EQ(form.panel_.recipe, longer);
}

TEST(FormHandover, GeneratedBuffersAreWipedOnRelease) {
    // Declared before the form and checked after the inner block, so that it also sees what the
    // form's destructor releases.
    vault::testing::ReleasedBlocks released;
    {
        FakeForm form;
        generate_form_password(form);
        // The second run replaces the first password, which covers the buffer given up on
        // overwriting as well as the one given up on destruction.
        generate_form_password(form);
    }
    // With no released blocks at all the next check would prove nothing, so at least one has to be
    // seen.
    EXPECT_GT(released.count(), 0u);
    EXPECT_TRUE(released.all_zeroed());
}

}  // namespace
}  // namespace vorlamen::command::generator
