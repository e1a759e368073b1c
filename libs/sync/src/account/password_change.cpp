/*
 * Changes the master password by making a new keyset, and settles which keyset counts when the
 * local vault and the server disagree. A change is derived, kept locally as a pending row,
 * uploaded, and then written into the account row. If the answer is lost, the pending row lets a
 * later settling compare it with the server's account. Adoption goes the other way and takes a
 * newer keyset from the server when the password does not open the local one. The vault lock is
 * not held across derivations or server calls, so state read before them is compared again
 * afterwards.
 */
#include "sync/account/password_change.h"

#include <limits>
#include <utility>

#include "platform/log.h"
#include "platform/random_bytes.h"
#include "sync/account/sign_in.h"
#include "vault/base/sealed_box.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/statements.h"
#include "vault/model/password_strength.h"
#include "vault/store/unlock.h"

namespace vorlamen::sync {
namespace {

using vault::VaultError;
using vault::VaultErrorKind;

// The largest version that fits a signed 64-bit integer. derive_new_keyset refuses a version at or
// above it, so adding one yields at most this value.
constexpr std::uint64_t max_stored_version =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Takes only the parts the account row needs. The unlock key is left out and so does not reach the
// pending row.
vault::PendingKeyset pending_of(const NewKeyset& keyset) {
    return vault::PendingKeyset{keyset.kdf, keyset.keyset_version, keyset.sealed_keyset};
}

// Does not check the length: the key must hold at least vault::key_bytes bytes and must outlive
// the view.
vault::KeyView key_view(const vault::SecretBytes& key) {
    return vault::KeyView(key.data(), vault::key_bytes);
}

// The Secret Key of device.json, 16 bytes.
std::expected<vault::SecretBytes, AccountErrorKind> open_secret_key(AccountService& service) {
    auto secret_key = service.device_secrets().open_device_secret(DeviceSecret::SecretKey);
    if (!secret_key) {
        return std::unexpected(AccountErrorKind(secret_key.error()));
    }
    // secret_key_span builds a fixed-size span without looking at the size, so a secret of another
    // length has to be stopped here.
    if (secret_key->size() != account_key_bytes) {
        return std::unexpected(AccountErrorKind(DeviceKeyError::Failed));
    }
    return std::move(*secret_key);
}

// Relies on the size check in open_secret_key. The span points into `key`, which must be neither
// cleared nor destroyed while the span is in use.
std::span<const std::uint8_t, account_key_bytes> secret_key_span(const vault::SecretBytes& key) {
    return std::span<const std::uint8_t, account_key_bytes>(key.data(), account_key_bytes);
}

// The server's account, checked, under `authorized`.
std::expected<ServerAccount, AccountErrorKind> fetch_checked_account(AccountService& service) {
    return authorized(
        service,
        [](ApiClient client,
           const ServerSession& session) -> std::expected<ServerAccount, ClientError> {
            // The account is checked inside the call, so an answer that fails the check leaves
            // through the same ClientError path as a failed request.
            auto account = fetch_account(client, session.token.view());
            if (!account) {
                return std::unexpected(std::move(account.error()));
            }
            return check_account(std::move(*account));
        });
}

AccountErrorKind locked_error() {
    return vault_error_kind(VaultError(VaultErrorKind::Locked));
}

// A local failure of the derivation step, reported as the client reports a bad answer.
AccountErrorKind derivation_error(VaultError error) {
    return client_error_code(ClientError(std::move(error)));
}

}  // namespace

// This is the part of the keyset that goes to the server; the unlock key stays behind in
// NewKeyset.
KeysetChange keyset_change(const NewKeyset& keyset) {
    return KeysetChange{keyset.kdf, keyset.keyset_version, keyset.sealed_keyset,
                        keyset.login_public_key, keyset.login_key_signature};
}

// --- the change --------------------------------------------------------------------------------

std::expected<NewKeyset, AccountErrorKind> derive_new_keyset(
    AccountService& service, SharedVault& vault, const vault::SecretString& new_password,
    const KeyDeriver& deriver) {
    auto secret_key = open_secret_key(service);
    if (!secret_key) {
        return std::unexpected(std::move(secret_key.error()));
    }
    vault::IdBytes account_id{};
    std::uint64_t version = 0;
    {
        // Takes a snapshot of the id and version, which the derivation and the sealing need, and
        // lets the lock go. Both are compared with the store again before anything is sealed.
        auto guard = vault.lock();
        if (!guard || !guard->store().is_unlocked()) {
            return std::unexpected(locked_error());
        }
        account_id = guard->store().account().id;
        version = guard->store().account().keyset_version;
    }
    // Checked before the costly derivation, and it keeps `version + 1` below from leaving the
    // signed range.
    if (version >= max_stored_version) {
        return std::unexpected(vault_error_kind(VaultError(VaultErrorKind::Corrupted)));
    }

    NewKeyset keyset;
    const NewPasswordCost& cost = service.new_password_cost();
    keyset.kdf.memory_kib = cost.memory_kib;
    keyset.kdf.iterations = cost.iterations;
    keyset.kdf.parallelism = cost.parallelism;
    // A fresh salt is drawn for each change, so even the same password leads to a different unlock
    // key.
    if (auto drawn = platform::system_random().fill(keyset.kdf.salt); !drawn) {
        return std::unexpected(derivation_error(VaultError(VaultErrorKind::Random)));
    }
    // The derivation takes seconds: the open vault stays usable by others meanwhile.
    auto keys =
        deriver.derive(new_password.view(), keyset.kdf, secret_key_span(*secret_key), account_id);
    // Cleared before the result is looked at, so the failure path drops the Secret Key as well.
    secret_key->clear();
    if (!keys) {
        return std::unexpected(derivation_error(std::move(keys.error())));
    }
    // With the row at version 7 the new keyset is 8, and that number goes into both the sealed
    // keyset and the signed statement.
    keyset.keyset_version = version + 1;
    keyset.login_public_key = keys->login_key.public_key();

    // The vault may have been closed during the derivation, so the lock and the unlocked keyset
    // are asked for anew.
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(locked_error());
    }
    vault::VaultStore& store = guard->store();
    auto unlocked = store.keyset();
    if (!unlocked) {
        return std::unexpected(vault_error_kind(unlocked.error()));
    }
    // If another change moved the row from 7 to 8 meanwhile, this keyset would claim version 8 a
    // second time. It is given up instead, before anything is stored or sent.
    if (store.account().id != account_id || store.account().keyset_version != version) {
        platform::log_failure("vault error", "the account changed while a new keyset was made");
        return std::unexpected(AccountErrorKind::Internal{});
    }
    // The keys inside the keyset stay as they are; only the key that wraps them and the version
    // are new. Data protected by those keys therefore needs no new encryption.
    auto sealed = vault::seal_keyset(**unlocked, key_view(keys->unlock_key), account_id,
                                     keyset.keyset_version);
    if (!sealed) {
        return std::unexpected(derivation_error(std::move(sealed.error())));
    }
    keyset.sealed_keyset = sealed->to_blob();
    // The statement ties the new login public key to this account and version, and the new login
    // key itself signs it.
    const vault::Transcript statement =
        vault::login_key_transcript(account_id, keyset.keyset_version, keyset.login_public_key);
    keyset.login_key_signature = vault::sign_statement(keys->login_key, statement.bytes());
    // Moved only now, because the sealing above borrowed this key through a view.
    keyset.unlock_key = std::move(keys->unlock_key);
    return keyset;
}

