/*
 * Checks how `renew_row_codes` keeps the window's map of row codes in step with the listed rows as
 * time passes. Each test passes the same window through one or more renewals at chosen instants,
 * with `CodeSource` handing out numbered codes and counting reads, so both the stored code and the
 * number of reads tell what a pass did. Time is passed in by hand, so no test has to wait.
 */
#include "command/list/row_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vorlamen::command {
namespace {

using namespace std::chrono_literals;

// Distinct values of `n` give distinct ids, as only the first byte varies.
vault::ItemId id(std::uint8_t n) {
    std::array<std::uint8_t, vault::item_id_bytes> bytes{};
    bytes[0] = n;
    return vault::ItemId{bytes};
}

// A listed row: its item and whether it holds a time-based code.
ListEntry listed(std::uint8_t n, bool time_based_code) {
    ListEntry entry;
    entry.id = id(n);
    entry.time_based_code = time_based_code;
    return entry;
}

// Hands out numbered codes per item, counting reads; items in `failing` cannot be read.
struct CodeSource {
    std::map<vault::ItemId, int> reads;
    std::vector<vault::ItemId> failing;
    std::uint32_t seconds_left = 30;

    // The returned reader refers to this object, so the source must outlive it; changes to
    // `failing` or `seconds_left` affect readers already handed out.
    ReadCurrentCode reader() {
        return [this](const vault::ItemId& item) -> std::optional<CurrentCode> {
            // Counted before the failure check, so a failed read counts as well. The number
            // becomes part of the code: a second read yields "code2".
            const int n = ++reads[item];
            if (std::find(failing.begin(), failing.end(), item) != failing.end()) {
                return std::nullopt;
            }
            return CurrentCode{vault::SecretString{"code" + std::to_string(n)}, seconds_left, 30};
        };
    }
};

const Instant start{std::chrono::seconds{1000}};

TEST(RowCodes, ReadsEachTimeBasedRowOncePerValidity) {
    CommandWindow window;
    CodeSource source;
    const std::vector<ListEntry> rows{listed(1, true), listed(2, false), listed(3, true)};
    // The result says whether the pass changed the codes, here by adding two.
    EXPECT_TRUE(renew_row_codes(window, rows, start, source.reader()));
    ASSERT_EQ(window.row_codes.size(), 2U);
    EXPECT_FALSE(window.row_codes.contains(id(2)));  // no time-based code: never read
    EXPECT_EQ(window.row_codes.at(id(1)).code, std::string_view{"code1"});
    EXPECT_EQ(window.row_codes.at(id(1)).expiry, start + 30s);
    EXPECT_EQ(window.row_codes.at(id(1)).period, 30U);

    // Still valid one second before the expiry: left alone.
    EXPECT_FALSE(renew_row_codes(window, rows, start + 29s, source.reader()));
    EXPECT_EQ(source.reads[id(1)], 1);
    // At the expiry itself the code is read again and replaced.
    EXPECT_TRUE(renew_row_codes(window, rows, start + 30s, source.reader()));
    EXPECT_EQ(source.reads[id(1)], 2);
    EXPECT_EQ(window.row_codes.at(id(1)).code, std::string_view{"code2"});
    EXPECT_EQ(window.row_codes.at(id(1)).expiry, start + 60s);
}

// A code that has run out must not linger when no new one can be had. The renewal at 30 s falls
// exactly on the expiry, so the old code cannot be kept as still valid.
TEST(RowCodes, DropsCodesThatCannotBeReadOrAreNoLongerListed) {
    struct Case {
        const char* name;
        bool fail_read;
        bool has_reader;
        bool still_listed;
    };
    for (const Case& c :
         {Case{"read fails", true, true, true}, Case{"no reader", false, false, true},
          Case{"row gone", false, true, false}}) {
        SCOPED_TRACE(c.name);
        CommandWindow window;
        CodeSource source;
        const std::vector<ListEntry> rows{listed(1, true), listed(2, true)};
        ASSERT_TRUE(renew_row_codes(window, rows, start, source.reader()));
        if (c.fail_read) {
            source.failing.push_back(id(1));
        }
        const std::vector<ListEntry> later =
            c.still_listed ? rows : std::vector<ListEntry>{listed(2, true)};
        const ReadCurrentCode read = c.has_reader ? source.reader() : ReadCurrentCode{};
        EXPECT_TRUE(renew_row_codes(window, later, start + 30s, read));
        EXPECT_FALSE(window.row_codes.contains(id(1)));
        // Row 2 is listed in each case and reads fine, so it loses its code only where there is no
        // reader at all.
        EXPECT_EQ(window.row_codes.contains(id(2)), c.has_reader);
    }
}

// With zero seconds left the expiry equals the time of reading, and a code counts as expired at
// that very instant. Two passes at the same time therefore read twice.
TEST(RowCodes, ACodeValidForNoSecondsIsReadAtEveryPass) {
    CommandWindow window;
    CodeSource source;
    source.seconds_left = 0;
    const std::vector<ListEntry> rows{listed(1, true)};
    renew_row_codes(window, rows, start, source.reader());
    renew_row_codes(window, rows, start, source.reader());
    EXPECT_EQ(source.reads[id(1)], 2);
}

}  // namespace
}  // namespace vorlamen::command
