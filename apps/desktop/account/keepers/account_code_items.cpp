/*
 * Decides which vault items hold an account code, and whose. `list_backup_code_items` drops items
 * of other kinds cheaply and hands the rest to `classify_account_item`, which parses the code
 * locally before it reads the item's server row, so an item without a readable code costs no row
 * lookup.
 */
#include "account/keepers/account_code_items.h"

#include <algorithm>
#include <utility>

#include "vault/base/ascii.h"
#include "vault/crypto/code_text.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace vorlamen::account::keepers {
namespace {

// The kind of code `text` reads as; the parsed bytes are wiped when they go out of scope.
std::optional<CodeKind> code_kind(std::string_view text) {
    if (vault::parse_code_text(text, vault::secret_key_prefix)) {
        return CodeKind::AccountKey;
    }
    if (vault::parse_code_text(text, vault::recovery_code_prefix)) {
        return CodeKind::RecoveryCode;
    }
    return std::nullopt;
}

}  // namespace

std::expected<std::optional<BackupCodeItem>, vault::VaultError> classify_account_item(
    vault::VaultStore& store, const vault::Item& item) {
    const vault::AccountCode* account = item.content.account();
    if (account == nullptr) {
        return std::nullopt;
    }
    const std::optional<CodeKind> kind = code_kind(account->code.view());
    if (!kind) {
        return std::nullopt;
    }
    auto row = vault::read_server_item(store, item.id);
    if (!row) {
        return std::unexpected(std::move(row.error()));
    }
    const vault::AccountRow& own_account = store.account();
    const bool own_email =
        vault::equals_ignoring_ascii_case(account->email.view(), own_account.email);
    // Starts as an own item with a count of 1, which is already the answer for an item with no
    // server row. The branches below correct the count and ownership or discard the entry.
    BackupCodeItem entry{item.id.bytes(), 1, *kind, true};
    if (!row->has_value()) {
        if (!own_email) {
            return std::nullopt;
        }
        return entry;
    }
    const vault::ServerItemRow& server = **row;
    // A stored count of 0 is raised to 1, keeping the field's minimum; a count of 3 stays 3.
    entry.access_count = std::max<std::uint32_t>(server.access_count, 1);
    if (server.owner.kind == vault::ItemOwner::Kind::Space) {
        return std::nullopt;
    }
    // Tested before the e-mail, because a copy kept for someone else names that person's address
    // and would otherwise be dropped as a mismatch.
    if (server.owner.id != own_account.id) {
        entry.own = false;
        return entry;
    }
    if (!own_email) {
        return std::nullopt;
    }
    return entry;
}

std::expected<std::vector<BackupCodeItem>, vault::VaultError> list_backup_code_items(
    vault::VaultStore& store) {
    auto live = vault::list_items(store, vault::ItemFilter::Live);
    if (!live) {
        return std::unexpected(std::move(live.error()));
    }
    std::vector<BackupCodeItem> found;
    for (vault::SharedItem& listed : *live) {
        // Each decrypted copy goes (and is wiped) once looked at, not with the whole list.
        const vault::SharedItem item = std::move(listed);
        // Most items are not code items: told apart here, without a call per item.
        if (item->content.account() == nullptr) {
            continue;
        }
        auto entry = classify_account_item(store, *item);
        // Entries already in `found` are discarded with the error, so a caller can't mistake a
        // cut-short list for the full one.
        if (!entry) {
            return std::unexpected(std::move(entry.error()));
        }
        if (*entry) {
            found.push_back(**entry);
        }
    }
    return found;
}

}  // namespace vorlamen::account::keepers