// Sends the change with the account and login key of `proof`, not with the new login key.
// `refused` may be null; it is set to true on a refusal and otherwise left untouched, so the
// caller must start it at false.
std::expected<ServerAccount, AccountErrorKind> upload_keyset_call(AccountService& service,
                                                                  const SharedProof& proof,
                                                                  const NewKeyset& keyset,
                                                                  bool* refused) {
    const KeysetChange change = keyset_change(keyset);
    bool answered_refusal = false;
    auto uploaded = authorized(service, [&](ApiClient client, const ServerSession& session) {
        auto account =
            update_keyset(client, session.token.view(), proof->account, proof->login_key, change);
        // Assigned on each run of the lambda, so if it runs more than once the last attempt
        // decides. An Api error means the server answered with a refusal; after other errors, such
        // as a lost connection, the change may still have been taken.
        answered_refusal = !account && account.error().is<ClientError::Api>();
        return account;
    });
    if (refused != nullptr && !uploaded && answered_refusal) {
        *refused = true;
    }
    return uploaded;
}

namespace {

// The local write after the upload: an accepted change goes into the account row, a refused
// one's pending row goes; anything else keeps the pending row for a later settling.
std::expected<void, AccountErrorKind> write_accepted_keyset(
    SharedVault& vault, std::expected<ServerAccount, AccountErrorKind> uploaded, bool refused,
    const vault::PendingKeyset& change, const vault::SecretBytes& unlock_key) {
    auto guard = vault.lock();
    if (!guard) {
        // Closed meanwhile: the pending row settles the change at the next round.
        if (uploaded) {
            // The server took the change but the account row has not been written, so this is
            // reported as an error although the upload went through.
            return std::unexpected(locked_error());
        }
        return std::unexpected(std::move(uploaded.error()));
    }
    if (!uploaded) {
        // Without a clear refusal the server may hold this keyset already, and dropping the row
        // would lose the only local copy of it.
        if (refused) {
            // A failed drop does not replace the upload error, which is what the caller gets in
            // either case.
            if (auto dropped = vault::drop_pending_keyset(guard->store()); !dropped) {
                (void)vault_error_kind(dropped.error());
            }
        }
        return std::unexpected(std::move(uploaded.error()));
    }
    // The new keyset must open with the new key before the row takes it.
    auto row = vault::account_row_with(guard->store().account(), change);
    if (!row) {
        return std::unexpected(vault_error_kind(row.error()));
    }
    if (auto checked = vault::check_kdf_params(change.kdf); !checked) {
        return std::unexpected(vault_error_kind(checked.error()));
    }
    if (auto opened = vault::unlock_keyset(*row, key_view(unlock_key)); !opened) {
        return std::unexpected(vault_error_kind(opened.error()));
    } else {
        // The keyset was opened only to prove that the key fits, so its key material is wiped at
        // once.
        vault::wipe_key_material(*opened);
    }
    if (auto applied = vault::apply_account_keyset(guard->store(), change); !applied) {
        return std::unexpected(vault_error_kind(applied.error()));
    }
    return {};
}

}  // namespace

