#pragma once

// Changing who has access to an item: a person added by address (or given another level), a
// person's access removed, a group or space granted (or given another level), a group's or
// space's access removed, and leaving an item someone shared with the account. Each step runs
// with the client and session `authorized` hands it and holds the vault's lock only around its
// local reads, never across a request; `give_keepers_access_call` runs one under `authorized`.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "account/keepers/keeper_calls.h"
#include "sync/account_error.h"
#include "sync/api_client.h"
#include "sync/client_error.h"
#include "sync/item_access.h"
#include "sync/item_sharing.h"
#include "sync/shared_vault.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::account::keepers {

// The server-row check: reads the item's server copy under the vault's lock; an item the server
// never had gets one sync round (its report dropped). The store's or the round's error.
[[nodiscard]] std::expected<void, sync::ClientError> ensure_server_row(
    const sync::ApiClient& client, const sync::ServerSession& session, sync::SharedVault& vault,
    const vault::ItemId& item_id);

// Adds a person by address at `level`: an item with no server copy gets one sync round first
// (its failure ends the step, nothing shared), then the person is looked up and remembered (an
// address without an account is the look-up's 404 "not_found") and the item shared with them.
[[nodiscard]] std::expected<sync::ItemAccess, sync::ClientError> add_keeper_by_email(
    const sync::ApiClient& client, const sync::ServerSession& session, sync::SharedVault& vault,
    const vault::ItemId& item_id, std::string_view email, vault::ItemPermission level);

// Grants a group or space (`type`, `circle_id`) `level`: an item with no server copy gets one
// sync round first; still none afterwards is Api {409, "not_synced"} with nothing sent. One
// grant is sent.
[[nodiscard]] std::expected<sync::ItemAccess, sync::ClientError> share_with_circle(
    const sync::ApiClient& client, const sync::ServerSession& session, sync::SharedVault& vault,
    const vault::ItemId& item_id, sync::GranteeType type, const vault::IdBytes& circle_id,
    vault::ItemPermission level);

// Removes a group's or space's grant; nothing is granted again. An answer without an access list
// is InvalidResponse; otherwise the view of the list.
[[nodiscard]] std::expected<sync::ItemAccess, sync::ClientError> revoke_circle_access(
    const sync::ApiClient& client, const sync::ServerSession& session, sync::SharedVault& vault,
    const vault::ItemId& item_id, sync::GranteeType type, const vault::IdBytes& circle_id);

// Removes one grant (`sync::revoke_item_share`): a keeper's, a person's, or the account's own
// when it leaves the item (which then goes from this device).
[[nodiscard]] std::expected<sync::ItemAccess, sync::ClientError> remove_keeper(
    const sync::ApiClient& client, const sync::ServerSession& session, sync::SharedVault& vault,
    const vault::ItemId& item_id, sync::GranteeType type, const vault::IdBytes& grantee_id);

// The changes of access, as the share and keep sheets ask for them. Never renumber.
enum class KeepersChangeKind : std::uint8_t {
    AddByEmail = 0,    // `email` at `level`
    RemovePerson = 1,  // the user `grantee_id`
    ShareCircle = 2,   // the group or space `grantee_type`, `grantee_id` at `level`
    RevokeCircle = 3,  // the group or space `grantee_type`, `grantee_id`
    Leave = 4,         // the grant `grantee_type`, `grantee_id` the account holds the item by
};

struct KeepersChange {
    KeepersChangeKind kind = KeepersChangeKind::AddByEmail;
    vault::ItemId item;
    std::string email;  // AddByEmail only; never logged
    sync::GranteeType grantee_type = sync::GranteeType::User;
    vault::IdBytes grantee_id{};
    vault::ItemPermission level = vault::ItemPermission::View;
};

// The step of `change` under `authorized`; the item's view after it.
[[nodiscard]] std::expected<sync::ItemAccess, sync::AccountErrorKind> give_keepers_access_call(
    const KeepersContext& context, KeepersChange change);

}  // namespace vorlamen::account::keepers
