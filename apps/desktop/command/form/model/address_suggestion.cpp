/*
 * Moves received place texts into secret strings and zeroes the plain buffers they arrived in.
 */
#include "command/form/model/address_suggestion.h"

#include <sodium.h>

namespace vorlamen::command::form {

void wipe_received(std::string& text) noexcept {
    // Growing to the capacity brings bytes left by an earlier, longer text into range, and needs
    // no reallocation.
    text.resize(text.capacity());
    // Unlike a plain memset, this call is not optimized away.
    sodium_memzero(text.data(), text.size());
    text.clear();
}

void wipe_received(sync::PlaceAddress& address) noexcept {
    for (std::string* text : {&address.line1, &address.district, &address.city, &address.region,
                              &address.postal_code, &address.country, &address.country_code}) {
        wipe_received(*text);
    }
}

std::vector<AddressSuggestion> take_suggestions(std::vector<sync::PlaceSuggestion>&& received) {
    std::vector<AddressSuggestion> kept;
    kept.reserve(received.size());
    for (auto& suggestion : received) {
        // The secret strings must be built before the wipes, which leave their sources empty.
        kept.push_back({vault::SecretString(suggestion.id), vault::SecretString(suggestion.main),
                        vault::SecretString(suggestion.secondary)});
        wipe_received(suggestion.id);
        wipe_received(suggestion.main);
        wipe_received(suggestion.secondary);
    }
    received.clear();
    return kept;
}

}  // namespace vorlamen::command::form
