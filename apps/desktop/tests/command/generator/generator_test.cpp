/*
 * Tests Generator without any window: its recipe, password, strength level and the mark shown
 * after a copy. A new recipe or regenerate_password draws a new password, and on_change tells the
 * owner that something must be redrawn. The tests control what it depends on, with a random source
 * that can be made to fail, a scheduler whose time moves by hand and a tracker of released memory.
 */
#include "command/generator/generator.h"

#include <gtest/gtest.h>

#include <QObject>

#include <cerrno>
#include <chrono>
#include <expected>
#include <span>
#include <string>
#include <system_error>

#include "framework/testing/fake_scheduler.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::command::generator {
namespace {

using namespace std::chrono_literals;
using vault::PasswordRecipe;

// The system's bytes until `failing` is set, then EIO.
class SwitchableRandom final : public platform::RandomSource {
  public:
    std::expected<void, std::error_code> fill(std::span<std::uint8_t> out) noexcept override {
        if (failing) {
            return std::unexpected(std::error_code(EIO, std::generic_category()));
        }
        return platform::system_random().fill(out);
    }
    // Off at first, because Generator draws its first password while it is being built and that
    // one has to succeed.
    bool failing = false;
};

TEST(GeneratorController, StartsWithTheDefaultRecipeAndAVeryStrongPassword) {
    // The argument is the pinned state, which is read back below.
    Generator generator(false);
    EXPECT_EQ(generator.panel.recipe, PasswordRecipe{});
    EXPECT_EQ(generator.password().size(), 20u);
    EXPECT_EQ(generator.level, Level::VeryStrong);
    EXPECT_FALSE(generator.copied);
    EXPECT_FALSE(generator.pinned);
}

TEST(GeneratorController, SetRecipeRegeneratesOnlyOnARealChange) {
    Generator generator(true);
    int changes = 0;
    // Set after construction, so the first password is not counted.
    generator.on_change = [&] { ++changes; };
    const std::string first(generator.password().view());
    // Equal to the recipe already in use, so nothing is drawn and no change is reported.
    generator.set_recipe(PasswordRecipe{});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(generator.password().view(), first);

    PasswordRecipe lower;
    lower.length = 8;
    lower.uppercase = lower.digits = lower.symbols = false;
    generator.set_recipe(lower);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(generator.password().size(), 8u);
    EXPECT_EQ(generator.level, Level::Weak);
}

TEST(GeneratorController, FailuresKeepTheLastPassword) {
    PasswordRecipe longer;
    longer.length = 30;
    PasswordRecipe nothing_left;
    nothing_left.lowercase = nothing_left.uppercase = nothing_left.symbols = false;
    // Only digits stay on and all ten are excluded, so there is no character left to draw from.
    nothing_left.excluded = "0123456789";
    struct Row {
        std::string name;
        PasswordRecipe recipe;
        bool failing_random;
        std::string log;
        // One change in both rows: the password stays, but the owner still has to redraw.
        int changes;
    } rows[] = {
        {"nothing left redraws only", nothing_left, false, "", 1},
        {"a failing random source logs", longer, true,
         "vorlamen: could not generate a password: the system random number generator failed\n", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SwitchableRandom random;
        Generator generator(false, random);
        random.failing = row.failing_random;
        // Copied out, because a view would point into the generator's own buffer and prove nothing
        // after the next draw.
        const std::string first(generator.password().view());
        int changes = 0;
        generator.on_change = [&] { ++changes; };
        ::testing::internal::CaptureStderr();
        generator.set_recipe(row.recipe);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.log);
        EXPECT_EQ(generator.password().view(), first);
        // The level still belongs to the password that was kept, not to the recipe that failed.
        EXPECT_EQ(generator.level, Level::VeryStrong);
        EXPECT_EQ(changes, row.changes);
    }
}

TEST(GeneratorController, CopiedMarkLastsTwoSecondsAfterTheLastCopy) {
    framework::testing::FakeScheduler scheduler;
    QObject owner;
    Generator generator(true);
    generator.show_copied(scheduler, &owner);
    EXPECT_TRUE(generator.copied);
    scheduler.advance(1s);
    generator.show_copied(scheduler, &owner);
    // 2.5 s after the first copy but 1.5 s after the second, so the mark is still up only if the
    // second copy restarted the two seconds. Another 500 ms ends them.
    scheduler.advance(1500ms);
    EXPECT_TRUE(generator.copied);
    scheduler.advance(500ms);
    EXPECT_FALSE(generator.copied);

    // Another password shows its strength at once.
    generator.show_copied(scheduler, &owner);
    // A new password must also cancel the pending reset. Otherwise that task could later take down
    // the mark of a newer copy.
    EXPECT_TRUE(generator.regenerate_password());
    EXPECT_FALSE(generator.copied);
    EXPECT_FALSE(generator.reset_task.active());
    EXPECT_EQ(scheduler.waiting(), 0u);
}

TEST(GeneratorController, PasswordBuffersReadZeroWhenReleased) {
    // Set up before the generator, which dies in the inner block, so the buffers of both replaced
    // passwords and of the last one are seen. The count is checked too, because a tracker that saw
    // nothing would prove nothing.
    vault::testing::ReleasedBlocks released;
    {
        Generator generator(false);
        generator.regenerate_password();
        generator.regenerate_password();
    }
    EXPECT_GT(released.count(), 0u);
    EXPECT_TRUE(released.all_zeroed());
}

}  // namespace
}  // namespace vorlamen::command::generator
