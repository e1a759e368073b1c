/*
 * Turns the vault's findings into the alerts, groups and rows of the security review.
 * `review_pass` reads the store and gives plain entries; `ReviewModel::apply_pass` drops those the
 * user may not edit, then `derive` sorts them through `review_groups` and flattens them through
 * `review_rows`. Groups and rows hold indexes into `entries_`, and `listed_` runs parallel to it,
 * so a change to the entries has to be followed by `derive`. `PassQueue` stands apart from the
 * model: it only decides which pass starts and whose result counts.
 */
#include "command/security_list/model/review_model.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/i18n/locale.h"
#include "base/i18n/translate.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft_dates.h"
#include "vault/security/security_review.h"

namespace vorlamen::command::security_list {

namespace {

// Indexed by the kind's numeric value through `kind_index`, so the order here and in `title_keys`
// has to follow the enumerators.
constexpr std::array<i18n::TextKey, 5> caption_keys{
    "security.groups.breached", "security.groups.reused", "security.groups.weak",
    "security.groups.expired", "security.groups.expiring_soon"};
constexpr std::array<i18n::TextKey, 5> title_keys{
    "security.titles.breached", "security.titles.reused", "security.titles.weak",
    "security.titles.expired", "security.titles.expiring_soon"};

// A value past the tables takes the last text instead of reading outside them: 7 gives min(7, 4) =
// 4.
std::size_t kind_index(FindingKind kind) noexcept {
    return std::min<std::size_t>(std::to_underlying(kind), caption_keys.size() - 1);
}

bool is_expiry(FindingKind kind) noexcept {
    return kind == FindingKind::Expired || kind == FindingKind::ExpiringSoon;
}

}  // namespace

ReviewPass review_pass(vault::VaultStore& store, std::int64_t now) {
    ReviewPass pass;
    std::vector<vault::SharedItem> items = vault::list_live_items(store);
    const vault::SecurityState state = vault::SecurityState::load(store);
    // Built once over all live items before the loop, because the findings of each item are worked
    // out against the whole set.
    const vault::ReviewContext context = vault::ReviewContext::build(state.salt.view(), items);
    for (const vault::SharedItem& item : items) {
        const std::vector<vault::Finding> findings =
            vault::findings_for_item(state, *item, context, now);
        // Most items have no finding: their id text is never needed.
        const std::string id_text =
            findings.empty() || state.dismissed.empty() ? std::string() : item->id.to_string();
        for (const vault::Finding& finding : findings) {
            // One entry per finding, so an item with two findings gives two neighbouring entries
            // with the same id; `find_list_entries` makes use of that. An empty `id_text` here
            // means there is no stored dismissal to match, so the entry is not ignored.
            pass.entries.push_back(SecurityEntry{
                .kind = finding.kind,
                .item_id = item->id,
                .breach_count = finding.count,
                .reuse_count = finding.others,
                .expiry = finding.date,
                .ignored = !id_text.empty() && vault::is_dismissed(state.dismissed, id_text,
                                                                   finding.kind, finding.basis),
            });
        }
    }
    pass.breach_check = state.breach_check;
    return pass;
}

std::vector<vault::ItemId> items_to_review(std::span<const SecurityEntry> entries) {
    std::vector<vault::ItemId> ids;
    for (const SecurityEntry& entry : entries) {
        if (!entry.ignored) {
            ids.push_back(entry.item_id);
        }
    }
    // `unique` drops only equal neighbours, so the sort has to come first. Alerts of items A, B, A
    // become A, A, B and then A, B: two items to review, not three.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::size_t count_items_to_review(std::span<const SecurityEntry> entries) {
    return items_to_review(entries).size();
}

ListEntries::ListEntries(std::shared_ptr<const EntryList> list) : list_(std::move(list)) {}

// The pointer leads into the shared list and is good only while something holds that list; the
// model keeps it beside its `listed_` pointers.
const ListEntry* ListEntries::find(const vault::ItemId& id) const {
    if (!list_) {
        return nullptr;
    }
    const std::optional<std::size_t> found = list_->index_of(id);
    return found ? &(*list_)[*found] : nullptr;
}

std::vector<ReviewGroup> review_groups(std::span<const SecurityEntry> entries,
                                       std::span<const std::string_view> sort_keys) {
    // Indexes are sorted rather than entries, so `entries` stays in place and the numbers in the
    // groups remain valid for it. Weak "b", breached "z", weak "a" give the order 1, 2, 0 and the
    // groups breached {1} and weak {2, 0}.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].ignored) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (entries[a].kind != entries[b].kind) {
            return entries[a].kind < entries[b].kind;
        }
        // An entry beyond the end of `sort_keys` counts as having an empty key, which sorts first
        // within its kind.
        const std::string_view left = a < sort_keys.size() ? sort_keys[a] : "";
        const std::string_view right = b < sort_keys.size() ? sort_keys[b] : "";
        // Byte order, as unsigned bytes: string_view compares through char_traits<char>, which
        // compares as unsigned char.
        return left < right;
    });
    std::vector<ReviewGroup> groups;
    // The order is already by kind, so a new group opens only where the kind changes: a kind has
    // at most one group, and a kind without open alerts has none.
    for (std::size_t index : order) {
        if (groups.empty() || groups.back().kind != entries[index].kind) {
            groups.push_back({entries[index].kind, {}});
        }
        groups.back().entries.push_back(index);
    }
    return groups;
}

