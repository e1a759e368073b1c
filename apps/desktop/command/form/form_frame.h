#pragma once

// What the item form shows, as plain values: the header, the body's rows in order and the
// footer, worked out from the form's state once per change. `ItemFormView` draws them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command/form/item_form.h"
#include "vault/draft/draft.h"
#include "vault/draft/form_rows.h"
#include "vault/model/card.h"

namespace vorlamen::command::form {

// What a body row is.
enum class BodyPart : std::uint8_t {
    Notice = 0,          // the item changed elsewhere
    Field = 1,           // a labelled input of a field id 0 to 30
    Message = 2,         // the problem of the field above
    PasswordLine = 3,    // "New n-character password." and "generator-options"
    GeneratorPanel = 4,  // the generator's options under the password
    NameRow = 5,
    IdentitySwitch = 6,
    WifiSecurity = 7,
    Website = 8,
    Passkey = 9,
    SignIn = 10,
    CustomField = 11,
    Note = 12,
    Closing = 13,  // hashtags, the hashtag input, "add-tag" and "add-field"
};

struct BodyRow {
    BodyPart part = BodyPart::Field;
    vault::FormRow row = vault::FormRow::CustomFieldsAndNote;
    // The website or custom field row id, or the passkey or sign-in index.
    std::uint64_t sub = 0;
    // Translated; empty for a row without one.
    std::string caption;
    bool focused = false;
    bool invalid = false;
    std::optional<vault::FieldProblem> problem;

    // One widget per key.
    struct Key {
        BodyPart part;
        vault::FormRow row;
        std::uint64_t sub;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    [[nodiscard]] Key key() const noexcept { return {part, row, sub}; }
    friend bool operator==(const BodyRow&, const BodyRow&) = default;
};

struct FormBody {
    std::vector<BodyRow> rows;
    // The brand of the card number, shown at its end.
    std::optional<vault::CardBrand> card_brand;
};

struct FrameHeader {
    vault::ContentKind kind = vault::ContentKind::SecureNote;
    std::optional<vault::CardBrand> brand;
    // The site icon's picture stands for the kind icon.
    bool picture = false;
    // Several items of different kinds: the layers badge's slot.
    bool bulk_badge = false;
    bool bulk = false;
    // The text the title box measures: the title, or the placeholder while it is empty.
    std::string shown_title;
    // The kind's label; empty with several items (their count is a slot's).
    std::string subtitle;
    bool save_in = false;
    bool pinned = false;
};

struct FrameFooter {
    bool save_disabled = false;
    bool regenerate = false;
    bool actions = false;
    bool actions_selected = false;
};

struct FormFrame {
    FrameHeader header;
    FormBody body;
    FrameFooter footer;
    bool menu = false;
    bool confirmation = false;
};

// The body of `form` with `focused` holding the keyboard, rows in screen order.
[[nodiscard]] FormBody render_field_rows(const ItemForm& form, const vault::Draft& draft,
                                         const std::optional<FormFocus>& focused);

// The number of characters of the password input's text, as "form.generated" shows it.
[[nodiscard]] std::size_t password_length(const ItemForm& form);

}  // namespace vorlamen::command::form
