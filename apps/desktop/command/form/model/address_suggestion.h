#pragma once

#include <string>
#include <vector>

#include "sync/spaces/account_calls.h"
#include "vault/base/secret.h"

namespace vorlamen::command::form {

// One suggestion of the address list, held as secret texts because it echoes what was typed
// into an identity.
struct AddressSuggestion {
    vault::SecretString id;  // handed back unchanged for the address
    vault::SecretString main;
    vault::SecretString secondary;  // may be empty
};

// The received suggestions as the form keeps them, in the order received; the received
// strings are overwritten before they go.
[[nodiscard]] std::vector<AddressSuggestion> take_suggestions(
    std::vector<sync::PlaceSuggestion>&& received);

// Overwrites a received text with zeros over its whole capacity and empties it.
void wipe_received(std::string& text) noexcept;
// Every text of a received address, so.
void wipe_received(sync::PlaceAddress& address) noexcept;

}  // namespace vorlamen::command::form