std::expected<void, AccountErrorKind> change_master_password(AccountService& service,
                                                             std::shared_ptr<SharedVault> vault,
                                                             vault::SecretString current,
                                                             vault::SecretString new_password,
                                                             const KeyDeriver& deriver) {
    // A weak password is turned down before the vault is locked, a key derived or a request sent.
    if (!vault::estimate_password_strength(new_password.view()).is_acceptable()) {
        return std::unexpected(AccountErrorKind::WeakPassword{});
    }
    // One change at a time: an earlier one whose answer never came is settled first.
    bool pending = false;
    {
        auto guard = vault->lock();
        if (!guard) {
            return std::unexpected(locked_error());
        }
        auto row = vault::read_pending_keyset(guard->store());
        if (!row) {
            return std::unexpected(vault_error_kind(row.error()));
        }
        pending = row->has_value();
    }
    if (pending) {
        // While the earlier change is unsettled its pending row must not be overwritten, so any
        // failure to settle it stops the new change and is reported as Offline.
        if (auto settled = settle_pending_keyset(service, *vault); !settled) {
            return std::unexpected(AccountErrorKind::Offline{});
        }
    }

    // The current password is dealt with before the new keyset is derived, so a failure here ends
    // the change with no new pending row written.
    auto proof = unlock_account_keys(service, *vault, std::move(current), deriver);
    if (!proof) {
        return std::unexpected(std::move(proof.error()));
    }
    auto keyset = derive_new_keyset(service, *vault, new_password, deriver);
    // Cleared ahead of the check, so that a failed derivation does not leave the new password in
    // memory until the function returns.
    new_password.clear();
    if (!keyset) {
        return std::unexpected(std::move(keyset.error()));
    }
    const vault::PendingKeyset change = pending_of(*keyset);
    {
        auto guard = vault->lock();
        if (!guard) {
            return std::unexpected(locked_error());
        }
        // Must come before the upload. If the program ends after the server took the change, this
        // row still holds the version and sealed keyset that settling compares; without it the new
        // keyset could not be recognised.
        if (auto kept = vault::keep_pending_keyset(guard->store(), change); !kept) {
            return std::unexpected(vault_error_kind(kept.error()));
        }
    }

    bool refused = false;
    auto uploaded = upload_keyset_call(service, *proof, *keyset, &refused);
    // A request sent again on a new connection after its answer was lost finds its own change
    // already there: the server's account says whether this change is the one it holds.
    const std::string* code = uploaded ? nullptr : uploaded.error().server_code();
    // Say the row is at 7 and this change is 8. If the first send was taken and its answer lost,
    // the repeat meets version 8 and is refused. Settling then finds 8 with the same sealed keyset
    // and returns Applied, so the change counts as done. If another device made that 8, the
    // keysets differ and the original refusal is returned.
    if (refused && code != nullptr && *code == "version_conflict") {
        auto settled = settle_pending_keyset(service, *vault);
        if (!settled) {
            return std::unexpected(std::move(settled.error()));
        }
        if (*settled != SettledKeyset::Applied) {
            return std::unexpected(std::move(uploaded.error()));
        }
    } else if (auto written = write_accepted_keyset(*vault, std::move(uploaded), refused, change,
                                                    keyset->unlock_key);
               !written) {
        return written;
    }
    // Both branches get here only after apply_account_keyset has succeeded, so the key confirmed
    // is the one that fits the account row.
    service.confirm_master_password(std::span<const std::uint8_t, unlock_key_bytes>(
        keyset->unlock_key.data(), unlock_key_bytes));
    return {};
}

