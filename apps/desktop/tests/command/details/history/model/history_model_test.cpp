/*
 * Checks the functions that supply the history view's data, with no widget involved: the order of
 * the rows, their texts, the item a restore writes and the marks on a version's fields. Most tests
 * run a table of inputs and expected results. Local times depend on the zone and locale of the
 * whole process, so the tests that read them use a fixture that resets both afterwards.
 */
#include "command/details/history/model/history_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

#include "base/i18n/translate.h"
#include "command/details/fields/field_values.h"
#include "tests/command/details/fields/fixture_items.h"

namespace vorlamen::command::details {
namespace {

using Kind = HistoryRow::Kind;
using testing::s;

// Tests that change the time zone or the locale belong on this fixture; otherwise the change would
// leak into later tests in the same process.
class ZoneTest : public ::testing::Test {
  protected:
    void TearDown() override {
        setenv("TZ", "UTC", 1);
        // The C library is only sure to notice a changed `TZ` after `tzset`, so the two calls stay
        // together.
        tzset();
        i18n::set_current_locale("en");
    }
    static void use_zone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
};

// The second number of a row is its index within its own kind, so it starts at 0 again for the
// previous passwords. Versions count only once loaded: in the first case three are passed in and
// none appears, while both previous passwords do.
TEST(HistoryRows, CurrentThenLoadedVersionsThenPreviousPasswords) {
    struct Case {
        const char* name;
        VersionsState state;
        std::size_t versions;
        std::size_t previous;
        std::vector<HistoryRow> rows;
    };
    const std::vector<Case> cases = {
        {"loading hides versions",
         VersionsState::Loading,
         3,
         2,
         {{Kind::Current, 0}, {Kind::PreviousPassword, 0}, {Kind::PreviousPassword, 1}}},
        {"unavailable", VersionsState::Unavailable, 1, 0, {{Kind::Current, 0}}},
        {"loaded",
         VersionsState::Loaded,
         2,
         1,
         {{Kind::Current, 0}, {Kind::Version, 0}, {Kind::Version, 1}, {Kind::PreviousPassword, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(history_rows(c.state, c.versions, c.previous), c.rows);
    }
}

TEST_F(ZoneTest, RowTextsCarryTheDateAndTheConflict) {
    use_zone("America/Sao_Paulo");
    i18n::set_current_locale("en");
    // 1,741,194,420,000 ms is March 5, 2025, 17:07 UTC, and São Paulo is three hours behind, hence
    // 14:07.
    EXPECT_EQ(current_row_text(1'741'194'420'000),
              (HistoryRowText{"Current", "Changed Mar 5, 2025, 14:07", false, false}));
    EXPECT_EQ(version_row_text(7, 1'741'194'420'000, false),
              (HistoryRowText{"Version 7", "Replaced Mar 5, 2025, 14:07", false, false}));
    // The largest unsigned 64-bit number has to print in full, without turning negative. The
    // conflict text replaces the date, so the time 0 never shows up as 1969.
    EXPECT_EQ(
        version_row_text(std::numeric_limits<std::uint64_t>::max(), 0, true),
        (HistoryRowText{"Version 18446744073709551615", "Edit that lost to another", true, false}));
    // A previous password's row gives the day without the time. The function receives only the
    // time, so the title can be nothing but the mask.
    const HistoryRowText previous = previous_password_row_text(1'741'194'420'000);
    EXPECT_EQ(previous.detail, "Replaced Mar 5, 2025");
    EXPECT_TRUE(previous.masked);
    EXPECT_EQ(previous.title, history_mask);
}

// Expected texts from Python's datetime with zoneinfo, the months as the details page names them.
TEST_F(ZoneTest, DateAndTimeMatchTheReferenceTable) {
    struct Case {
        const char* zone;
        std::int64_t ms;
        const char* en;
        const char* pt;
    };
    // The rows sit on edges. A time of -1 ms has to round down to the minute before the epoch,
    // 20:59 in São Paulo, where rounding toward zero would give 21:00. 951,782,400,000 is midnight
    // UTC on February 29, 2000, still the 28th in São Paulo. 1,704,067,199,999 is the last
    // millisecond of 2023 in UTC, already 2024 in Tokyo.
    const std::vector<Case> cases = {
        {"America/Sao_Paulo", 1741194420000, "Mar 5, 2025, 14:07", "5 de mar. de 2025, 14:07"},
        {"America/Sao_Paulo", 0, "Dec 31, 1969, 21:00", "31 de dez. de 1969, 21:00"},
        {"America/Sao_Paulo", -1, "Dec 31, 1969, 20:59", "31 de dez. de 1969, 20:59"},
        {"America/Sao_Paulo", 1704067199999, "Dec 31, 2023, 20:59", "31 de dez. de 2023, 20:59"},
        {"America/Sao_Paulo", 253402300799000, "Dec 31, 9999, 20:59", "31 de dez. de 9999, 20:59"},
        {"America/Sao_Paulo", 951782400000, "Feb 28, 2000, 21:00", "28 de fev. de 2000, 21:00"},
        {"Asia/Tokyo", 1741194420000, "Mar 6, 2025, 02:07", "6 de mar. de 2025, 02:07"},
        {"Asia/Tokyo", 0, "Jan 1, 1970, 09:00", "1 de jan. de 1970, 09:00"},
        {"Asia/Tokyo", -1, "Jan 1, 1970, 08:59", "1 de jan. de 1970, 08:59"},
        {"Asia/Tokyo", 1704067199999, "Jan 1, 2024, 08:59", "1 de jan. de 2024, 08:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.ms));
        use_zone(c.zone);
        // The flag picks the language: false for English, true for Portuguese.
        EXPECT_EQ(format_short_date_time(c.ms, false), c.en);
        EXPECT_EQ(format_short_date_time(c.ms, true), c.pt);
    }
}

TEST_F(ZoneTest, TimesOutsideTheYearsGiveTheDateAlone) {
    // 253,402,300,799,000 ms is the last second of 9999 in UTC. Tokyo is nine hours ahead, so
    // there it falls in year 10000; in São Paulo the same value still has a time.
    use_zone("Asia/Tokyo");
    // Year 10000 in Tokyo; the far ends of int64.
    for (const std::int64_t ms :
         {std::int64_t{253402300799000}, std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(ms);
        // The expected text comes from `local_date` itself, so this pins the fallback and leaves
        // the wording of such dates open.
        EXPECT_EQ(format_short_date_time(ms, false), local_date(ms, false));
        EXPECT_EQ(format_short_date_time(ms, true), local_date(ms, true));
    }
}

TEST(RestoredItem, KeepsTheMarksAndAlwaysReadsAsTheNewestEdit) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::int64_t current_updated;
        std::int64_t now;
        std::int64_t restored;
    };
    // The restored time is the clock's, but at least one past the current item's and never below
    // 0. With the current item at 9,000 and the clock at 5,000 it is 9,001; with -10 and -50 it is
    // 0. At the largest value there is no room to add one, so it stays there instead of
    // overflowing.
    const std::vector<Case> cases = {
        {"clock ahead", 1'000, 5'000, 5'000}, {"current in the future", 9'000, 5'000, 9'001},
        {"equal", 5'000, 5'000, 5'001},       {"clock before 1970", -10, -50, 0},
        {"saturates", max, 5'000, max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault::Item version = testing::sample_login();
        version.title = s("Old title");
        version.favorite = false;
        // No case expects 1, so a restore that carried over the version's own time would fail.
        version.updated_at = 1;
        vault::Item current = testing::sample_login();
        current.favorite = true;
        current.archived_at = 77;
        current.updated_at = c.current_updated;
        // Title and content come from the version, the favourite and archive marks from the
        // current item. The two items differ in title and in both marks, so taking one from the
        // wrong side shows up.
        const vault::Item restored = restored_item(version, current, c.now);
        EXPECT_EQ(restored.updated_at, c.restored);
        EXPECT_TRUE(restored.favorite);
        EXPECT_EQ(restored.archived_at, 77);
        EXPECT_EQ(restored.title, "Old title");
        EXPECT_EQ(restored.content, version.content);
    }
}

TEST(VersionChangedRows, MarksWhatDiffersAndNeverShowsTheCode) {
    // Returns the fields marked as changed. On the way it also checks that a code row reads as the
    // mask, so each call below covers that too.
    const auto changed_fields = [](const vault::Item& version, const vault::Item& current) {
        std::vector<DetailField> out;
        for (const ChangedRow& row : version_changed_rows(version, current, "")) {
            if (row.row.field == DetailField::Totp) {
                EXPECT_EQ(row.row.text, history_mask);
            }
            if (row.changed) {
                out.push_back(row.row.field);
            }
        }
        return out;
    };
    const vault::Item current = testing::sample_login();
    // The baseline: an item compared with itself has no marks.
    EXPECT_TRUE(changed_fields(current, current).empty());

    vault::Item other_password = current;
    other_password.content.login()->password = s("another");
    EXPECT_EQ(changed_fields(other_password, current), (std::vector{DetailField::Password}));

    // Only the period differs: the code row is marked, no code computed.
    vault::Item other_period = current;
    const vault::TotpRecord& code = *current.content.login()->totp;
    // Secret, algorithm and digits are copied and only the period differs. Both sides show the
    // same mask, so the mark has to come from comparing the records, not the row texts.
    other_period.content.login()->totp =
        *vault::TotpRecord::make(code.secret(), code.algorithm(), code.digits(), 60);
    EXPECT_EQ(changed_fields(other_period, current), (std::vector{DetailField::Totp}));

    // A version against a current item of another kind: every row with a value of its own is
    // marked (a passkey row has none to compare).
    const vault::Item card = testing::card_item("4111111111111111");
    // The login is the version here and the card the current item, so the login's fields are the
    // ones listed.
    for (const ChangedRow& row : version_changed_rows(current, card, "")) {
        EXPECT_EQ(row.changed, row.row.field != DetailField::Passkey)
            << detail_field_key(row.row.field);
    }
}

}  // namespace
}  // namespace vorlamen::command::details
