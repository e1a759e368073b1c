#pragma once

// The e-mail suggestions of the user name and e-mail inputs: when the list opens, moves, is
// dismissed and picked. The state lives in the form; the form lends its inputs through
// `EmailFields`.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "command/form/model/email_suggestions.h"
#include "vault/draft/draft.h"

namespace vorlamen::command::form {

struct EmailSuggestionState {
    bool open = false;       // a row is highlighted and Enter picks it
    std::size_t choice = 0;  // the highlighted row
    bool dismissed = false;  // Escape or a generated password hid the list until the next edit
};

// What the e-mail steps need of the form.
class EmailFields {
  public:
    virtual ~EmailFields() = default;
    // 0 or 13 when that input has the window's focus (0 looked at first), else nothing.
    [[nodiscard]] virtual std::optional<vault::FieldId> focused_email_field() const = 0;
    [[nodiscard]] virtual std::optional<std::string_view> text(vault::FieldId field) const = 0;
    // The form's own write, which raises no change event.
    virtual void set_text(vault::FieldId field, std::string_view text) = 0;
    // The form's field-change step for a text the form wrote itself.
    virtual void field_changed(vault::FieldId field) = 0;
    virtual void clear_invalid(vault::FieldId field) = 0;
    [[nodiscard]] virtual const KnownEmails& known_emails() const = 0;
    virtual void render() = 0;
};

// The positions in the known addresses that the list of `field` offers: none for another field
// or while dismissed.
[[nodiscard]] std::vector<std::size_t> email_matches(const EmailSuggestionState& state,
                                                     const EmailFields& fields,
                                                     vault::FieldId field);

// The user edited the user name or e-mail: the dismissal ends, the list opens when the trimmed
// text is not blank, on its first row.
void email_field_edited(EmailSuggestionState& state, const EmailFields& fields,
                        vault::FieldId field);
// Focusing either input ends the dismissal and closes the list until the next edit.
void email_field_focused(EmailSuggestionState& state);

// Down (+1) or up (-1) on `field` while it has suggestions: moves or opens the highlight and
// re-renders; false (the key goes on to the input) when there are none.
[[nodiscard]] bool move_email_highlight(EmailSuggestionState& state, EmailFields& fields,
                                        vault::FieldId field, int step);

// Writes the suggestion at `index` into the focused e-mail field and closes the list; outside
// the list, or with neither field focused, nothing happens.
void pick_email_suggestion(EmailSuggestionState& state, EmailFields& fields, std::size_t index);

// Escape while the focused field has suggestions: hides the list until the next edit; true
// when it did.
[[nodiscard]] bool dismiss_email_suggestions(EmailSuggestionState& state, EmailFields& fields);

}  // namespace vorlamen::command::form
