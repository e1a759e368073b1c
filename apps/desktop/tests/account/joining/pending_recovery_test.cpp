/*
 * Checks how a pending account recovery is kept as recovery.json next to the vault file. The first
 * two tests cover pure conversions: an instant to text, and file text to a StoredRecovery. The
 * fixture tests then go through the disk, writing, reading and forgetting the file by way of the
 * vault's path. Prepared data files supply the accepted and refused forms, and written.json is
 * also the exact byte sequence a save must produce. The tests also pin which failures are logged
 * to stderr and which stay silent.
 */
#include "account/joining/pending_recovery.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "vault/testing/store_fixture.h"

namespace vorlamen::account::joining {
namespace {

namespace fs = std::filesystem;

// Instants of the data files, from Python's datetime.fromisoformat.
constexpr std::int64_t started_ms = 1798371906120;    // 2026-12-27T11:45:06.120Z
// Ends on a whole second, so its text has no fraction, while started_ms ends in 120 and needs one.
// A single record therefore exercises both written forms.
constexpr std::int64_t available_ms = 1798458306000;  // 2026-12-28T11:45:06Z

const StoredRecovery ana{"ana@example.test", started_ms, available_ms};

// Binary mode keeps the bytes as they are on disk, which the exact comparisons rely on. A path
// that cannot be opened gives an empty string.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and closed
// before a test reads the file.
void put_file(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string data_file(std::string_view name) {
    return file_text(fs::path(VORLAMEN_JOINING_TEST_DATA_DIR) / "recovery_json" / name);
}

TEST(RecoveryInstant, IsWrittenInUtcWithMillisecondsOnlyWhenThereAreAny) {
    struct Row {
        const char* name;
        std::int64_t ms;
        std::optional<std::string> text;
    };
    // The bounds are inclusive: the first and last instants have a text, and one millisecond
    // beyond either has none. The row for -1 needs rounding down, to second -1 with 999 ms rather
    // than second 0 with -1 ms.
    const Row rows[] = {
        {"epoch", 0, "1970-01-01T00:00:00Z"},
        {"one millisecond", 1, "1970-01-01T00:00:00.001Z"},
        {"before 1970", -1, "1969-12-31T23:59:59.999Z"},
        {"a started instant", started_ms, "2026-12-27T11:45:06.120Z"},
        {"leap day", 1709251199999, "2024-02-29T23:59:59.999Z"},
        {"first of year 0000", earliest_recovery_instant, "0000-01-01T00:00:00Z"},
        {"last of year 9999", latest_recovery_instant, "9999-12-31T23:59:59.999Z"},
        {"before year 0000", earliest_recovery_instant - 1, std::nullopt},
        {"after year 9999", latest_recovery_instant + 1, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(format_recovery_instant(row.ms), row.text);
    }
}

TEST(RecoveryFile, ReadsTheFormsItAcceptsAndNothingElse) {
    // The start in the nine-digit file is expected at .123 s, which is .120 plus 3 ms; finer
    // digits do not reach the result.
    const StoredRecovery precise{"ana@example.test", started_ms + 3, available_ms};
    struct Row {
        const char* file;
        std::optional<StoredRecovery> expected;
    };
    const Row rows[] = {
        {"written.json", ana},
        {"array_form.json", ana},
        {"extra_key.json", ana},
        {"offset_plus_two.json", ana},
        {"nine_digits_trailing_newline.json", precise},
        {"no_offset.json", std::nullopt},
        {"started_not_a_timestamp.json", std::nullopt},
        {"repeated_key.json", std::nullopt},
        {"trailing_text.json", std::nullopt},
        {"missing_key.json", std::nullopt},
        {"email_null.json", std::nullopt},
        {"instant_a_number.json", std::nullopt},
        {"array_of_two.json", std::nullopt},
        {"array_of_four.json", std::nullopt},
        {"not_an_object.json", std::nullopt},
        {"truncated.json", std::nullopt},
        {"beyond_year_9999.json", std::nullopt},
        {"byte_order_mark.json", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(parse_recovery_file(data_file(row.file)), row.expected);
    }
}

// The functions under test take the vault's path and work on recovery.json in the same folder, so
// both paths share one directory. Each test has its own fixture object and so its own dir_.
class PendingRecoveryFile : public ::testing::Test {
  protected:
    fs::path vault_path() const { return dir_ / "vault.sqlite"; }
    fs::path file() const { return dir_ / "recovery.json"; }

    vault::testing::TempDir dir_;
};

TEST_F(PendingRecoveryFile, IsWrittenCompactInKeyOrderAndReadsBack) {
    ASSERT_TRUE(write_pending_recovery(vault_path(), ana));
    // Comparing bytes pins key order and spacing, which reading the file back would not reveal.
    EXPECT_EQ(file_text(file()), data_file("written.json"));
    EXPECT_EQ(read_pending_recovery(vault_path()), ana);
    // A successful save must leave no temporary file beside the real one.
    EXPECT_FALSE(fs::exists(dir_ / "recovery.tmp"));
}

TEST_F(PendingRecoveryFile, ANumericOffsetIsRewrittenWithZ) {
    put_file(file(), data_file("offset_plus_two.json"));
    const auto read = read_pending_recovery(vault_path());
    ASSERT_TRUE(read.has_value());
    // Reading turns the offset into a plain instant, so the save cannot reproduce +02:00 and must
    // give the same bytes as written.json.
    ASSERT_TRUE(write_pending_recovery(vault_path(), *read));
    EXPECT_EQ(file_text(file()), data_file("written.json"));
}

TEST_F(PendingRecoveryFile, PythonReadsWhatIsWritten) {
    const StoredRecovery typed{"Ana.Lima@example.test", started_ms, available_ms};
    // The capitals show that the address is stored as typed. In the command below the script sits
    // inside shell single quotes, so it uses double quotes itself. Z is replaced because older
    // versions of fromisoformat refuse it, and round undoes the floating-point error of
    // timestamp().
    ASSERT_TRUE(write_pending_recovery(vault_path(), typed));
    // Python's own JSON reader and datetime, apart from ours.
    const std::string command =
        "/usr/bin/python3 -c 'import json, sys, datetime as d; "
        "r = json.load(open(sys.argv[1])); "
        "t = lambda k: round(d.datetime.fromisoformat(r[k].replace(\"Z\", \"+00:00\"))"
        ".timestamp() * 1000); "
        "print(list(r), r[\"email\"], t(\"startedAt\"), t(\"availableAt\"))' '" +
        file().string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    // A zero status means Python ended without an exception. The line has to be read first, since
    // pclose closes the pipe.
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(std::string(line), "['email', 'startedAt', 'availableAt'] Ana.Lima@example.test " +
                                     std::to_string(started_ms) + " " +
                                     std::to_string(available_ms) + "\n");
}

TEST_F(PendingRecoveryFile, ADamagedOrOversizedFileReadsAsAbsentAndStays) {
    EXPECT_EQ(read_pending_recovery(vault_path()), std::nullopt);

    const std::string good = data_file("written.json");
    // White space after the value is allowed: pad to the bound exactly, then one byte past it.
    put_file(file(), good + std::string(max_recovery_file_bytes - good.size(), ' '));
    EXPECT_EQ(read_pending_recovery(vault_path()), ana);
    put_file(file(), good + std::string(max_recovery_file_bytes - good.size() + 1, ' '));
    EXPECT_EQ(read_pending_recovery(vault_path()), std::nullopt);

    const std::string damaged = data_file("repeated_key.json");
    put_file(file(), damaged);
    ::testing::internal::CaptureStderr();
    // A file with a repeated key is refused without a log line, and reading neither repairs nor
    // deletes it.
    EXPECT_EQ(read_pending_recovery(vault_path()), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(file_text(file()), damaged);

    fs::remove(file());
    // A folder under the file's name must also read as absent.
    fs::create_directory(file());
    EXPECT_EQ(read_pending_recovery(vault_path()), std::nullopt);
}

TEST_F(PendingRecoveryFile, ASaveThatFailsIsLoggedAndKeepsTheOldFile) {
    // The folder "gone" is not created, so there is nowhere to write.
    const fs::path missing = dir_ / "gone" / "vault.sqlite";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(write_pending_recovery(missing, ana));
    // Searching backwards from position 0 can match only at the very start, so this tests a prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind(
                  "vorlamen: could not save the recovery: ", 0),
              0u);

    ASSERT_TRUE(write_pending_recovery(vault_path(), ana));
    ::testing::internal::CaptureStderr();
    // One millisecond past year 9999 has no text, so the save fails with a good file already in
    // place, and that file must still read as ana afterwards.
    EXPECT_FALSE(write_pending_recovery(
        vault_path(), {"ana@example.test", started_ms, latest_recovery_instant + 1}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("could not save the recovery"),
              std::string::npos);
    EXPECT_EQ(read_pending_recovery(vault_path()), ana);
}

TEST_F(PendingRecoveryFile, ForgettingToleratesAMissingFileAndLogsOtherFailures) {
    ASSERT_TRUE(write_pending_recovery(vault_path(), ana));
    ::testing::internal::CaptureStderr();
    forget_pending_recovery(vault_path());
    // The second call finds nothing to delete, which counts as success and logs nothing.
    forget_pending_recovery(vault_path());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(file()));

    // A folder that is not empty cannot be removed by a file deletion.
    fs::create_directories(file() / "inside");
    ::testing::internal::CaptureStderr();
    forget_pending_recovery(vault_path());
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind(
                  "vorlamen: could not forget the recovery: ", 0),
              0u);
}

}  // namespace
}  // namespace vorlamen::account::joining
