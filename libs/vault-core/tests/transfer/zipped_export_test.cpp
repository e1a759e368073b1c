// Reading whole zipped exports: the committed fixtures, and archives made at test time that
// probe the limits and the damage the reader must refuse.

#include "vault/transfer/zipped_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::vault {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::expected<ImportResult, ImportError> read_archive(std::string_view bytes) {
    platform::testing::FixedClock clock(1'750'000'000'000);
    platform::testing::FixedRandom random({0x66});
    return read_zipped_export(bytes, clock, random);
}

std::vector<std::string> tags_of(const Item& item) {
    std::vector<std::string> tags;
    for (const SecretString& tag : item.tags) {
        tags.emplace_back(tag.view());
    }
    return tags;
}

TEST(ZippedExport, ReadsTheFixturesWithTheirVaultsAndCounts) {
    const std::string dir = std::string(VORLAMEN_TRANSFER_DATA_DIR) + "/zip/";
    const auto two = read_archive(read_file(dir + "two_vaults.1pux"));
    ASSERT_TRUE(two.has_value()) << describe(two.error());
    EXPECT_EQ(two->format, ImportFormat::OnePassword);
    EXPECT_EQ(two->archived, 1U);
    EXPECT_EQ(two->attachments, 1U);
    EXPECT_EQ(two->skipped_rows, 0U);
    ASSERT_EQ(two->items.size(), 8U);
    EXPECT_EQ(tags_of(two->items[0]), (std::vector<std::string>{"mail", "Personal"}));
    EXPECT_EQ(tags_of(two->items[3]), (std::vector<std::string>{"Work"}));
    const Login* docs = two->items[2].content.login();
    ASSERT_NE(docs, nullptr);
    ASSERT_EQ(docs->sign_ins.size(), 1U);
    EXPECT_EQ(docs->sign_ins[0].provider, std::string_view("google"));
    EXPECT_EQ(docs->sign_ins[0].account, std::string_view("ana.google@gmail.com"));
    const Identity* identity = two->items[4].content.identity();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->phone, std::string_view("+55 11 91234-5678"));
    EXPECT_EQ(identity->address.line1, std::string_view("Rua A, 1"));
    EXPECT_EQ(identity->address.country, std::string_view("BR"));
    ASSERT_NE(two->items[6].content.wifi(), nullptr);
    EXPECT_EQ(two->items[6].content.wifi()->security, WifiSecurity::Wpa3);
    ASSERT_NE(two->items[3].content.credit_card(), nullptr);
    EXPECT_EQ(two->items[3].content.credit_card()->expiry, (CardExpiry{9, 2027}));

    const auto one = read_archive(read_file(dir + "one_vault.1pux"));
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->items.size(), 8U);
    for (const Item& item : one->items) {
        for (const std::string& tag : tags_of(item)) {
            EXPECT_NE(tag, "Personal");
        }
    }
    EXPECT_EQ(tags_of(one->items[0]), (std::vector<std::string>{"mail"}));

    for (const char* name : {"stored.1pux", "deflated.1pux"}) {
        const auto small = read_archive(read_file(dir + name));
        ASSERT_TRUE(small.has_value()) << name;
        EXPECT_EQ(small->items.size(), 1U);
    }
}

// The archives make_archives.py writes at test time into the build tree (ctest runs it once as
// a fixture; a run of this program alone makes them when they are missing), and the attachment
// counts `unzip -Z1` gives for the good ones.
class ZippedExportLimits : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::filesystem::path dir(VORLAMEN_ZIP_LIMITS_DIR);
        if (!std::filesystem::exists(dir / "counts.txt")) {
            const std::string command = "/usr/bin/python3 " +
                                        std::string(VORLAMEN_TRANSFER_TESTS_DIR) +
                                        "/make_archives.py limits " + dir.string();
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        std::istringstream lines(read_file(dir / "counts.txt"));
        std::string name;
        std::uint64_t count = 0;
        while (lines >> name >> count) {
            counts_[name] = count;
        }
        made_ = !counts_.empty();
    }

    static std::string archive(const std::string& name) {
        return read_file(std::filesystem::path(VORLAMEN_ZIP_LIMITS_DIR) / name);
    }

    static inline bool made_ = false;
    static inline std::map<std::string, std::uint64_t> counts_;
};

TEST_F(ZippedExportLimits, EachArchiveGivesItsKind) {
    ASSERT_TRUE(made_);
    struct Row {
        const char* name;
        std::optional<ImportError> error;  // nothing: it reads
    };
    const Row rows[] = {
        {"zip64.1pux", std::nullopt},
        {"tool_deflated.1pux", std::nullopt},
        {"not_utf8_name.1pux", std::nullopt},
        {"most_records.1pux", std::nullopt},
        {"declares_300_mib.1pux", ImportError::TooLarge},
        {"inflates_past_the_limit.1pux", ImportError::TooLarge},
        {"one_byte_over.1pux", ImportError::TooLarge},
        {"too_many_records.1pux", ImportError::TooLarge},
        {"wrong_crc.1pux", ImportError::Invalid},
        {"damaged_stream.1pux", ImportError::Invalid},
        {"no_end_record.1pux", ImportError::Invalid},
        {"directory_outside.1pux", ImportError::Invalid},
        {"bzip2.1pux", ImportError::Invalid},
        {"repeated_key.1pux", ImportError::Invalid},
        {"encrypted.1pux", ImportError::Unrecognized},
        {"capital_e.1pux", ImportError::Unrecognized},
        {"in_a_folder.1pux", ImportError::Unrecognized},
        {"attachments_only.1pux", ImportError::Unrecognized},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = read_archive(archive(row.name));
        if (row.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), *row.error) << describe(result.error());
            continue;
        }
        ASSERT_TRUE(result.has_value()) << describe(result.error());
        ASSERT_TRUE(counts_.contains(row.name));
        EXPECT_EQ(result->attachments, counts_.at(row.name));
    }
}

TEST_F(ZippedExportLimits, ReadsContentOfExactlyTheLimit) {
    ASSERT_TRUE(made_);
    const auto result = read_archive(archive("exactly_the_limit.1pux"));
    ASSERT_TRUE(result.has_value()) << describe(result.error());
    EXPECT_TRUE(result->items.empty());
}

TEST_F(ZippedExportLimits, FailuresReleaseOnlyZeroedBlocks) {
    ASSERT_TRUE(made_);
    for (const char* name : {"wrong_crc.1pux", "damaged_stream.1pux", "repeated_key.1pux",
                             "inflates_past_the_limit.1pux"}) {
        SCOPED_TRACE(name);
        const std::string bytes = archive(name);
        testing::ReleasedBlocks released;
        const auto result = read_archive(bytes);
        ASSERT_FALSE(result.has_value());
        EXPECT_GT(released.count(), 0U);
        EXPECT_TRUE(released.all_zeroed());
    }
}

}  // namespace
}  // namespace vorlamen::vault
