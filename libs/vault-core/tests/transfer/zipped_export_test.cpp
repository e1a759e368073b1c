// Reading whole zipped exports: the committed fixtures, and archives made at test time that
// probe the limits and the damage the reader must refuse.

#include "vault/transfer/zipped_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/large_tests.h"
#include "vault/testing/released_blocks.h"

#include "bounded_import.h"

namespace vorlamen::vault {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    // Whole, not a character at a time: some archives here are 10 MB.
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

std::expected<ImportResult, ImportError> read_archive(std::string_view bytes) {
    platform::testing::FixedClock clock(1'750'000'000'000);
    platform::testing::FixedRandom random({0x66});
    return read_zipped_export(bytes, clock, random);
}

// The reader with its content bound at `bound` instead of max_import_bytes.
std::expected<ImportResult, ImportError> read_archive_within(std::string_view bytes,
                                                             std::size_t bound) {
    platform::testing::FixedClock clock(1'750'000'000'000);
    platform::testing::FixedRandom random({0x66});
    return transfer_detail::read_zipped_export_within(bytes, bound, clock, random);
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

// The content bound the archives at the bound are made for: SMALL_LIMIT in make_archives.py.
constexpr std::size_t small_limit = 262'144;

// Runs make_archives.py with `mode` into `dir` unless `marker` is there already.
void make_archives(const char* mode, const std::filesystem::path& dir, const char* marker) {
    if (!std::filesystem::exists(dir / marker)) {
        const std::string command = "/usr/bin/python3 " + std::string(VORLAMEN_TRANSFER_TESTS_DIR) +
                                    "/make_archives.py " + mode + " " + dir.string();
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
}

// The archives make_archives.py writes at test time into the build tree (ctest runs it once as
// a fixture; a run of this program alone makes them when they are missing), and the attachment
// counts `unzip -Z1` gives for the good ones.
class ZippedExportLimits : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::filesystem::path dir(VORLAMEN_ZIP_LIMITS_DIR);
        make_archives("limits", dir, "counts.txt");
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
        {"declares_one_byte_over_the_import_limit.1pux", ImportError::TooLarge},
        // The declared size passes; the stored bytes are far fewer.
        {"declares_the_import_limit.1pux", ImportError::Invalid},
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

struct BoundRow {
    const char* name;
    std::size_t bound;                 // max_import_bytes: the public reader
    std::optional<ImportError> error;  // nothing: it reads, to no item
};

void expect_rows_at_their_bound(const std::filesystem::path& dir, std::span<const BoundRow> rows) {
    for (const BoundRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " within " + std::to_string(row.bound));
        const std::string bytes = read_file(dir / row.name);
        const auto result = row.bound == max_import_bytes ? read_archive(bytes)
                                                          : read_archive_within(bytes, row.bound);
        if (row.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), *row.error) << describe(result.error());
            continue;
        }
        ASSERT_TRUE(result.has_value()) << describe(result.error());
        EXPECT_TRUE(result->items.empty());
    }
}

// The content bound's rule at a bound of 256 KiB: exactly the bound reads (and the same archive
// is one byte over a bound one smaller), one byte more is TooLarge, and so is content that
// inflates past the bound while declaring 1 KiB.
TEST_F(ZippedExportLimits, ReadsContentOfExactlyTheLimit) {
    ASSERT_TRUE(made_);
    const BoundRow rows[] = {
        {"exactly_the_limit.1pux", small_limit, std::nullopt},
        {"exactly_the_limit.1pux", small_limit - 1, ImportError::TooLarge},
        {"one_byte_over.1pux", small_limit, ImportError::TooLarge},
        {"inflates_past_the_limit.1pux", small_limit, ImportError::TooLarge},
    };
    expect_rows_at_their_bound(VORLAMEN_ZIP_LIMITS_DIR, rows);
}

// The same archives at the real import limit, through the public reader: each inflates 256 MiB,
// about a minute under the sanitizers.
TEST_F(ZippedExportLimits, ReadsContentOfExactlyTheImportLimit) {
    if (!platform::testing::large_tests_on()) {
        GTEST_SKIP() << platform::testing::large_tests_skipped;
    }
    const std::filesystem::path dir = std::filesystem::path(VORLAMEN_ZIP_LIMITS_DIR) / "large";
    ASSERT_NO_FATAL_FAILURE(make_archives("large", dir, "made.txt"));
    const BoundRow rows[] = {
        {"exactly_the_limit.1pux", max_import_bytes, std::nullopt},
        {"one_byte_over.1pux", max_import_bytes, ImportError::TooLarge},
        {"inflates_past_the_limit.1pux", max_import_bytes, ImportError::TooLarge},
    };
    expect_rows_at_their_bound(dir, rows);
}

TEST_F(ZippedExportLimits, FailuresReleaseOnlyZeroedBlocks) {
    ASSERT_TRUE(made_);
    for (const char* name : {"wrong_crc.1pux", "damaged_stream.1pux", "repeated_key.1pux",
                             "inflates_past_the_limit.1pux"}) {
        SCOPED_TRACE(name);
        const std::string bytes = archive(name);
        testing::ReleasedBlocks released;
        const auto result = read_archive_within(bytes, small_limit);
        ASSERT_FALSE(result.has_value());
        EXPECT_GT(released.count(), 0U);
        EXPECT_TRUE(released.all_zeroed());
    }
}

}  // namespace
}  // namespace vorlamen::vault
