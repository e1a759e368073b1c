/*
 * Sends account-level requests to the server: setting the language, looking up places, sending
 * feedback, cancelling a recovery and purging an item. The work comes in pairs. One function takes
 * an ApiClient and a token, builds the JSON body and reports a ClientError; its partner takes the
 * AccountService and runs the first inside authorized, which supplies client and session and gives
 * an AccountErrorKind. Place answers are read through the field tables at the top. Purging also
 * changes the vault: pending changes leave the queue before the request is sent, and the outcome
 * decides what happens to them and to the local item.
 */
#include "sync/spaces/account_calls.h"

#include <utility>

#include "sync/client/answer.h"
#include "sync/client/record_reader.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace detail {
namespace {

// Every field a text that takes no null; the optional ones default to empty.
constexpr FieldSpec place_suggestion_fields[] = {
    field<&PlaceSuggestion::id>("id", required),
    field<&PlaceSuggestion::main>("main", required),
    refusing_null(field<&PlaceSuggestion::secondary>("secondary", optional)),
};
const RecordSpec place_suggestion_spec{"struct PlaceSuggestion", place_suggestion_fields,
                                       ArrayForm::Never};

// Each element is read through place_suggestion_spec, so that table has to stand above this one.
// The key itself is required: an answer without it fails the read and is not taken for an empty
// list of matches.
constexpr FieldSpec place_suggestions_fields[] = {
    list_field<&PlaceSuggestions::suggestions>("suggestions", place_suggestion_spec, required),
};
const RecordSpec place_suggestions_spec{"struct PlaceSuggestions", place_suggestions_fields,
                                        ArrayForm::Never};

// All seven parts may be missing, since addresses differ in what they have, but none may be null.
// An address of {} is accepted and leaves the parts at their defaults, while one with "city": null
// fails the read.
constexpr FieldSpec place_address_fields[] = {
    refusing_null(field<&PlaceAddress::line1>("line1", optional)),
    refusing_null(field<&PlaceAddress::district>("district", optional)),
    refusing_null(field<&PlaceAddress::city>("city", optional)),
    refusing_null(field<&PlaceAddress::region>("region", optional)),
    refusing_null(field<&PlaceAddress::postal_code>("postalCode", optional)),
    refusing_null(field<&PlaceAddress::country>("country", optional)),
    refusing_null(field<&PlaceAddress::country_code>("countryCode", optional)),
};
const RecordSpec place_address_spec{"struct PlaceAddress", place_address_fields, ArrayForm::Never};

// The address is required although nothing inside it is: the answer {"address": {}} is accepted,
// the answer {} is not.
constexpr FieldSpec place_address_response_fields[] = {
    record_field<&PlaceAddressResponse::address>("address", place_address_spec, required),
};
const RecordSpec place_address_response_spec{"struct PlaceAddressResponse",
                                             place_address_response_fields, ArrayForm::Never};

}  // namespace
}  // namespace detail

