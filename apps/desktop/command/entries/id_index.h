#pragma once

// The entry list's index by item id: one open-addressing table (linear probing) of entry
// indexes, hashed under a key drawn per index so that ids others share with the account cannot
// be chosen to collide. The ids themselves stay in the entries; a slot costs 4 bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "command/entries/list_entry.h"
#include "vault/base/item_id.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command {

class IdIndex {
  public:
    // Indexes `entries` (fewer than 2^32 - 1); a later entry with an id replaces an earlier one.
    void build(std::span<const ListEntry> entries);
    // The index of the entry with `id` among the `entries` last built on (or equal to them).
    [[nodiscard]] std::optional<std::size_t> find(const vault::ItemId& id,
                                                  std::span<const ListEntry> entries) const;
    // The bytes of the table.
    [[nodiscard]] std::size_t bytes() const noexcept {
        return slots_.capacity() * sizeof(std::uint32_t);
    }

  private:
    static constexpr std::uint32_t empty_slot = UINT32_MAX;

    vault::RandomlyKeyedHash hash_;
    std::vector<std::uint32_t> slots_;
};

}  // namespace vorlamen::command
