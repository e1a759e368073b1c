/*
 * Turns the state of an `ItemForm` into the plain data of one frame and carries out the form's
 * smaller editing steps. `render` picks the draft, settles the site icon and then the title
 * placeholder, and from these fills the header, body rows and footer; the order counts, since the
 * placeholder reads the icon and the header reads the placeholder. Steps such as `add_site` and
 * `open_tag_input` do not focus a widget themselves but leave the target in `pending_focus`.
 */
#include "command/form/form_frame.h"

#include <algorithm>
#include <array>

#include "base/i18n/translate.h"
#include "command/form/model/field_box.h"
#include "command/form/model/field_labels.h"
#include "command/form/password_target.h"
#include "icons/site_display_name.h"

#include "vault/web/site_key.h"

namespace vorlamen::command::form {
namespace {

using i18n::kind_label;
using i18n::translate;
using vault::FieldId;
using vault::FormRow;

// Reads the codes kept in `ItemForm::invalid`. Whatever is neither 0 nor 1 counts as an invalid
// date, so a further kind of problem needs its own case here.
vault::FieldProblem problem_of(std::uint8_t code) noexcept {
    switch (code) {
        case 0:
            return vault::FieldProblem::InvalidTotp;
        case 1:
            return vault::FieldProblem::InvalidExpiry;
        default:
            return vault::FieldProblem::InvalidDate;
    }
}

// The body's captions by row number and variant (company, or a secure note's "Note"), translated
// once per locale: a keystroke then copies short texts instead of looking each one up. Main
// thread only, as the form is.
template <class Make>
const std::string& cached_caption(std::size_t row, bool variant, Make make) {
    // These statics exist once per type of `Make`. Every lambda expression has its own type, so
    // two call sites share no slot, and each notices a change of locale by itself.
    static std::string_view locale;
    static std::array<std::optional<std::string>, 2 * 64> texts;
    const std::string_view now = i18n::current_locale();
    // The address is compared first, so the text behind the kept view is read only when it is the
    // same storage as `now`.
    if (now.data() != locale.data() || now != locale) {
        locale = now;
        texts.fill(std::nullopt);
    }
    // Two slots per row: row 5 uses 10 without the variant and 11 with it, and the last slot is 63
    // * 2 + 1 = 127. `make` runs only for an empty slot, so whatever changes the caption within a
    // locale has to be part of `row` or `variant`. The returned reference holds its text until the
    // locale changes.
    std::optional<std::string>& slot = texts[(row % 64) * 2 + (variant ? 1 : 0)];
    if (!slot) {
        slot = make();
    }
    return *slot;
}

bool has_focus(const std::optional<FormFocus>& focused, InputKey key) noexcept {
    return focused && focused->target == FormFocus::Target::Input && focused->key == key;
}

}  // namespace

FormBody render_field_rows(const ItemForm& form, const vault::Draft& draft,
                           const std::optional<FormFocus>& focused) {
    FormBody body;
    body.card_brand = draft.card_brand();
    auto& rows = body.rows;
    // The returned reference points into `rows` and is good only until the next `add`.
    const auto add = [&rows](BodyPart part, FormRow row, std::uint64_t sub, std::string caption,
                             bool focused) -> BodyRow& {
        BodyRow& made = rows.emplace_back();
        made.part = part;
        made.row = row;
        made.sub = sub;
        made.caption = std::move(caption);
        made.focused = focused;
        return made;
    };
    if (form.changed_elsewhere) {
        add(BodyPart::Notice, FormRow::CustomFieldsAndNote, 0, std::string(), false);
    }
    const auto entity =
        form.company ? vault::IdentityEntity::Company : vault::IdentityEntity::Person;
    std::vector<FormRow> list = vault::rows_of_kind(form.kind, entity);
    if (form.kind == vault::ContentKind::Wifi && form.wifi_security == vault::WifiSecurity::Open) {
        // Only the local list loses the password row of an open network; the input in
        // `form.inputs` and its text stay as they are.
        std::erase(list, vault::form_row_of(FieldId::Password));
    }
    // At most a message or two more per field row, and the notice and closing rows.
    rows.reserve(2 * list.size() + form.site_inputs.size() + form.passkeys.size() +
                 form.sign_ins.size() + form.custom_inputs.size() + 4);
    // Name and value of a custom field share one body row, so focus in either marks it.
    const auto custom_rows = [&] {
        for (const CustomFieldRow& custom : form.custom_inputs) {
            add(BodyPart::CustomField, FormRow::CustomFieldsAndNote, custom.row, std::string(),
                has_focus(focused, custom.name.key) || has_focus(focused, custom.value.key));
        }
    };
    for (const FormRow row : list) {
        const auto number = std::to_underlying(row);
        // Row numbers up to `Ssid` are read directly as field ids; the greater ones are composed
        // rows, handled by the switch below.
        if (number <= std::to_underlying(FieldId::Ssid)) {
            const auto id = static_cast<FieldId>(number);
            const auto input = form.inputs.find(id);
            // A field the form has no input for gets no row, even when the kind lists it.
            if (input == form.inputs.end()) {
                continue;
            }
            const auto mark = form.invalid.find(id);
            // Of the plain fields only the tax id is captioned differently for a company, so the
            // flag is also the variant of the cached caption.
            const bool company = form.company && id == FieldId::TaxId;
            BodyRow& field =
                add(BodyPart::Field, row, 0,
                    cached_caption(number, company, [&] { return field_label(id, company); }),
                    has_focus(focused, input->second.key));
            field.invalid = mark != form.invalid.end();
            if (field.invalid) {
                field.problem = problem_of(mark->second);
            }
            // The problem is put on the field's row and again on a message row directly under it:
            // an invalid expiry yields `Field`, then `Message`, both with `InvalidExpiry`.
            if (mark != form.invalid.end()) {
                // `field` goes stale once the list grows.
                const auto problem = field.problem;
                add(BodyPart::Message, row, 0, std::string(), false).problem = problem;
            }
            // The password line also shows when the options are open and nothing has been
            // generated, so the generator panel has a line above it whenever it appears.
            if (id == FieldId::Password && (form.generated || form.options_open)) {
                add(BodyPart::PasswordLine, row, 0, std::string(), false);
                if (form.options_open) {
                    add(BodyPart::GeneratorPanel, row, 0, std::string(), false);
                }
            }
            continue;
        }
        switch (row) {
            case FormRow::NameRow: {
                bool name_focus = false;
                // The three name inputs share one row, which counts as focused when any of them
                // is.
                for (const FieldId part :
                     {FieldId::FirstName, FieldId::MiddleName, FieldId::LastName}) {
                    name_focus = name_focus || has_focus(focused, InputKey::field(part));
                }
                add(BodyPart::NameRow, row, 0,
                    cached_caption(number, form.company,
                                   [&] {
                                       return form.company ? translate("form.contactName")
                                                           : translate("form.fullName");
                                   }),
                    name_focus);
                break;
            }
            case FormRow::IdentitySwitch:
                add(BodyPart::IdentitySwitch, row, 0,
                    cached_caption(number, false, [] { return translate("form.entity"); }), false);
                break;
            case FormRow::WifiSecurityRow:
                add(BodyPart::WifiSecurity, row, 0,
                    cached_caption(number, false, [] { return translate("fields.wifiSecurity"); }),
                    false);
                break;
            case FormRow::Websites: {
                const std::string& caption =
                    cached_caption(number, false, [] { return translate("fields.url"); });
                // All website rows have the same `row` and caption; `sub` carries the site's id to
                // tell them apart.
                for (const SiteInput& site : form.site_inputs) {
                    add(BodyPart::Website, row, site.id, caption,
                        has_focus(focused, site.input.key));
                }
                break;
            }
            case FormRow::Passkeys:
                for (const PasskeyRow& passkey : form.passkeys) {
                    add(BodyPart::Passkey, row, passkey.index,
                        cached_caption(number, false, [] { return translate("item.passkey"); }),
                        false);
                }
                break;
            case FormRow::SignIns:
                for (const SignInRow& sign_in : form.sign_ins) {
                    add(BodyPart::SignIn, row, sign_in.index,
                        cached_caption(number, false,
                                       [] { return translate("item.signInMethod"); }),
                        false);
                }
                break;
            case FormRow::CustomFieldsAndNote: {
                // In a secure note the note is the main content and comes before the custom
                // fields; in the other kinds it follows them. `custom_rows` therefore runs on one
                // side or the other, once per frame.
                const bool note = form.kind == vault::ContentKind::SecureNote;
                if (!note) {
                    custom_rows();
                }
                add(BodyPart::Note, row, 0,
                    cached_caption(
                        number, note,
                        [&] { return note ? translate("form.note") : translate("fields.notes"); }),
                    has_focus(focused, form.notes_input.key));
                if (note) {
                    custom_rows();
                }
                break;
            }
            default:
                break;
        }
    }
    add(BodyPart::Closing, FormRow::CustomFieldsAndNote, 0, std::string(), false);
    return body;
}

std::size_t password_length(const ItemForm& form) {
    const auto found = form.inputs.find(FieldId::Password);
    return found == form.inputs.end() ? 0 : count_scalar_values(found->second.text.view());
}

// Only logins have a site; for the other kinds the result is empty, which also clears an icon left
// from before when `step_site_icon` receives it.
std::optional<std::string> ItemForm::draft_site(const vault::Draft& draft) const {
    if (kind != vault::ContentKind::Login) {
        return std::nullopt;
    }
    return vault::site_key(draft.urls);
}

void ItemForm::step_site_icon(const vault::Draft& draft) {
    step_site_icon(draft_site(draft));
}

void ItemForm::step_site_icon(std::optional<std::string> site) {
    if (bulk) {
        return;
    }
    // `render` comes here on each frame, so an unchanged site, including none at all, must not
    // start another lookup.
    if (site == site_icon.requested_site) {
        return;
    }
    // The old task, icon and picture flag go before the new site is stored, so the icon of one
    // site is not left standing for another while the new lookup runs.
    site_icon.lookup = framework::ForegroundTask();
    site_icon.icon.reset();
    site_icon.picture = false;
    // Stored before the hook runs and also when there is no hook, so a site without a result is
    // not asked for again on the next frame.
    site_icon.requested_site = std::move(site);
    if (site_icon.requested_site && hooks.lookup_site_icon) {
        site_icon.lookup = hooks.lookup_site_icon(*this, *site_icon.requested_site);
    }
}

std::string ItemForm::title_placeholder_for(const vault::Draft& draft) const {
    return title_placeholder_for(draft, draft_site(draft));
}

// The first source that has something wins: the bulk text, the display name of the login's site,
// the draft's automatic title, and last the title for a new item of the kind.
std::string ItemForm::title_placeholder_for(const vault::Draft& draft,
                                            const std::optional<std::string>& site) const {
    if (bulk) {
        return bulk->titles_differ ? translate("bulk.differs") : new_item_title(kind);
    }
    // The icon must belong to the draft's present site; otherwise the name of an earlier address
    // could stand as the title.
    if (kind == vault::ContentKind::Login && site_icon.icon && site == site_icon.icon->site) {
        if (std::optional<std::string> name = site_display_name(*site_icon.icon)) {
            return std::move(*name);
        }
    }
    const vault::SecretString subtitle = draft.automatic_title();
    if (!subtitle.empty()) {
        return std::string(subtitle.view());
    }
    return new_item_title(kind);
}

FrameHeader ItemForm::render_header(const vault::Draft& draft) const {
    return render_header(draft, draft_site(draft));
}

FrameHeader ItemForm::render_header(const vault::Draft& draft,
                                    const std::optional<std::string>& site) const {
    FrameHeader header;
    header.kind = kind;
    header.bulk = bulk.has_value();
    if (bulk) {
        header.bulk_badge = bulk->kinds_differ;
    } else {
        header.brand = draft.card_brand();
        // Same match as for the placeholder: a picture shows only while its site is still the
        // draft's.
        header.picture = kind == vault::ContentKind::Login && site_icon.picture && site_icon.icon &&
                         site == site_icon.icon->site;
        // A kind from a newer version has no label of its own.
        if (std::to_underlying(kind) <= std::to_underlying(vault::ContentKind::Wifi)) {
            header.subtitle = kind_label(kind);
        }
    }
    // An empty title shows the stored `title_placeholder`. `render` refreshes it first; a caller
    // that comes here directly gets the one from the last refresh.
    header.shown_title =
        title_input.text.empty() ? title_placeholder : std::string(title_input.text.view());
    // True only for a single new item, neither a bulk edit nor the edit of an existing one.
    header.save_in = !bulk && !editing;
    header.pinned = pinned;
    return header;
}

FormFrame ItemForm::render(const std::optional<FormFocus>& focused) {
    // An unchanged form is its baseline; only an edited one builds its draft.
    std::optional<vault::Draft> edited;
    if (has_unsaved_changes()) {
        edited.emplace(current_draft());
    }
    // `draft` refers to `edited` or to `baseline` without a copy, so neither may be replaced
    // before the frame is done.
    const vault::Draft& draft = edited ? *edited : baseline;
    // Parsed once per frame: the icon step, the placeholder and the header all read it.
    const std::optional<std::string> site = bulk ? std::nullopt : draft_site(draft);
    step_site_icon(site);
    std::string placeholder = title_placeholder_for(draft, site);
    if (placeholder != title_placeholder) {
        title_placeholder = std::move(placeholder);
        title_input.placeholder = title_placeholder;
    }
    FormFrame frame;
    frame.header = render_header(draft, site);
    frame.body = render_field_rows(*this, draft, focused);
    // A bulk edit can be saved once it differs from its baseline. A single item only has to be
    // non-blank, so an unchanged existing item leaves the button enabled.
    frame.footer.save_disabled = bulk ? draft == baseline : draft.is_blank();
    frame.footer.regenerate = generated.has_value();
    frame.footer.actions = editing.has_value() || bulk.has_value();
    // The kinds page counts as part of the actions menu, so the button stays selected there.
    frame.footer.actions_selected =
        menu.menu == FormMenuPage::Actions || menu.menu == FormMenuPage::Kinds;
    frame.menu = menu.shown();
    frame.confirmation = confirmation.has_value();
    return frame;
}

// Computed anew on each call from the current text and tags. Without an open tag input there are
// no choices, which also makes `tag_input_keys` and `pick_tag_choice` return false.
TagChoices ItemForm::tag_choices() const {
    if (!tag_input) {
        return {};
    }
    return tag_suggestions(vault_tags(), vault_tags_lower(), tags, tag_input->text.view());
}

void ItemForm::add_site() {
    if (kind != vault::ContentKind::Login) {
        return;
    }
    // The counter rises before use and is not lowered on removal: at 2 the new row gets 3, even if
    // row 2 is gone. An `InputKey` made from a removed row thus does not name a later one.
    const std::uint32_t row = ++next_site_id;
    site_inputs.push_back(
        {row, make_field_input("", "form.urlPlaceholder", false, InputKey::website(row))});
    pending_focus = FormFocus::input(InputKey::website(row));
}

void ItemForm::remove_site(std::uint32_t row) {
    std::erase_if(site_inputs, [row](const SiteInput& site) { return site.id == row; });
}

void ItemForm::ask_remove_passkey(std::uint64_t index) {
    // A question about a passkey the form no longer holds is not opened.
    if (std::ranges::none_of(passkeys, [index](const PasskeyRow& p) { return p.index == index; })) {
        return;
    }
    passkey_question = index;
    pending_focus = FormFocus::of(FormFocus::Target::ConfirmPasskey);
}

void ItemForm::keep_passkey() {
    passkey_question.reset();
}

void ItemForm::remove_passkey(std::uint64_t index) {
    // Removes only the passkey that was asked about. With the question open for 2, a call with 1
    // does nothing, and with no question open no index matches.
    if (passkey_question != index) {
        return;
    }
    std::erase_if(passkeys, [index](const PasskeyRow& p) { return p.index == index; });
    passkey_question.reset();
    pending_focus = FormFocus::of(FormFocus::Target::Form);
}

void ItemForm::remove_sign_in(std::uint64_t index) {
    // Compares the stored `index`, not the position in `sign_ins`, so removing one row does not
    // change what the others answer to.
    std::erase_if(sign_ins, [index](const SignInRow& s) { return s.index == index; });
}

void ItemForm::remove_tag(std::string_view tag) {
    std::erase_if(tags, [tag](const vault::SecretString& own) { return own == tag; });
}

void ItemForm::open_tag_input() {
    // An input that is already open keeps its text; only the highlight and the focus are set
    // again.
    if (!tag_input) {
        tag_input = make_field_input("", std::nullopt, false, InputKey::tag());
    }
    tag_choice = 0;
    pending_focus = FormFocus::input(InputKey::tag());
}

void ItemForm::tag_text_changed() {
    tag_choice = 0;
}

bool ItemForm::tag_input_keys(int step) {
    const std::size_t count = tag_choices().count();
    // With nothing to choose from the key is not taken, and `tag_choice_step` does not have to
    // deal with a count of 0.
    if (count == 0) {
        return false;
    }
    tag_choice = tag_choice_step(tag_choice, step, count);
    return true;
}

bool ItemForm::pick_tag_choice(std::size_t index) {
    // `choices` is kept in a local because `text` is only a view. The input the choices were made
    // from is closed after the last use of that view.
    const TagChoices choices = tag_choices();
    const std::optional<std::string_view> text = choices.at(index);
    if (!text) {
        return false;
    }
    // Picking a tag the item already has adds no duplicate but still counts as a pick: the input
    // closes and the result is true.
    if (std::ranges::none_of(tags, [&](const vault::SecretString& own) { return own == *text; })) {
        tags.emplace_back(*text);
    }
    close_tag_input();
    pending_focus = FormFocus::of(FormFocus::Target::Form);
    return true;
}

void ItemForm::close_tag_input() {
    tag_input.reset();
    tag_choice = 0;
}

void ItemForm::add_custom_field() {
    custom_inputs.push_back(make_custom_field_inputs(*this, vault::DraftField{}));
    pending_focus = FormFocus::input(custom_inputs.back().name.key);
}

void ItemForm::toggle_custom_field_hidden(std::uint32_t row) {
    for (CustomFieldRow& custom : custom_inputs) {
        if (custom.row == row) {
            // `concealed` and the input's `masked` have to change together, the first being the
            // field's state and the second how its text is shown.
            custom.concealed = !custom.concealed;
            custom.value.masked = custom.concealed;
            return;
        }
    }
}

void ItemForm::remove_custom_field(std::uint32_t row) {
    std::erase_if(custom_inputs, [row](const CustomFieldRow& custom) { return custom.row == row; });
}

void ItemForm::set_company(bool value) {
    company = value;
}

void ItemForm::click_wifi_security(vault::WifiSecurity value) {
    // Clicking the chosen value again clears it. After a second click on `Open` no security is
    // set, and `render_field_rows` lists the password row again.
    if (wifi_security == value) {
        wifi_security.reset();
    } else {
        wifi_security = value;
    }
}

void ItemForm::toggle_options(const std::optional<FormFocus>& current) {
    if (!options_open) {
        options_open = true;
        return;
    }
    // Once closed, the password line is drawn only while `generated` is set. Only then is the
    // options button a target for the focus; otherwise `refocus` works from `current`.
    options_open = false;
    if (inputs.contains(FieldId::Password) && generated) {
        pending_focus = FormFocus::of(FormFocus::Target::OptionsButton);
    } else {
        refocus(current);
    }
}

void ItemForm::generate_password() {
    FormPasswordTarget target(*this);
    generator::generate_form_password(target);
}

// Each call closes one layer, in the order of the tests below, and leaves the form only when none
// is open. With a menu and the tag input both open, the first call closes the menu, the second the
// tag input, and a third goes on to the lists, the options or `leave`. The result is true on every
// path.
bool ItemForm::dismiss(const std::optional<FormFocus>& current) {
    if (confirmation) {
        keep_editing();
        return true;
    }
    if (menu.shown()) {
        close_menu(current);
        return true;
    }
    if (passkey_question) {
        passkey_question.reset();
        return true;
    }
    if (tag_input) {
        close_tag_input();
        pending_focus = FormFocus::of(FormFocus::Target::Form);
        return true;
    }
    // The lists under the inputs close before the options panel.
    if (hooks.dismiss_rest && hooks.dismiss_rest(*this)) {
        return true;
    }
    // Without a password input no generator panel is drawn, so a set `options_open` must not use
    // up a call here.
    if (options_open && inputs.contains(FieldId::Password)) {
        toggle_options(current);
        return true;
    }
    leave();
    return true;
}

}  // namespace vorlamen::command::form
