#pragma once

// The security review's state, Qt-free: the alerts a pass over the live items builds, the list
// entries that label them, the groups and selectable rows derived from both, the selection and
// the texts beside each row. Groups and rows are derived once per change of the state, so a
// paint only reads them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/i18n/text_key.h"
#include "command/entries/entry_list.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/item/item_content.h"
#include "vault/security/security_state.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command::security_list {

using vault::FindingKind;

// One alert: a finding of one item, with the counts and expiry it shows. No basis, password or
// title: ignoring computes the basis again under the vault lock.
struct SecurityEntry {
    FindingKind kind = FindingKind::Breached;
    vault::ItemId item_id;
    std::uint32_t breach_count = 0;
    std::uint64_t reuse_count = 0;
    std::optional<std::int64_t> expiry;
    bool ignored = false;

    friend bool operator==(const SecurityEntry&, const SecurityEntry&) = default;
};

// What one pass over the vault gives.
struct ReviewPass {
    std::vector<SecurityEntry> entries;
    bool breach_check = false;
};

// The pass, for a caller that holds the session's vault mutex: the live items (archived ones
// left out), the record's typed state, the findings of each item at `now` in item order, each
// marked when a stored dismissal matches it. Every item and fingerprint is released before it
// returns. A locked store gives an empty pass. Cannot fail.
[[nodiscard]] ReviewPass review_pass(vault::VaultStore& store, std::int64_t now);

// A not-ignored alert's group: its kind and its entries in review order.
struct ReviewGroup {
    FindingKind kind = FindingKind::Breached;
    std::vector<std::size_t> entries;
    friend bool operator==(const ReviewGroup&, const ReviewGroup&) = default;
};

struct ReviewRow {
    enum class Kind : std::uint8_t { Alert, IgnoredHeader, IgnoredAlert };
    Kind kind = Kind::Alert;
    // Into `entries`; 0 for the header.
    std::size_t entry = 0;
    friend bool operator==(const ReviewRow&, const ReviewRow&) = default;
};

// The distinct item ids among the entries that are not ignored, sorted.
[[nodiscard]] std::vector<vault::ItemId> items_to_review(std::span<const SecurityEntry> entries);
// The number of those ids.
[[nodiscard]] std::size_t count_items_to_review(std::span<const SecurityEntry> entries);

// The list the command window's reload built, shared, found by id through the list's own index
// (a later entry with the same id wins). Nothing is copied out of the list.
class ListEntries {
  public:
    ListEntries() = default;
    explicit ListEntries(std::shared_ptr<const EntryList> list);

    [[nodiscard]] bool empty() const noexcept { return !list_ || list_->empty(); }
    // The list entry of `id`, or null.
    [[nodiscard]] const ListEntry* find(const vault::ItemId& id) const;

  private:
    std::shared_ptr<const EntryList> list_;
};

// What confirming the selected row asks of the view.
struct ConfirmResult {
    enum class Kind : std::uint8_t { Nothing, SectionToggled, Open };
    Kind kind = Kind::Nothing;
    vault::ItemId item_id;
};

// What the ignore action would change: the entry's item and kind, and whether it is shown again
// (an ignored alert) rather than ignored.
struct ToggleTarget {
    vault::ItemId item_id;
    FindingKind kind = FindingKind::Breached;
    bool show_again = false;
    friend bool operator==(const ToggleTarget&, const ToggleTarget&) = default;
};

class ReviewModel {
  public:
    // Replaces the list entries and re-derives the labels, groups and rows. The entries of the
    // last pass are filtered again only by the next `apply_pass`.
    void set_list_entries(ListEntries list_entries);
    // Stores a pass: keeps only the entries the user may change (when there are list entries:
    // those whose list entry has the edit right), derives the groups and rows and clamps the
    // selection. Before the first pass `has_result` is false.
    void apply_pass(ReviewPass pass);

    [[nodiscard]] bool has_result() const noexcept { return has_result_; }
    [[nodiscard]] std::span<const SecurityEntry> entries() const noexcept { return entries_; }
    [[nodiscard]] bool breach_check() const noexcept { return breach_check_; }
    [[nodiscard]] const ListEntries& list_entries() const noexcept { return list_entries_; }
    [[nodiscard]] std::span<const ReviewGroup> groups() const noexcept { return groups_; }
    [[nodiscard]] std::span<const ReviewRow> rows() const noexcept { return rows_; }
    [[nodiscard]] std::size_t selected() const noexcept { return selected_; }
    [[nodiscard]] bool ignored_open() const noexcept { return ignored_open_; }
    [[nodiscard]] std::size_t ignored_count() const noexcept { return ignored_count_; }
    // The selected row, or none when `selected` is past the rows.
    [[nodiscard]] const ReviewRow* selected_row() const noexcept;

