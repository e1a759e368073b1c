#pragma once

// The item form's state and controller: one editable draft of an item of any kind (or of several
// items at once) held as plain inputs, without widgets. `ItemFormView` draws it; the openers in
// "command/form/openers.h" make it. Everything runs on the main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command/form/address_suggestions.h"
#include "command/form/email_list.h"
#include "command/form/form_hooks.h"
#include "command/form/model/form_fields.h"
#include "command/form/model/form_menu.h"
#include "command/form/model/form_suggestions.h"
#include "command/form/model/tag_choices.h"
#include "command/generator/rules/panel_state.h"
#include "framework/foreground_task.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/draft/draft.h"
#include "vault/item/item.h"
#include "vault/item/login.h"
#include "vault/item/site_icon.h"

namespace vorlamen::framework {
class AppContext;
}
namespace vorlamen::sync {
struct SpaceEntry;
}

namespace vorlamen::command::form {

// A text input as plain state; the view binds one widget to each.
struct FormInput {
    vault::SecretString text;
    // Translated; empty for none.
    std::string placeholder;
    bool masked = false;
    InputKey key;
    // The text key `placeholder` was translated from, for a change of language; empty for none.
    std::string placeholder_key;
};

// Where the keyboard focus is or goes: an input, the options button under the password, one of
// the generator panel's eight controls, the form itself, the confirm button of the passkey
// question, the confirmation or the popup.
struct FormFocus {
    enum class Target : std::uint8_t {
        Input = 0,
        OptionsButton = 1,
        PanelControl = 2,
        Form = 3,
        ConfirmPasskey = 4,
        Confirmation = 5,
        Menu = 6,
    };
    Target target = Target::Input;
    InputKey key;
    std::uint8_t control = 0;

    [[nodiscard]] static FormFocus input(InputKey key) noexcept { return {Target::Input, key, 0}; }
    [[nodiscard]] static FormFocus of(Target target) noexcept { return {target, {}, 0}; }
    friend bool operator==(const FormFocus&, const FormFocus&) = default;
};

// What an input of the form tells it: a user's change of its text, the focus coming or going,
// or Enter.
enum class InputEvent : std::uint8_t { Change = 0, Focus = 1, Blur = 2, Enter = 3 };

// The generator panel has this many focusable controls.
inline constexpr std::uint8_t generator_panel_controls = 8;

struct SiteInput {
    std::uint32_t id = 0;
    FormInput input;
};

struct CustomFieldRow {
    FormInput name;
    FormInput value;
    std::uint32_t row = 0;
    bool concealed = false;
};

struct PasskeyRow {
    vault::SecretString label;
    std::uint64_t index = 0;
};

struct SignInRow {
    vault::SecretString provider;
    vault::SecretString account;
    std::uint64_t index = 0;
};

struct SpaceChoice {
    vault::IdBytes id{};
    std::string name;
    friend bool operator==(const SpaceChoice&, const SpaceChoice&) = default;
};

struct BulkItem {
    vault::ItemId id;
    std::int64_t updated_at = 0;
};

struct BulkEdit {
    std::vector<BulkItem> items;
    vault::Draft merged;
    bool kinds_differ = false;
    bool titles_differ = false;
};

// The login's site icon: the icon found for `requested_site` and its decoded picture, and the
// running lookup, dropped to abandon it.
struct FormSiteIcon {
    std::optional<vault::SiteIcon> icon;
    // The decoded picture is the view's; the form only knows whether there is one.
    bool picture = false;
    std::optional<std::string> requested_site;
    framework::ForegroundTask lookup;
};

// What the form asks of the command window. Tags never renumber.
struct ItemFormEvent {
    enum Tag : std::uint8_t { Closed = 0, Saved = 1, SavedMany = 2, TogglePin = 3 };
    Tag tag = Closed;
    // Saved: the item saved.
    vault::ItemId item;
    // SavedMany: how many items were written.
    std::uint64_t count = 0;
};

// The confirmation shown over the form: discarding what was typed, or a change of kind that
// drops values. Tags never renumber.
struct FormConfirmation {
    enum Tag : std::uint8_t { Discard = 0, ChangeKind = 1 };
    Tag tag = Discard;
    // ChangeKind: the labels of what the new kind has no place for, in display order.
    std::vector<std::string> labels;
    // ChangeKind: the kind chosen.
    vault::ContentKind kind = vault::ContentKind::SecureNote;
    friend bool operator==(const FormConfirmation&, const FormConfirmation&) = default;
};

// What a save attempt came to. Only `Failed` is the view's to show: the rest the form shows itself
// (a focused field, the changed-elsewhere notice) or its owner does on the event sent.
enum class SaveOutcome : std::uint8_t {
    // Nothing to save (a blank draft) or the vault is locked: nothing happened.
    Nothing = 0,
    // A checked field does not read: `invalid` lists it and its input has the focus.
    Invalid = 1,
    // The stored item moved on since the form opened: `changed_elsewhere` is set.
    ChangedElsewhere = 2,
    // A store or build failure, logged; nothing was written.
    Failed = 3,
    // An event went to the owner (Saved, SavedMany, or Closed for an unchanged bulk edit).
    Sent = 4,
};

// The locale every draft of the form is made with: the default region, and day-first dates when
// the UI speaks Portuguese.
[[nodiscard]] vault::DraftLocale draft_locale();

// The spaces a new item may be saved in, in stored order: every space where the account is a
// plain member, and an owner's or admin's space only while it can manage the space's keys.
[[nodiscard]] std::vector<SpaceChoice> save_in_choices(std::span<const sync::SpaceEntry> spaces);

struct FormFrame;
struct FrameHeader;

struct ItemForm {
    // --- what is edited --------------------------------------------------------------------
    vault::ContentKind kind = vault::ContentKind::SecureNote;
    bool company = false;
    std::optional<vault::WifiSecurity> wifi_security;
    std::optional<vault::ItemId> editing;
    std::optional<std::int64_t> loaded_updated_at;
    std::optional<BulkEdit> bulk;
    std::optional<vault::IdBytes> save_in;
    std::vector<SpaceChoice> spaces;
    bool pinned = false;

