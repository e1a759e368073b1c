/*
 * Checks the list of ordered-out windows, kept as the OrderedOut global: ordering a window out
 * hides and lists it, and restoring takes it off the list again. The fixture subscribes to the
 * global before the test body runs, so notified_ counts the notifications that the calls cause.
 */
#include "window/ordered_out.h"

#include <gtest/gtest.h>

#include <memory>

#include "../design/design_fixture.h"

namespace vorlamen::window {
namespace {

class OrderedOutTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        subscription_ =
            context_.globals().observe<OrderedOut>([this](const OrderedOut&) { notified_ += 1; });
    }
    framework::Subscription subscription_;
    int notified_ = 0;
};

TEST_F(OrderedOutTest, ListsHiddenWindowsUntilRestored) {
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    EXPECT_FALSE(ordered_out_contains(first, context_));  // no global yet
    order_out_window(first, context_);
    order_out_window(second, context_);
    // Ordering out a window that is already listed must not add a second entry, so the size below
    // stays 2.
    order_out_window(first, context_);
    EXPECT_FALSE(first.isVisible());
    ASSERT_NE(context_.globals().find<OrderedOut>(), nullptr);
    EXPECT_EQ(context_.globals().find<OrderedOut>()->windows.size(), 2U);
    EXPECT_TRUE(ordered_out_contains(first, context_));

    // The earlier calls may have notified too; counted from zero, the restore alone must account
    // for exactly one.
    notified_ = 0;
    EXPECT_TRUE(restore_ordered_out(first, context_));
    EXPECT_EQ(notified_, 1);
    EXPECT_FALSE(ordered_out_contains(first, context_));
    EXPECT_TRUE(ordered_out_contains(second, context_));
    // Not listed: false, and nobody hears of it.
    EXPECT_FALSE(restore_ordered_out(first, context_));
    QWidget never;
    EXPECT_FALSE(restore_ordered_out(never, context_));
    EXPECT_EQ(notified_, 1);
}

TEST_F(OrderedOutTest, DropsWindowsThatWentAndMinimisesOnRequest) {
    auto gone = std::make_unique<QWidget>();
    order_out_window(*gone, context_);
    gone.reset();
    QWidget kept;
    kept.show();
    // The entry of the destroyed window has to be gone after this call, so the list holds one
    // window and not two. The third argument asks for minimising.
    order_out_window(kept, context_, true);
    const OrderedOut* listed = context_.globals().find<OrderedOut>();
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->windows.size(), 1U);
    EXPECT_EQ(listed->windows.front().data(), &kept);
    EXPECT_TRUE(kept.isMinimized());
}

}  // namespace
}  // namespace vorlamen::window
