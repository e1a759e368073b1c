/*
 * Compares host_name with the name that a Python child process prints, so the expected value is
 * read from the running machine and not fixed in the test.
 */
#include "platform/host_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace vorlamen::platform {
namespace {

// Python's socket.gethostname() reads the same name by its own code.
TEST(HostName, IsWhatPythonReads) {
    std::unique_ptr<FILE, int (*)(FILE*)> python(
        ::popen("/usr/bin/python3 -c 'import socket,sys; sys.stdout.write(socket.gethostname())'",
                "r"),
        ::pclose);
    ASSERT_NE(python, nullptr);
    std::string printed;
    char buffer[256];
    // The script writes no line feed, so the collected text can be compared as it is.
    while (std::fgets(buffer, sizeof buffer, python.get()) != nullptr) {
        printed += buffer;
    }
    const auto name = host_name();
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, printed);
    // Linux limits a host name to 64 bytes.
    EXPECT_LE(name->size(), 64u);
}

}  // namespace
}  // namespace vorlamen::platform