    // --- the draft and its inputs ------------------------------------------------------------
    vault::Draft baseline;
    FormInput title_input;
    FormInput notes_input;
    std::map<vault::FieldId, FormInput> inputs;
    std::vector<SiteInput> site_inputs;
    std::uint32_t next_site_id = 0;
    std::vector<CustomFieldRow> custom_inputs;
    std::vector<vault::SecretString> tags;
    std::optional<FormInput> tag_input;
    std::size_t tag_choice = 0;
    // The vault's hashtags and addresses, shared with the suggestion cache and never changed.
    std::shared_ptr<const FormSuggestions> suggestions;
    std::vector<PasskeyRow> passkeys;
    std::vector<SignInRow> sign_ins;
    std::uint64_t previous_password_count = 0;
    std::optional<vault::PasswordRecipe> recipe;
    std::string phone_region;
    // An account item's whole record, which the form never edits but a save must keep.
    std::optional<vault::AccountCode> account;

    // --- the generator panel under the password ---------------------------------------------
    // Its recipe is the login's stored one with the length brought into the panel's range; the
    // panel widget holds the excluded-characters input.
    generator::GeneratorPanelState generator =
        generator::GeneratorPanelState::for_form(std::nullopt);
    bool options_open = false;
    std::optional<std::uint8_t> generated;

    // --- suggestions and lookups ---------------------------------------------------------------
    // The e-mail list of the user name and e-mail; a generated password dismisses it.
    EmailSuggestionState emails;
    // Empty when no token could be made: then no lookup runs.
    std::string places_session;
    // Address line 1's suggestions, its running lookup and what its last pick wrote.
    AddressSuggestionState places;

    // --- status and popups ---------------------------------------------------------------------
    std::map<vault::FieldId, std::uint8_t> invalid;
    bool changed_elsewhere = false;
    std::string title_placeholder;
    FormSiteIcon site_icon;
    // The passkey whose removal waits for a confirm, by its index in the item.
    std::optional<std::uint64_t> passkey_question;
    // The slots later parts fill.
    ItemFormHooks hooks;
    FormMenuState menu;
    std::optional<FormConfirmation> confirmation;
    // The popup's pending pointer step; dropped whenever `menu.pointer_step` is none.
    framework::ForegroundTask menu_task;

