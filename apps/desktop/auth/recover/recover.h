#pragma once

// The recovery screen's controller: its steps, state and submits without a display. It leads a
// person who kept the recovery code through four steps: the account's e-mail, the e-mailed code
// with the recovery code, the server's wait, and a new master password. The work runs on the
// account service's run time through the runners and comes back in foreground tasks the
// controller holds, so results that arrive after it is gone are dropped (and wiped).

#include <QObject>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "account/joining/pending_recovery.h"
#include "auth/auth_input.h"
#include "framework/foreground_task.h"
#include "framework/future.h"
#include "framework/scheduler.h"
#include "platform/clock.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::auth::recover {

using account::joining::StoredRecovery;

enum class RecoverStep : std::uint8_t { Email = 0, Codes = 1, Waiting = 2, NewPassword = 3 };

// Where the screen's one error text shows.
enum class ErrorSpot : std::uint8_t { Code = 0, RecoveryCode = 1, Form = 2 };

// The line under the e-mail code input when no `Code` error shows.
struct CodeNote {
    enum class Kind : std::uint8_t { None, Resent, Text };
    Kind kind = Kind::None;
    std::string text;  // with `Text`

    friend bool operator==(const CodeNote&, const CodeNote&) = default;
};

// What the screen tells the authentication window.
enum class RecoverEvent : std::uint8_t { Recovered = 0, Back = 1 };

using CodeResult = std::expected<void, sync::AccountErrorKind>;
using StartResult = std::expected<StoredRecovery, sync::AccountErrorKind>;
using FinishResult = std::expected<vault::VaultStore, sync::AccountErrorKind>;

// The work behind the submits; each future gives its result on the main thread, and a result
// that never came (`TaskFailure`) reads as `Internal`.
struct RecoverRunners {
    // The e-mail as typed and whether the locale is Portuguese.
    std::move_only_function<framework::Future<CodeResult>(std::string email, bool portuguese)>
        request_code;
    // The e-mail as typed, the e-mailed code and the recovery code's 16 bytes.
    std::move_only_function<framework::Future<StartResult>(
        std::string email, vault::SecretString code, vault::SecretBytes recovery_secret)>
        start;
    // The new master password, the recovery code's 16 bytes and whether Portuguese.
    std::move_only_function<framework::Future<FinishResult>(
        vault::SecretString password, vault::SecretBytes recovery_secret, bool portuguese)>
        finish;
};

// The joining flows on `accounts`' run time: the e-mail code, the start (the local account's
// e-mail read on the calling thread first) and `recover_account`, each at `clock`'s time.
// `clock` outlives the runners.
[[nodiscard]] RecoverRunners run_recovery_on(sync::Accounts accounts, const platform::Clock& clock);

// What the controller asks of the program around it; each hook may be empty.
struct RecoverHooks {
    std::move_only_function<void()> focus_view;  // the keyboard focus to the screen itself
    std::move_only_function<void()> changed;     // re-render
    std::move_only_function<void(RecoverEvent)> emit_event;  // "emit" is a Qt keyword
    // Takes the installed, unlocked store of the recovered account.
    std::move_only_function<void(vault::VaultStore)> start_syncing;
    // The computer's time zone: seconds east of UTC at an instant (Unix milliseconds). Empty
    // reads as UTC.
    std::function<std::int32_t(std::int64_t)> utc_offset;
};

// The four text inputs, for their one event handler.
enum class RecoverTextInput : std::uint8_t { Email, RecoveryCode, Password, Confirmation };

// What the six-digit code input reports.
enum class CodeInputEvent : std::uint8_t {
    Changed,    // the digits changed
    Completed,  // all six boxes are filled
};

// The step a screen opens on at `now_ms` (Unix milliseconds): `Email` with nothing pending,
// `NewPassword` once `pending`'s wait is over, else `Waiting`.
[[nodiscard]] RecoverStep first_recover_step(const std::optional<StoredRecovery>& pending,
                                             std::int64_t now_ms) noexcept;

// One line under a field or a block, drawn as an error or as a muted hint.
struct DrawnLine {
    std::string text;
    bool error = false;

    friend bool operator==(const DrawnLine&, const DrawnLine&) = default;
};

// What the screen draws for its state; the view only lays it out. Texts are plain, never markup.
struct RecoverDrawing {
    // The step drawn: `Email` stands in for `Waiting` while nothing is pending.
    RecoverStep step = RecoverStep::Email;
    std::string step_counter;  // "Step 1 of 3"; empty in `Waiting`
    std::string title;
    std::string description;

    // `Email`.
    bool email_disabled = false;
    bool email_invalid = false;
    std::optional<DrawnLine> email_line;
    // `Codes`: the code's line, and the recovery code's (also in `NewPassword`).
    bool code_invalid = false;
    std::optional<DrawnLine> code_line;
    bool recovery_code_invalid = false;
    std::optional<DrawnLine> recovery_code_line;
    // `NewPassword`: the meter shows problems as errors once `password_left_filled` or the
    // confirmation holds text; `password_line` is the meter's text.
    bool meter_insist = false;
    std::string password_hint;  // "At least 10 characters."
    bool password_invalid = false;
    std::optional<DrawnLine> password_line;
    bool confirmation_invalid = false;
    std::optional<DrawnLine> confirmation_line;
    // A general failure, below the fields of `Codes` and `NewPassword`.
    std::optional<std::string> form_error;

