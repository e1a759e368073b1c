#include "command/entries/picker.h"

#include <algorithm>
#include <numeric>

#include "command/entries/filter.h"
#include "command/entries/query.h"
#include "command/entries/search_text.h"
#include "vault/item/item_content.h"

namespace vorlamen::command {

std::optional<std::size_t> next_kind_choice(std::size_t from, std::string_view prefix,
                                            std::optional<std::uint8_t> kind_filter,
                                            const ListLabels& labels) {
    for (std::size_t at = from; at < kind_scan_order.size(); ++at) {
        const std::uint8_t kind = kind_scan_order[at];
        if (kind == static_cast<std::uint8_t>(vault::ContentKind::Account) || kind_filter == kind) {
            continue;
        }
        const std::string_view keyword =
            vault::content_kind_name(static_cast<vault::ContentKind>(kind));
        if (prefix.empty() || keyword.starts_with(prefix) ||
            std::string_view(labels.folded_kinds[kind]).starts_with(prefix)) {
            return at;
        }
    }
    return std::nullopt;
}

void build_picker(const EntryList& list, const PickerInput& input, const ListLabels& labels,
                  PickerScratch& scratch, std::vector<PickerChoice>& choices,
                  PickerChoice::Kind& kind) {
    choices.clear();
    if (input.dismissed) {
        return;
    }
    const std::string_view piece = last_piece(input.search_text);
    if (piece.empty() || (piece.front() != '#' && piece.front() != '$')) {
        return;
    }
    scratch.prefix.clear();
    append_folded(scratch.prefix, piece.substr(1));
    const std::string_view p = scratch.prefix.view();

    if (piece.front() == '#') {
        kind = PickerChoice::Kind::Tag;
        scratch.counts.assign(list.tag_count(), 0);
        for (const ListEntry& entry : list.entries()) {
            if (scope_admits(entry, input.scope, input.scope_space)) {
                for (const std::uint32_t id : entry.tag_ids()) {
                    ++scratch.counts[id];
                }
            }
        }
        scratch.order.clear();
        for (std::uint32_t id = 0; id < list.tag_count(); ++id) {
            if (scratch.counts[id] == 0 || !list.folded_tag(id).starts_with(p) ||
                std::find(input.tag_filters.begin(), input.tag_filters.end(), list.tag(id)) !=
                    input.tag_filters.end()) {
                continue;
            }
            scratch.order.push_back(id);
        }
        std::sort(scratch.order.begin(), scratch.order.end(),
                  [&](std::uint32_t a, std::uint32_t b) {
                      if (scratch.counts[a] != scratch.counts[b]) {
                          return scratch.counts[a] > scratch.counts[b];
                      }
                      if (list.folded_tag(a) != list.folded_tag(b)) {
                          return list.folded_tag(a) < list.folded_tag(b);
                      }
                      return a < b;
                  });
        for (const std::uint32_t id : scratch.order) {
            choices.push_back({PickerChoice::Kind::Tag, list.tag(id), 0, scratch.counts[id]});
        }
        return;
    }

    kind = PickerChoice::Kind::Type;
    std::array<std::uint64_t, 7> counts{};
    for (const ListEntry& entry : list.entries()) {
        if (entry.kind < counts.size() && scope_admits(entry, input.scope, input.scope_space)) {
            ++counts[entry.kind];
        }
    }
    for (std::optional<std::size_t> at = next_kind_choice(0, p, input.kind_filter, labels); at;
         at = next_kind_choice(*at + 1, p, input.kind_filter, labels)) {
        const std::uint8_t offered = kind_scan_order[*at];
        choices.push_back({PickerChoice::Kind::Type, {}, offered, counts[offered]});
    }
}

}  // namespace vorlamen::command
