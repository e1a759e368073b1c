// Arbitrary alerts with arbitrary label bytes, grouped and laid out as rows, then a series of
// byte-coded selection moves, section flips and confirmations on the review model. Each
// not-ignored alert appears once, in group order; ignored ones only after the header; groups
// ascend by kind and then by lower-cased label bytes; the selection stays inside the rows; the
// count equals the distinct not-ignored ids.

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "command/security_list/model/review_model.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::security_list;
using fuzz::require;

// Walks the groups in order with `i` as the next row position, so after the loop `i` is the number
// of alert rows and the place where the ignored part must start. It serves both the free grouping
// functions and the model's own state.
void check_rows(std::span<const ReviewRow> rows, std::span<const ReviewGroup> groups,
                std::span<const SecurityEntry> entries, bool open) {
    std::vector<std::size_t> alerts;
    std::size_t i = 0;
    for (const ReviewGroup& group : groups) {
        for (std::size_t index : group.entries) {
            // The bound is tested first, so a row list that is too short fails the check and is
            // not read past its end.
            require(i < rows.size() && rows[i] == ReviewRow{ReviewRow::Kind::Alert, index});
            require(!entries[index].ignored && entries[index].kind == group.kind);
            alerts.push_back(index);
            ++i;
        }
    }
    // Sorting puts equal indexes side by side. No duplicates, no ignored entry and a matching
    // count together prove that each not-ignored entry has exactly one row.
    std::sort(alerts.begin(), alerts.end());
    require(std::adjacent_find(alerts.begin(), alerts.end()) == alerts.end());
    const auto not_ignored = std::size_t(
        std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.ignored; }));
    require(alerts.size() == not_ignored);
    const bool any_ignored = not_ignored != entries.size();
    // With 5 entries of which 2 are ignored, 4 rows are due when closed (3 alerts and the header)
    // and 6 when open; with none ignored there is no header.
    require(rows.size() == i + (any_ignored ? 1 + (open ? entries.size() - not_ignored : 0) : 0));
    if (any_ignored) {
        require(rows[i].kind == ReviewRow::Kind::IgnoredHeader);
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            require(rows[j].kind == ReviewRow::Kind::IgnoredAlert &&
                    entries[rows[j].entry].ignored);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::size_t count = input.byte() % 64;
    std::vector<SecurityEntry> entries;
    std::vector<vault::SecretString> keys;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t head = input.byte();
        std::array<std::uint8_t, vault::item_id_bytes> id{};
        // Only eight ids are possible, so entries often share one, and the distinct count checked
        // below can be smaller than the number of entries.
        id[15] = input.byte() % 8;
        SecurityEntry entry;
        // One byte sets three things: 0xC3 (195) gives kind 0, ignored, with an expiry.
        entry.kind = FindingKind(head % 5);
        entry.ignored = head & 0x80;
        entry.item_id = vault::ItemId(id);
        entry.breach_count = std::uint32_t(input.u64());
        entry.reuse_count = input.u64();
        if (head & 0x40) {
            entry.expiry = std::int64_t(input.u64());
        }
        entries.push_back(entry);
        // `keys[i]` belongs to `entries[i]`; both lists must grow together because groups refer to
        // them by index.
        keys.push_back(vault::to_lower_case(input.sized_text()));
    }

    // The views point into `keys`, so they are taken only after it has stopped growing.
    std::vector<std::string_view> key_views;
    for (const vault::SecretString& key : keys) {
        key_views.push_back(key.view());
    }
    const std::vector<ReviewGroup> groups = review_groups(entries, key_views);
    // Strictly ascending kinds also mean that no kind has two groups.
    for (std::size_t g = 1; g < groups.size(); ++g) {
        require(groups[g - 1].kind < groups[g].kind);
    }
    for (const ReviewGroup& group : groups) {
        for (std::size_t k = 1; k < group.entries.size(); ++k) {
            const std::size_t a = group.entries[k - 1];
            const std::size_t b = group.entries[k];
            // Equal keys fall back to entry index, which leaves exactly one valid order.
            require(keys[a].view() < keys[b].view() || (keys[a].view() == keys[b].view() && a < b));
        }
    }
    for (bool open : {false, true}) {
        const std::vector<ReviewRow> rows = review_rows(groups, entries, open);
        check_rows(rows, groups, entries, open);
    }
    // Two not-ignored entries with the same id count once.
    std::set<vault::ItemId> ids;
    for (const SecurityEntry& entry : entries) {
        if (!entry.ignored) {
            ids.insert(entry.item_id);
        }
        for (auto row : {ReviewRow::Kind::Alert, ReviewRow::Kind::IgnoredAlert}) {
            (void)side_text(entry, row);
        }
    }
    require(count_items_to_review(entries) == ids.size());

    ReviewModel model;
    model.apply_pass({entries, false});
    // A byte picks each move: 8 gives 2, which selects the row named by the next byte.
    while (!input.empty()) {
        switch (input.byte() % 6) {
            case 0:
                model.select_next();
                break;
            case 1:
                model.select_previous();
                break;
            case 2:
                // At most 64 rows exist (63 entries and a header), so larger values test selection
                // past the end.
                model.select_row(input.byte());
                break;
            case 3:
                model.toggle_ignored_section();
                break;
            case 4:
                (void)model.confirm();
                break;
            case 5:
                (void)model.toggle_target();
                break;
        }
        // An empty list has no valid row, so the selection must then rest at 0.
        require(model.rows().empty() ? model.selected() == 0
                                     : model.selected() < model.rows().size());
        // Rows are checked against the model's current groups and open flag after every move, so
        // these must change together.
        check_rows(model.rows(), model.groups(), model.entries(), model.ignored_open());
    }
    return 0;
}
