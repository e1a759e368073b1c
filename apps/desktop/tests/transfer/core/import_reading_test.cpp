/*
 * Checks how a file is recognized and read for import. read_import_bytes decides by content alone
 * and ends in one of three outcomes: parsed items, an own backup that still needs its password, or
 * an error. read_import_file puts the checks of the file itself in front, so its tests use links,
 * pipes, permissions and sizes in a temporary directory. Outcomes are turned into one line of
 * text, which lets tables and single checks compare them directly.
 */
#include "transfer/core/import_reading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/testing/large_tests.h"
#include "platform/testing/unprivileged.h"
#include "vault/testing/store_fixture.h"
#include "vault/transfer/backup_file.h"

namespace vorlamen::transfer {
namespace {

namespace fs = std::filesystem;
using vault::ImportError;
using vault::ImportFormat;

vault::SecretBytes bytes_of(std::string_view text) {
    return vault::SecretBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void write_file(const fs::path& path, std::string_view text) {
    // Binary mode keeps the bytes as given, and the stream closes on return, so the file is
    // complete when the caller reads it.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

constexpr std::string_view csv =
    "name,url,username,password\nMail,https://mail.example,ana,s3cret\n";
constexpr std::string_view json = R"({"encrypted":false,"items":[{"type":1,"name":"Bank",)"
                                  R"("login":{"username":"ana","password":"pw"}}]})";

// An empty backup at a low derivation cost is enough here, because recognizing one does not
// involve opening it.
std::string backup_text() {
    auto file = vault::encode_backup({}, "correct horse battery", 8192, 1, 1);
    EXPECT_TRUE(file.has_value());
    return {reinterpret_cast<const char*>(file->data()), file->size()};
}

// What an outcome is, as one comparable line.
std::string describe(const ReadOutcome& outcome) {
    if (const auto* parsed = std::get_if<ReadOutcome::Parsed>(&outcome.value)) {
        return "parsed " + std::string(vault::import_format_name(parsed->result.format)) + " " +
               std::to_string(parsed->result.items.size());
    }
    if (std::get_if<ReadOutcome::Backup>(&outcome.value)) {
        return "backup";
    }
    return "failed " +
           std::string(vault::describe(std::get<ReadOutcome::Failed>(outcome.value).error));
}

// Builds the expected text from the same vault::describe as the outcome, so a change of wording
// does not break the comparisons.
std::string failed(ImportError error) {
    return "failed " + std::string(vault::describe(error));
}

TEST(ReadImportBytes, DecidesByContentInTheFixedOrder) {
    const std::string backup = backup_text();
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // The zip rows show where the line is drawn. All four header bytes make the file a zip, which
    // is then damaged and Invalid. With three bytes, or with a CSV whose first column is called
    // PK, it is treated as text. White space or a byte-order mark in front does not hide JSON or
    // an own backup.
    const Case cases[] = {
        {"csv", std::string(csv), "parsed csv 1"},
        {"empty file goes to the csv reader", "", failed(ImportError::Unrecognized)},
        {"json", std::string(json), "parsed bitwarden 1"},
        {"json after white space", " \r\n\t" + std::string(json), "parsed bitwarden 1"},
        {"json after a byte-order mark", "\xEF\xBB\xBF" + std::string(json), "parsed bitwarden 1"},
        {"encrypted json", R"({"encrypted":true,"items":[]})", failed(ImportError::Encrypted)},
        {"not utf-8", "a,b\n\xFF\xFE\n", failed(ImportError::Unrecognized)},
        {"own backup", backup, "backup"},
        {"own backup after a byte-order mark", "\xEF\xBB\xBF" + backup, "backup"},
        {"damaged zip", std::string("PK\x03\x04", 4) + "not an archive",
         failed(ImportError::Invalid)},
        {"PK without the full header is text", "PK\x03", failed(ImportError::Unrecognized)},
        {"PK then a csv", "PK,username,password\nx,ana,pw\n", "parsed csv 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(read_import_bytes(bytes_of(c.bytes))), c.expected) << c.name;
    }
}

TEST(ReadImportBytes, BackupKeepsEveryByteTheMarkIncluded) {
    // Recognition looks past the three bytes of the mark, but the data passed on must still
    // contain them.
    const std::string bytes = "\xEF\xBB\xBF" + backup_text();
    auto outcome = read_import_bytes(bytes_of(bytes));
    const auto* backup = std::get_if<ReadOutcome::Backup>(&outcome.value);
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(
        std::string_view(reinterpret_cast<const char*>(backup->data.data()), backup->data.size()),
        bytes);
}

TEST(ReadImportBytes, RefusesMoreThanTheLimitWithoutReadingIt) {
    // One byte over the limit. The error is TooLarge, so the size is judged before the content.
    vault::SecretBytes big(vault::max_import_bytes + 1);
    EXPECT_EQ(describe(read_import_bytes(std::move(big))), failed(ImportError::TooLarge));
}

// Each test gets its own temporary directory, so the files of one test are not seen by another.
class ReadImportFile : public ::testing::Test {
  protected:
    vault::testing::TempDir dir_;
};

TEST_F(ReadImportFile, ReadsRegularFilesAndLinksToThem) {
    write_file(dir_ / "export.csv", csv);
    fs::create_symlink(dir_ / "export.csv", dir_ / "link.csv");
    EXPECT_EQ(describe(read_import_file(dir_ / "export.csv")), "parsed csv 1");
    EXPECT_EQ(describe(read_import_file(dir_ / "link.csv")), "parsed csv 1");
}

TEST_F(ReadImportFile, AnythingButARegularFileIsUnreadableWithoutWaiting) {
    // Opening a pipe for reading normally waits until a writer appears. Nobody writes to this one,
    // so a reader that waited would hang the test.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
    fs::create_symlink(dir_ / "missing", dir_ / "dangling");
    // /dev/zero can be opened and never ends, so the reader has to look at the file type and
    // cannot rely on a failed open or on reaching the end.
    const fs::path paths[] = {dir_ / "fifo", dir_ / "folder", dir_ / "dangling", dir_ / "missing",
                              "/dev/zero"};
    for (const auto& path : paths) {
        EXPECT_EQ(describe(read_import_file(path)), failed(ImportError::Unreadable)) << path;
    }
}

TEST_F(ReadImportFile, AFileItCannotOpenIsUnreadable) {
    write_file(dir_ / "closed.csv", csv);
    const auto read_as_csv = [&] {
        // The superuser can read files whatever their permission bits say, so the reading is done
        // without privileges. Otherwise the test would give a different result when run as root.
        return platform::testing::run_unprivileged(
            [&] { return describe(read_import_file(dir_ / "closed.csv")) == "parsed csv 1"; });
    };
    // The other user must be able to pass through the directory. Without this, the failure below
    // could come from the directory instead of the file.
    fs::permissions(dir_.path(), fs::perms(0755));
    fs::permissions(dir_ / "closed.csv", fs::perms(0444));
    EXPECT_EQ(read_as_csv(), true) << "the same user reads it while it is open to all";
    // Only the file's permissions change between the two readings, so they must be the cause of
    // the error.
    fs::permissions(dir_ / "closed.csv", fs::perms::none);
    EXPECT_EQ(platform::testing::run_unprivileged([&] {
                  return describe(read_import_file(dir_ / "closed.csv")) ==
                         failed(ImportError::Unreadable);
              }),
              true);
}

TEST_F(ReadImportFile, AFileOfExactlyTheLimitIsRead) {
    if (!platform::testing::large_tests_on()) {
        GTEST_SKIP() << platform::testing::large_tests_skipped;
    }
    // A CSV header, then spaces up to the limit: read whole, it reaches the CSV reader.
    const fs::path path = dir_ / "limit.csv";
    {
        // The inner block closes the stream before the size is checked; until then some bytes
        // could still be in its buffer.
        std::ofstream out(path, std::ios::binary);
        const std::string header = "name,username,password\n";
        // The header is 23 bytes long, and the padding is shortened by that amount to make the
        // total exactly the limit.
        out << header << std::string(vault::max_import_bytes - header.size(), ' ');
    }
    ASSERT_EQ(fs::file_size(path), vault::max_import_bytes);
    // What the CSV reader makes of the padding does not matter here. The limit itself is still
    // allowed, so any outcome but TooLarge will do.
    EXPECT_NE(describe(read_import_file(path)), failed(ImportError::TooLarge));
}

TEST_F(ReadImportFile, AFileAboveTheLimitIsTooLargeWithoutBeingRead) {
    // Sparse: the size is there, the blocks are not, and nothing reads them.
    const fs::path path = dir_ / "huge.csv";
    // resize_file needs an existing file, so an empty one is created first.
    write_file(path, "");
    // One byte more than the size accepted in the test before, so the two together fix the
    // boundary.
    fs::resize_file(path, vault::max_import_bytes + 1);
    EXPECT_EQ(describe(read_import_file(path)), failed(ImportError::TooLarge));
}

}  // namespace
}  // namespace vorlamen::transfer