    // --- focus and the view -------------------------------------------------------------------
    // The focus to give once the view shows: Qt cannot focus a hidden widget.
    std::optional<FormFocus> pending_focus;
    // Raised by every `build_fields`, so the view remakes its widgets only then.
    std::uint64_t inputs_generation = 0;
    // Where the form's events go; empty sends nowhere.
    std::function<void(const ItemFormEvent&)> send;

    // An empty form of `kind` with the given suggestion lists (null: none): the defaults of every
    // field, a baseline draft of the kind and a fresh places token; no field inputs yet.
    [[nodiscard]] static ItemForm make(vault::ContentKind kind, bool pinned,
                                       std::shared_ptr<const FormSuggestions> suggestions);
    // The same, with the lists of the open vault (`form_suggestions`); none while locked.
    [[nodiscard]] static ItemForm make(vault::ContentKind kind, bool pinned,
                                       framework::AppContext& context);
    // A form for a new item prefilled with `draft`: the save-in spaces read under the vault lock
    // (none while locked or when they cannot be read, then with a log line), `make` with the
    // draft's kind, `build_fields` and the first focus.
    [[nodiscard]] static ItemForm new_from(const vault::Draft& draft, bool pinned,
                                           framework::AppContext& context);
    // `make` with the vault's lists but without the inputs, baseline and places session that
    // `build_fields`, which must come next, gives every form.
    [[nodiscard]] static ItemForm make_to_build(vault::ContentKind kind, bool pinned,
                                                framework::AppContext& context);

    // Shows `draft`: replaces every input, list and choice taken from a draft, and the baseline,
    // keeping what is stored (editing, bulk, spaces, save-in, row numbering). A kind outside 0 to
    // 6 gets no field inputs.
    void build_fields(const vault::Draft& draft);
    // What a save of `item` needs: `editing`, `loaded_updated_at` and, for a login, its passkey
    // and sign-in rows and the number of its previous passwords.
    void load_item(const vault::Item& item);
    // The draft the inputs hold now.
    [[nodiscard]] vault::Draft current_draft() const;
    // The inputs differ from the baseline.
    [[nodiscard]] bool has_unsaved_changes() const;

    // The focus handles in tab order: the title, then each row of the kind's layout.
    [[nodiscard]] std::vector<FormFocus> focus_order() const;
    // Records the second entry of the focus order (the first after the title) as the focus to
    // give; nothing with fewer than two.
    void focus_first_field();
    // Keeps `current` when it is in the focus order or is the open hashtag input, else
    // `focus_first_field`. True when it recorded a new focus.
    bool refocus(const std::optional<FormFocus>& current);
    // Records the input of `id` as the focus to give; false when the form has none.
    bool focus_field(vault::FieldId id);

    // Translates every input's placeholder again from its key, in the language now chosen.
    void translate_placeholders();

    // The input of `key`, or null.
    [[nodiscard]] FormInput* input(InputKey key);
    [[nodiscard]] const FormInput* input(InputKey key) const;
    // Stores a text typed into the input of `key` as it is; false for an unknown key.
    bool store_typed_text(InputKey key, std::string_view text);

    [[nodiscard]] std::span<const vault::SecretString> vault_tags() const noexcept;
    [[nodiscard]] std::span<const vault::SecretString> vault_tags_lower() const noexcept;

