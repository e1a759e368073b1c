#pragma once

// The keep sheet's confirmations: a new recovery code, leaving an item shared with the account,
// and removing a keeper (with a new code when the box is ticked), guarded by the master
// password where one is needed. The sheet's view implements `KeepSheetPort`; everything here
// runs on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "framework/app_context.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"

namespace vorlamen::backup {

// The confirmation open in the keep sheet.
struct KeepDialog {
    struct NewCode {
        friend bool operator==(const NewCode&, const NewCode&) = default;
    };
    struct Leave {
        friend bool operator==(const Leave&, const Leave&) = default;
    };
    struct RemoveKeeper {
        std::string display;
        std::optional<std::string> email;
        vault::IdBytes person_id{};
        bool recovery_code = false;  // the item is the recovery code, not the account key
        bool new_code = false;       // "Make a new recovery code" is ticked
        friend bool operator==(const RemoveKeeper&, const RemoveKeeper&) = default;
    };
    std::variant<NewCode, Leave, RemoveKeeper> value;
    friend bool operator==(const KeepDialog&, const KeepDialog&) = default;
};

// Whether accepting `dialog` needs the master password.
[[nodiscard]] bool needs_password(const KeepDialog& dialog) noexcept;

// What the confirmations read and write of the sheet.
struct KeepSheet {
    vault::ItemId item;
    std::optional<KeepDialog> dialog;
    bool busy = false;
    std::optional<std::string> error;  // shown under the password field
};

// The keep sheet's view, as the confirmations reach it.
class KeepSheetPort {
  public:
    virtual ~KeepSheetPort() = default;

    [[nodiscard]] virtual KeepSheet& sheet() = 0;
    // The password field's text, handed over in a wiping buffer; the field is cleared. Qt's
    // QLineEdit keeps copies of its text that nothing can wipe, so the text lives there only
    // while typed: the one place it cannot be zeroised.
    [[nodiscard]] virtual vault::SecretString take_password() = 0;
    virtual void focus_password() = 0;
    virtual void render() = 0;
    // The operation's outcome, once it ended: `success` (a text, or none for a plain success) or
    // `error` (the error's sentence); `left` after the leave confirmation. Busy is already clear.
    virtual void show_outcome(std::optional<std::string> success, std::optional<std::string> error,
                              bool left) = 0;
};

// Accepts the open confirmation (the confirm button, Enter in the password field). Nothing
// without a dialog or while busy; an empty password where one is needed only focuses the field.
// Otherwise the operation starts, the sheet turns busy with its error cleared, and once the
// operation ends the outcome goes to the port (dropped when the port is gone). The password is
// wiped on every path.
void confirm_keep_dialog(framework::AppContext& context,
                         const std::shared_ptr<KeepSheetPort>& port);

// An event of the password field.
enum class PasswordEvent { Enter, Changed, Focus, Blur };

// Enter confirms; a change while a dialog is open and an error is shown clears the error and
// re-renders; focus and blur do nothing.
void keep_password_event(framework::AppContext& context, const std::shared_ptr<KeepSheetPort>& port,
                         PasswordEvent event);

}  // namespace vorlamen::backup