// Works in three steps: read the pending row under the lock, fetch the server's account without
// it, then lock again and apply or drop the row. A failed fetch or account check returns before
// the row is touched, so a later call can try again.
std::expected<SettledKeyset, ClientError> settle_pending_keyset(const ApiClient& client,
                                                                std::string_view token,
                                                                SharedVault& vault,
                                                                std::stop_token cancel) {
    std::optional<vault::PendingKeyset> pending;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto row = vault::read_pending_keyset(guard->store());
        if (!row) {
            return std::unexpected(ClientError(std::move(row.error())));
        }
        if (!*row) {
            return SettledKeyset::NothingPending;
        }
        pending = std::move(*row);
    }
    auto fetched = fetch_account(client, token, std::move(cancel));
    if (!fetched) {
        return std::unexpected(std::move(fetched.error()));
    }
    auto server = check_account(std::move(*fetched));
    if (!server) {
        return std::unexpected(std::move(server.error()));
    }
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    vault::VaultStore& store = guard->store();
    // Only the change that was read is settled: a newer one waits for its own answer.
    auto still = vault::read_pending_keyset(store);
    if (!still) {
        return std::unexpected(ClientError(std::move(still.error())));
    }
    // Also covers a row that has gone: if another call settled it during the fetch, `*still` is
    // empty, differs from `pending`, and there is nothing left to do.
    if (*still != pending) {
        return SettledKeyset::NothingPending;
    }
    // The version alone is not enough, since two devices can both go from 7 to 8. Only the same
    // sealed bytes show that the server holds this very change.
    if (server->keyset_version == pending->keyset_version &&
        server->keyset.to_blob() == pending->keyset) {
        if (auto applied = vault::apply_account_keyset(store, *pending); !applied) {
            return std::unexpected(ClientError(std::move(applied.error())));
        }
        return SettledKeyset::Applied;
    }
    // The account row's keyset or another one: this change was not taken.
    if (auto dropped = vault::drop_pending_keyset(store); !dropped) {
        return std::unexpected(ClientError(std::move(dropped.error())));
    }
    return SettledKeyset::Dropped;
}

std::expected<SettledKeyset, AccountErrorKind> settle_pending_keyset(AccountService& service,
                                                                     SharedVault& vault) {
    // Runs the overload above with the client and token of the session, passing no stop token of
    // its own.
    return authorized(service, [&](ApiClient client, const ServerSession& session) {
        return settle_pending_keyset(client, session.token.view(), vault);
    });
}

