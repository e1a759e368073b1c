#pragma once

// Whether the vault already holds an imported item: two items are duplicates when everything a
// user recognises them by is equal, byte for byte (letter case counts, nothing is trimmed or
// normalised):
// - the title, the notes, and the custom fields (as many, and pairwise label, value and kind in
//   order);
// - the content: the same kind, and then
//   - login: user name, password, the sites in order, the one-time-code setting (both absent or
//     equal in secret, algorithm, digits and period), every member of the passkeys in order, and
//     the sign-ins (account and provider) in order; not the password history or the recipe;
//   - secure note: nothing more;
//   - every other kind: every member of its record.
// Never compared: the id, tags, favourite, the three times and the site icon.

#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vault/item/item.h"

namespace vorlamen::vault {

// True when some item of `others` is a duplicate of `candidate`; the walk is in order and stops at
// the first match. An empty list gives false.
[[nodiscard]] bool is_duplicate_item(const Item& candidate, std::span<const Item> others);

// The same test over a growing set of items, looked up by title: `has_duplicate` tests only the
// items with exactly the candidate's title, in the order they were added, and answers as
// `is_duplicate_item` over all the added items does.
//
// The index borrows: it keeps pointers to the items and views of their titles, so every added
// item must stay in place, unchanged, while the index is used (reserve a list before adding its
// items as it grows).
class DuplicateIndex {
  public:
    DuplicateIndex() = default;
    // Room for `count` items without rehashing.
    explicit DuplicateIndex(std::size_t count);

    void add(const Item& item);
    [[nodiscard]] bool has_duplicate(const Item& candidate) const;

  private:
    struct Entry {
        const Item* item;
        std::size_t next;  // the next entry with the same title, or no_entry
    };
    struct Chain {
        std::size_t first;
        std::size_t last;
    };
    static constexpr std::size_t no_entry = static_cast<std::size_t>(-1);

    std::unordered_map<std::string_view, Chain> by_title_;
    std::vector<Entry> entries_;
};

}  // namespace vorlamen::vault
