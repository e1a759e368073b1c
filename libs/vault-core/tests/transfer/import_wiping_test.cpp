// What a failed read leaves behind: every secret block it took is released with zeros over its
// whole capacity, the items made before the failure included.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "vault/testing/released_blocks.h"
#include "vault/transfer/csv_import.h"
#include "vault/transfer/json_export.h"

namespace vorlamen::vault {
namespace {

// Opened as binary so that line ends and invalid bytes reach the reader unchanged. A missing file
// gives an empty text and a failed check but no stop, because a fatal check cannot be used in a
// function that returns a value.
std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(VORLAMEN_TRANSFER_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Many secrets, then the fault at the end.
std::string json_failing_late() {
    // The last entry repeats "name", which the reader refuses, so fifty complete entries with
    // secrets come before the fault. The comma after each entry in the loop is valid because that
    // last one follows.
    std::string text = R"({"items": [)";
    for (int i = 0; i < 50; ++i) {
        text += R"({"type": 1, "name": "entry", "login": {"username": "user", "password":
                 "correct horse battery staple", "totp": "JBSWY3DPEHPK3PXP", "uris":
                 [{"uri": "https://example.com"}]}, "fields": [{"name": "PIN", "value": "1234"}]},)";
    }
    return text + R"({"type": 1, "name": "entry", "name": "again"}]})";
}

std::string csv_failing_late() {
    std::string text = "name,url,username,password,notes,fields\n";
    for (int i = 0; i < 50; ++i) {
        text +=
            "entry,https://example.com,user,correct horse battery staple,\"a note\",PIN: 1234\n";
    }
    // The quote opened here is not closed, so the fault shows at the end of the text, after fifty
    // good rows.
    return text + "last,https://example.com,user,\"unterminated\n";
}

TEST(ImportWiping, FailedReadsReleaseOnlyZeroedBlocks) {
    struct Row {
        const char* name;
        std::string text;
        bool json;
        ImportError error;
    };
    const Row rows[] = {
        {"JSON: a repeated name after fifty entries", json_failing_late(), true,
         ImportError::Unrecognized},
        {"JSON: encrypted", read_fixture("json/password_protected.json"), true,
         ImportError::Encrypted},
        {"JSON: cut short", read_fixture("json/truncated.json"), true, ImportError::Unrecognized},
        {"JSON: too deep", read_fixture("json/depth_128_in_extra.json"), true,
         ImportError::Unrecognized},
        {"CSV: an unterminated quote after fifty rows", csv_failing_late(), false,
         ImportError::Invalid},
        {"CSV: a row that is not UTF-8", read_fixture("csv/row_not_utf8.csv"), false,
         ImportError::Invalid},
        {"CSV: a bare quote", read_fixture("csv/bare_quote_in_field.csv"), false,
         ImportError::Invalid},
        {"CSV: no usable header", read_fixture("csv/title_and_notes_only.csv"), false,
         ImportError::Unrecognized},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new one for each row, set up before the read so that blocks released during the read
        // are seen.
        testing::ReleasedBlocks released;
        const auto result =
            row.json ? import_exported_json(row.text) : import_generic_csv(row.text);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), row.error);
        // Without a count above 0, the check for zeros could pass with no block seen.
        EXPECT_GT(released.count(), 0U);
        EXPECT_TRUE(released.all_zeroed());
    }
}

TEST(ImportWiping, DroppedResultsReleaseOnlyZeroedBlocks) {
    testing::ReleasedBlocks released;
    {
        // The inner block ends the life of both results before the checks; blocks still held by a
        // living result would not have been released yet.
        auto json = import_exported_json(read_fixture("json/bitwarden_all_types.json"));
        ASSERT_TRUE(json.has_value());
        auto csv = import_generic_csv(read_fixture("csv/own_export.csv"));
        ASSERT_TRUE(csv.has_value());
    }
    EXPECT_GT(released.count(), 100U);
    EXPECT_TRUE(released.all_zeroed());
}

}  // namespace
}  // namespace vorlamen::vault
