/*
 * Runs the account dialogs' operations from confirm to result. submit_account_dialog validates the
 * typed inputs and picks a task starter; a starter marks the window busy, posts the blocking
 * account call to the API runtime and gets the result back on the main thread. There it either
 * shows the error and clears busy, or closes or replaces the dialog, patching the shared stores
 * where names, pictures or devices changed. Profile photos take their own path through a worker
 * pool, and the last function swaps the open windows for the sign-in window once the account is
 * gone.
 */
#include "settings/dialogs/account_tasks.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "account/accounts.h"
#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "session/backup/api_task.h"
#include "session/backup/keeper_tasks.h"
#include "session/session.h"
#include "settings/dialogs/dialog_state.h"
#include "settings/stores/stores.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"
#include "shared/forward/forward.h"
#include "shared/requests/app_requests.h"
#include "sync/account/account_calls.h"
#include "sync/account/account_operations.h"
#include "sync/account/device_secrets.h"
#include "sync/account/password_change.h"
#include "vault/model/password_strength.h"
#include "vault/store/pending.h"
#include "window/toast.h"

namespace vorlamen::settings {

namespace {

using backup::AccountFuture;
using backup::AccountResult;
using sync::AccountErrorKind;

// The service in the window's own state wins over the one found through the globals. The result
// can be null, so the starters test it after begin() and report an internal error instead of
// posting work.
std::shared_ptr<sync::AccountService> service_of(const SettingsWindow& window) {
    return window.state().accounts != nullptr ? window.state().accounts
                                              : account_service(window.context().globals());
}

// Null both without a session and with a session that holds no vault. The caller gets shared
// ownership, so a task that captured the vault keeps it alive even if the session lets go of it
// meanwhile.
std::shared_ptr<sync::SharedVault> open_vault(const framework::AppGlobals& globals) {
    const auto* session = globals.find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

AccountErrorKind internal() {
    return AccountErrorKind(AccountErrorKind::Internal{});
}

// A starter calls this before its first failure check, so that fail() has a busy state to undo.
// The old error goes first, which keeps the refresh from showing it beside the busy state.
void begin(SettingsWindow& window) {
    window.dialog_fields().dialog_error.reset();
    window.update_state([](SettingsWindowState& state) { state.busy = true; });
}

// Where a failure shows: a wrong password under `password_input` (none: for the whole dialog),
// a weak one under `weak_input`.
void fail(SettingsWindow& window, const AccountErrorKind& error,
          std::optional<std::size_t> password_input = 0,
          std::optional<std::size_t> weak_input = std::nullopt) {
    // Example: a password change passes 0 and 1, so a wrong current password is shown at the first
    // input and a weak new one at the second. Sign-out passes none for the password, so its errors
    // concern the whole dialog, as does any other kind of error.
    std::string text = settings_error_text(error);
    std::optional<std::size_t> tied;
    if (error.is<AccountErrorKind::WrongPassword>()) {
        tied = password_input;
    } else if (error.is<AccountErrorKind::WeakPassword>()) {
        tied = weak_input;
    }
    // Stored before busy is cleared, so the refresh that ends the busy state already finds the
    // error.
    window.dialog_fields().dialog_error =
        tied ? DialogError::input(*tied, std::move(text)) : DialogError::dialog(std::move(text));
    window.update_state([](SettingsWindowState& state) { state.busy = false; });
}

// Hands the result to `done` on the main thread while the window lives; dropped otherwise.
template <class T, class Done>
void await(SettingsWindow& window, AccountFuture<T> future, Done done) {
    // The QPointer turns null when the window is destroyed, so the continuation can test it before
    // touching the window. Capturing the reference instead would leave it dangling during a slow
    // server call.
    QPointer<SettingsWindow> view(&window);
    std::move(future)
        .then(
            &window,
            [view, done = std::move(done)](framework::TaskResult<AccountResult<T>> result) mutable {
                if (view.isNull()) {
                    return;
                }
                // settled() folds the task's own outcome and the account call's outcome into one
                // AccountResult, so each handler has a single error path.
                done(*view, backup::settled(std::move(result)));
            })
        .detach();
}

// T must be named at the call, since the arguments do not reveal it. The work runs off the main
// thread and therefore captures shared pointers and values, not the window.
template <class T, class Work>
AccountFuture<T> on_runtime(const std::shared_ptr<sync::AccountService>& service, Work work) {
    return backup::on_api_runtime<T>(service, std::move(work));
}

// Null while the store holds something other than a person. The pointer leads into the globals'
// store, so copy what is needed at once and do not carry it into a task.
const Person* loaded_person(const framework::AppGlobals& globals) {
    return std::get_if<Person>(&store_value<Person>(globals));
}

// Null when the globals hold no such store. Callers do not write through the pointer: they copy
// the store, edit the copy and hand it to globals.set().
template <class T>
Store<T>* store_of(framework::AppGlobals& globals) {
    return const_cast<Store<T>*>(globals.find<Store<T>>());
}

}  // namespace

void submit_account_dialog(SettingsWindow& window) {
    DialogFields& fields = window.dialog_fields();
    if (!fields.dialog) {
        return;
    }
    // Read straight into wiping texts; the checks see views of them.
    std::vector<vault::SecretString> texts;
    for (std::size_t i = 0; i < fields.dialog_inputs.size(); ++i) {
        texts.push_back(dialog_input_secret(fields, i));
    }
    // Views are taken only after the vector of texts is complete, because a push_back that
    // reallocates moves the texts and could leave earlier views dangling.
    std::vector<std::string_view> views;
    for (const vault::SecretString& text : texts) {
        views.push_back(text.view());
    }
    const bool vault_open = open_vault(window.context().globals()) != nullptr;
    // busy, the vault's presence and the inputs are judged together here, before any text is moved
    // out. Only Start goes on to a task; the other decisions return with the typed texts destroyed
    // at scope end.
    SubmitDecision decision = check_submit(fields.dialog, window.state().busy, vault_open, views);
    switch (decision.action) {
        case SubmitAction::Nothing:
        case SubmitAction::SpacePage:
            return;
        case SubmitAction::ShowError:
            fields.dialog_error = std::move(decision.error);
            window.update_state([](SettingsWindowState& state) { state.busy = false; });
            return;
        case SubmitAction::Close:
            close_settings_dialog(window);
            return;
        case SubmitAction::Start:
            break;
    }
    // Moves a text out, so each index may be taken once and its view must not be read afterwards.
    // An index past the inputs gives an empty secret rather than reading out of bounds.
    const auto take = [&](std::size_t i) {
        return i < texts.size() ? std::move(texts[i]) : vault::SecretString{};
    };
    // A copy, because the starters change the window's state while sign_out and device below still
    // point into this value.
    const SettingsDialog dialog = *fields.dialog;
    if (std::holds_alternative<ChangePassword>(dialog)) {
        run_change_password(window, take(0), take(1));
    } else if (std::holds_alternative<AddPhone>(dialog)) {
        run_show_add_phone_code(window, take(0));
    } else if (const auto* sign_out = std::get_if<SignOut>(&dialog)) {
        run_sign_out(window, sign_out->unsynced, sign_out->still_registered);
    } else if (std::holds_alternative<DeleteAccount>(dialog)) {
        run_delete_account(window, take(0));
    } else if (std::holds_alternative<EditProfile>(dialog)) {
        // Reads the view instead of taking the text, since a name is not a secret; texts[0] is
        // still intact on this branch. Without any input the name is treated as empty.
        run_edit_profile(window, profile_name(views.empty() ? std::string_view{} : views[0]),
                         fields.chosen_photo);
    } else if (const auto* device = std::get_if<RemoveDevice>(&dialog)) {
        run_remove_device(window, take(0), device->id);
    } else if (std::holds_alternative<NewRecoveryCode>(dialog)) {
        run_new_recovery_code(window, take(0));
    }
}

void run_change_password(SettingsWindow& window, vault::SecretString current,
                         vault::SecretString fresh) {
    auto service = service_of(window);
    auto vault = open_vault(window.context().globals());
    begin(window);
    // Checked locally before the service and the vault, so a weak new password is reported at its
    // input without a server call. It must also come before fresh is moved into the task below.
    if (!vault::estimate_password_strength(fresh.view()).is_acceptable()) {
        fail(window, AccountErrorKind(AccountErrorKind::WeakPassword{}), 0, 1);
        return;
    }
    if (service == nullptr || vault == nullptr) {
        fail(window, internal());
        return;
    }
    // The lambda is mutable so both passwords can be moved on into the call instead of copied. The
    // captured service and vault stay alive until the work has finished, even if the window closes
    // first.
    await(window,
          on_runtime<void>(service,
                           [service, vault, current = std::move(current),
                            fresh = std::move(fresh)]() mutable -> AccountResult<void> {
                               return sync::change_master_password(
                                   *service, vault, std::move(current), std::move(fresh));
                           }),
          [](SettingsWindow& view, AccountResult<void> result) {
              if (result) {
                  close_settings_dialog(view);
              } else {
                  fail(view, result.error(), 0, 1);
              }
          });
}

void run_sign_out(SettingsWindow& window, std::optional<std::uint64_t> unsynced,
                  bool still_registered) {
    auto service = service_of(window);
    begin(window);
    if (service == nullptr) {
        fail(window, internal(), std::nullopt);
        return;
    }
    // True: signed out (the account's reset closes this window); false: still registered.
    await(window,
          on_runtime<bool>(service,
                           [service, still_registered]() -> AccountResult<bool> {
                               // Three outcomes become two values and an error: done is true,
                               // still registered is false, and anything else is an account error.
                               // The dereference below relies on account_error() being non-null
                               // once still_registered() is ruled out.
                               auto done = sync::sign_out(*service, still_registered);
                               if (done) {
                                   return true;
                               }
                               if (done.error().still_registered()) {
                                   return false;
                               }
                               return std::unexpected(*done.error().account_error());
                           }),
          [unsynced](SettingsWindow& view, AccountResult<bool> result) {
              if (!result) {
                  fail(view, result.error(), std::nullopt);
              } else if (!*result) {
                  // Asks again instead of failing. With 3 unsynced changes the dialog becomes
                  // SignOut{3, true}, and the next confirm passes that true on to sync::sign_out
                  // as still_registered.
                  replace_settings_dialog(view, SignOut{unsynced, true});
              }
          });
}

void run_delete_account(SettingsWindow& window, vault::SecretString password) {
    auto service = service_of(window);
    auto vault = open_vault(window.context().globals());
    begin(window);
    if (service == nullptr || vault == nullptr) {
        fail(window, internal());
        return;
    }
    await(window,
          on_runtime<void>(
              service,
              [service, vault, password = std::move(password)]() mutable -> AccountResult<void> {
                  return sync::delete_account(*service, std::move(vault), std::move(password));
              }),
          [](SettingsWindow& view, AccountResult<void> result) {
              // Only failure is handled. After a successful deletion the dialog stays busy, as
              // closing the windows is the job of reset_after_sign_out.
              if (!result) {
                  fail(view, result.error());
              }
          });
}

void run_edit_profile(SettingsWindow& window, std::optional<std::string> name,
                      std::optional<ChosenPhoto> photo) {
    auto service = service_of(window);
    begin(window);
    if (service == nullptr) {
        fail(window, internal(), std::nullopt);
        return;
    }
    // Stays empty when no new photo was chosen, which differs from sending an empty image. The
    // JPEG bytes are copied here because the photo itself moves into the result handler, which
    // needs its decoded image.
    std::optional<vault::Bytes> image;
    if (photo) {
        image = vault::Bytes(photo->jpeg.begin(), photo->jpeg.end());
    }
    await(window,
          on_runtime<sync::Profile>(
              service,
              [service, name, image = std::move(image)]() -> AccountResult<sync::Profile> {
                  return sync::update_profile_call(*service, name, image);
              }),
          [name, photo = std::move(photo)](SettingsWindow& view,
                                           AccountResult<sync::Profile> result) {
              if (!result) {
                  // The server's refusal of the picture gets the same text as an unreadable local
                  // file. server_code() may be null, for errors that carry no code, and those go
                  // through fail() like the rest.
                  const std::string* code = result.error().server_code();
                  if (code != nullptr && *code == "invalid_image") {
                      view.dialog_fields().dialog_error =
                          DialogError::dialog(i18n::translate("errors.invalidAvatar"));
                      view.update_state([](SettingsWindowState& state) { state.busy = false; });
                  } else {
                      fail(view, result.error(), std::nullopt);
                  }
                  return;
              }
              framework::AppGlobals& globals = view.context().globals();
              // Set only when a loaded person was found and updated. Without it the spaces are
              // left alone, because their owner could not be matched.
              std::optional<vault::IdBytes> person_id;
              if (Store<Person>* people = store_of<Person>(globals)) {
                  if (auto* person = std::get_if<Person>(&people->value)) {
                      // The new name and picture come from what was submitted, not from the
                      // returned profile, so nothing has to be fetched again. Without a new photo
                      // the old picture stays.
                      Store<Person> next = *people;
                      Person& edited = std::get<Person>(next.value);
                      edited.name = name;
                      if (photo) {
                          edited.picture = photo->image;
                      }
                      // Copied before set() replaces the store that person points into.
                      person_id = person->id;
                      globals.set(std::move(next));
                  }
              }
              if (Store<std::vector<Space>>* spaces = store_of<std::vector<Space>>(globals);
                  spaces != nullptr && person_id) {
                  if (std::holds_alternative<std::vector<Space>>(spaces->value)) {
                      Store<std::vector<Space>> next = *spaces;
                      for (Space& space : std::get<std::vector<Space>>(next.value)) {
                          // A space shows its owner's name and picture from its own copy, so those
                          // owned by this person need the same edit. Spaces of other owners, or
                          // without one, pass through unchanged.
                          if (space.owner && space.owner->id == *person_id) {
                              space.owner->profile.name = name;
                              if (photo) {
                                  space.owner_picture = photo->image;
                              }
                          }
                      }
                      globals.set(std::move(next));
                  }
              }
              close_settings_dialog(view);
          });
}

void run_remove_device(SettingsWindow& window, vault::SecretString password,
                       const vault::IdBytes& device) {
    auto service = service_of(window);
    auto vault = open_vault(window.context().globals());
    begin(window);
    if (service == nullptr || vault == nullptr) {
        fail(window, internal());
        return;
    }
    // The device id is captured by value in both lambdas: the parameter refers into the dialog
    // copy in submit_account_dialog, which is gone by the time the work or its result runs.
    await(
        window,
        on_runtime<void>(service,
                         [service, vault, password = std::move(password),
                          device]() mutable -> AccountResult<void> {
                             return sync::remove_other_device(*service, std::move(vault),
                                                              std::move(password), device);
                         }),
        [device](SettingsWindow& view, AccountResult<void> result) {
            if (!result) {
                fail(view, result.error());
                return;
            }
            framework::AppGlobals& globals = view.context().globals();
            if (auto* devices = store_of<std::vector<Device>>(globals);
                devices != nullptr && std::holds_alternative<std::vector<Device>>(devices->value)) {
                // Drops the row from a copy of the loaded list, so the page is right without a
                // reload. If the id is no longer there, nothing is erased; a list that is not
                // loaded is skipped altogether.
                Store<std::vector<Device>> next = *devices;
                std::erase_if(std::get<std::vector<Device>>(next.value),
                              [&](const Device& each) { return each.id == device; });
                globals.set(std::move(next));
            }
            close_settings_dialog(view);
        });
}

void run_new_recovery_code(SettingsWindow& window, vault::SecretString password) {
    begin(window);
    // Takes the context rather than a service or vault, so unlike its neighbours this starter has
    // no null check of its own; any failure arrives through the result.
    await(window, backup::request_new_recovery_code(window.context(), std::move(password)),
          [](SettingsWindow& view, AccountResult<void> result) {
              if (!result) {
                  fail(view, result.error());
                  return;
              }
              close_settings_dialog(view);
              (void)window::show_toast(
                  QString::fromStdString(i18n::translate("backup.newCodeDone")), std::nullopt,
                  &view, view.context());
          });
}

void run_show_add_phone_code(SettingsWindow& window, vault::SecretString password) {
    auto service = service_of(window);
    auto vault = open_vault(window.context().globals());
    begin(window);
    if (service == nullptr || vault == nullptr) {
        fail(window, internal());
        return;
    }
    // Read now, on the main thread, and copied into the task, which must not reach into the
    // globals. It stays empty while the person is not loaded.
    std::optional<std::string> name;
    if (const Person* person = loaded_person(window.context().globals())) {
        name = person->name;
    }
    await(window,
          on_runtime<std::shared_ptr<const QrCode>>(
              service,
              [service, vault, password = std::move(password),
               name]() mutable -> AccountResult<std::shared_ptr<const QrCode>> {
                  // The proof only shows that the typed password is the account's.
                  auto proof = sync::unlock_account_keys(*service, *vault, std::move(password));
                  if (!proof) {
                      return std::unexpected(std::move(proof.error()));
                  }
                  // Releases the unlocked keys at once, so they do not stay in memory while the
                  // code is built.
                  proof->reset();
                  std::string email;
                  // The lock lasts only for this block. Reading the device secret and building the
                  // code then happen without holding up other users of the vault.
                  if (auto held = vault->lock()) {
                      email = held->store().account().email;
                  }
                  return build_add_phone_code(std::move(email), name, *service);
              }),
          [](SettingsWindow& view, AccountResult<std::shared_ptr<const QrCode>> result) {
              if (!result) {
                  fail(view, result.error());
                  return;
              }
              // A null code also arrives here as a success, because build_add_phone_code reports
              // its failures as null; the form receives it as it is.
              new_dialog_input(view, AddPhone{false, std::move(*result)});
          });
}

std::shared_ptr<const QrCode> build_add_phone_code(std::string email,
                                                   std::optional<std::string> name,
                                                   const sync::AccountService& service) {
    auto key = service.device_secrets().open_device_secret(sync::DeviceSecret::SecretKey);
    // The length test must precede the span below: a span of fixed extent 16 built over any other
    // length is undefined behaviour. The secret is held in key until the code is made, as the span
    // only points into it.
    if (!key || key->size() != 16) {
        return nullptr;
    }
    std::optional<QrCode> code =
        add_phone_code(email, name, std::span<const std::uint8_t, 16>(key->data(), 16));
    if (!code) {
        return nullptr;
    }
    return std::make_shared<const QrCode>(std::move(*code));
}

void start_add_phone(SettingsWindow& window) {
    new_dialog_input(window, AddPhone{});
}

std::optional<ChosenPhoto> photo_from_file(const QString& path) {
    QFile file(path);
    // Refuses a file over 20 MiB (20,971,520 bytes) before reading any of it.
    if (!file.open(QIODevice::ReadOnly) || file.size() > max_photo_file_bytes) {
        return std::nullopt;
    }
    // Read one byte past the bound, so a file that grew meanwhile is refused too.
    QByteArray bytes = file.read(max_photo_file_bytes + 1);
    if (bytes.size() > max_photo_file_bytes) {
        return std::nullopt;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Asks for the dimensions before any pixels are decoded, so a small file that claims a huge
    // picture costs no large allocation. A format that cannot tell its size in advance is refused.
    const QSize size = reader.size();
    // A QSize of 0 counts as valid, hence the separate tests for zero. The area limit bites below
    // the side limit: 8000 x 6000 passes both sides but has 48,000,000 pixels and is refused.
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0 ||
        size.width() > max_photo_side || size.height() > max_photo_side ||
        static_cast<std::int64_t>(size.width()) * size.height() > max_photo_pixels) {
        return std::nullopt;
    }
    // Qt clips first and scales the clipped part. For 4000 x 3000 the side is 3000 and the clip
    // starts at (500, 0), so 500 columns go on either side before the square is reduced to 512.
    const int side = std::min(size.width(), size.height());
    reader.setClipRect(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side));
    reader.setScaledSize(QSize(profile_photo_side, profile_photo_side));
    QImage square = reader.read();
    if (square.isNull()) {
        return std::nullopt;
    }
    // Covers a reader that returned another size than the one asked for, so the encoded picture is
    // 512 x 512 in any case.
    if (square.size() != QSize(profile_photo_side, profile_photo_side)) {
        square = square.scaled(profile_photo_side, profile_photo_side, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    }
    ChosenPhoto photo;
    QBuffer out(&photo.jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(90);
    // JPEG has no alpha channel, so the picture is brought to an opaque format first. The writer
    // fills photo.jpeg through the buffer.
    if (!writer.write(square.convertToFormat(QImage::Format_RGB32))) {
        return std::nullopt;
    }
    // Shown as the stores show pictures: decoded from the bytes sent, at the avatars' size.
    QBuffer sent(&photo.jpeg);
    sent.open(QIODevice::ReadOnly);
    QImageReader shown(&sent, "jpeg");
    shown.setScaledSize(QSize(avatar_decode_side, avatar_decode_side));
    photo.image = shown.read();
    if (photo.image.isNull()) {
        return std::nullopt;
    }
    return photo;
}

void choose_profile_photo(SettingsWindow& window) {
    auto* prompt = new QFileDialog(&window);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setFileMode(QFileDialog::ExistingFile);
    prompt->setObjectName(QStringLiteral("photo-prompt"));
    QPointer<SettingsWindow> view(&window);
    // Cancelling emits no filesSelected, so the earlier photo and error remain. The prompt deletes
    // itself on close, which is why the slot captures only the window.
    QObject::connect(
        prompt, &QFileDialog::filesSelected, &window, [view](const QStringList& files) {
            if (view.isNull() || files.size() != 1) {
                return;
            }
            const QString path = files.front();
            view->context()
                .pool()
                .run([path] { return photo_from_file(path); })
                .then(view.data(),
                      [view](framework::TaskResult<std::optional<ChosenPhoto>> result) {
                          // The user may have closed the dialog or opened another during decoding.
                          // Without this test the photo or its error would land in an unrelated
                          // dialog.
                          if (view.isNull() || !view->dialog_fields().dialog ||
                              !std::holds_alternative<EditProfile>(*view->dialog_fields().dialog)) {
                              return;
                          }
                          DialogFields& fields = view->dialog_fields();
                          // Needs both the task to have succeeded and a photo to be in it. On
                          // failure a previously chosen photo is kept and only the error is set.
                          if (result && *result) {
                              fields.chosen_photo = std::move(**result);
                              fields.dialog_error.reset();
                          } else {
                              fields.dialog_error =
                                  DialogError::dialog(i18n::translate("errors.invalidAvatar"));
                          }
                          view->refresh();
                      })
                .detach();
        });
    // Returns at once instead of blocking in a nested event loop, so the result comes through the
    // signal connected above.
    prompt->open();
}

void reset_after_sign_out(framework::AppContext& context) {
    lock_vault(context);
    const std::vector<QWidget*> noted = shell::app_windows(context.globals());
    // Guarded pointers, because opening the sign-in window or closing one window may destroy
    // another in the list.
    std::vector<QPointer<QWidget>> windows(noted.begin(), noted.end());
    // The list was taken before this call, so the new window is not in it and survives the loop.
    // Opening before closing also avoids a moment without windows, at which Qt by default ends the
    // application.
    if (const auto& open = requests::app_requests(context.globals()).open_auth_window) {
        open(context, auth::AuthScreen::SignIn);
    }
    for (const QPointer<QWidget>& window : windows) {
        if (!window.isNull()) {
            window->close();
        }
    }
}

}  // namespace vorlamen::settings