    std::string submit_label;
    bool submit_enabled = false;

    // `Waiting`.
    std::string remaining_label;  // "TIME LEFT"
    std::string date_text;        // "tomorrow, Jan 15, 2:05 PM"
    std::string time_left;        // "1h 2min"
    float progress = 0.0F;
};

// Where the screen's state lives and what drives it.
struct RecoverInputs {
    AuthInput& email;
    AuthInput& code;
    AuthInput& recovery_code;
    AuthInput& password;
    AuthInput& confirmation;
};

class Recover {
  public:
    // The inputs belong to the view and outlive the controller; `owner` (the view) owns the
    // foreground tasks and the tick. `vault_path` locates recovery.json. The controller starts
    // at `Email` with nothing pending; its creator sets `pending` and the e-mail, then calls
    // `go_to_step`.
    Recover(RecoverInputs inputs, RecoverRunners runners, RecoverHooks hooks,
            framework::Scheduler& scheduler, const platform::Clock& clock,
            std::filesystem::path vault_path, QObject* owner);
    Recover(const Recover&) = delete;
    Recover& operator=(const Recover&) = delete;

    // The screen's creation: the e-mail input holds `email` (when given), which came from the
    // account on this device when `from_account`; `pending` is kept; then the first step at the
    // clock's time is entered.
    void open(std::optional<std::string> email, bool from_account,
              std::optional<StoredRecovery> pending);

    // Never while busy. `Email`: the e-mail, untrimmed, looks like one. `Codes`: the code is six
    // ASCII digits and the recovery code is not blank. `NewPassword`: the recovery code is not
    // blank, the password's strength names no problem and the confirmation equals it byte for
    // byte. `Waiting`: never.
    [[nodiscard]] bool can_submit() const;
    // Does nothing unless `can_submit`. `Email` asks for the e-mail code; `Codes` reads the
    // recovery code and starts the recovery; `NewPassword` reads it and completes the recovery.
    void submit();

    // The recovery code's 16 bytes, or nothing after showing "errors.invalidRecoveryCode" at the
    // recovery code and focusing it. The text is trimmed first; parsed bytes are never copied.
    [[nodiscard]] std::optional<vault::SecretBytes> read_recovery_code_input();
    // Asks for another e-mail code; the note under the code shows the outcome while the step is
    // still `Codes`. Leaves `busy` and `error` alone.
    void send_another_code();
    // Enters `step`: clears `error`, then focuses its first input (`Email`: the screen itself
    // when the e-mail came from the account here); `Codes` resets the note; `Waiting` counts the
    // minutes left and ticks every second, or goes on to `NewPassword` when no time is left.
    void go_to_step(RecoverStep step);
    // The back button: clears `busy`; `Codes` goes back to `Email`, `Email` and `NewPassword`
    // emit `Back`. While a recovery is being completed it does nothing, so the account it
    // installs is always taken up. Leaves `pending`, the inputs and recovery.json alone.
    void back();
    // A text input's event. Enter submits; a change clears a `Form` error, and a `RecoveryCode`
    // one for the recovery code, then re-renders; the password losing the focus records whether
    // it held text and re-renders.
    void handle_input(RecoverTextInput input, InputEvent event);
    // The code input's event. A change clears a `Code` or `Form` error and re-renders; a complete
    // code moves the focus to the recovery code while that is blank, and never submits.
    void handle_code_input(CodeInputEvent event);

    // What to draw now, from the state, the inputs' texts and the clock; changes nothing.
    [[nodiscard]] RecoverDrawing render() const;

    // One tick of the wait: true to go on ticking. With no time left it enters `NewPassword`.
    bool waiting_tick();
    // Forgets recovery.json and the pending recovery and emits `Back`; the server is not told.
    void give_up_recovery();

    // The result handlers of the three submits, run on the main thread.
    void finish_email_code(CodeResult result);
    void finish_start(StartResult result);
    void finish_recovery(FinishResult result);

    RecoverStep step = RecoverStep::Email;
    bool busy = false;
    bool email_from_account = false;
    bool password_left_filled = false;
    std::optional<StoredRecovery> pending;
    std::optional<std::pair<ErrorSpot, std::string>> error;
    CodeNote code_note;
    std::uint64_t remaining_minutes = 0;
    AuthInput& email_input;
    AuthInput& code_input;
    AuthInput& recovery_code_input;
    AuthInput& password_input;
    AuthInput& confirmation_input;

    // The wait's tick while it runs; dropping it stops the tick.
    [[nodiscard]] bool ticking() const noexcept { return ticker_.active(); }

  private:
    void changed();
    // Minutes left, rounded up, or nothing when the wait is over.
    std::optional<std::uint64_t> minutes_left() const;
    void count_minutes(std::uint64_t minutes);

    RecoverRunners runners_;
    RecoverHooks hooks_;
    framework::Scheduler& scheduler_;
    const platform::Clock& clock_;
    std::filesystem::path vault_path_;
    QObject* owner_;
    framework::ForegroundTask ticker_;
    framework::ForegroundTask task_;
    framework::ForegroundTask note_task_;
};

}  // namespace vorlamen::auth::recover
