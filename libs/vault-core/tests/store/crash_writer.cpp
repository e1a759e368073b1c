// Test-only: writes to a vault in a loop and reports each acknowledged change on standard output
// ("ack N"), so a test can kill it with SIGKILL at any point and check what survived.
//
//   vault_store_crash_writer <vault> <unlock key hex> single|batch|trash|record
//   vault_store_crash_writer <vault> - create-killed   (creation killed before its commit)
//   vault_store_crash_writer <vault> <unlock key hex> create   ("ack 0" started, "ack 1" created)
//   vault_store_crash_writer <new file> <unlock key hex> seed   (a small vault for the fuzz corpus)

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "crash_ids.h"
#include "vault/base/encoding.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/store/schema.h"
#include "vault/store/server_rows.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"

namespace vault = vorlamen::vault;

namespace {

using vault::testing::crash_id;

// The caller picks the id, so a test can work out from a round's number which item that round
// wrote.
vault::Item crash_item(const vault::ItemId& id, std::string_view title) {
    vault::Item item;
    item.id = id;
    item.title = vault::SecretString(title);
    item.content = vault::SecureNote{};
    item.notes = vault::SecretString(std::string(2000, 'n'));  // a few pages of writes
    return item;
}

// The flush is needed because standard output into a pipe is buffered in blocks: after a SIGKILL,
// unflushed lines would be lost and a change already acknowledged would look as if it had never
// been.
void ack(std::uint32_t n) {
    std::printf("ack %u\n", n);
    std::fflush(stdout);
}

int fail(const vault::VaultError& error) {
    std::fprintf(stderr, "crash writer: %s\n", error.debug().c_str());
    return 1;
}

// Leaves behind what a creation cut off in its one transaction leaves: a file at the creation path
// with an uncommitted schema. Reaching any return means the kill did not happen, so the result is
// 1 even at the end.
int create_killed(const char* path) {
    if (auto created = vault::create_vault_file(path); !created) {
        return fail(created.error());
    }
    // The schema goes into the file at the creation path, not into `path` itself, as no
    // finish_create follows here.
    auto conn = vault::Connection::open(vault::vault_creation_path(path));
    if (!conn) {
        return fail(conn.error());
    }
    auto transaction = vault::Transaction::begin(*conn);
    if (!transaction || !vault::create_schema(*conn)) {
        return 1;
    }
    // SIGKILL cannot be caught, so no destructor runs: neither the transaction nor the connection
    // gets to tidy up.
    std::raise(SIGKILL);  // before the COMMIT
    return 1;
}

struct NewAccount {
    vault::AccountRow row;
    vault::Keyset keyset;
};

// An account whose keyset is sealed under `key`.
std::expected<NewAccount, vault::VaultError> new_account(const vault::SecretBytes& key) {
    auto keyset = vault::new_keyset();
    if (!keyset) {
        return std::unexpected(keyset.error());
    }
    vault::AccountRow account;
    // The id is set before the sealing below, which takes it as an argument.
    account.id = vault::IdBytes{0x5e, 0xed};
    account.email = "seed@example.com";
    account.device_id = vault::IdBytes{0xde};
    // No key is derived from these parameters here: the unlock key arrives ready-made from the
    // command line.
    account.kdf = vault::KdfParams{{1}, 65536, 3, 4};
    account.keyset_version = 1;
    // The id and the version 1 given here are those the row stores, so change them together with
    // the row's fields.
    auto sealed =
        vault::seal_keyset(*keyset, vault::KeyView(key.data(), vault::key_bytes), account.id, 1);
    if (!sealed) {
        return std::unexpected(sealed.error());
    }
    account.keyset = *sealed;
    // Both public keys are taken from the keyset while it is still here; the return moves it out.
    account.encryption_public_key = vault::x25519_public_key(
        vault::KeyView(keyset->encryption_secret.data(), vault::key_bytes));
    account.signing_public_key = keyset->signing_key.public_key();
    return NewAccount{std::move(account), std::move(*keyset)};
}

// The three calls of account set-up, bracketed by acknowledgements, so a test can kill the
// creation anywhere inside them.
int create_acknowledged(const char* path, const vault::SecretBytes& key) {
    auto fresh = new_account(key);
    if (!fresh) {
        return fail(fresh.error());
    }
    // The account is made before this line and the file after it, so a kill that follows "ack 0"
    // lands in the creation and not in the key generation.
    ack(0);
    if (auto created = vault::create_vault_file(path); !created) {
        return fail(created.error());
    }
    auto store = vault::finish_create(
        vault::VaultStore::create(path, fresh->row, std::move(fresh->keyset)), path);
    if (!store) {
        return fail(store.error());
    }
    ack(1);
    return 0;
}

// A vault with a few rows of every kind, sealed under `key`.
int make_seed(const char* path, const vault::SecretBytes& key) {
    auto fresh = new_account(key);
    if (!fresh) {
        return fail(fresh.error());
    }
    // A reference into `fresh`, whose row is read again below for the owner and grantee ids; so
    // the row and keyset are passed on here without being moved.
    const vault::AccountRow& account = fresh->row;
    if (auto created = vault::create_vault_file(path); !created) {
        return fail(created.error());
    }
    auto store =
        vault::finish_create(vault::VaultStore::create(path, account, fresh->keyset), path);
    if (!store) {
        return fail(store.error());
    }
    vault::Item login = crash_item(crash_id(4, 0), "login");
    vault::Login content;
    content.username = vault::SecretString("user");
    content.password = vault::SecretString("pw");
    content.urls.emplace_back("https://example.com");
    login.content = std::move(content);
    login.favorite = true;
    login.site_icon = vault::SiteIcon{"example.com", "image/png", {1, 2}, {}, {}, {}};
    vault::Item note = crash_item(crash_id(4, 1), "note");
    note.notes = vault::SecretString("short");
    // The chain stops at the first call that fails, and its order matters: the note must be saved
    // before it can be trashed, and the login's icon is set before it is dereferenced.
    bool ok = vault::save_new_item_to_space(*store, {login, note}, vault::IdBytes{7}).has_value() &&
              vault::trash_item(*store, note.id, 5).has_value() &&
              vault::write_record(*store, "security", vault::as_bytes("{}")).has_value() &&
              vault::write_conflict(*store, login.id, 1, vault::as_bytes("{}")).has_value() &&
              vault::write_site_icon(*store, store->conn(), *login.site_icon).has_value() &&
              vault::write_sync_cursor(*store, 3).has_value();
    vault::ServerItemRow row;
    row.id = login.id;
    row.version = 1;
    row.wrapped_key.ciphertext = vault::Bytes(48);
    // The account is both owner and grantee of the row.
    row.owner.id = account.id;
    row.grantee.id = account.id;
    vault::ContactRow contact;
    contact.id = vault::IdBytes{0xc0};
    contact.email = "friend@example.com";
    contact.changed = vault::ContactChange{2, {}, {}};
    // Nothing more is written once a call above has failed, and the exit code then tells of it.
    ok = ok && vault::upsert_server_item(*store, row, true).has_value() &&
         vault::upsert_contact(*store, contact).has_value() &&
         store->conn()
             .execute(
                 "INSERT INTO server_circles (kind, id, json) VALUES ('group', "
                 "x'0a000000000000000000000000000000', '{}')")
             .has_value();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: vault_store_crash_writer <vault> <key hex> <mode>\n", stderr);
        return 2;
    }
    const std::string_view mode = argv[3];
    // Checked before the key is decoded, since this mode is called with "-" in the key's place.
    if (mode == "create-killed") {
        return create_killed(argv[1]);
    }
    auto key = vault::decode_hex_secret(argv[2]);
    // Exit code 2 stands for a wrong call and 1 for a vault operation that failed.
    if (!key || key->size() != vault::key_bytes) {
        return 2;
    }
    if (mode == "seed") {
        return make_seed(argv[1], *key);
    }
    if (mode == "create") {
        return create_acknowledged(argv[1], *key);
    }
    // The modes from here on need a vault that exists already and that this key unlocks.
    auto store = vault::VaultStore::open(argv[1]);
    if (!store) {
        return fail(store.error());
    }
    if (auto unlocked =
            vault::unlock_account(*store, vault::KeyView(key->data(), vault::key_bytes));
        !unlocked) {
        return fail(unlocked.error());
    }
    // The loop has no end of its own: it runs until the process is killed, a change fails or the
    // mode turns out to be unknown.
    for (std::uint32_t n = 0;; ++n) {
        std::expected<void, vault::VaultError> done;
        if (mode == "single") {
            done = vault::save_item(*store, crash_item(crash_id(1, n), "single"));
        } else if (mode == "batch") {
            // Five items with ids of their own go into one call and share one acknowledgement, so
            // after a kill a test can check that a batch is there whole or not at all.
            std::vector<vault::Item> batch;
            for (std::uint8_t k = 0; k < 5; ++k) {
                batch.push_back(crash_item(crash_id(2, n, k), "batch"));
            }
            done = vault::save_new_item_to_space(*store, batch, vault::IdBytes{2});
        } else if (mode == "trash") {
            // One item goes back and forth: round 0 saves it, odd rounds trash it, later even
            // rounds restore it. If "ack 3" is the last line, round 3 has trashed it and round 4
            // may or may not have restored it.
            const vault::ItemId id = crash_id(3, 0);
            if (n == 0) {
                done = vault::save_item(*store, crash_item(id, "trash"));
            } else if (n % 2 == 1) {
                done = vault::trash_item(*store, id, n);
            } else {
                done = vault::restore_item(*store, id);
            }
        } else if (mode == "record") {
            const std::string name = "record-" + std::to_string(n);
            done = vault::write_record(*store, name, vault::as_bytes(std::string(3000, 'r')));
        } else {
            return 2;
        }
        if (!done) {
            return fail(done.error());
        }
        // Printed after the call has returned success. With "ack 7" as the last line, changes 0 to
        // 7 must be there, while change 8 may be there or not.
        ack(n);
    }
}