std::vector<ReviewRow> review_rows(std::span<const ReviewGroup> groups,
                                   std::span<const SecurityEntry> entries, bool ignored_open) {
    std::vector<ReviewRow> rows;
    for (const ReviewGroup& group : groups) {
        for (std::size_t index : group.entries) {
            rows.push_back({ReviewRow::Kind::Alert, index});
        }
    }
    // The header shows whenever something is ignored, even while the section is closed. With three
    // open and two ignored alerts there are 4 rows closed and 6 open. Ignored rows keep the order
    // of the entries; they are not sorted by label.
    const bool any_ignored =
        std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.ignored; });
    if (any_ignored) {
        rows.push_back({ReviewRow::Kind::IgnoredHeader, 0});
        if (ignored_open) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].ignored) {
                    rows.push_back({ReviewRow::Kind::IgnoredAlert, i});
                }
            }
        }
    }
    return rows;
}

void ReviewModel::set_list_entries(ListEntries list_entries) {
    list_entries_ = std::move(list_entries);
    // The old `listed_` pointers lead into the list just replaced, so they are looked up anew
    // before `derive` reads them. The number of rows does not depend on the list, so `selected_`
    // stays in range without a clamp.
    find_list_entries();
    derive();
}

void ReviewModel::apply_pass(ReviewPass pass) {
    entries_ = std::move(pass.entries);
    find_list_entries();
    // With no list entries nothing is filtered, because there is no edit right to go by. Otherwise
    // an alert whose item is not in the list is dropped too.
    if (!list_entries_.empty()) {
        // Both arrays are compacted in step, so `listed_[i]` still belongs to `entries_[i]`.
        // `kept` never passes `i`, so no unread entry is overwritten: if entry 1 of 0, 1, 2 is
        // dropped, entry 2 moves to slot 1 and both shrink to 2.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (listed_[i] != nullptr && listed_[i]->can_edit) {
                entries_[kept] = std::move(entries_[i]);
                listed_[kept] = listed_[i];
                ++kept;
            }
        }
        entries_.resize(kept);
        listed_.resize(kept);
    }
    breach_check_ = pass.breach_check;
    has_result_ = true;
    derive();
    // The selection is kept by position, not by alert: index 5 with 3 rows left becomes 2. The
    // empty case is apart because `size() - 1` would wrap around.
    selected_ = rows_.empty() ? 0 : std::min(selected_, rows_.size() - 1);
}

void ReviewModel::find_list_entries() {
    listed_.resize(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // An item's findings are next to each other: its entry is looked up once.
        listed_[i] = i > 0 && entries_[i].item_id == entries_[i - 1].item_id
                         ? listed_[i - 1]
                         : list_entries_.find(entries_[i].item_id);
    }
}