    // --- the frame (form_frame.cpp) -----------------------------------------------------------
    // Once per change, never per paint: builds the current draft, steps the site icon and the
    // title placeholder (the input's placeholder changes only when its text does) and gives the
    // frame; the draft wipes itself on return.
    [[nodiscard]] FormFrame render(const std::optional<FormFocus>& focused);
    [[nodiscard]] FrameHeader render_header(const vault::Draft& draft) const;
    // The same for a draft whose site (`draft_site`) is known.
    [[nodiscard]] FrameHeader render_header(const vault::Draft& draft,
                                            const std::optional<std::string>& site) const;
    // The title's placeholder for `draft`: the site's name when the icon is the login's, else
    // the draft's subtitle, else the kind's new-item title; for several items "Different values"
    // when the titles differ, else the new-item title.
    [[nodiscard]] std::string title_placeholder_for(const vault::Draft& draft) const;
    [[nodiscard]] std::string title_placeholder_for(const vault::Draft& draft,
                                                    const std::optional<std::string>& site) const;
    // The draft's site: the site key of a login's websites; none for the other kinds.
    [[nodiscard]] std::optional<std::string> draft_site(const vault::Draft& draft) const;
    // Brings the site-icon state in line with `draft`: a new site resets it and starts a lookup
    // through the hook. Never with `bulk`.
    void step_site_icon(const vault::Draft& draft);
    void step_site_icon(std::optional<std::string> site);
    // The hashtag choices of the open hashtag input; none while it is closed.
    [[nodiscard]] TagChoices tag_choices() const;

    // --- handlers: each changes the state; the view redraws after them ------------------------
    // A login's new empty website, focused.
    void add_site();
    void remove_site(std::uint32_t row);
    // Asks first: the question is shown on the row and its confirm button takes the focus.
    void ask_remove_passkey(std::uint64_t index);
    void keep_passkey();
    // Drops every passkey row of the index the question names; a stale index drops nothing.
    void remove_passkey(std::uint64_t index);
    void remove_sign_in(std::uint64_t index);
    // Removes every hashtag equal to `tag`.
    void remove_tag(std::string_view tag);
    // Focuses the open hashtag input or opens an empty one, choice 0.
    void open_tag_input();
    // The hashtag text changed: the choice goes back to the first.
    void tag_text_changed();
    // Up or down in the hashtag input; false when there is nothing to move.
    bool tag_input_keys(int step);
    // Adds choice `index` (suggestions, then create) unless already there, closes the input and
    // focuses the form; false for a choice beyond the list.
    bool pick_tag_choice(std::size_t index);
    void close_tag_input();
    // A new empty custom field, its name focused.
    void add_custom_field();
    void toggle_custom_field_hidden(std::uint32_t row);
    void remove_custom_field(std::uint32_t row);
    void set_company(bool value);
    // Selects `value`, or clears the choice when it is already selected.
    void click_wifi_security(vault::WifiSecurity value);
    // The "generator-options" button.
    void toggle_options(const std::optional<FormFocus>& current);
    // A new password from the form's generator options into the password input
    // (`generator::generate_form_password`).
    void generate_password();
    // Escape, one step per press: the confirmation, the menu, the passkey question, the hashtag
    // input, what `hooks.dismiss_rest` closes (the lists under the inputs), the options panel,
    // then `leave`. Always taken.
    bool dismiss(const std::optional<FormFocus>& current);
    [[nodiscard]] std::span<const KnownEmail> known_emails() const noexcept;

    // --- typing rules (form_typing.cpp) -------------------------------------------------------
    // The text of the input of `id`; empty when the form has none.
    [[nodiscard]] std::string_view input_text(vault::FieldId id) const;
    // The user changed the text of `id` (already stored): its problem mark goes, and an edited
    // password is no longer the generated one.
    void field_changed(vault::FieldId id);
    // The input of `id` took the focus: a concealed value shows in clear while it is edited.
    void field_focused(vault::FieldId id);
    // The input of `id` lost the focus: a concealed value is masked again (a password just
    // generated stays readable), the expiry is normalised and checked, the verification code and
    // the expiry date are checked.
    void field_left(vault::FieldId id);
    // The expiry input as a month and year reads "MM/YYYY"; any other text stays as typed.
    void normalize_card_expiry();
    // Marks `id` in `invalid` with the problem the current draft finds in it, or unmarks it.
    // The draft wipes itself on return.
    void check_field_status(vault::FieldId id);
    // Leaving the hashtag input closes it and adds its trimmed text, unless that is blank or
    // already a tag byte for byte (letter case counts). False when no input was open.
    bool commit_tag_input();

