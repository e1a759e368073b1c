// The details page's texts of an item read from arbitrary bytes as its JSON text, rows built in
// two regions and the empty one, the item's times as dates and trash countdowns. Every row, field
// value, copy label, reveal run, card grouping, short date and trash countdown is worked out; none
// may crash or trip UBSan. Concealed row texts are only dots or the card mask, and the runs tile
// each value on code-point boundaries. A revealed card number is the number without its white
// space, in groups of four; a short date names the day its time falls on (read back into a day
// count by a calendar walk of its own) in both languages; a trash countdown is the whole days
// left of the 30, never below 0.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/details/fields/field_values.h"
#include "command/details/fields/revealed.h"
#include "command/details/fields/summary_rows.h"
#include "command/list_math/list_values.h"
#include "fuzz_calendar.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/unicode.h"
#include "vault/item_reader/item_reader.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;
using fuzz::require;

constexpr std::string_view dot = "\u2022";

bool is_dots(std::string_view text) {
    std::size_t count = 0;
    while (text.starts_with(dot)) {
        text.remove_prefix(dot.size());
        ++count;
    }
    return text.empty() && count >= 3 && count <= 12;
}

bool is_card_mask(std::string_view text) {
    constexpr std::string_view groups =
        "\u2022\u2022\u2022\u2022 \u2022\u2022\u2022\u2022 "
        "\u2022\u2022\u2022\u2022 ";
    if (!text.starts_with(groups) || text.size() != groups.size() + 4) {
        return false;
    }
    for (char c : text.substr(groups.size())) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

void check_runs(std::string_view value) {
    // The code-point boundaries as the shared decoder walks them (an invalid byte is one).
    std::vector<bool> boundary(value.size() + 1, false);
    for (std::size_t at = 0; at < value.size(); at += vault::code_point_at(value, at).length) {
        boundary[at] = true;
    }
    boundary[value.size()] = true;
    std::size_t at = 0;
    for (const RevealRun& run : reveal_runs(value)) {
        require(run.begin == at && run.end > run.begin &&
                run.end <= value.size());  // runs tile the value
        require(boundary[run.end]);        // runs end on code points
        at = run.end;
    }
    require(at == value.size());  // runs cover the value
}

constexpr std::string_view english_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::int64_t day_ms = 86'400'000;

std::int64_t number_at(std::string_view& text) {
    bool negative = false;
    if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    require(!text.empty() && text.front() >= '0' && text.front() <= '9');
    std::int64_t value = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        value = value * 10 + (text.front() - '0');
        text.remove_prefix(1);
    }
    return negative ? -value : value;
}

void check_date(std::int64_t ms) {
    const std::string english_text = short_date(ms, false);
    std::string_view english = english_text;
    unsigned month = 0;
    while (month < 12 && !english.starts_with(english_months[month])) {
        ++month;
    }
    require(month < 12);
    english.remove_prefix(3);
    require(english.starts_with(' '));
    english.remove_prefix(1);
    const std::int64_t day = number_at(english);
    require(english.starts_with(", "));
    english.remove_prefix(2);
    const std::int64_t year = number_at(english);
    require(english.empty());
    const unsigned length = fuzz::month_days(year, month + 1);
    require(day >= 1 && day <= length);
    require(fuzz::days_of(year, month + 1, static_cast<unsigned>(day)) ==
            fuzz::floor_divide(ms, day_ms));

    const std::string portuguese_text = short_date(ms, true);
    std::string_view portuguese = portuguese_text;
    require(number_at(portuguese) == day && portuguese.starts_with(" de "));
    const std::string tail = " de " + std::to_string(year);
    require(portuguese.size() > 4 + tail.size() && portuguese.ends_with(tail));
}

void check_trash_days(std::int64_t trashed_at, std::int64_t now) {
    const __int128 left = static_cast<__int128>(trashed_at) - std::max<std::int64_t>(now, 0) +
                          30 * static_cast<__int128>(day_ms);
    const std::int64_t days = left <= 0 ? 0 : static_cast<std::int64_t>(left / day_ms);
    require(command::trash_days(trashed_at, now) == days);
}

// The card number without White_Space, cut into groups of four code points.
std::string grouped_card(std::string_view number) {
    std::string out;
    std::size_t in_group = 0;
    for (std::size_t at = 0; at < number.size();) {
        const vault::CodePoint point = vault::code_point_at(number, at);
        if (!vault::is_white_space(point.value)) {
            if (in_group == 4) {
                out += ' ';
                in_group = 0;
            }
            out += number.substr(at, point.length);
            ++in_group;
        }
        at += point.length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    auto item = vault::read_item_json(input.rest_text());
    if (!item) {
        return 0;
    }
    for (const std::string_view used : {"BR", "US", ""}) {
        for (const FieldRow& row : item_summary_rows(*item, used)) {
            if (row.concealed) {
                require(is_dots(row.text.view()) ||
                        is_card_mask(row.text.view()));  // a concealed row shows only a mask
            }
            (void)copy_label(row.label.view());
            check_runs(row.text.view());
        }
    }
    std::size_t lists = item->fields.size() + 2;
    if (const vault::Login* login = item->content.login()) {
        lists += login->urls.size() + login->passkeys.size() + login->sign_ins.size();
    }
    for (std::uint64_t code = 0; code < detail_field_count; ++code) {
        for (std::size_t index = 0; index <= lists; ++index) {
            const auto value = field_display_value(*item, static_cast<DetailField>(code), index);
            if (value) {
                require(!value->text.empty());  // a value is never empty
                check_runs(value->text.view());
                require(group_revealed_card(value->text.view()).view() ==
                        grouped_card(value->text.view()));
            }
        }
    }
    if (const vault::ApiKey* key = item->content.api_key(); key != nullptr && key->expires_at) {
        check_date(*key->expires_at);
    }
    check_date(item->created_at);
    check_date(item->updated_at);
    (void)local_date(item->updated_at, false);
    check_trash_days(item->created_at, item->updated_at);
    check_trash_days(item->updated_at, item->created_at);
    return 0;
}
