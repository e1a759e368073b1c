/*
 * Reacts to typing, focus and leaving of the form's inputs by updating the masks, the field
 * problems and the tags held in ItemForm. Leaving a field first tidies its text and then checks it
 * through a draft of the whole form, while a later edit drops the recorded problem.
 */
#include <algorithm>

#include "command/form/item_form.h"
#include "command/form/model/form_fields.h"
#include "command/form/model/typed_replacement.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::form {

using vault::FieldId;

std::string_view ItemForm::input_text(FieldId id) const {
    const auto found = inputs.find(id);
    return found != inputs.end() ? found->second.text.view() : std::string_view();
}

void ItemForm::field_changed(FieldId id) {
    invalid.erase(id);
    if (id == FieldId::Password) {
        // Once edited, the password no longer counts as generated, so field_left masks it again.
        generated.reset();
    }
}

void ItemForm::field_focused(FieldId id) {
    const auto found = inputs.find(id);
    if (found != inputs.end() && field_is_concealed(id)) {
        found->second.masked = false;
    }
}

void ItemForm::field_left(FieldId id) {
    const auto found = inputs.find(id);
    if (found == inputs.end()) {
        return;
    }
    if (field_is_concealed(id)) {
        // A password still marked as generated stays readable after focus leaves; the other
        // concealed fields are masked.
        found->second.masked = !(id == FieldId::Password && generated);
    }
    if (id == FieldId::Expiry) {
        // Runs before the status check, which reads the input's text again through current_draft.
        normalize_card_expiry();
    }
    if (id == FieldId::OneTimeCode || id == FieldId::Expiry || id == FieldId::ExpiresAt) {
        check_field_status(id);
    }
}

void ItemForm::normalize_card_expiry() {
    const auto found = inputs.find(FieldId::Expiry);
    if (found == inputs.end()) {
        return;
    }
    if (std::optional<vault::SecretString> shown =
            normalized_card_expiry(found->second.text.view())) {
        found->second.text = std::move(*shown);
    }
}

void ItemForm::check_field_status(FieldId id) {
    const vault::Draft draft = current_draft();
    if (const std::optional<vault::FieldProblem> problem = draft.field_status(id)) {
        invalid[id] = static_cast<std::uint8_t>(*problem);
    } else {
        invalid.erase(id);
    }
}

bool ItemForm::commit_tag_input() {
    if (!tag_input) {
        return false;
    }
    const std::string_view typed = vault::trim(tag_input->text.view());
    if (!typed.empty() &&
        std::ranges::none_of(tags, [&](const vault::SecretString& own) { return own == typed; })) {
        // typed is a view into tag_input's text, so the tag is stored before the input is closed.
        // A blank or already listed tag adds nothing, yet the call still returns true.
        tags.emplace_back(typed);
    }
    close_tag_input();
    return true;
}

}  // namespace vorlamen::command::form