void ReviewModel::derive() {
    // The label of a row: its item's title, or the kind's label for an empty title. The list
    // holds each title lower-cased already; only the kind labels are lowered here.
    kind_labels_ = {};
    // These views point into the shared list or into `kind_labels_`, so neither may change before
    // `review_groups` returns. `kind_labels_` is a fixed array, so filling one label does not move
    // another. An item without a list entry keeps an empty key.
    std::vector<std::string_view> sort_keys(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ListEntry* listed = listed_[i];
        if (listed == nullptr) {
            continue;
        }
        if (!listed->title.empty()) {
            sort_keys[i] = listed->sort_key;
            continue;
        }
        KindLabel& label = kind_labels_[std::min<std::size_t>(listed->kind, kind_count - 1)];
        // The label is translated and lowered for the first untitled entry of a kind and reused
        // for the rest. Clearing the array on each run picks up the current translation.
        if (!label.text) {
            label.text = i18n::kind_label(vault::ContentKind(listed->kind));
            label.sort_key = std::string(vault::to_lower_case(*label.text).view());
        }
        sort_keys[i] = label.sort_key;
    }
    groups_ = review_groups(entries_, sort_keys);
    rows_ = review_rows(groups_, entries_, ignored_open_);
    ignored_count_ = std::size_t(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e.ignored; }));
}

const ReviewRow* ReviewModel::selected_row() const noexcept {
    return selected_ < rows_.size() ? &rows_[selected_] : nullptr;
}

// The view leads into the shared list or `kind_labels_`, so a caller must not keep it across a
// change of the list or a new pass.
std::string_view ReviewModel::entry_label(std::size_t entry) const noexcept {
    const ListEntry* listed = entry < listed_.size() ? listed_[entry] : nullptr;
    if (listed == nullptr) {
        return {};
    }
    if (!listed->title.empty()) {
        return listed->title;
    }
    const KindLabel& label = kind_labels_[std::min<std::size_t>(listed->kind, kind_count - 1)];
    return label.text ? std::string_view(*label.text) : std::string_view();
}

bool ReviewModel::select_next() {
    if (rows_.empty()) {
        return false;
    }
    const std::size_t before = selected_;
    // Wraps past the end: with 3 rows, 2 goes to (2 + 1) % 3 = 0. With a single row the index
    // stays 0 and the result is false.
    selected_ = (std::min(selected_, rows_.size() - 1) + 1) % rows_.size();
    return selected_ != before;
}

bool ReviewModel::select_previous() {
    if (rows_.empty()) {
        return false;
    }
    const std::size_t before = selected_;
    const std::size_t current = std::min(selected_, rows_.size() - 1);
    // Zero is handled apart because the index is unsigned; going back from the first row lands on
    // the last.
    selected_ = current == 0 ? rows_.size() - 1 : current - 1;
    return selected_ != before;
}

bool ReviewModel::select_row(std::size_t row) {
    // A row past the end is refused rather than clamped, so the selection stays where it was.
    if (row >= rows_.size() || row == selected_) {
        return false;
    }
    selected_ = row;
    return true;
}

void ReviewModel::toggle_ignored_section() {
    ignored_open_ = !ignored_open_;
    // Only the rows depend on whether the section is open, so the groups and labels are kept.
    rows_ = review_rows(groups_, entries_, ignored_open_);
    // Closing the section under a selected ignored row leaves the header selected.
    selected_ = rows_.empty() ? 0 : std::min(selected_, rows_.size() - 1);
}

ConfirmResult ReviewModel::confirm() {
    const ReviewRow* row = selected_row();
    if (row == nullptr) {
        return {};
    }
    if (row->kind == ReviewRow::Kind::IgnoredHeader) {
        // This replaces `rows_`, so `row` must not be read after it.
        toggle_ignored_section();
        return {ConfirmResult::Kind::SectionToggled, {}};
    }
    return {ConfirmResult::Kind::Open, entries_[row->entry].item_id};
}

std::optional<ToggleTarget> ReviewModel::toggle_target() const {
    const ReviewRow* row = selected_row();
    if (row == nullptr || row->kind == ReviewRow::Kind::IgnoredHeader) {
        return std::nullopt;
    }
    // The target is a copy, so it still names the chosen alert if a later pass replaces the
    // entries.
    const SecurityEntry& entry = entries_[row->entry];
    return ToggleTarget{entry.item_id, entry.kind, row->kind == ReviewRow::Kind::IgnoredAlert};
}