// Returns the unlock key that fits the account row, adopting the server's keyset if needed. The
// local row is tried first, so a password that opens it needs no request.
std::expected<vault::SecretBytes, AccountErrorKind> adopt_server_keyset(
    AccountService& service, SharedVault& vault, vault::SecretString password,
    const KeyDeriver& deriver) {
    vault::AccountRow local;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(locked_error());
        }
        local = guard->store().account();
    }
    auto secret_key = open_secret_key(service);
    if (!secret_key) {
        return std::unexpected(std::move(secret_key.error()));
    }
    auto keys = deriver.derive(password.view(), local.kdf, secret_key_span(*secret_key), local.id);
    if (!keys) {
        return std::unexpected(vault_error_kind(keys.error()));
    }
    if (auto opened = vault::unlock_keyset(local, key_view(keys->unlock_key)); opened) {
        vault::wipe_key_material(*opened);
        // Only a wrong password leads on to the server; other failures of the local keyset are
        // returned as they are.
        return std::move(keys->unlock_key);
    } else if (!(opened.error() == VaultErrorKind::WrongPassword)) {
        return std::unexpected(vault_error_kind(opened.error()));
    }
    keys->unlock_key.clear();

    auto server = fetch_checked_account(service);
    if (!server) {
        return std::unexpected(std::move(server.error()));
    }
    // Only a strictly newer keyset can explain why the password failed locally. With the local row
    // at 7, a server version of 7 or less means a wrong password, while 8 goes on to be tried.
    if (server->id != local.id || server->keyset_version <= local.keyset_version) {
        return std::unexpected(AccountErrorKind::WrongPassword{});
    }
    // Both checks on the server's parameters come before the password enters a derivation that
    // uses them: first their validity, then the minimum strength the client demands.
    if (auto bounded = vault::check_kdf_params(server->kdf); !bounded) {
        return std::unexpected(client_error_code(ClientError(std::move(bounded.error()))));
    }
    if (auto strong = check_kdf_strength(server->kdf, service.api().kdf_minimum()); !strong) {
        return std::unexpected(client_error_code(strong.error()));
    }
    const vault::PendingKeyset adopted{server->kdf, server->keyset_version,
                                       server->keyset.to_blob()};
    // Combines the local row with the server's keyset without writing to the store, so the
    // password can be tried on it first.
    auto server_row = vault::account_row_with(local, adopted);
    if (!server_row) {
        return std::unexpected(client_error_code(ClientError::InvalidResponse{}));
    }
    auto server_keys =
        deriver.derive(password.view(), server->kdf, secret_key_span(*secret_key), local.id);
    // Both secrets were needed for two derivations, the local one and the server's, so they can be
    // cleared only here.
    secret_key->clear();
    password.clear();
    if (!server_keys) {
        return std::unexpected(vault_error_kind(server_keys.error()));
    }
    // Opened under the row's public keys: a keyset with other keys is not this account's.
    auto opened = vault::unlock_keyset(*server_row, key_view(server_keys->unlock_key));
    if (!opened) {
        // The password does not fit the newer keyset either, so it is simply wrong. Any other
        // failure to open is put down to the server's answer.
        if ((opened.error() == VaultErrorKind::WrongPassword)) {
            return std::unexpected(AccountErrorKind::WrongPassword{});
        }
        return std::unexpected(client_error_code(ClientError::InvalidResponse{}));
    }
    vault::wipe_key_material(*opened);

    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(locked_error());
    }
    // The newer-than-local decision was made against the earlier copy. If the row has moved since,
    // say from 7 to 8, writing `adopted` could replace a later keyset.
    if (guard->store().account().keyset_version != local.keyset_version) {
        platform::log_failure("vault error", "the account changed while its keyset was adopted");
        return std::unexpected(AccountErrorKind::Internal{});
    }
    if (auto applied = vault::apply_account_keyset(guard->store(), adopted); !applied) {
        return std::unexpected(vault_error_kind(applied.error()));
    }
    // Handed out only after the row is written, so the caller gets a key that opens what the store
    // now holds.
    return std::move(server_keys->unlock_key);
}

}  // namespace vorlamen::sync
