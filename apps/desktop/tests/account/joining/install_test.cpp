#include "account/joining/install.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/host_name.h"
#include "platform/testing/fake_random.h"

namespace vorlamen::account::joining {
namespace {

TEST(DeviceName, IsTheHostNameTrimmedOrTheDefault) {
    struct Row {
        const char* name;
        std::optional<std::string> host;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"plain", "box", "box"},
        {"spaces around", " box ", "box"},
        {"other white space around",
         "\t\xE3\x80\x80"
         "box\xC2\xA0\n",
         "box"},
        {"inner space kept", "my box", "my box"},
        {"no host name", std::nullopt, "Linux PC"},
        {"empty", "", "Linux PC"},
        {"blank", " \t ", "Linux PC"},
        {"not UTF-8", "box\xFF", "Linux PC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(device_name_for(row.host), row.expected);
    }
}

TEST(NewDeviceIdentity, IsAFreshVersionFourIdAndKey) {
    auto first = new_device_identity();
    auto second = new_device_identity();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    for (const DeviceIdentity* device : {&*first, &*second}) {
        EXPECT_EQ(device->id[6] >> 4, 4);
        EXPECT_EQ(device->id[8] & 0xC0, 0x80);
        ASSERT_EQ(device->secret.size(), 32u);
        EXPECT_EQ(device->public_key, device->signing_key.public_key());
        EXPECT_EQ(device->name, device_name_for(platform::host_name()));
    }
    EXPECT_NE(first->id, second->id);
    EXPECT_FALSE(first->secret == second->secret);
}

TEST(NewDeviceIdentity, AFailingRandomSourceIsInternal) {
    // The id's draw fails, then (with its 16 bytes given) the seed's.
    for (std::size_t good : {0u, 16u}) {
        SCOPED_TRACE(good);
        platform::testing::FailingRandom random(good);
        testing::internal::CaptureStderr();
        auto device = new_device_identity(random);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(device);
        EXPECT_EQ(device.error(), sync::AccountErrorKind(sync::AccountErrorKind::Internal{}));
        EXPECT_EQ(log, "vorlamen: vault error: the system random number generator failed\n");
    }
}

}  // namespace
}  // namespace vorlamen::account::joining