namespace {

using Json = nlohmann::ordered_json;

// Gives an authorized POST with its JSON body attached but not yet sent. If the request cannot be
// made, the error goes back as it came and no body is attached.
std::expected<Request, ClientError> post_request(const ApiClient& client, std::string_view path,
                                                 std::string_view token, const Json& body) {
    auto request = client.authorized_request(Method::Post, path, token);
    if (request) {
        request->json_body(body);
    }
    return request;
}

// Sends `request`; any 2xx is success and its body is dropped unread.
std::expected<void, ClientError> send_ignoring_body(const ApiClient& client, const Request& request,
                                                    std::stop_token cancel) {
    auto answer = detail::exchange(client, request, std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    return {};
}

// Posts the body and reads the answer as an R. R appears only in the return type, so callers must
// name it, and they must pass the spec written for that same R: RecordSpec carries no type, so the
// compiler does not notice a mismatched pair.
template <class R>
std::expected<R, ClientError> post_for_record(const ApiClient& client, std::string_view path,
                                              std::string_view token, const Json& body,
                                              const detail::RecordSpec& spec,
                                              std::stop_token cancel) {
    auto request = post_request(client, path, token, body);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return detail::send_for_record<R>(client, *request, spec, std::move(cancel));
}

}  // namespace

// --- language ----------------------------------------------------------------------------------

std::expected<void, ClientError> put_account_locale(const ApiClient& client, std::string_view token,
                                                    std::string_view locale,
                                                    std::stop_token cancel) {
    Json body = Json::object();
    body["locale"] = locale;
    // A successful answer carries JSON that callers have no use for, so only the error is passed
    // on.
    auto answer =
        send_json(client, Method::Put, "v1/account/locale", token, body, std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    return {};
}

// The locale is kept by value here and only read inside the lambda, so it is still whole if the
// lambda is run more than once.
std::expected<void, AccountErrorKind> set_locale(AccountService& service, std::string locale) {
    return authorized(service, [&](ApiClient client, const ServerSession& session) {
        return put_account_locale(client, session.token.view(), locale);
    });
}

// --- places ------------------------------------------------------------------------------------

std::expected<PlaceSuggestions, vault::ReadError> read_place_suggestions(std::string_view body) {
    // Uses the same spec as the request in suggest_places, so a body read on its own passes or
    // fails by the same field rules as one that comes from the server. A change to the spec
    // changes both.
    return detail::read_record<PlaceSuggestions>(body, detail::place_suggestions_spec);
}

std::expected<PlaceAddressResponse, vault::ReadError> read_place_address_response(
    std::string_view body) {
    return detail::read_record<PlaceAddressResponse>(body, detail::place_address_response_spec);
}

// The token authorizes the request, while session is just a text in the body. All three texts are
// sent as given, empty ones included, so nothing is checked before the request goes out.
std::expected<PlaceSuggestions, ClientError> suggest_places(
    const ApiClient& client, std::string_view token, std::string_view input,
    std::string_view session, std::string_view language, std::stop_token cancel) {
    Json body = Json::object();
    body["input"] = input;
    body["session"] = session;
    body["language"] = language;
    return post_for_record<PlaceSuggestions>(client, "v1/places/suggest", token, body,
                                             detail::place_suggestions_spec, std::move(cancel));
}

// Works like suggest_places but sends an id instead of typed input and reads a single address. The
// spec and the record type have to be changed together.
std::expected<PlaceAddressResponse, ClientError> place_address(
    const ApiClient& client, std::string_view token, std::string_view id, std::string_view session,
    std::string_view language, std::stop_token cancel) {
    Json body = Json::object();
    body["id"] = id;
    body["session"] = session;
    body["language"] = language;
    return post_for_record<PlaceAddressResponse>(client, "v1/places/address", token, body,
                                                 detail::place_address_response_spec,
                                                 std::move(cancel));
}

// Gives just the list, without the record around it. The lambda's parameter is called server
// because session already names the text that goes into the body; the two must not be mixed up.
std::expected<std::vector<PlaceSuggestion>, AccountErrorKind> suggest_places(
    AccountService& service, std::string input, std::string session, std::string language,
    std::stop_token cancel) {
    // The return type is spelled out because the two return statements give different types, an
    // unexpected error and a moved vector, from which a lambda cannot deduce one.
    return authorized(service,
                      [&](ApiClient client, const ServerSession& server)
                          -> std::expected<std::vector<PlaceSuggestion>, ClientError> {
                          // The stop token is copied, not moved, and the texts are passed as
                          // views. Nothing captured is used up, so a repeated run of the lambda
                          // would send the same request and could still be cancelled.
                          auto answer = suggest_places(client, server.token.view(), input, session,
                                                       language, cancel);
                          if (!answer) {
                              return std::unexpected(std::move(answer.error()));
                          }
                          // A member of a local object is not moved implicitly on return; without
                          // std::move the whole list would be copied.
                          return std::move(answer->suggestions);
                      });
}

std::expected<PlaceAddress, AccountErrorKind> place_address(AccountService& service, std::string id,
                                                            std::string session,
                                                            std::string language,
                                                            std::stop_token cancel) {
    return authorized(service,
                      [&](ApiClient client,
                          const ServerSession& server) -> std::expected<PlaceAddress, ClientError> {
                          auto answer = place_address(client, server.token.view(), id, session,
                                                      language, cancel);
                          if (!answer) {
                              return std::unexpected(std::move(answer.error()));
                          }
                          return std::move(answer->address);
                      });
}

// --- feedback ----------------------------------------------------------------------------------

std::expected<void, ClientError> send_feedback(const ApiClient& client, std::string_view token,
                                               const Feedback& feedback, std::stop_token cancel) {
    Json body = Json::object();
    body["description"] = feedback.description;
    body["appVersion"] = feedback.app_version;
    body["os"] = feedback.os;
    auto request = post_request(client, "v1/feedback", token, body);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    // The request is given away here, whereas send_ignoring_body only borrows it, so it must not
    // be used after this line. As with the other calls without a result, a successful answer is
    // dropped.
    auto answer = send_request(client, std::move(*request), std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    return {};
}

std::expected<void, AccountErrorKind> send_feedback(AccountService& service,
                                                    std::string description,
                                                    std::string app_version, std::string os) {
    // The texts are filled in by position, so their order must match the members of Feedback:
    // description, app version, os. The parameters are moved from and must not be read below; the
    // lambda reads the constant Feedback instead.
    const auto feedback = std::make_shared<const Feedback>(
        Feedback{std::move(description), std::move(app_version), std::move(os)});
    return authorized(service, [&](ApiClient client, const ServerSession& session) {
        return send_feedback(client, session.token.view(), *feedback);
    });
}

// --- cancelling a recovery ---------------------------------------------------------------------

std::expected<void, ClientError> cancel_recovery(const ApiClient& client, std::string_view token,
                                                 std::stop_token cancel) {
    // Path and token say everything, yet an empty object is sent as the body, because a
    // default-constructed Json would be written as null.
    auto request = post_request(client, "v1/account/recovery/cancel", token, Json::object());
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return send_ignoring_body(client, *request, std::move(cancel));
}

std::expected<void, AccountErrorKind> cancel_recovery(AccountService& service) {
    return authorized(service, [](ApiClient client, const ServerSession& session) {
        return cancel_recovery(client, session.token.view());
    });
}

// Brings the shown figures in line with the outcome of cancel_recovery. On success, or when the
// server answers not_found, the recovery disappears from the figures; after any other failure they
// stay as they are. A sync is asked for in every case, after the figures are set. The outcome
// returned is the adjusted one, so not_found comes back as success.
std::expected<void, AccountErrorKind> finish_cancel_recovery(
    std::expected<void, AccountErrorKind> outcome, SyncHooks& hooks) {
    if (!outcome) {
        const std::string* code = outcome.error().server_code();
        // The pointer is null when the error has no server code, so it is checked before it is
        // read. With not_found there is no recovery to cancel, which is the state the caller
        // wanted.
        if (code != nullptr && *code == "not_found") {
            outcome = {};
        }
    }
    if (outcome) {
        // Built field by field: GCC 12 at -O2 takes a copied and reset optional for uninitialised.
        const SyncFigures shown = hooks.figures();
        // When no recovery is shown there is nothing to clear and the hooks are not called.
        // Otherwise pending and last_synced are carried over from the same snapshot, since they
        // would fall back to their defaults in the new SyncFigures.
        if (shown.recovery) {
            hooks.set_figures(SyncFigures{.pending = shown.pending,
                                          .last_synced = shown.last_synced,
                                          .recovery = std::nullopt});
        }
    }
    hooks.sync_now();
    return outcome;
}

// --- purging an item ---------------------------------------------------------------------------

namespace {

// The pending changes a purge takes out while its request is under way.
constexpr vault::PendingChange::Kind purged_kinds[] = {
    vault::PendingChange::Kind::Content,
    vault::PendingChange::Kind::Trash,
    vault::PendingChange::Kind::Restore,
};

// The last member stays empty. Looking up, clearing and queueing again all use a change built
// here, so they name it in the same way.
vault::PendingChange change_of(vault::PendingChange::Kind kind, const vault::ItemId& item) {
    return vault::PendingChange{kind, item, {}};
}

// Takes the item's pending changes out in one transaction; gives the ones it took.
std::expected<std::vector<vault::PendingChange>, vault::VaultError> take_pending(
    vault::VaultStore& store, const vault::ItemId& item) {
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(std::move(transaction.error()));
    }
    std::vector<vault::PendingChange> taken;
    for (const auto kind : purged_kinds) {
        const vault::PendingChange change = change_of(kind, item);
        // Asked first so that taken lists only what was really queued; otherwise queue_again could
        // add a change the user never made. For an item with a queued edit and a queued trash, the
        // result is Content and Trash, without Restore.
        auto pending = vault::is_pending(store, change);
        if (!pending) {
            return std::unexpected(std::move(pending.error()));
        }
        if (*pending) {
            if (auto cleared = vault::clear_pending(store, change); !cleared) {
                return std::unexpected(std::move(cleared.error()));
            }
            taken.push_back(change);
        }
    }
    // The list is handed out only once the commit has succeeded, so the caller never holds changes
    // whose removal was not committed.
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(std::move(committed.error()));
    }
    return taken;
}

// Puts back what take_pending took, in the same order and within one transaction. An empty list is
// fine: the transaction is opened and committed with nothing in it.
std::expected<void, vault::VaultError> queue_again(vault::VaultStore& store,
                                                   const std::vector<vault::PendingChange>& taken) {
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(std::move(transaction.error()));
    }
    for (const vault::PendingChange& change : taken) {
        if (auto queued = vault::queue_pending_change(store.conn(), change); !queued) {
            return queued;
        }
    }
    return transaction->commit();
}

}  // namespace

