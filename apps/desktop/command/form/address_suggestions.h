#pragma once

// The address list of the identity's line 1: the delayed lookup while the user types, the keys
// and picks of the list, and the fill of the address rows from a picked suggestion. The state
// lives in the form; the form lends what the steps need through `AddressRows`.

#include <QObject>

#include <Qt>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/place_lookup.h"
#include "command/form/model/address_suggestion.h"
#include "framework/foreground_task.h"
#include "framework/scheduler.h"
#include "vault/base/secret.h"
#include "vault/draft/draft.h"

namespace vorlamen::command::form {

// The pause after the last change of line 1 before a lookup is sent.
inline constexpr std::chrono::milliseconds address_lookup_delay{300};
// The shortest trimmed line 1, in code points, that is looked up.
inline constexpr std::size_t address_lookup_min_chars = 4;

struct AddressSuggestionState {
    std::vector<AddressSuggestion> suggestions;
    // Idle, the waiting or running suggestion lookup, or the details request of a pick; dropping
    // it stops its call.
    framework::ForegroundTask lookup;
    std::size_t choice = 0;
    // What the last pick wrote into each address field.
    std::map<vault::FieldId, vault::SecretString> filled;
    // Set while a pick writes the rows, so that line 1's change starts no lookup.
    bool filling = false;
};

// What the address steps need of the form.
class AddressRows {
  public:
    virtual ~AddressRows() = default;
    // The text of the field's input, or nothing when the form has none.
    [[nodiscard]] virtual std::optional<std::string_view> text(vault::FieldId field) const = 0;
    // The form's own write of an input's text, which raises no change event.
    virtual void set_text(vault::FieldId field, std::string_view text) = 0;
    // The places session token; empty when none could be made.
    [[nodiscard]] virtual std::string_view places_session() const = 0;
    // Replaces the token with a fresh one (the form's token step).
    virtual void renew_places_session() = 0;
    virtual void render() = 0;
    // The object the lookup tasks live with: they go with it.
    [[nodiscard]] virtual QObject* owner() = 0;
};

// What the address steps use of the program: its timers and the `Places` lookup (none when the
// global is absent).
struct AddressLookupServices {
    framework::Scheduler& scheduler;
    PlaceLookup* places;
};

// Line 1 was edited by the user to `text`: a text of at least four code points after trimming
// starts a lookup of the untrimmed text after the pause (replacing one already waiting or
// running); a shorter one clears the list. Nothing while a pick fills the rows, and nothing is
// asked without a places session or the lookup.
void on_address_line_edited(AddressSuggestionState& state, AddressRows& rows,
                            const AddressLookupServices& services, std::string_view text);

// Drops the running lookup (stopping its call) and, when the list has entries, empties it and
// re-renders.
void clear_address_suggestions(AddressSuggestionState& state, AddressRows& rows);

// Up and down without modifiers move the highlight over a non-empty list with wrap-around and
// re-render; true when the key was taken. Every other key goes on to the input.
[[nodiscard]] bool address_key_down(AddressSuggestionState& state, AddressRows& rows, int key,
                                    Qt::KeyboardModifiers modifiers);

// Takes the suggestion at `index` of the current list (an index outside it does nothing): the
// list empties at once, the details are asked with the old session while the form takes a new
// one, and the address fills the rows when it arrives.
void pick_address_suggestion(AddressSuggestionState& state, AddressRows& rows,
                             const AddressLookupServices& services, std::size_t index);

// Writes a fetched address into the rows by `address_fill_plan`, recording each write.
void fill_address_fields(AddressSuggestionState& state, AddressRows& rows,
                         const sync::PlaceAddress& address);

}  // namespace vorlamen::command::form
