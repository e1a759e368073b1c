#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/app_context.h"
#include "settings/dialogs/add_phone_code.h"
#include "sync/account/account_service.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"

// The operations behind the account dialogs, started by their confirm. Each holds the window
// weakly: a result that arrives after the window went is dropped. Passwords travel as wiping
// texts and are wiped on every path.
namespace vorlamen::settings {

class SettingsWindow;
struct ChosenPhoto;

// The confirm of an open account dialog: the checks, then the dialog's task.
void submit_account_dialog(SettingsWindow& window);

// The task starters: each sets `busy`, clears the error and refreshes first.
void run_change_password(SettingsWindow& window, vault::SecretString current,
                         vault::SecretString fresh);
void run_sign_out(SettingsWindow& window, std::optional<std::uint64_t> unsynced,
                  bool still_registered);
void run_delete_account(SettingsWindow& window, vault::SecretString password);
void run_edit_profile(SettingsWindow& window, std::optional<std::string> name,
                      std::optional<ChosenPhoto> photo);
void run_remove_device(SettingsWindow& window, vault::SecretString password,
                       const vault::IdBytes& device);
void run_new_recovery_code(SettingsWindow& window, vault::SecretString password);
// The add-phone form's password: proved, then the code built and shown in the code form.
void run_show_add_phone_code(SettingsWindow& window, vault::SecretString password);

// The most a chosen photo file may hold, and the largest side and area decoded.
inline constexpr std::int64_t max_photo_file_bytes = 20 * 1024 * 1024;
inline constexpr int max_photo_side = 8192;
inline constexpr std::int64_t max_photo_pixels = 40'000'000;
// The side of the square sent.
inline constexpr int profile_photo_side = 512;

// The photo of the file at `path`: read (at most `max_photo_file_bytes`), its size checked
// before decoding, its centred square scaled to `profile_photo_side` and encoded as JPEG at
// quality 90, then decoded again from those bytes for display at the avatars' decode size. None
// for anything unreadable, too large, empty or in no format the decoder knows. Any thread.
[[nodiscard]] std::optional<ChosenPhoto> photo_from_file(const QString& path);

// Opens the platform's file prompt (one file); a chosen file is decoded off the main thread and
// becomes the dialog's photo, or its error "Use a PNG, JPEG or WebP image.". A cancelled prompt
// changes nothing. Does not set `busy`.
void choose_profile_photo(SettingsWindow& window);

// The Devices header's "add-phone": opens the add-phone dialog's password form.
void start_add_phone(SettingsWindow& window);

// The code of the add-device link for `email` and `name` with the account key of this
// computer's device secrets; none when the key cannot be read (missing, unopenable, not 16
// bytes) or the link does not fit a code. Logs nothing. Any thread.
[[nodiscard]] std::shared_ptr<const QrCode> build_add_phone_code(
    std::string email, std::optional<std::string> name, const sync::AccountService& service);

// After a sign-out or an account deletion, on the main thread: locks the vault, notes the open
// windows, opens the authentication window on sign-in and closes the noted windows.
void reset_after_sign_out(framework::AppContext& context);

}  // namespace vorlamen::settings
