/*
 * Pins the defaults of a BackupCodeItem: an own item that counts one access.
 */
#include "account/keepers/account_code_items.h"

#include <gtest/gtest.h>

namespace vorlamen::account::keepers {
namespace {

TEST(BackupCodeItem, StartsAsAnOwnItemWithOneGrant) {
    const BackupCodeItem item;
    EXPECT_EQ(item.access_count, 1u);
    EXPECT_TRUE(item.own);
}

}  // namespace
}  // namespace vorlamen::account::keepers
