/*
 * Turns a vault draft into editable inputs and back, and answers questions about them: unsaved
 * changes, tab order and the input behind a key. build_fields fills the inputs and ends by taking
 * current_draft as the baseline, against which has_unsaved_changes later compares the live state.
 * The rows of stored passkeys and sign-ins come from load_item and are part of that draft, so they
 * need to be in place before build_fields takes the baseline. Focus moves are recorded in
 * pending_focus and not carried out here.
 */
#include "command/form/item_form.h"

#include <algorithm>

#include "base/i18n/locale.h"
#include "base/i18n/region.h"
#include "base/i18n/translate.h"
#include "command/form/form_suggestion_cache.h"
#include "command/form/model/field_labels.h"
#include "command/form/model/places_token.h"
#include "sync/keys/circle_entries.h"
#include "vault/base/unicode.h"
#include "vault/draft/form_rows.h"
#include "vault/draft/sign_ins.h"

namespace vorlamen::command::form {

using vault::FieldId;

namespace {

std::string placeholder_text(std::optional<std::string_view> key) {
    return key ? i18n::translate_text_key(*key) : std::string();
}

}  // namespace

vault::DraftLocale draft_locale() {
    // Dates are day first in Portuguese and year first otherwise. The drafts made here and
    // has_unsaved_changes both take their locale from this function, so they agree on it.
    return {i18n::default_region(), i18n::current_locale_is_portuguese()
                                        ? vault::DateStyle::DayFirst
                                        : vault::DateStyle::YearFirst};
}

std::vector<SpaceChoice> save_in_choices(std::span<const sync::SpaceEntry> spaces) {
    std::vector<SpaceChoice> choices;
    for (const sync::SpaceEntry& space : spaces) {
        // A space is offered to its members and also to whoever can manage its keys, so an entry
        // with another role still appears when can_manage_keys is set.
        if (space.role == vault::SpaceRole::Member || space.can_manage_keys) {
            choices.push_back({space.id, space.name});
        }
    }
    return choices;
}

// placeholder_key is stored next to the translated text so that translate_placeholders can look
// the text up again; without a key both stay empty.
FormInput make_field_input(std::string_view text, std::optional<std::string_view> placeholder_key,
                           bool concealed, InputKey key) {
    return FormInput{vault::SecretString(text), placeholder_text(placeholder_key), concealed, key,
                     std::string(placeholder_key.value_or(std::string_view()))};
}

CustomFieldRow make_custom_field_inputs(ItemForm& form, const vault::DraftField& field) {
    // Custom fields and websites draw from the same counter: with next_site_id at 4, a new custom
    // field becomes row 5 and a website built next row 6. Name and value share the row number and
    // are told apart by the kind of key.
    const std::uint32_t row = ++form.next_site_id;
    return CustomFieldRow{
        make_field_input(field.label.view(), "form.customName", false, InputKey::custom_name(row)),
        make_field_input(field.value.view(), "form.customValue", field.concealed,
                         InputKey::custom_value(row)),
        row, field.concealed};
}

namespace {

// A form of `kind` with nothing but its lists.
ItemForm bare_form(vault::ContentKind kind, bool pinned,
                   std::shared_ptr<const FormSuggestions> suggestions) {
    ItemForm form;
    form.kind = kind;
    form.pinned = pinned;
    form.suggestions = std::move(suggestions);
    return form;
}

}  // namespace

// Leaves the inputs and the baseline unset, for a caller that goes on to build_fields; make gives
// a form that already has its title, notes and baseline.
ItemForm ItemForm::make_to_build(vault::ContentKind kind, bool pinned,
                                 framework::AppContext& context) {
    return bare_form(kind, pinned, form_suggestions(context));
}

ItemForm ItemForm::make(vault::ContentKind kind, bool pinned,
                        std::shared_ptr<const FormSuggestions> suggestions) {
    ItemForm form = bare_form(kind, pinned, std::move(suggestions));
    form.title_input = make_field_input("", std::nullopt, false, InputKey::title());
    form.notes_input = make_field_input("", std::nullopt, false, InputKey::field(FieldId::Notes));
    form.baseline = vault::Draft::make(kind, draft_locale());
    // Taken from the baseline so that the untouched form does not differ from it in
    // has_unsaved_changes.
    form.phone_region = form.baseline.phone_region;
    form.places_session = places_token_or_empty();
    return form;
}

ItemForm ItemForm::make(vault::ContentKind kind, bool pinned, framework::AppContext& context) {
    return make(kind, pinned, form_suggestions(context));
}

// Replaces the inputs with those of draft and resets the state tied to the earlier ones, such as a
// tag being typed, field problems, lookups and the generated password. Passkey and sign-in rows
// are left as they are, since load_item fills them.
void ItemForm::build_fields(const vault::Draft& draft) {
    kind = draft.kind;
    company = draft.entity == vault::IdentityEntity::Company;
    wifi_security = draft.wifi_security;
    account = draft.account;

    title_input = make_field_input(draft.title.view(), std::nullopt, false, InputKey::title());
    title_input.placeholder = new_item_title(kind);
    notes_input = make_field_input(draft.value(FieldId::Notes), std::nullopt, false,
                                   InputKey::field(FieldId::Notes));

    inputs.clear();
    phone_region = draft.phone_region;
    for (const FieldId id : form_fields_of_kind(kind)) {
        inputs.emplace(id, make_field_input(draft.value(id), field_placeholder_key(id),
                                            field_is_concealed(id), InputKey::field(id)));
    }

    site_inputs.clear();
    for (const vault::SecretString& url : draft.urls) {
        // The counter is not set back on a rebuild, so the new rows get other numbers than the
        // rows they replace.
        const std::uint32_t row = ++next_site_id;
        site_inputs.push_back({row, make_field_input(url.view(), "form.urlPlaceholder", false,
                                                     InputKey::website(row))});
    }
    custom_inputs.clear();
    for (const vault::DraftField& field : draft.fields) {
        custom_inputs.push_back(make_custom_field_inputs(*this, field));
    }

    tags = draft.tags;
    tag_input.reset();
    tag_choice = 0;
    passkey_question.reset();
    invalid.clear();

    places_session = places_token_or_empty();
    // A rebuild stops the lookup and forgets what an earlier pick wrote.
    places = AddressSuggestionState{};
    emails = EmailSuggestionState{};

    generated.reset();
    recipe = draft.password_recipe;
    generator = generator::GeneratorPanelState::for_form(draft.password_recipe);
    options_open = false;

    // Read back from the inputs and not copied from draft, so that a value the form does not hold
    // cannot show up as an unsaved change. It has to follow the assignments above: a different
    // recipe set after it, for instance, would make has_unsaved_changes report true at once.
    baseline = current_draft();
    ++inputs_generation;
}

void ItemForm::load_item(const vault::Item& item) {
    editing = item.id;
    loaded_updated_at = item.updated_at;
    // Cleared before the content is looked at, so an item that is not a login ends with no rows
    // and a count of 0.
    passkeys.clear();
    sign_ins.clear();
    previous_password_count = 0;
    const vault::Login* login = item.content.login();
    if (login == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < login->passkeys.size(); ++i) {
        const vault::Passkey& passkey = login->passkeys[i];
        const vault::SecretString& label =
            vault::is_blank(passkey.user_name.view()) ? passkey.rp_id : passkey.user_name;
        // The position in the login's list goes with the row, because current_draft passes it on
        // as a kept index: with three passkeys and the middle row removed, kept_passkeys becomes 0
        // and 2.
        passkeys.push_back({label, i});
    }
    for (std::size_t i = 0; i < login->sign_ins.size(); ++i) {
        const vault::SignIn& sign_in = login->sign_ins[i];
        sign_ins.push_back(
            {vault::provider_display_name(sign_in.provider.view()), sign_in.account, i});
    }
    previous_password_count = login->previous_passwords.size();
}

// Collects the form's state into a fresh draft. A value added here also needs its comparison in
// has_unsaved_changes, which has to reach the same answer without building the draft.
vault::Draft ItemForm::current_draft() const {
    vault::Draft draft = vault::Draft::make(kind, draft_locale());
    draft.title = title_input.text;
    draft.entity = company ? vault::IdentityEntity::Company : vault::IdentityEntity::Person;
    draft.wifi_security = wifi_security;
    draft.phone_region = phone_region;
    for (const auto& [id, input] : inputs) {
        draft.set(id, input.text.view());
    }
    draft.set(FieldId::Notes, notes_input.text.view());
    // The site rows alone decide the urls, so any that the new draft starts with are dropped; no
    // rows gives an empty list.
    draft.urls.clear();
    for (const SiteInput& site : site_inputs) {
        draft.urls.push_back(site.input.text);
    }
    for (const CustomFieldRow& row : custom_inputs) {
        draft.fields.push_back({row.name.text, row.value.text, row.concealed});
    }
    draft.tags = tags;
    for (const PasskeyRow& passkey : passkeys) {
        draft.kept_passkeys.push_back(passkey.index);
    }
    for (const SignInRow& sign_in : sign_ins) {
        draft.kept_sign_ins.push_back(sign_in.index);
    }
    draft.password_recipe = recipe;
    draft.account = account;
    return draft;
}

bool ItemForm::has_unsaved_changes() const {
    // The comparison `current_draft() == baseline` makes, without building the draft.
    const vault::Draft& b = baseline;
    const auto entity = company ? vault::IdentityEntity::Company : vault::IdentityEntity::Person;
    if (b.kind != kind || !(b.title == title_input.text) || b.entity != entity ||
        b.wifi_security != wifi_security || b.phone_region != phone_region ||
        b.password_recipe != recipe || b.account != account) {
        return true;
    }
    const vault::DraftLocale locale = draft_locale();
    if (b.default_region != locale.default_region || b.date_style != locale.date_style) {
        return true;
    }
    for (std::size_t i = 0; i < vault::draft_value_count; ++i) {
        const auto id = static_cast<FieldId>(i);
        // Stays empty for a field that has no input, so such a field matches only an empty
        // baseline value.
        std::string_view shown;
        if (id == FieldId::Notes) {
            shown = notes_input.text.view();
        } else if (const auto found = inputs.find(id); found != inputs.end()) {
            shown = found->second.text.view();
        }
        if (b.value(id) != shown) {
            return true;
        }
    }
    // The sizes are compared first because the loops below index the baseline's lists by the
    // form's rows: two urls against three site rows returns here, before any element is read.
    if (b.urls.size() != site_inputs.size() || b.fields.size() != custom_inputs.size() ||
        b.tags != tags || b.kept_passkeys.size() != passkeys.size() ||
        b.kept_sign_ins.size() != sign_ins.size()) {
        return true;
    }
    for (std::size_t i = 0; i < site_inputs.size(); ++i) {
        if (!(b.urls[i] == site_inputs[i].input.text)) {
            return true;
        }
    }
    for (std::size_t i = 0; i < custom_inputs.size(); ++i) {
        const vault::DraftField& field = b.fields[i];
        const CustomFieldRow& row = custom_inputs[i];
        if (field.concealed != row.concealed || !(field.label == row.name.text) ||
            !(field.value == row.value.text)) {
            return true;
        }
    }
    for (std::size_t i = 0; i < passkeys.size(); ++i) {
        if (b.kept_passkeys[i] != passkeys[i].index) {
            return true;
        }
    }
    for (std::size_t i = 0; i < sign_ins.size(); ++i) {
        if (b.kept_sign_ins[i] != sign_ins[i].index) {
            return true;
        }
    }
    return false;
}

// Builds the tab order anew from the present state, title first, so opening the options panel or
// adding a row shows at the next call. Fields without an input are left out.
std::vector<FormFocus> ItemForm::focus_order() const {
    std::vector<FormFocus> order{FormFocus::input(InputKey::title())};
    const auto add_field = [&](FieldId id) {
        if (inputs.contains(id)) {
            order.push_back(FormFocus::input(InputKey::field(id)));
        }
    };
    const auto entity = company ? vault::IdentityEntity::Company : vault::IdentityEntity::Person;
    for (const vault::FormRow row : vault::rows_of_kind(kind, entity)) {
        const auto number = std::to_underlying(row);
        // Row numbers up to Ssid are read as FieldId numbers, so the two enums have to stay
        // aligned that far; the rows beyond it go to the switch.
        if (number <= std::to_underlying(FieldId::Ssid)) {
            const auto id = static_cast<FieldId>(number);
            // An open network gets no password stop, nor the generator stops that would follow it,
            // though an existing password input stays in inputs and its text still reaches
            // current_draft.
            if (id == FieldId::Password && kind == vault::ContentKind::Wifi &&
                wifi_security == vault::WifiSecurity::Open) {
                continue;
            }
            add_field(id);
            // The options button joins the order once a password was generated or the panel is
            // open; the panel's controls, numbered from 0, follow it only while the panel is open.
            if (id == FieldId::Password && inputs.contains(id) && (generated || options_open)) {
                order.push_back({FormFocus::Target::OptionsButton, {}, 0});
            }
            if (id == FieldId::Password && inputs.contains(id) && options_open) {
                for (std::uint8_t control = 0; control < generator_panel_controls; ++control) {
                    order.push_back({FormFocus::Target::PanelControl, {}, control});
                }
            }
            continue;
        }
        switch (row) {
            case vault::FormRow::NameRow:
                add_field(FieldId::FirstName);
                add_field(FieldId::MiddleName);
                add_field(FieldId::LastName);
                break;
            case vault::FormRow::Websites:
                for (const SiteInput& site : site_inputs) {
                    order.push_back(FormFocus::input(site.input.key));
                }
                break;
            case vault::FormRow::CustomFieldsAndNote: {
                // A note's custom fields are drawn after its text, the other kinds' before it.
                const bool note_first = kind == vault::ContentKind::SecureNote;
                if (note_first) {
                    order.push_back(FormFocus::input(notes_input.key));
                }
                for (const CustomFieldRow& custom : custom_inputs) {
                    order.push_back(FormFocus::input(custom.name.key));
                    order.push_back(FormFocus::input(custom.value.key));
                }
                if (!note_first) {
                    order.push_back(FormFocus::input(notes_input.key));
                }
                break;
            }
            default:
                break;
        }
    }
    return order;
}

void ItemForm::focus_first_field() {
    const std::vector<FormFocus> order = focus_order();
    // order[0] is the title, so the first field is order[1]; a form with nothing but the title
    // leaves pending_focus unchanged.
    if (order.size() >= 2) {
        pending_focus = order[1];
    }
}

// Leaves the focus alone while its entry is still in the tab order; otherwise, such as after its
// row was removed, it asks for the first field.
bool ItemForm::refocus(const std::optional<FormFocus>& current) {
    // The open hashtag input is outside the tab order but keeps its focus: leaving it commits it.
    if (current && tag_input && *current == FormFocus::input(tag_input->key)) {
        return false;
    }
    if (current) {
        const std::vector<FormFocus> order = focus_order();
        if (std::ranges::find(order, *current) != order.end()) {
            return false;
        }
    }
    focus_first_field();
    return pending_focus.has_value();
}

bool ItemForm::focus_field(FieldId id) {
    const InputKey key = id == FieldId::Notes ? notes_input.key : InputKey::field(id);
    if (input(key) == nullptr) {
        return false;
    }
    pending_focus = FormFocus::input(key);
    return true;
}

void ItemForm::translate_placeholders() {
    const auto translate_one = [](FormInput& input) {
        if (!input.placeholder_key.empty()) {
            input.placeholder = i18n::translate_text_key(input.placeholder_key);
        }
    };
    translate_one(title_input);
    translate_one(notes_input);
    for (auto& [id, input] : inputs) {
        translate_one(input);
    }
    for (SiteInput& site : site_inputs) {
        translate_one(site.input);
    }
    for (CustomFieldRow& row : custom_inputs) {
        translate_one(row.name);
        translate_one(row.value);
    }
    if (tag_input) {
        translate_one(*tag_input);
    }
}

FormInput* ItemForm::input(InputKey key) {
    // The const overload does the lookup. Casting const away is valid because this overload runs
    // on a non-const form and the pointer leads into that form.
    return const_cast<FormInput*>(std::as_const(*this).input(key));
}

const FormInput* ItemForm::input(InputKey key) const {
    switch (key.role()) {
        case InputRole::Title:
            return key == title_input.key ? &title_input : nullptr;
        case InputRole::Field: {
            // notes_input carries a Field key but is kept outside inputs, so it is tried before
            // the map lookup.
            if (key == notes_input.key) {
                return &notes_input;
            }
            const auto found = inputs.find(key.field_id());
            return found != inputs.end() && found->second.key == key ? &found->second : nullptr;
        }
        case InputRole::Website:
            for (const SiteInput& site : site_inputs) {
                if (site.input.key == key) {
                    return &site.input;
                }
            }
            return nullptr;
        case InputRole::CustomName:
        case InputRole::CustomValue:
            for (const CustomFieldRow& row : custom_inputs) {
                if (row.name.key == key) {
                    return &row.name;
                }
                if (row.value.key == key) {
                    return &row.value;
                }
            }
            return nullptr;
        case InputRole::Tag:
            return tag_input && tag_input->key == key ? &*tag_input : nullptr;
        case InputRole::Excluded:
        case InputRole::CountrySearch:
            // The generator panel and the country list hold these inputs themselves.
            return nullptr;
    }
    return nullptr;
}

// Replaces the text alone; dropping the field's problem or the generated password's mark is left
// to field_changed. False means that the key names no input of this form, as with a row removed
// meanwhile or a key of the Excluded role.
bool ItemForm::store_typed_text(InputKey key, std::string_view text) {
    FormInput* target = input(key);
    if (target == nullptr) {
        return false;
    }
    target->text = vault::SecretString(text);
    return true;
}

// The span points into the lists held by suggestions and is valid only while those are alive;
// without lists it is empty.
std::span<const vault::SecretString> ItemForm::vault_tags() const noexcept {
    if (suggestions == nullptr) {
        return {};
    }
    return suggestions->vault_tags;
}

std::span<const vault::SecretString> ItemForm::vault_tags_lower() const noexcept {
    if (suggestions == nullptr) {
        return {};
    }
    return suggestions->vault_tags_lower;
}

std::span<const KnownEmail> ItemForm::known_emails() const noexcept {
    if (suggestions == nullptr) {
        return {};
    }
    return suggestions->known_emails;
}

}  // namespace vorlamen::command::form
