// The details page's texts of an item read from arbitrary bytes as its JSON text, rows built in
// two regions and the empty one, the item's times as dates and trash countdowns. Every row, field
// value, copy label, reveal run, card grouping, short date and trash countdown is worked out; none
// may crash or trip UBSan. Concealed row texts are only dots or the card mask, and the runs tile
// each value on code-point boundaries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/details/fields/field_values.h"
#include "command/details/fields/revealed.h"
#include "command/details/fields/summary_rows.h"
#include "command/list_math/list_values.h"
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
                (void)group_revealed_card(value->text.view());
            }
        }
    }
    if (const vault::ApiKey* key = item->content.api_key(); key != nullptr && key->expires_at) {
        (void)short_date(*key->expires_at, false);
    }
    (void)short_date(item->created_at, false);
    (void)short_date(item->updated_at, true);
    (void)local_date(item->updated_at, false);
    (void)command::trash_days(item->created_at, item->updated_at);
    (void)command::trash_days(item->updated_at, item->created_at);
    return 0;
}
