#pragma once

// The push of one pending item change. Each call takes the vault's lock only around local work,
// never across a request.

#include <expected>
#include <optional>
#include <stop_token>
#include <variant>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/engine/record_push.h"
#include "sync/records/item_json.h"
#include "sync/records/shared_vault.h"
#include "vault/store/pending.h"

namespace vorlamen::sync {

// How the server took an item push: accepted with the item it now holds, or refused because it
// holds another version of that id (with that version when the caller may read it).
struct PushAnswer {
    struct Accepted {
        ItemJson item;
        friend bool operator==(const Accepted&, const Accepted&) = default;
    };
    struct Conflict {
        std::optional<ItemJson> item;
        friend bool operator==(const Conflict&, const Conflict&) = default;
    };
    std::variant<Accepted, Conflict> value;
    friend bool operator==(const PushAnswer&, const PushAnswer&) = default;
};

// Sends one item push (PUT v1/items/<id> or POST …/rekey) and sorts its answer. A 2xx body must
// be an `ItemResponse` (`InvalidResponse` otherwise, an empty body or 204 included). A 409 body
// must be JSON (`InvalidResponse` otherwise); JSON that is not a `ConflictJson` is
// Api {409, "conflict"}; "item_exists" and "version_conflict" are a `Conflict`, with "item" when
// it is there, and any other code is Api {409, code}. Another status is `Api` with the code of
// its error body; no answer is `Network`. The item is not checked here. A refusal's body is read
// whole only from a request built with `allow_large_conflict` (else one above the error-body cap
// is `InvalidResponse`).
[[nodiscard]] std::expected<PushAnswer, ClientError> push_item_content(const ApiClient& client,
                                                                       const Request& request,
                                                                       std::stop_token cancel = {});

// Pushes a pending "trash" (DELETE v1/items/<id>) or "restore" (POST v1/items/<id>/restore with
// {}) change. Nothing is sent, and the change stays pending, while the item has no server copy
// (its content goes first). True once the server's answer passed its checks and was stored as the
// server copy (applied only when the old copy was applied at the same version) and the change was
// removed at the generation sent. A 404 removes the change whatever its generation and gives false.
// Errors: the request's own, InvalidResponse for an answer that fails its checks, Vault for store
// failures.
[[nodiscard]] std::expected<bool, ClientError> push_trash_or_restore(
    SharedVault& vault, const PushContext& context, const vault::PendingEntry& change);

}  // namespace vorlamen::sync
