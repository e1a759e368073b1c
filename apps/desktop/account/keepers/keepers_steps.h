#pragma once

// Changing who has access to an item: a person added by address (or given another level), a
// person's access removed, a group or space granted (or given another level), a group's or
// space's access removed, and leaving an item someone shared with the account. Each step runs
// with the client and session `authorized` hands it and holds the vault's lock only around its
// local reads, never across a request. A step ends with the PUT or DELETE of the grant and gives
// the server's answer; `give_keepers_access_call` builds the view from it as a trailing step of
// its own, so that a 401 "unauthorized" after a change the server took never sends it again.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "account/keepers/keeper_calls.h"
#include "sync/account/account_error.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/item_access.h"
#include "sync/records/shared_vault.h"
#include "sync/sharing/item_sharing.h"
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
// address without an account is the look-up's 404 "not_found") and the item shared with them;
// the list the grant was answered with.
[[nodiscard]] std::expected<sync::AccessListJson, sync::ClientError> add_keeper_by_email(
    const sync::ApiClient& client, const sync::ServerSession& session, sync::SharedVault& vault,
    const vault::ItemId& item_id, std::string_view email, vault::ItemPermission level);

// Grants a group or space (`type`, `circle_id`) `level`: an item with no server copy gets one
// sync round first; still none afterwards is Api {409, "not_synced"} with nothing sent. One
// grant is sent; the list it was answered with.
[[nodiscard]] std::expected<sync::AccessListJson, sync::ClientError> share_with_circle(
    const sync::ApiClient& client, const sync::ServerSession& session, sync::SharedVault& vault,
    const vault::ItemId& item_id, sync::GranteeType type, const vault::IdBytes& circle_id,
    vault::ItemPermission level);

// Removes a group's or space's grant; nothing is granted again. An answer without an access list
// is InvalidResponse (the grant is gone all the same); otherwise the list.
[[nodiscard]] std::expected<sync::AccessListJson, sync::ClientError> revoke_circle_access(
    const sync::ApiClient& client, const sync::ServerSession& session, const vault::ItemId& item_id,
    sync::GranteeType type, const vault::IdBytes& circle_id);

// Removes one grant (`sync::delete_item_grant`): a keeper's, a person's, or the account's own
// when it leaves the item; the list the server answered with, if it sent one.
// `sync::finish_item_revoke` makes the view of it, or takes the item off this device when the
// grant was the account's own.
[[nodiscard]] std::expected<std::optional<sync::AccessListJson>, sync::ClientError> remove_keeper(
    const sync::ApiClient& client, const sync::ServerSession& session, const vault::ItemId& item_id,
    sync::GranteeType type, const vault::IdBytes& grantee_id);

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

// The step of `change` under `authorized`'s two-step form, then the item's view after it as the
// trailing step: a 401 "unauthorized" while the view is built repeats only that. The step's
// error, or the view's (the change then stands on the server).
[[nodiscard]] std::expected<sync::ItemAccess, sync::AccountErrorKind> give_keepers_access_call(
    const KeepersContext& context, KeepersChange change);

}  // namespace vorlamen::account::keepers
