/*
 * Works out what an archive command should do with a selection, and changes the favourite or
 * archived state of many items together. `archive_choice` only reads the window's entries and
 * returns the direction and the ids, while the two setters take ids and give
 * `change_in_one_commit` a callback that reads, alters and saves one item through `change_item`.
 */
#include "command/bulk_actions.h"

#include <optional>

#include "command/entries/entry_list.h"
#include "command/one_commit.h"
#include "vault/store/items.h"

namespace vorlamen::command {

namespace {

constexpr std::string_view save_failed = "could not save the item";

// Reads the live item `id`, lets `change` alter it (false: nothing to change) and saves it.
template <class Change>
std::expected<bool, vault::VaultError> change_item(vault::VaultStore& store,
                                                   const vault::ItemId& id, Change&& change) {
    // The item is read afresh from the store, so the change applies to its stored state and not to
    // the possibly older list entry.
    auto item = vault::read_item_if_present(store, id);
    if (!item) {
        return std::unexpected(item.error());
    }
    if (!change(*item)) {
        // False means that nothing was written, which is neither a success with a change nor an
        // error.
        return false;
    }
    if (auto saved = vault::save_item(store, *item); !saved) {
        return std::unexpected(saved.error());
    }
    return true;
}

// The account's own key: it can be archived back but never archived.
constexpr std::uint8_t account_key_kind = 5;

}  // namespace

ArchiveChoice archive_choice(const CommandWindow& window, std::span<const std::size_t> indexes) {
    ArchiveChoice choice;
    if (!window.entries) {
        return choice;
    }
    const EntryList& entries = *window.entries;
    std::vector<const ListEntry*> kept;
    for (const std::size_t index : indexes) {
        // Indexes past the end of the current list are ignored, not treated as an error.
        if (index >= entries.size()) {
            continue;
        }
        const ListEntry& entry = entries[index];
        // An account key that is already archived stays in the selection so that it can be brought
        // back. In a mixed selection it is never archived, since `ids` then takes only unarchived
        // entries.
        if (entry.trashed || (entry.kind == account_key_kind && !entry.archived)) {
            continue;
        }
        kept.push_back(&entry);
    }
    choice.kept = kept.size();
    choice.archive = false;
    for (const ListEntry* entry : kept) {
        // One unarchived entry is enough to choose archiving; only a wholly archived selection is
        // brought back.
        choice.archive = choice.archive || !entry->archived;
    }
    for (const ListEntry* entry : kept) {
        // Takes just the entries that the choice would change. With A and C unarchived and B
        // archived, `archive` is true and `ids` holds A and C while `kept` is 3; with all three
        // archived, it is false and `ids` holds all three.
        if (entry->archived != choice.archive) {
            choice.ids.push_back(entry->id);
        }
    }
    // The loop above leaves false for an empty selection, which would read as bringing items back,
    // so archiving is set as the default.
    if (kept.empty()) {
        choice.archive = true;
    }
    return choice;
}

std::size_t set_favorite_many(vault::VaultStore& store, std::span<const vault::ItemId> ids,
                              bool favorite) {
    return change_in_one_commit(store, ids, save_failed, [&](const vault::ItemId& id) {
        return change_item(store, id, [&](vault::Item& item) {
            // An item already in the wanted state is not saved again.
            if (item.favorite == favorite) {
                return false;
            }
            item.favorite = favorite;
            return true;
        });
    });
}

std::size_t set_archived_many(vault::VaultStore& store, std::span<const vault::ItemId> ids,
                              bool archive, std::int64_t now_ms) {
    return change_in_one_commit(store, ids, save_failed, [&](const vault::ItemId& id) {
        return change_item(store, id, [&](vault::Item& item) {
            // Reports a change in every case, so an item that is already archived gets the new
            // time and is saved again. Passing the ids from `archive_choice` avoids this for
            // entries whose listed state is current.
            item.archived_at = archive ? std::optional<std::int64_t>(now_ms) : std::nullopt;
            return true;
        });
    });
}

}  // namespace vorlamen::command