    // --- keys and confirmations (form_keys.cpp) ----------------------------------------------
    // Tab (+1) and Shift+Tab (-1) along `focus_order` from `current`, with no wrap: a focus
    // outside the order goes to the first field after the title. Only the first
    // `panel_controls` of the options panel's controls take part (the panel shows fewer when
    // some do not apply). True when the key is taken, which is always with an order, so the key
    // never reaches Qt's own focus chain.
    bool move_field_focus(const std::optional<FormFocus>& current, int step,
                          std::size_t panel_controls = generator_panel_controls);
    // Leaving with nothing else left to close: the discard question when the inputs differ from
    // the baseline, else `Closed` to the owner. Nothing is saved either way.
    void leave();
    // Shows `shown` over the form, dropping one shown before; the menu closes.
    void open_confirmation(FormConfirmation shown);
    void keep_editing();
    // Carries out the confirmation shown: discarding sends `Closed`, a change of kind changes
    // it. Nothing without one.
    void accept_confirmation();
    // Makes the form one of `new_kind`: the inputs follow what the current draft becomes, a
    // login's passkeys, sign-ins and previous passwords go for any other kind, and the baseline
    // stays the one before, so the new kind is an unsaved change. Focuses the first field.
    void change_kind(vault::ContentKind new_kind);
    // The labels of the values a change to `new_kind` would drop, in display order: the fields
    // and groups with text that have no place there, then a login's counts.
    [[nodiscard]] std::vector<std::string> dropped_labels(vault::ContentKind new_kind) const;

    // --- the popup (form_menu_choices.cpp) -----------------------------------------------------
    // Every step takes the focus the view reports (`current`) where closing may move it: the
    // first field gets the focus when the popup had it.
    [[nodiscard]] FormMenuSubject menu_subject() const;
    // Opens `page`, or closes the popup when it shows that page; a new item has no actions list.
    // The popup takes the focus. False when nothing changed.
    bool open_menu(FormMenuPage page, bool from_keyboard, const std::optional<FormFocus>& current);
    void close_menu(const std::optional<FormFocus>& current);
    void move_menu_choice(int step);
    // Enter: runs the highlighted row; "Change type" highlights the first kind.
    void confirm_menu_choice(const std::optional<FormFocus>& current);
    // Escape inside the popup: from the kinds back to the actions, else closed.
    void menu_back(const std::optional<FormFocus>& current);
    // The pointer entered or left a row. True when the caller is to start `menu_task`, the
    // 250 ms pointer step that ends in `fire_menu_step`.
    [[nodiscard]] bool hover_menu_row(FormMenuList list, std::size_t row, bool entered);
    void fire_menu_step();
    // Runs row `index` of the list that has the keyboard; past its end, or closed, nothing.
    void choose_menu_entry(std::size_t index, const std::optional<FormFocus>& current);
    // A click on a row of the actions list while the kinds show.
    void click_action_row(std::size_t index, const std::optional<FormFocus>& current);
    void run_form_action(FormAction action, const std::optional<FormFocus>& current);
    // The title the discard question names: the trimmed title, else the baseline's subtitle,
    // else the kind's new-item title.
    [[nodiscard]] std::string confirmation_title() const;

    // --- saving (form_save.cpp) ----------------------------------------------------------------
    // Writes what the form holds under the session's vault lock: a new item (into `save_in` when
    // `spaces` holds it, in the same transaction), the edited item, or for `bulk` each selected
    // item that the user's changes touch, all in one transaction. The owner hears of a success
    // through `send`; a failure logs "vorlamen: could not save the item(s): " with the error and
    // leaves the store and the form as they were.
    SaveOutcome save(framework::AppContext& context);
};

// An input with `text`, the placeholder of `placeholder_key` (none: no placeholder) and masking.
[[nodiscard]] FormInput make_field_input(std::string_view text,
                                         std::optional<std::string_view> placeholder_key,
                                         bool concealed, InputKey key);
// The two inputs of `field`, on the next row number of `form`.
[[nodiscard]] CustomFieldRow make_custom_field_inputs(ItemForm& form,
                                                      const vault::DraftField& field);

}  // namespace vorlamen::command::form
