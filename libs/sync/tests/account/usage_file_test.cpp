/*
 * Checks how item use times are kept, as a map from item id bytes to a list of times, from the
 * JSON text up to the service that owns them. The first tests cover the text format and the file
 * write on their own; the fixture tests then go through add_item_use, which changes the map in
 * memory and writes the whole of it to usage_path. The two are allowed to differ after a failed
 * write: the file keeps its old content while memory already holds the new time.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/files.h"
#include "platform/testing/unprivileged.h"
#include "sync/account/account_service.h"
#include "sync/account/usage_counters.h"
#include "sync/testing/memory_sealer.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

namespace fs = std::filesystem;

// Sets the first and last byte and leaves the rest zero, so id_of(0x0a) reads
// 0a000000-0000-0000-0000-0000000000ab. A mark at each end makes a reversed or shortened id show
// up in the text.
vault::ItemId id_of(std::uint8_t first) {
    std::array<std::uint8_t, vault::item_id_bytes> bytes{};
    bytes[0] = first;
    bytes[15] = 0xab;
    return vault::ItemId(bytes);
}

// Reads in binary so the bytes are compared as written. A file that cannot be opened gives an
// empty string, not an error.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(UsageFileWriter, WritesCompactIdsAndReadsBackEqual) {
    struct Row {
        const char* name;
        UsageCounters counters;
        std::string text;
    };
    // The 64-bit extremes would lose digits if they passed through a double, so they must be
    // written and read as integers. An id with an empty list stays in the file as [] and is not
    // dropped.
    const std::vector<Row> rows = {
        {"empty", {}, "{}"},
        {"one id",
         {{id_of(0x0a).bytes(), {1, -2}}},
         R"({"0a000000-0000-0000-0000-0000000000ab":[1,-2]})"},
        {"extremes and an empty list",
         {{id_of(1).bytes(),
           {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}},
          {id_of(2).bytes(), {}}},
         R"({"01000000-0000-0000-0000-0000000000ab":[-9223372036854775808,9223372036854775807],)"
         R"("02000000-0000-0000-0000-0000000000ab":[]})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(usage_file_text(row.counters), row.text);
        EXPECT_EQ(read_usage_counters(usage_file_text(row.counters)), row.counters);
    }
}

TEST(UsageFileWriter, CreatesTheFolderAndReplacesByRename) {
    const vault::testing::TempDir dir;
    const fs::path path = dir / "deeper" / "usage.json";
    const UsageCounters counters{{id_of(3).bytes(), {5}}};
    ASSERT_TRUE(write_usage_file(path, counters));
    EXPECT_EQ(read_usage_counters(file_text(path)), counters);
    // Masked to the permission bits and compared exactly, so the file must be mode 0600 with
    // nothing for group or others.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator{}),
              1);
}

class AddItemUseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto base = vault::parse_url("http://127.0.0.1:9/");
        ASSERT_TRUE(base);
        auto api = ApiClient::create(*base, std::nullopt);
        ASSERT_TRUE(api);
        AccountServiceParts parts{*api, dir_.path(), std::make_shared<testing::MemorySealer>(),
                                  nullptr};
        auto made = AccountService::create(std::move(parts));
        ASSERT_TRUE(made) << made.error().message();
        accounts_ = std::move(*made);
    }
    // Valid in every test body, because gtest skips the body when an ASSERT in SetUp fails.
    AccountService& service() { return *accounts_; }

    // Declared before accounts_ and so destroyed after it: the service is gone before its folder
    // is.
    vault::testing::TempDir dir_;
    Accounts accounts_;
};

TEST_F(AddItemUseTest, KeepsTheLastTenAndWritesTheWholeMap) {
    const vault::ItemId item = id_of(7);
    const vault::ItemId other = id_of(8);
    ASSERT_TRUE(service().add_item_use(other, 1));
    // Eleven times, 100 to 1100, go into a list that holds ten, so the oldest, 100, drops out. The
    // other item was recorded first and must survive these writes, since each one replaces the
    // whole file.
    for (std::int64_t t = 1; t <= 11; ++t) {
        ASSERT_TRUE(service().add_item_use(item, t * 100));
    }
    const std::vector<std::int64_t> kept = {200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100};
    EXPECT_EQ(service().usage_counters().at(item.bytes()), kept);
    const auto read = read_usage_counters(file_text(service().usage_path()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at(item.bytes()), kept);
    EXPECT_EQ(read->at(other.bytes()), std::vector<std::int64_t>{1});
    // A time before 1970 is written as 0.
    ASSERT_TRUE(service().add_item_use(other, -5));
    // The 0 comes after the 1: times stay in the order they were added and are not sorted.
    EXPECT_EQ(service().usage_counters().at(other.bytes()), (std::vector<std::int64_t>{1, 0}));
}

TEST_F(AddItemUseTest, AFailedWriteKeepsTheOldFileAndTheNewTime) {
    const vault::ItemId item = id_of(9);
    ASSERT_TRUE(service().add_item_use(item, 10));
    const std::string before = file_text(service().usage_path());
    // A folder where the temporary file would go fails the write, even for root.
    fs::create_directories(platform::temporary_path_for(service().usage_path()) / "inside");
    // The time 20 stays in memory although this call reports failure. As the whole map is written
    // each time, a later write that succeeds would carry it too.
    const auto failed = service().add_item_use(item, 20);
    EXPECT_FALSE(failed);
    EXPECT_EQ(file_text(service().usage_path()), before);
    EXPECT_EQ(service().usage_counters().at(item.bytes()), (std::vector<std::int64_t>{10, 20}));
}

TEST_F(AddItemUseTest, AReadOnlyFolderKeepsTheOldFile) {
    const vault::ItemId item = id_of(10);
    ASSERT_TRUE(service().add_item_use(item, 10));
    const std::string before = file_text(service().usage_path());
    // Root is not held back by permission bits, so the write has to run as an ordinary user for
    // the read-only folder to matter.
    const auto written = [&] {
        return platform::testing::run_unprivileged(
            [&] { return service().add_item_use(item, 20).has_value(); });
    };
    // Creating or renaming a file needs write permission on the folder, not on the file, so 0555
    // on the folder is enough to stop the replacement.
    fs::permissions(dir_.path(), fs::perms(0555));
    EXPECT_EQ(written(), false);
    EXPECT_EQ(file_text(service().usage_path()), before);
    // The same write goes through once the folder is open to the same user.
    fs::permissions(dir_.path(), fs::perms::all);
    EXPECT_EQ(written(), true);
    EXPECT_NE(file_text(service().usage_path()), before);
    fs::permissions(dir_.path(), fs::perms::owner_all);
}

}  // namespace
}  // namespace vorlamen::sync
