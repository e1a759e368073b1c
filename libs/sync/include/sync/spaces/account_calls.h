#pragma once

// The small signed-in calls of the account: its language, the places lookup of the address form,
// feedback, cancelling an account recovery and deleting an item for good. Each comes as the
// client call (a `const ApiClient&`, the session token and a stop token, as every call) and as
// the account operation that runs it under `authorized`; the operations block and are run on the
// account service's run time.
//
// Places leave end-to-end encryption by design: the server answers them from an outside maps
// service. Only the typed text, the lookup session and the language (or the chosen id) are sent,
// and no input, suggestion or address is ever logged.

#include <expected>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/sync_task.h"
#include "vault/base/item_id.h"
#include "vault/base/read_error.h"

namespace vorlamen::sync {

// --- language ----------------------------------------------------------------------------------

// PUT "v1/account/locale" {"locale"}; a 2xx body is read as JSON and dropped (`send_request`).
[[nodiscard]] std::expected<void, ClientError> put_account_locale(const ApiClient& client,
                                                                  std::string_view token,
                                                                  std::string_view locale,
                                                                  std::stop_token cancel = {});
// `put_account_locale` under `authorized`; "en" or "pt-BR".
[[nodiscard]] std::expected<void, AccountErrorKind> set_locale(AccountService& service,
                                                               std::string locale);

// --- places ------------------------------------------------------------------------------------
// Records of the answers: objects only, every field a string (null refused), a known key twice
// or text after the value refused, unknown keys skipped.

// {"id", "main", "secondary"}: "id" and "main" required, "secondary" empty when absent.
struct PlaceSuggestion {
    std::string id;
    std::string main;
    std::string secondary;
    friend bool operator==(const PlaceSuggestion&, const PlaceSuggestion&) = default;
};
// {"suggestions": [...]}, required, in the server's order and of any length.
struct PlaceSuggestions {
    std::vector<PlaceSuggestion> suggestions;
};
// Seven texts, each empty when absent.
struct PlaceAddress {
    std::string line1;
    std::string district;
    std::string city;
    std::string region;
    std::string postal_code;  // "postalCode"
    std::string country;
    std::string country_code;  // "countryCode"
    friend bool operator==(const PlaceAddress&, const PlaceAddress&) = default;
};
// {"address": {...}}, required.
struct PlaceAddressResponse {
    PlaceAddress address;
};

[[nodiscard]] std::expected<PlaceSuggestions, vault::ReadError> read_place_suggestions(
    std::string_view body);
[[nodiscard]] std::expected<PlaceAddressResponse, vault::ReadError> read_place_address_response(
    std::string_view body);

// POST "v1/places/suggest" {"input", "session", "language"}, the input exactly as typed. 204 or
// an answer that does not read is `InvalidResponse`.
[[nodiscard]] std::expected<PlaceSuggestions, ClientError> suggest_places(
    const ApiClient& client, std::string_view token, std::string_view input,
    std::string_view session, std::string_view language, std::stop_token cancel = {});
// POST "v1/places/address" {"id", "session", "language"}; as above.
[[nodiscard]] std::expected<PlaceAddressResponse, ClientError> place_address(
    const ApiClient& client, std::string_view token, std::string_view id, std::string_view session,
    std::string_view language, std::stop_token cancel = {});

// The calls under `authorized`, each sending the same texts on its second attempt. `cancel` is
// handed to both attempts, so a lookup the form dropped ends without its answer being read.
[[nodiscard]] std::expected<std::vector<PlaceSuggestion>, AccountErrorKind> suggest_places(
    AccountService& service, std::string input, std::string session, std::string language,
    std::stop_token cancel = {});
[[nodiscard]] std::expected<PlaceAddress, AccountErrorKind> place_address(
    AccountService& service, std::string id, std::string session, std::string language,
    std::stop_token cancel = {});

// --- feedback ----------------------------------------------------------------------------------

// What a feedback carries, shared by the attempts of one sending.
struct Feedback {
    std::string description;
    std::string app_version;
    std::string os;
};

// POST "v1/feedback" {"description", "appVersion", "os"}: 204, or a 2xx body that is any JSON
// value, is success; an empty 200 is `InvalidResponse` (`send_request`).
[[nodiscard]] std::expected<void, ClientError> send_feedback(const ApiClient& client,
                                                             std::string_view token,
                                                             const Feedback& feedback,
                                                             std::stop_token cancel = {});
[[nodiscard]] std::expected<void, AccountErrorKind> send_feedback(AccountService& service,
                                                                  std::string description,
                                                                  std::string app_version,
                                                                  std::string os);

// --- cancelling a recovery ---------------------------------------------------------------------

// POST "v1/account/recovery/cancel" {}: any 2xx is success and its body is not read.
[[nodiscard]] std::expected<void, ClientError> cancel_recovery(const ApiClient& client,
                                                               std::string_view token,
                                                               std::stop_token cancel = {});
[[nodiscard]] std::expected<void, AccountErrorKind> cancel_recovery(AccountService& service);
// Applies a cancel's outcome where results are delivered: Server("not_found") (nothing pending
// any more) counts as success; a success drops the pending recovery from the shown figures; a
// round is asked for whatever the outcome. Gives the outcome after that rewrite.
[[nodiscard]] std::expected<void, AccountErrorKind> finish_cancel_recovery(
    std::expected<void, AccountErrorKind> outcome, SyncHooks& hooks);

// --- purging an item ---------------------------------------------------------------------------

// Deletes an item for good. An item the server never had (no local server copy) is deleted
// locally with no request. Otherwise, in one transaction, the item's pending content, trash and
// restore changes are taken out (so that no later push re-creates it), then POST
// "v1/items/<id>/purge" {} is sent with the lock released: any 2xx, or 404 (the server no longer
// has it), is accepted and the item is deleted everywhere locally; another refusal queues the
// taken changes again and is the error; no answer is the error with the changes left out (the
// server may have purged the item, and a queued edit would re-create it). A local deletion that
// fails after the server accepted leaves no pending change behind: the next pull's removal clears
// what is left.
[[nodiscard]] std::expected<void, ClientError> purge_item(const ApiClient& client,
                                                          std::string_view token,
                                                          SharedVault& vault,
                                                          const vault::ItemId& item,
                                                          std::stop_token cancel = {});
// `purge_item` under `authorized`; a 401 "unauthorized" runs it once more from the start.
[[nodiscard]] std::expected<void, AccountErrorKind> purge_item(AccountService& service,
                                                               std::shared_ptr<SharedVault> vault,
                                                               const vault::ItemId& item);

}  // namespace vorlamen::sync
