#include "native_host/socket_path.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen::native_host {
namespace {

// Known answers of FNV-1a 64 from its authors' published test vectors.
static_assert(fnv1a_64("") == 0xcbf29ce484222325ull);
static_assert(fnv1a_64("a") == 0xaf63dc4c8601ec8cull);
static_assert(fnv1a_64("foobar") == 0x85944171f73967e8ull);

// A directory whose "/instance.sock" path is exactly `bytes` long.
std::string directory_for(std::size_t bytes) {
    const std::size_t name = std::string("/instance.sock").size();
    return "/d" + std::string(bytes - name - 2, 'x');
}

std::string hex_of(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

TEST(SocketPath, ShortPathStays) {
    const std::string directory = directory_for(103);
    const auto path = bridge_socket_path("/run/user/1", directory, "instance.sock");
    EXPECT_EQ(path.native().size(), 103u);
    EXPECT_EQ(path, std::filesystem::path(directory) / "instance.sock");
}

TEST(SocketPath, LongPathTakesTheHashedName) {
    const std::string directory = directory_for(104);
    const std::string hash = hex_of(fnv1a_64(directory));
    EXPECT_EQ(bridge_socket_path("/run/user/1", directory, "instance.sock"),
              "/run/user/1/com.dunmorvel.vorlamen.sockets/" + hash + ".instance.sock");
    const std::string longer = directory + "yyy";  // "/bridge.sock" is two bytes shorter
    const std::string longer_hash = hex_of(fnv1a_64(longer));
    EXPECT_EQ(bridge_socket_path("/run/user/1", longer, "bridge.sock"),
              "/run/user/1/com.dunmorvel.vorlamen.sockets/" + longer_hash + ".sock");
    EXPECT_EQ(bridge_socket_path("/run/user/1", longer + "/", "bridge.sock"),
              "/run/user/1/com.dunmorvel.vorlamen.sockets/" + longer_hash + ".sock")
        << "a trailing separator is not hashed";
}

TEST(SocketPath, WithoutALocalFolderTheJoinedPath) {
    const std::string directory = directory_for(200);
    EXPECT_EQ(bridge_socket_path(std::nullopt, directory, "instance.sock"),
              std::filesystem::path(directory) / "instance.sock");
}

TEST(SocketPath, HexKeepsLeadingZeros) {
    // Search a short directory name whose hash starts with a zero digit.
    for (int i = 0;; ++i) {
        const std::string directory = "/" + std::to_string(i) + std::string(120, 'y');
        if ((fnv1a_64(directory) >> 60) == 0) {
            const auto name = bridge_socket_path("/l", directory, "bridge.sock").filename();
            EXPECT_EQ(name.native(), hex_of(fnv1a_64(directory)) + ".sock");
            EXPECT_EQ(name.native().front(), '0');
            break;
        }
    }
}

}  // namespace
}  // namespace vorlamen::native_host
