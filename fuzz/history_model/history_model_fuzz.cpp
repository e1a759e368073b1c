// The item history's pure parts over two items read from arbitrary bytes, a clock and a date:
// every run ends normally; the rows are the current row, then every loaded version, then every
// previous password, each once and in order; the code row of a version is always the mask and a
// version compared with itself shows no change; a restore is the version with the current item's
// marks and a time after both the clock and the current edit; the date takes any int64.
//
// Input: a flag byte (bit 0: Portuguese), the clock and a date (eight bytes each,
// little-endian), the version's item text's length (two bytes, little-endian) and that text,
// then the current item's text to the end. Texts that do not read as items are skipped.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "command/details/history/model/history_model.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/item_reader/item_reader.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;
using vorlamen::fuzz::require;

std::size_t previous_of(const vault::Item& item) {
    const vault::Login* login = item.content.login();
    return login != nullptr ? login->previous_passwords.size() : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    const bool portuguese = (in.byte() & 1) != 0;
    const auto now = static_cast<std::int64_t>(in.u64());
    const auto date = static_cast<std::int64_t>(in.u64());
    const std::size_t length = in.byte() | (std::size_t{in.byte()} << 8);
    const std::string_view version_text = fuzz::FuzzInput::as_text(in.bytes(length));
    const std::string_view current_text = in.rest_text();

    require(!format_short_date_time(date, portuguese).empty());
    (void)version_row_text(static_cast<std::uint64_t>(now), date, (date & 1) != 0);
    (void)previous_password_row_text(date);

    auto version = vault::read_item_json(version_text);
    auto current = vault::read_item_json(current_text);
    if (!version || !current) {
        return 0;
    }
    (void)current_row_text(current->updated_at);
    // The list holds the current row, then each loaded version, then each previous password,
    // every one once and in order.
    const std::size_t previous = previous_of(*current);
    const std::size_t versions = 1 + (static_cast<std::uint64_t>(now) % 4);
    for (const VersionsState state :
         {VersionsState::Loading, VersionsState::Unavailable, VersionsState::Loaded}) {
        const std::size_t shown = state == VersionsState::Loaded ? versions : 0;
        std::vector<HistoryRow> expected{{HistoryRow::Kind::Current, 0}};
        for (std::size_t i = 0; i < shown; ++i) {
            expected.push_back({HistoryRow::Kind::Version, i});
        }
        for (std::size_t i = 0; i < previous; ++i) {
            expected.push_back({HistoryRow::Kind::PreviousPassword, i});
        }
        require(history_rows(state, versions, previous) == expected);
    }
    for (const ChangedRow& row : version_changed_rows(*version, *current, "BR")) {
        if (row.row.field == DetailField::Totp) {
            require(row.row.text == history_mask);
        }
    }
    // Against itself no field reads as changed.
    for (const ChangedRow& row : version_changed_rows(*version, *version, "BR")) {
        require(!row.changed);
    }
    const vault::Item restored = restored_item(*version, *current, now);
    const std::int64_t after = current->updated_at == std::numeric_limits<std::int64_t>::max()
                                   ? current->updated_at
                                   : current->updated_at + 1;
    require(restored.updated_at == std::max({now, std::int64_t{0}, after}));
    require(restored.favorite == current->favorite && restored.archived_at == current->archived_at);
    // Every other value is the version's.
    vault::Item expected = *version;
    expected.favorite = current->favorite;
    expected.archived_at = current->archived_at;
    expected.updated_at = restored.updated_at;
    require(restored == expected);
    return 0;
}
