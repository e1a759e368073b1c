// Any bytes as vault.sqlite: open, unlock with the seeds' key, then every listing and read. Each
// run must end in a value or a VaultError.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"

namespace vault = vorlamen::vault;

namespace {

// The seeds in corpus/ are sealed under this unlock key: 32 bytes of 0x42.
const std::array<std::uint8_t, vault::key_bytes> seed_unlock_key = [] {
    std::array<std::uint8_t, vault::key_bytes> key{};
    key.fill(0x42);
    return key;
}();

const std::filesystem::path& scratch_path() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vault_file_fuzz_" + std::to_string(::getpid()) + ".sqlite");
    return path;
}

void exercise(vault::VaultStore& store) {
    (void)vault::read_sync_cursor(store);
    (void)vault::list_pending(store);
    (void)vault::count_pending(store);
    (void)vault::list_server_items(store);
    (void)vault::list_server_circles(store);
    (void)vault::read_server_record(store, "favorites");
    (void)vault::list_contacts(store);
    (void)vault::list_backup_invitations(store);
    if (!vault::unlock_account(store, seed_unlock_key)) {
        return;
    }
    (void)vault::list_site_icons(store);
    (void)vault::read_record(store, "security");
    (void)vault::list_trashed_items(store);
    if (auto rows = vault::list_item_rows(store, vault::ItemFilter::All)) {
        for (const auto& row : *rows) {
            (void)vault::read_item_row(store, row.id, row.nonce);
            (void)vault::read_conflict(store, row.id);
            (void)vault::item_destination(store, row.id);
            (void)vault::read_server_item(store, row.id);
        }
    }
    (void)vault::list_items(store, vault::ItemFilter::Live);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& path = scratch_path();
    std::error_code ignored;
    std::filesystem::remove(path.string() + "-journal", ignored);
    if (FILE* file = std::fopen(path.c_str(), "wb"); file != nullptr) {
        if (size > 0) {
            std::fwrite(data, 1, size, file);
        }
        std::fclose(file);
    } else {
        return 0;
    }
    if (auto store = vault::VaultStore::open(path)) {
        exercise(*store);
    }
    return 0;
}
