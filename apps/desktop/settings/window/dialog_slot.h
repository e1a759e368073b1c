#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design/kit/text_input.h"
#include "framework/app_context.h"
#include "settings/dialogs/dialog_state.h"
#include "vault/base/secret.h"

namespace vorlamen::settings {

class SettingsWindow;
class PageView;

// A photo picked in the edit-profile dialog and not yet saved: the JPEG bytes sent, and the
// image decoded from them that the avatar shows.
struct ChosenPhoto {
    QByteArray jpeg;
    QImage image;
};

// The window's one dialog slot. With no dialog: no inputs, no error, no photo. `form` counts
// every opening and every change of form, so the panel knows when to build its widgets again.
struct DialogFields {
    std::optional<SettingsDialog> dialog;
    std::vector<QPointer<design::kit::TextInput>> dialog_inputs;
    std::vector<QMetaObject::Connection> dialog_subscriptions;
    std::optional<DialogError> dialog_error;
    std::optional<ChosenPhoto> chosen_photo;
    std::uint64_t form = 0;
};

// Opens `dialog` over the window, replacing any open one: closes the open menu, clears the
// error, `busy` and the photo, makes the kind's inputs (typing clears the error, Enter submits),
// focuses the first and refreshes.
void new_dialog_input(SettingsWindow& window, SettingsDialog dialog);

// Replaces the open dialog by another form of it, keeping its inputs (none are made) and
// clearing `busy`; the error is left as it is.
void replace_settings_dialog(SettingsWindow& window, SettingsDialog dialog);

// Closes the open dialog: the space page's dialog state, the inputs (cleared first) and their
// subscriptions, the error, `busy` and the photo go; the focus returns to the window.
void close_settings_dialog(SettingsWindow& window);

// The text of input `index` of the open dialog, empty when there is none.
[[nodiscard]] std::string dialog_input_text(const DialogFields& fields, std::size_t index);
// The same as a wiping text, for passwords. The input's own copies are Qt's and cannot be
// wiped; the UTF-8 copy made here is.
[[nodiscard]] vault::SecretString dialog_input_secret(const DialogFields& fields,
                                                      std::size_t index);

// The openers of the space-name menu: each closes the menu first. Rename always opens;
// delete needs a shown space (its name); leave needs its loaded details.
void open_rename_space_dialog(SettingsWindow& window);
void open_delete_space_dialog(SettingsWindow& window);
void open_leave_space_dialog(SettingsWindow& window);

// What the dialogs area fills at start-up: the account dialogs' panel (`current` is the panel
// shown now, returned when it was refreshed in place), the confirm of an account dialog, the
// Account page and the Devices header's add-phone start. Empty: nothing drawn, nothing started.
struct SettingsDialogSlots {
    QWidget* (*render)(SettingsWindow& window, QWidget* current) = nullptr;
    void (*submit)(SettingsWindow& window) = nullptr;
    PageView* (*account_page)(SettingsWindow& window) = nullptr;
    void (*start_add_phone)(SettingsWindow& window) = nullptr;
};

}  // namespace vorlamen::settings