// Works in three steps. Under the lock it looks for a server copy and takes out the pending
// changes; with the lock released it sends the request; under a new lock it settles the result.
// The vault is not held during the network call, so other work can use it, and the third step must
// not rely on anything read from the store in the first.
std::expected<void, ClientError> purge_item(const ApiClient& client, std::string_view token,
                                            SharedVault& vault, const vault::ItemId& item,
                                            std::stop_token cancel) {
    std::vector<vault::PendingChange> taken;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto server_copy = vault::read_server_item(guard->store(), item);
        // There are two levels here: the outer one says whether the read worked, the inner one
        // whether a server copy exists. A failed read must not pass for "never uploaded", or the
        // item would be deleted locally and stay on the server.
        if (!server_copy) {
            return std::unexpected(ClientError(std::move(server_copy.error())));
        }
        if (!*server_copy) {
            // Never uploaded: nothing on the server to purge.
            if (auto deleted = vault::delete_item_everywhere(guard->store(), item); !deleted) {
                return std::unexpected(ClientError(std::move(deleted.error())));
            }
            return {};
        }
        // This has to come before the request. An edit still in the queue could be uploaded after
        // the purge and bring the item back.
        auto took = take_pending(guard->store(), item);
        if (!took) {
            return std::unexpected(ClientError(std::move(took.error())));
        }
        taken = std::move(*took);
    }

    // Called on the spot and only once, which is why it may move the stop token out of the
    // enclosing function. Errors from building and from sending the request both end up in sent.
    auto sent = [&]() -> std::expected<void, ClientError> {
        auto request =
            post_request(client, "v1/items/" + item.to_string() + "/purge", token, Json::object());
        if (!request) {
            return std::unexpected(std::move(request.error()));
        }
        return send_ignoring_body(client, *request, std::move(cancel));
    }();
    // Set only if the server answered with an error; null after a success and also when no answer
    // came. It points into sent, so the error there must not be moved away while refusal is still
    // in use.
    const ClientError::Api* refusal = sent ? nullptr : sent.error().get_if<ClientError::Api>();
    const bool gone = refusal != nullptr && refusal->status == 404;

    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    // A 404 means the item is already gone from the server and counts as success: this block is
    // skipped and the local copy deleted. With a 403, the changes are queued again and the 403 is
    // returned. With no answer, the error is returned and the queue is left alone.
    if (!sent && !gone) {
        // Refused: the item goes on as before, its changes queued again. Without an answer the
        // server may have purged it, and a queued edit would bring it back: the changes stay out
        // until the user's purge is tried again.
        if (refusal != nullptr) {
            // If queueing fails, the caller gets the vault's error in place of the server's
            // refusal.
            if (auto queued = queue_again(guard->store(), taken); !queued) {
                return std::unexpected(ClientError(std::move(queued.error())));
            }
        }
        return std::unexpected(std::move(sent.error()));
    }
    // The local copy goes last. Deleted before the request, it would be missing after a refusal,
    // when the item has to go on as before.
    if (auto deleted = vault::delete_item_everywhere(guard->store(), item); !deleted) {
        return std::unexpected(ClientError(std::move(deleted.error())));
    }
    return {};
}

// The vault pointer is dereferenced without a check and must not be null. The item is captured by
// reference and has to stay valid until the call returns.
std::expected<void, AccountErrorKind> purge_item(AccountService& service,
                                                 std::shared_ptr<SharedVault> vault,
                                                 const vault::ItemId& item) {
    return authorized(service, [&](ApiClient client, const ServerSession& session) {
        return purge_item(client, session.token.view(), *vault, item);
    });
}

}  // namespace vorlamen::sync
