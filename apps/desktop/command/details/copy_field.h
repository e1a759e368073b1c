#pragma once

// Copying a field of an item: from the details page, the main field or the one-time code of a
// list entry; the copied toast and recording each use in usage.json. Values read from the vault
// live in wiping types and are wiped on every path; the vault lock is held only while an item
// is read.

#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "command/details/fields/field_values.h"
#include "framework/app_context.h"
#include "session/clipboard.h"
#include "vault/base/item_id.h"
#include "vault/item/custom_field.h"
#include "vault/web/url.h"

namespace vorlamen::command {
class CommandWindowView;
}

namespace vorlamen::command::details {

// The toast title of a copied field: "details.copied.<key>" of our field-key table (the key
// itself when the table has no text), or for a custom field "details.copied.custom" quoting the
// label of `custom[index]` (empty past the end).
[[nodiscard]] std::string copied_toast_text(DetailField field,
                                            std::span<const vault::CustomField> custom,
                                            std::size_t index);

// Whether a copied value is a secret: the one-time code, notes, a note, or a masked value.
[[nodiscard]] bool copy_is_secret(DetailField field, bool concealed) noexcept;

// The toast's detail: "details.clearsIn" (90 s) for a secret while clearing is on (an absent
// `ClearClipboard` counts as on); none otherwise.
[[nodiscard]] std::optional<std::string> copied_toast_detail(const framework::AppGlobals& globals,
                                                             bool secret);

// Records a use of `id` now in the account service's usage map and usage.json; nothing without
// `Accounts`. A failed write logs "vorlamen: could not save usage.json: " and the error.
void record_item_use(framework::AppContext& context, const vault::ItemId& id);

// The display value of a field of a live or trashed item under the vault lock; none while locked,
// when the item cannot be read or the field has no value. The item is wiped at once.
[[nodiscard]] std::optional<FieldValue> read_field_value(framework::AppContext& context,
                                                         const vault::ItemId& id,
                                                         const FieldRef& field);

// How a copy ended.
enum class CopyOutcome : std::uint8_t {
    Copied,
    // Nothing to copy: locked, missing, trashed, unreadable or no value. Nothing is shown.
    Nothing,
    // The clipboard refused: "errors.internal" was shown; no use, no mark, no hiding.
    Refused,
};

// Where copies go; the application's clipboard unless a test gives another.
struct CopyPorts {
    ClipboardPort* clipboard = nullptr;
    [[nodiscard]] ClipboardPort& port() const {
        return clipboard != nullptr ? *clipboard : qt_clipboard();
    }
};

// The list's copy of an entry's main field (by kind: a login's password, else its user name; a
// Wi-Fi network's password, else its name; a note; a card number; a name; an API secret; an
// account code): the item is read unless trashed, copied (secret as `copy_is_secret` says),
// its use recorded, the row marked copied for 2 s and the copied toast shown (hiding the
// application when it shows).
CopyOutcome copy_entry_main_field(CommandWindowView& window, framework::AppContext& context,
                                  const vault::ItemId& id, const CopyPorts& ports = {});

// The list's copy of a row's one-time code, current at this moment, as a secret with the title
// "details.copied.totp"; nothing for a trashed item or one without a code.
CopyOutcome copy_entry_code(CommandWindowView& window, framework::AppContext& context,
                            const vault::ItemId& id, const CopyPorts& ports = {});

// Shows the copied toast on the window's display; when it shows, drops the window's pending task
// and hides the application. False when no toast could be shown (the application stays).
bool show_copied_toast(CommandWindowView& window, framework::AppContext& context,
                       const QString& title, bool secret);

// The details page's copy of field `field` of `id`: the current code for the one-time code (none
// in the trash), else the display value; the item read again under the lock (none: nothing is
// copied); then copied, recorded and titled. The title and detail for the Copied event, or none
// when nothing was copied; a refused copy shows "errors.internal" and gives none.
struct CopiedText {
    std::string title;
    std::optional<std::string> detail;
};
[[nodiscard]] std::optional<CopiedText> copy_item_field(CommandWindowView& window,
                                                        framework::AppContext& context,
                                                        const vault::ItemId& id,
                                                        const FieldRef& field,
                                                        const CopyPorts& ports = {});

// The address a website row opens: trimmed, "https://" in front when it has no "://", parsed;
// none when empty, unparsable or not http(s).
[[nodiscard]] std::optional<vault::Url> website_row_address(std::string_view text);

}  // namespace vorlamen::command::details
