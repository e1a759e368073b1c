/*
 * Runs read_os_release over literal texts and os_text over hand-made OsRelease values, so the
 * expected results do not depend on the machine. The last check alone reads the system's own
 * os-release.
 */
#include "platform/os_release.h"

#include <gtest/gtest.h>

namespace vorlamen::platform {
namespace {

TEST(OsRelease, TheTwoKeysBoundedAndUnquoted) {
    struct Row {
        const char* what;
        std::string text;
        OsRelease release;
    };
    // A refused value empties its own field only: the space in "my os" drops the id while
    // VERSION_ID=1 is still read, and 33 digits drop the version while the id stays.
    const Row rows[] = {
        {"debian",
         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
         "VERSION_ID=\"12\"\nID=debian\n",
         {"debian", "12"}},
        {"single quotes and CR", "ID='fedora'\r\nVERSION_ID=39\r\n", {"fedora", "39"}},
        {"quoted_id with a space", "ID=\"my os\"\nVERSION_ID=1", {std::nullopt, "1"}},
        {"long_version", "ID=x\nVERSION_ID=" + std::string(33, '1'), {"x", std::nullopt}},
        {"the last counts", "ID=a\nID=b", {"b", std::nullopt}},
        {"empty value", "ID=\nVERSION_ID=\"\"", {}},
        {"keys only at the start", " ID=a\nXID=b", {}},
        {"nothing", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(read_os_release(row.text), row.release);
    }
}

TEST(OsRelease, TheTextOfTheSystem) {
    EXPECT_EQ(os_text({"debian", "12"}, "6.1.0-18-amd64"), "debian 12");
    EXPECT_EQ(os_text({"arch", std::nullopt}, ""), "arch");
    EXPECT_EQ(os_text({}, "6.1.0-18-amd64"), "6.1.0");
    // 5.10 has two numbers where three are needed, so the search goes on to 1.2.3.
    EXPECT_EQ(os_text({}, "v5.10-rc1.2.3"), "1.2.3");
    EXPECT_EQ(os_text({}, "6.1-amd64"), std::nullopt);
    // An empty part spoils the run: even 6.1.0 is refused when another dot with no digit follows
    // it.
    for (const char* empty_part : {"6..1-amd64", "x.6.1", "6.1.0.-rc"}) {
        EXPECT_EQ(os_text({}, empty_part), std::nullopt) << empty_part;
    }
    EXPECT_EQ(os_text({}, ""), std::nullopt);
    EXPECT_TRUE(system_os_release().id.has_value()) << "this machine has an os-release";
}

}  // namespace
}  // namespace vorlamen::platform
