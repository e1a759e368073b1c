/*
 * Splits trashing into a question and a change. The first step filters the chosen rows into a
 * prompt kept on the window and leaves the store alone; the second takes ids and a time and
 * changes the store. The prompt carries ids, not row indexes, so a list rebuilt in between cannot
 * shift which items are meant.
 */
#include "command/trash_actions.h"

#include "command/entries/entry_list.h"
#include "command/one_commit.h"
#include "shell/i18n/translate.h"
#include "vault/store/items.h"

namespace vorlamen::command {

namespace {

// The account's own key: it can be archived back but never trashed.
constexpr std::uint8_t account_key_kind = 5;

}  // namespace

bool ask_trash(CommandWindow& window, std::span<const std::size_t> indexes) {
    if (!window.entries) {
        return false;
    }
    const EntryList& entries = *window.entries;
    TrashPrompt prompt;
    const ListEntry* first = nullptr;
    for (const std::size_t index : indexes) {
        if (index >= entries.size()) {
            continue;
        }
        const ListEntry& entry = entries[index];
        // Entries are skipped one by one, so the rest of a mixed selection still reaches the
        // prompt.
        if (entry.trashed || !entry.can_manage || entry.kind == account_key_kind) {
            continue;
        }
        if (first == nullptr) {
            first = &entry;
        }
        prompt.ids.push_back(entry.id);
    }
    if (first == nullptr) {
        return false;
    }
    // The title is copied with its byte length, so it needs no terminating null.
    prompt.title =
        first->title.empty()
            ? QString::fromStdString(i18n::kind_label(static_cast<vault::ContentKind>(first->kind)))
            : QString::fromUtf8(first->title.data(), static_cast<qsizetype>(first->title.size()));
    window.trash_prompt = std::move(prompt);
    return true;
}

std::size_t trash_items(vault::VaultStore& store, std::span<const vault::ItemId> ids,
                        std::int64_t trashed_at) {
    return change_in_one_commit(
        store, ids, "could not move the item to the trash",
        [&](const vault::ItemId& id) -> std::expected<bool, vault::VaultError> {
            // An error is returned for this id alone; true marks it as changed.
            if (auto trashed = vault::trash_item(store, id, trashed_at); !trashed) {
                return std::unexpected(trashed.error());
            }
            return true;
        });
}

}  // namespace vorlamen::command
