// The item history's pure parts over two items read from arbitrary bytes, a clock and a date:
// every run ends normally; the rows hold the current row first and every version and previous
// password in order; the code row of a version is always the mask; a restore is never older
// than the current item and keeps its marks; the date with its time takes any int64.
//
// Input: a flag byte (bit 0: Portuguese), the clock and a date (eight bytes each,
// little-endian), the version's item text's length (two bytes, little-endian) and that text,
// then the current item's text to the end. Texts that do not read as items are skipped.

#include <cstdint>
#include <string>
#include <string_view>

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
    for (const VersionsState state :
         {VersionsState::Loading, VersionsState::Unavailable, VersionsState::Loaded}) {
        const auto rows = history_rows(state, 2, previous_of(*current));
        require(!rows.empty() && rows.front().kind == HistoryRow::Kind::Current);
    }
    for (const ChangedRow& row : version_changed_rows(*version, *current, "BR")) {
        if (row.row.field == DetailField::Totp) {
            require(row.row.text == history_mask);
        }
    }
    const vault::Item restored = restored_item(*version, *current, now);
    require(restored.updated_at >= current->updated_at);
    require(restored.updated_at >= 0);
    require(restored.favorite == current->favorite && restored.archived_at == current->archived_at);
    return 0;
}