    // The label an entry sorts and shows by: the item's title, its kind's label for an empty
    // title, the empty text for an item without list entry.
    [[nodiscard]] std::string_view entry_label(std::size_t entry) const noexcept;

    // Selection moves; with no rows nothing happens. They return whether `selected` changed.
    bool select_next();
    bool select_previous();
    bool select_row(std::size_t row);
    // Flips the ignored section; the selection stays on its index, or on the header when the
    // section it stood in closes.
    void toggle_ignored_section();
    // On an alert row: open its item. On the header: flip the section. Else nothing.
    ConfirmResult confirm();
    // The selected alert to ignore or show again; none on the header or with no row.
    [[nodiscard]] std::optional<ToggleTarget> toggle_target() const;

  private:
    void find_list_entries();
    void derive();

    ListEntries list_entries_;
    std::vector<SecurityEntry> entries_;
    // By entry: its list entry, or null. The labels are the entries' titles, which stay in the
    // shared list.
    std::vector<const ListEntry*> listed_;
    // The label of each kind an untitled entry has, and it lower-cased, made by `derive`.
    struct KindLabel {
        std::optional<std::string> text;
        std::string sort_key;
    };
    static constexpr std::size_t kind_count = vault::content_kind_names.size();
    std::array<KindLabel, kind_count> kind_labels_;
    std::vector<ReviewGroup> groups_;
    std::vector<ReviewRow> rows_;
    std::size_t ignored_count_ = 0;
    std::size_t selected_ = 0;
    bool ignored_open_ = false;
    bool breach_check_ = false;
    bool has_result_ = false;
};

// Groups by kind then lower-cased label bytes (a prefix first), ties in entry order. Exposed
// for the fuzz target and the benchmark; `ReviewModel` calls it on each change.
[[nodiscard]] std::vector<ReviewGroup> review_groups(std::span<const SecurityEntry> entries,
                                                     std::span<const std::string_view> sort_keys);
[[nodiscard]] std::vector<ReviewRow> review_rows(std::span<const ReviewGroup> groups,
                                                 std::span<const SecurityEntry> entries,
                                                 bool ignored_open);

// --- texts -----------------------------------------------------------------------------------

// Digits grouped by three from the right with "," (English forms) or "." (Portuguese).
[[nodiscard]] std::string group_thousands(std::uint64_t value, bool portuguese);

[[nodiscard]] i18n::TextKey group_caption_key(FindingKind kind) noexcept;
// "1 item to review", "%{count} items to review", or the empty text for 0, in the current
// locale.
[[nodiscard]] std::string to_review_text(std::size_t count);
// The text beside a row: an alert's short text (counts grouped, dates in the locale's style)
// or an ignored alert's kind title, in the current locale.
[[nodiscard]] std::string side_text(const SecurityEntry& entry, ReviewRow::Kind row);
// Whether the side text is drawn in "error": a leaked password's alert row.
[[nodiscard]] bool side_text_is_error(const SecurityEntry& entry, ReviewRow::Kind row) noexcept;
// The action bar's labels for the selected row.
[[nodiscard]] i18n::TextKey primary_label_key(FindingKind kind) noexcept;
[[nodiscard]] i18n::TextKey ignore_label_key(ReviewRow::Kind row) noexcept;

// --- passes ------------------------------------------------------------------------------------

// The order of review passes run off the UI thread: at most one runs; requests made while it
// runs give exactly one more; only the result of the newest started pass is applied, and none
// after `close`.
class PassQueue {
  public:
    // A pass is wanted. Returns the generation to start now, or none when one is running.
    [[nodiscard]] std::optional<std::uint64_t> request();
    // The pass of `generation` ended. Returns whether its result is to be applied, and in
    // `next` the generation to start now (when requests came meanwhile).
    [[nodiscard]] bool finished(std::uint64_t generation, std::optional<std::uint64_t>& next);
    void close() noexcept { closed_ = true; }
    [[nodiscard]] bool running() const noexcept { return running_.has_value(); }

  private:
    std::uint64_t next_generation_ = 1;
    std::optional<std::uint64_t> running_;
    bool pending_ = false;
    bool closed_ = false;
};

}  // namespace vorlamen::command::security_list
