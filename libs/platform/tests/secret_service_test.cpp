/*
 * Checks the rule for key ids, then the desktop secret service without a reachable bus, then the
 * in-memory one used by tests. Both services are driven through store, lookup and clear, and
 * report failures as SecretServiceError values. A failed lookup must leave its output buffer
 * zeroed, so callers cannot mistake old contents for a key.
 */
#include "platform/secret_service.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <string>

#include "platform/testing/memory_secret_service.h"

namespace vorlamen::platform {
namespace {

TEST(SecretService, KeyIdsAreLowerCaseHex) {
    struct Row {
        std::string id;
        bool valid;
    };
    // A valid id is exactly 32 characters from 0-9 and a-f. The rows miss that by upper case, by
    // one character less or more, by a "g" and by being empty.
    for (const Row& row : {Row{"0123456789abcdef0123456789abcdef", true},
                           Row{"0123456789ABCDEF0123456789abcdef", false},
                           Row{"0123456789abcdef0123456789abcde", false},
                           Row{"0123456789abcdef0123456789abcdef0", false},
                           Row{"0123456789abcdeg0123456789abcdef", false}, Row{"", false},
                           Row{std::string("0123456789abcdef0123456789abcde\0", 32), false}}) {
        EXPECT_EQ(is_secret_service_key_id(row.id), row.valid) << row.id;
    }
}

// A session bus address that names no socket: every call is Unavailable, and a lookup leaves
// nothing in its buffer.
TEST(SecretService, NoSessionBusIsUnavailable) {
    ASSERT_EQ(setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorlamen-test-bus", 1), 0);
    const std::string id = "00112233445566778899aabbccddeeff";
    std::array<std::uint8_t, secret_service_key_bytes> key{};
    // Filled with a nonzero value so that the check after the lookup can tell a wiped buffer from
    // an untouched one.
    key.fill(7);
    SecretService& service = desktop_secret_service();
    EXPECT_EQ(service.store(id, key, ""), std::unexpected(SecretServiceError::Unavailable));
    EXPECT_EQ(service.lookup(id, key), std::unexpected(SecretServiceError::Unavailable));
    EXPECT_EQ(key, (std::array<std::uint8_t, secret_service_key_bytes>{}));
    EXPECT_EQ(service.clear(id), std::unexpected(SecretServiceError::Unavailable));
    EXPECT_FALSE(secret_service_answers(service));
}

TEST(SecretService, ForeignIdsNeverReachTheService) {
    // With no bus at all, an id that is not ours still reads as Failed: it is refused first.
    ASSERT_EQ(setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorlamen-test-bus", 1), 0);
    // The error tells the order of the steps: had the bus been tried first, the result would be
    // Unavailable, as in the test above.
    std::array<std::uint8_t, secret_service_key_bytes> key{};
    EXPECT_EQ(desktop_secret_service().lookup("../../etc", key),
              std::unexpected(SecretServiceError::Failed));
    EXPECT_EQ(desktop_secret_service().clear("x"), std::unexpected(SecretServiceError::Failed));
}

TEST(MemorySecretService, KeepsAndForgetsKeys) {
    testing::MemorySecretService service;
    EXPECT_TRUE(secret_service_answers(service));
    const std::string id = "00112233445566778899aabbccddeeff";
    std::array<std::uint8_t, secret_service_key_bytes> key{};
    key.fill(9);
    ASSERT_TRUE(service.store(id, key, ""));
    std::array<std::uint8_t, secret_service_key_bytes> out{};
    ASSERT_TRUE(service.lookup(id, out));
    EXPECT_EQ(out, key);
    // A damaged entry reads as NotFound, and the lookup also wipes the key that the earlier lookup
    // left in `out`.
    service.damage(id);
    EXPECT_EQ(service.lookup(id, out), std::unexpected(SecretServiceError::NotFound));
    EXPECT_EQ(out, (std::array<std::uint8_t, secret_service_key_bytes>{}));
    ASSERT_TRUE(service.clear(id));
    EXPECT_FALSE(service.holds(id));
    // Clearing an id that is already gone succeeds, so clear can be repeated.
    EXPECT_TRUE(service.clear(id));
    // From here the service answers with the given error, though the same store succeeded above.
    service.fail_with(SecretServiceError::Unavailable);
    EXPECT_EQ(service.store(id, key, ""), std::unexpected(SecretServiceError::Unavailable));
}

}  // namespace
}  // namespace vorlamen::platform