std::string group_thousands(std::uint64_t value, bool portuguese) {
    const std::string digits = std::to_string(value);
    const char separator = portuguese ? '.' : ',';
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits left, itself
        // included. In "1234567" that is i = 1 (6 left) and i = 4 (3 left), giving "1,234,567";
        // the test for 0 keeps "123456" from starting with one.
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out.push_back(separator);
        }
        out.push_back(digits[i]);
    }
    return out;
}

i18n::TextKey group_caption_key(FindingKind kind) noexcept {
    return caption_keys[kind_index(kind)];
}

std::string to_review_text(std::size_t count) {
    if (count == 0) {
        return {};
    }
    if (count == 1) {
        return i18n::translate("security.toReviewOne");
    }
    const std::string digits = std::to_string(count);
    return i18n::translate("security.toReviewMany", {{"count", digits}});
}

std::string side_text(const SecurityEntry& entry, ReviewRow::Kind row) {
    // An ignored row returns before the counts and dates are read: it shows only what kind of
    // alert it was.
    if (row == ReviewRow::Kind::IgnoredAlert) {
        return i18n::translate(title_keys[kind_index(entry.kind)]);
    }
    const bool portuguese = i18n::current_locale_is_portuguese();
    switch (entry.kind) {
        case FindingKind::Breached: {
            const std::string count = group_thousands(entry.breach_count, portuguese);
            return i18n::translate("security.short.breached", {{"count", count}});
        }
        case FindingKind::Reused: {
            if (entry.reuse_count == 1) {
                return i18n::translate("security.sameAsOne");
            }
            const std::string count = std::to_string(entry.reuse_count);
            return i18n::translate("security.sameAsMany", {{"count", count}});
        }
        case FindingKind::Weak:
            return i18n::translate("security.short.weak");
        // Both expiry kinds leave the switch to share the date below, which is empty when the
        // entry has no expiry.
        case FindingKind::Expired:
        case FindingKind::ExpiringSoon:
            break;
    }
    const std::string date =
        entry.expiry ? vault::format_day(*entry.expiry, portuguese ? vault::DateStyle::DayFirst
                                                                   : vault::DateStyle::YearFirst)
                     : std::string();
    if (entry.kind == FindingKind::Expired) {
        return i18n::translate("security.short.expired", {{"date", date}});
    }
    return i18n::translate("security.short.expiring_soon", {{"date", date}});
}

bool side_text_is_error(const SecurityEntry& entry, ReviewRow::Kind row) noexcept {
    return row == ReviewRow::Kind::Alert && entry.kind == FindingKind::Breached;
}

i18n::TextKey primary_label_key(FindingKind kind) noexcept {
    return is_expiry(kind) ? i18n::TextKey("security.update")
                           : i18n::TextKey("security.changePassword");
}

i18n::TextKey ignore_label_key(ReviewRow::Kind row) noexcept {
    return row == ReviewRow::Kind::IgnoredAlert ? i18n::TextKey("security.showAgain")
                                                : i18n::TextKey("security.ignore");
}

// While a pass runs, further requests only set one flag. Request gives 1; two more give none;
// `finished(1)` returns false with `next` = 2; `finished(2)` then returns true.
std::optional<std::uint64_t> PassQueue::request() {
    if (closed_) {
        return std::nullopt;
    }
    if (running_) {
        pending_ = true;
        return std::nullopt;
    }
    running_ = next_generation_++;
    return running_;
}

bool PassQueue::finished(std::uint64_t generation, std::optional<std::uint64_t>& next) {
    next.reset();
    // An end that does not belong to the running pass changes nothing, so a late or repeated call
    // cannot free the slot of a newer one.
    if (!running_ || *running_ != generation) {
        return false;
    }
    running_.reset();
    // After `close` a waiting request is dropped as well, so no pass follows the one that just
    // ended.
    if (closed_) {
        pending_ = false;
        return false;
    }
    if (pending_) {
        // A newer request came while this pass ran: its result is already old.
        pending_ = false;
        // The slot is taken again at once, so the caller has to start `next`; until that pass is
        // reported as finished, further requests only wait.
        running_ = next_generation_++;
        next = running_;
        return false;
    }
    return true;
}

}  // namespace vorlamen::command::security_list
