/*
 * Works out which known addresses the user name and e-mail inputs offer, and applies edits, focus,
 * arrow keys, picks and Escape to the caller's `EmailSuggestionState`. No list is kept: a step
 * that needs one asks `email_matches` again, so an index counts only against the text the field
 * holds at that moment.
 */
#include "command/form/email_list.h"

#include "command/form/model/list_moves.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::form {

namespace {

bool is_email_field(vault::FieldId field) noexcept {
    return field == vault::FieldId::Username || field == vault::FieldId::Email;
}

}  // namespace

std::vector<std::size_t> email_matches(const EmailSuggestionState& state, const EmailFields& fields,
                                       vault::FieldId field) {
    if (!is_email_field(field) || state.dismissed) {
        return {};
    }
    return matching_emails(fields.known_emails(), fields.text(field).value_or(std::string_view()));
}

void email_field_edited(EmailSuggestionState& state, const EmailFields& fields,
                        vault::FieldId field) {
    if (!is_email_field(field)) {
        return;
    }
    state.dismissed = false;
    // A field without an input reads as empty text, so the list closes here too.
    state.open = !vault::is_blank(fields.text(field).value_or(std::string_view()));
    state.choice = 0;
}

void email_field_focused(EmailSuggestionState& state) {
    state.dismissed = false;
    state.open = false;
}

bool move_email_highlight(EmailSuggestionState& state, EmailFields& fields, vault::FieldId field,
                          int step) {
    // The match count is 0 for another field and while dismissed.
    const auto moved = move_email_choice(state.open, state.choice, step,
                                         email_matches(state, fields, field).size());
    if (!moved) {
        return false;
    }
    state.choice = *moved;
    state.open = true;
    fields.render();
    return true;
}

void pick_email_suggestion(EmailSuggestionState& state, EmailFields& fields, std::size_t index) {
    const auto field = fields.focused_email_field();
    if (!field) {
        return;
    }
    // The matches are positions in the known addresses, so a pick goes through two lookups: with
    // matches {4, 9}, index 1 takes entry 9.
    const auto matches = email_matches(state, fields, *field);
    if (index >= matches.size()) {
        return;
    }
    const vault::SecretString address = fields.known_emails().entries()[matches[index]].address;
    fields.set_text(*field, address.view());
    // The write raises no change event of its own, so the form's change step runs here.
    fields.field_changed(*field);
    fields.clear_invalid(*field);
    state.open = false;
    fields.render();
}

bool dismiss_email_suggestions(EmailSuggestionState& state, EmailFields& fields) {
    const auto field = fields.focused_email_field();
    // Asked before `dismissed` is set, because a dismissed list has no matches; a second call in a
    // row therefore returns false.
    if (!field || email_matches(state, fields, *field).empty()) {
        return false;
    }
    state.dismissed = true;
    state.open = false;
    fields.render();
    return true;
}

}  // namespace vorlamen::command::form
