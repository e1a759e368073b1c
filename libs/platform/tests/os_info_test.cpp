/*
 * Compares os_version_text() with what `uname -r` prints on the same machine, read through a pipe
 * that the unique_ptr closes with pclose.
 */
#include "platform/os_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace vorlamen::platform {
namespace {

TEST(OsVersionText, IsTheKernelReleaseThatUnamePrints) {
    std::unique_ptr<FILE, int (*)(FILE*)> uname(::popen("uname -r", "r"), ::pclose);
    ASSERT_NE(uname, nullptr);
    std::string printed;
    char buffer[256];
    // Output longer than the buffer arrives in pieces, so they are joined until end of file.
    while (std::fgets(buffer, sizeof buffer, uname.get()) != nullptr) {
        printed += buffer;
    }
    ASSERT_FALSE(printed.empty());
    printed.pop_back();  // the line feed
    EXPECT_EQ(os_version_text(), printed);
}

}  // namespace
}  // namespace vorlamen::platform
