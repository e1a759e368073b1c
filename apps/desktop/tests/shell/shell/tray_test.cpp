/*
 * Checks that looking up an unknown or empty id gives null, not an entry.
 */
#include <gtest/gtest.h>

#include "shell/tray.h"

namespace vorlamen::shell::tray {
namespace {

TEST(TrayEntries, UnknownIdsAndTheSeparatorHaveNoEntry) {
    const Tray tray;
    EXPECT_EQ(tray.entry("nope"), nullptr);
    EXPECT_EQ(tray.entry(""), nullptr);
}

}  // namespace
}  // namespace vorlamen::shell::tray
