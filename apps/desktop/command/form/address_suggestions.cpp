/*
 * Turns typing in the first address line into a delayed place lookup, and a picked suggestion into
 * writes to the address rows. The single task slot state.lookup holds the pause, then the request,
 * then a pick's details request, so starting one step drops the step before it. Answers arrive as
 * callbacks tied to the rows' owner and end in a render.
 */
#include "command/form/address_suggestions.h"

#include <memory>

#include "command/form/model/address_fill.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::form {

namespace {

// Steps by the length of each decoded code point, so "Straße" counts as 6 although it takes 7
// bytes.
std::size_t code_points(std::string_view utf8) noexcept {
    std::size_t count = 0;
    for (std::size_t at = 0; at < utf8.size(); ++count) {
        at += vault::code_point_at(utf8, at).length;
    }
    return count;
}

// The text of line 1 now, byte for byte, or "" when the form has no such input.
std::string_view line_one(const AddressRows& rows) {
    return rows.text(vault::FieldId::AddressLine1).value_or(std::string_view());
}

// The suggestion lookup's second half: ask, then apply the answer while line 1 still reads q.
void start_address_lookup(AddressSuggestionState& state, AddressRows& rows, PlaceLookup& places,
                          std::shared_ptr<vault::SecretString> query) {
    // The query is a by-value shared_ptr, so it outlives the timer task that the assignment to
    // state.lookup replaces.
    auto call = places.suggest(*query, rows.places_session());
    state.lookup = std::move(call).then(
        rows.owner(), [&state, &rows, query](framework::TaskResult<PlaceSuggestionsResult> got) {
            // A failed request counts as no suggestions; nothing is logged.
            std::vector<sync::PlaceSuggestion> received;
            if (got && *got) {
                received = std::move(**got);
            }
            auto kept = take_suggestions(std::move(received));
            // An answer for "10 Main" is dropped once the line reads "10 Main S". This also covers
            // the form's own writes, which raise no change event and so cancel nothing.
            if (line_one(rows) != query->view()) {
                return;
            }
            state.suggestions = std::move(kept);
            // The old choice could lie past the end of the new list.
            state.choice = 0;
            rows.render();
        });
}

}  // namespace

void on_address_line_edited(AddressSuggestionState& state, AddressRows& rows,
                            const AddressLookupServices& services, std::string_view text) {
    if (state.filling) {
        return;
    }
    if (code_points(vault::trim(text)) < address_lookup_min_chars) {
        clear_address_suggestions(state, rows);
        return;
    }
    // The typed line leaves the device only for a lookup the user's own typing starts.
    if (services.places == nullptr || rows.places_session().empty()) {
        // A waiting lookup is dropped, but suggestions already on show stay.
        state.lookup = {};
        return;
    }
    auto query = std::make_shared<vault::SecretString>(text);
    PlaceLookup* places = services.places;
    state.lookup = services.scheduler.after(
        address_lookup_delay, rows.owner(),
        [&state, &rows, places, query] { start_address_lookup(state, rows, *places, query); });
}

void clear_address_suggestions(AddressSuggestionState& state, AddressRows& rows) {
    state.lookup = {};
    if (!state.suggestions.empty()) {
        state.suggestions.clear();
        rows.render();
    }
}

bool address_key_down(AddressSuggestionState& state, AddressRows& rows, int key,
                      Qt::KeyboardModifiers modifiers) {
    const std::size_t n = state.suggestions.size();
    // The keypad flag is masked out because some platforms set it on ordinary arrow keys.
    if (n == 0 || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    if (key == Qt::Key_Down) {
        // With 5 suggestions, Down from 4 gives 0, and Up from 0 gives (0 + 5 - 1) % 5 = 4. Adding
        // n first keeps the unsigned value from going below zero.
        state.choice = (state.choice % n + 1) % n;
    } else if (key == Qt::Key_Up) {
        state.choice = (state.choice % n + n - 1) % n;
    } else {
        return false;
    }
    rows.render();
    return true;
}

void pick_address_suggestion(AddressSuggestionState& state, AddressRows& rows,
                             const AddressLookupServices& services, std::size_t index) {
    if (index >= state.suggestions.size()) {
        return;
    }
    // The id and the session are copied before the steps below clear the list and replace the
    // token they come from.
    const vault::SecretString id = state.suggestions[index].id;
    const std::string old_session(rows.places_session());
    rows.renew_places_session();
    state.suggestions.clear();
    if (services.places == nullptr) {
        state.lookup = {};
        rows.render();
        return;
    }
    auto call = services.places->address(id.view(), old_session);
    state.lookup = std::move(call).then(
        rows.owner(), [&state, &rows](framework::TaskResult<PlaceAddressResult> got) {
            if (!got || !*got) {
                return;  // a failed or refused request leaves the rows as they are
            }
            fill_address_fields(state, rows, **got);
            // The wipe comes last because the fill still reads the received address.
            wipe_received(**got);
        });
    rows.render();
}

void fill_address_fields(AddressSuggestionState& state, AddressRows& rows,
                         const sync::PlaceAddress& address) {
    state.filling = true;
    std::array<std::optional<std::string_view>, 6> current;
    for (std::size_t i = 0; i < address_fields.size(); ++i) {
        current[i] = rows.text(address_fields[i]);
    }
    // The plan is computed once, before the first write, from the current texts and what the
    // previous pick wrote.
    for (const AddressWrite& write : address_fill_plan(current, state.filled, address)) {
        rows.set_text(write.field, write.value);
        state.filled[write.field] = vault::SecretString(write.value);
    }
    state.filling = false;
    rows.render();
}

}  // namespace vorlamen::command::form
