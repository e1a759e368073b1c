/*
 * Runs account recovery as a state machine: ask for an email, take the emailed code and the
 * recovery code, wait until the recovery becomes available, then set a new password. open() picks
 * the starting step from a stored recovery, and submit() checks the form and starts a runner whose
 * result comes back through owner_ to one of the finish methods. Those change the shared step,
 * error, pending and busy state, mostly through go_to_step(), and call the changed hook. render()
 * builds the whole drawing from that state and the inputs without altering it.
 */
#include "auth/recover/recover.h"

#include <chrono>

#include "account/joining/email.h"
#include "account/joining/pending_recovery.h"
#include "account/joining/recovery_dates.h"
#include "account/unlock/auth_error_text.h"
#include "auth/texts/waiting_values.h"
#include "base/i18n/locale.h"
#include "base/i18n/translate.h"
#include "design/inputs/strength_meter_state.h"
#include "vault/base/unicode.h"
#include "vault/crypto/code_text.h"
#include "vault/model/password_strength.h"

namespace vorlamen::auth::recover {
namespace {

namespace joining = account::joining;

constexpr std::chrono::seconds tick_period{1};
// Used only in the hint's text; whether a password is accepted is decided by
// estimate_password_strength.
constexpr std::size_t min_password_characters = 10;

// A result that never came reads as `Internal`.
template <class Result>
Result or_internal(framework::TaskResult<Result> result) {
    if (!result) {
        return Result(std::unexpected(sync::AccountErrorKind::Internal{}));
    }
    return std::move(*result);
}

// Compares bytes with ASCII digits, so "12345" and "12 456" are both refused.
bool is_six_digits(std::string_view code) {
    if (code.size() != 6) {
        return false;
    }
    for (const char c : code) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// An error that carries no server code matches nothing, so callers fall through to their general
// message.
bool server_code_is(const sync::AccountErrorKind& error, std::string_view code) {
    const std::string* server = error.server_code();
    return server != nullptr && *server == code;
}

// Three steps are numbered: email is 1, the codes 2 and the new password 3. The wait shows no
// counter.
std::string step_counter(int current) {
    const std::string current_text = std::to_string(current);
    return i18n::translate("signUp.step", {{"current", current_text}, {"total", "3"}});
}

}  // namespace

RecoverStep first_recover_step(const std::optional<StoredRecovery>& pending,
                               std::int64_t now_ms) noexcept {
    if (!pending) {
        return RecoverStep::Email;
    }
    // The exact instant counts as over: with available_at 10000, a now_ms of 9999 gives Waiting
    // and 10000 gives NewPassword.
    return now_ms >= pending->available_at ? RecoverStep::NewPassword : RecoverStep::Waiting;
}

Recover::Recover(RecoverInputs inputs, RecoverRunners runners, RecoverHooks hooks,
                 framework::Scheduler& scheduler, const platform::Clock& clock,
                 std::filesystem::path vault_path, QObject* owner)
    : email_input(inputs.email),
      code_input(inputs.code),
      recovery_code_input(inputs.recovery_code),
      password_input(inputs.password),
      confirmation_input(inputs.confirmation),
      runners_(std::move(runners)),
      hooks_(std::move(hooks)),
      scheduler_(scheduler),
      clock_(clock),
      vault_path_(std::move(vault_path)),
      owner_(owner) {}

void Recover::open(std::optional<std::string> email, bool from_account,
                   std::optional<StoredRecovery> recovery) {
    if (email) {
        email_input.set_text(*email);
    }
    // Both fields are set before go_to_step, which reads email_from_account to place the focus and
    // pending to count the wait.
    email_from_account = from_account;
    pending = std::move(recovery);
    go_to_step(first_recover_step(pending, platform::now_millis(clock_)));
}

// Decides both whether the button is enabled in render() and whether submit() does anything, so
// pressing Enter cannot get past a disabled button. The recovery code is only checked for not
// being blank here; its format is checked by read_recovery_code_input() on submitting.
bool Recover::can_submit() const {
    if (busy) {
        return false;
    }
    const bool has_recovery_code = !vault::is_blank(recovery_code_input.secret_text().view());
    switch (step) {
        case RecoverStep::Email:
            return joining::looks_like_email(email_input.text());
        case RecoverStep::Codes:
            return is_six_digits(code_input.secret_text().view()) && has_recovery_code;
        // All three conditions have to hold: a recovery code is present, the password is strong
        // enough and the confirmation equals it. An empty confirmation therefore keeps the button
        // disabled although render() shows no mismatch for it.
        case RecoverStep::NewPassword: {
            const vault::SecretString password = password_input.secret_text();
            return has_recovery_code &&
                   vault::estimate_password_strength(password.view()).is_acceptable() &&
                   confirmation_input.secret_text() == password;
        }
        case RecoverStep::Waiting:
            return false;
    }
    return false;
}

void Recover::submit() {
    if (!can_submit()) {
        return;
    }
    std::string email = email_input.text();
    const bool portuguese = i18n::current_locale_is_portuguese();
    switch (step) {
        case RecoverStep::Email: {
            // Set before the runner starts, so a second Enter stops at can_submit() until the
            // finish method clears it. The changed() call draws the busy label while the request
            // runs.
            busy = true;
            error.reset();
            changed();
            task_ = runners_.request_code(std::move(email), portuguese)
                        .then(owner_, [this](framework::TaskResult<CodeResult> result) {
                            finish_email_code(or_internal(std::move(result)));
                        });
            return;
        }
        case RecoverStep::Codes: {
            // Parsed before busy is set: a malformed code returns with the form still usable and
            // nothing sent.
            std::optional<vault::SecretBytes> secret = read_recovery_code_input();
            if (!secret) {
                return;
            }
            vault::SecretString code = code_input.secret_text();
            busy = true;
            error.reset();
            changed();
            task_ = runners_.start(std::move(email), std::move(code), std::move(*secret))
                        .then(owner_, [this](framework::TaskResult<StartResult> result) {
                            finish_start(or_internal(std::move(result)));
                        });
            return;
        }
        case RecoverStep::NewPassword: {
            // The recovery code is read from its input again, because finish_start() cleared the
            // one typed at the codes step.
            std::optional<vault::SecretBytes> secret = read_recovery_code_input();
            if (!secret) {
                return;
            }
            vault::SecretString password = password_input.secret_text();
            busy = true;
            error.reset();
            changed();
            task_ = runners_.finish(std::move(password), std::move(*secret), portuguese)
                        .then(owner_, [this](framework::TaskResult<FinishResult> result) {
                            finish_recovery(or_internal(std::move(result)));
                        });
            return;
        }
        case RecoverStep::Waiting:
            return;
    }
}

// Trims the text first, so spaces around a pasted code do no harm. On failure it does all the
// reporting itself (error, focus and redraw), and the caller only has to return on nullopt.
std::optional<vault::SecretBytes> Recover::read_recovery_code_input() {
    const vault::SecretString text = recovery_code_input.secret_text();
    auto secret = vault::parse_recovery_code(vault::trim(text.view()));
    if (!secret) {
        error.emplace(ErrorSpot::RecoveryCode, i18n::translate("errors.invalidRecoveryCode"));
        recovery_code_input.focus();
        changed();
        return std::nullopt;
    }
    return std::move(*secret);
}

// Runs beside the form without touching busy or error, in its own note_task_, so the user can go
// on typing. The outcome appears as a note on the code's line.
void Recover::send_another_code() {
    note_task_ = runners_.request_code(email_input.text(), i18n::current_locale_is_portuguese())
                     .then(owner_, [this](framework::TaskResult<CodeResult> result) {
                         // A result that arrives after the user left the codes step is dropped, so
                         // it cannot change the note of another visit.
                         if (step != RecoverStep::Codes) {
                             return;
                         }
                         const CodeResult sent = or_internal(std::move(result));
                         code_note =
                             sent ? CodeNote{CodeNote::Kind::Resent, {}}
                                  : CodeNote{CodeNote::Kind::Text, auth_error_text(sent.error())};
                         changed();
                     });
}

// Enters a step: clears the error, places the focus and redraws. Since the error is cleared here,
// a caller that wants one shown on the new step has to set it after this call, as
// finish_recovery() does.
void Recover::go_to_step(RecoverStep next) {
    step = next;
    error.reset();
    switch (next) {
        case RecoverStep::Email:
            // An email that came from the account is drawn disabled, so the focus goes to the view
            // instead of the field.
            if (email_from_account) {
                if (hooks_.focus_view) {
                    hooks_.focus_view();
                }
            } else {
                email_input.focus();
            }
            break;
        case RecoverStep::Codes:
            code_note = CodeNote{};
            code_input.focus();
            break;
        case RecoverStep::Waiting: {
            if (!pending) {
                break;
            }
            const std::optional<std::uint64_t> minutes = minutes_left();
            // The wait may already be over on entering. The nested call then does the redraw for
            // the new step, and returning here avoids a second one and the start of a new ticker.
            if (!minutes) {
                ticker_.cancel();
                go_to_step(RecoverStep::NewPassword);
                return;
            }
            count_minutes(*minutes);
            // Replacing the ticker stops the one before.
            ticker_ = scheduler_.every(tick_period, owner_, [this] {
                if (!waiting_tick()) {
                    ticker_.cancel();
                }
            });
            break;
        }
        case RecoverStep::NewPassword:
            recovery_code_input.focus();
            break;
    }
    changed();
}

void Recover::back() {
    // The finish installs the recovered account here: its result has to reach the window.
    if (step == RecoverStep::NewPassword && busy) {
        return;
    }
    // Leaves the form usable again when the user goes back during a request for the email or the
    // codes.
    busy = false;
    switch (step) {
        case RecoverStep::Codes:
            go_to_step(RecoverStep::Email);
            return;
        case RecoverStep::Email:
        case RecoverStep::NewPassword:
            changed();
            if (hooks_.emit_event) {
                hooks_.emit_event(RecoverEvent::Back);
            }
            return;
        case RecoverStep::Waiting:
            // No back button: the wait is left by giving up.
            return;
    }
}

void Recover::handle_input(RecoverTextInput input, InputEvent event) {
    switch (event) {
        case InputEvent::Enter:
            submit();
            return;
        case InputEvent::Change:
            // Typing clears only an error it could have answered. A form error goes on a change in
            // any of these inputs, while a recovery code error stays when the password is edited
            // and goes when the recovery code is.
            if (error &&
                (error->first == ErrorSpot::Form || (error->first == ErrorSpot::RecoveryCode &&
                                                     input == RecoverTextInput::RecoveryCode))) {
                error.reset();
            }
            changed();
            return;
        case InputEvent::Blur:
            if (input == RecoverTextInput::Password) {
                // Remembers whether the password was left with text in it, which makes the
                // strength meter insist in render(). Leaving it empty turns that off again.
                password_left_filled = !password_input.secret_text().empty();
                changed();
            }
            return;
        case InputEvent::Focus:
            return;
    }
}

void Recover::handle_code_input(CodeInputEvent event) {
    switch (event) {
        case CodeInputEvent::Changed:
            if (error && (error->first == ErrorSpot::Code || error->first == ErrorSpot::Form)) {
                error.reset();
            }
            changed();
            return;
        // A full code moves the focus on to the recovery code if that is still blank; it never
        // submits by itself.
        case CodeInputEvent::Completed:
            if (vault::is_blank(recovery_code_input.secret_text().view())) {
                recovery_code_input.focus();
            }
            return;
    }
}

RecoverDrawing Recover::render() const {
    RecoverDrawing drawing;
    // Waiting without a pending recovery, the state give_up_recovery() leaves behind, is drawn as
    // the email step. The Waiting case below relies on this when it dereferences pending.
    drawing.step = step == RecoverStep::Waiting && !pending ? RecoverStep::Email : step;
    const bool at_form = error && error->first == ErrorSpot::Form;
    const bool at_code = error && error->first == ErrorSpot::Code;
    const bool at_recovery_code = error && error->first == ErrorSpot::RecoveryCode;
    // The email step shows a form error under its field through email_line, so it is left out of
    // form_error there.
    if (drawing.step != RecoverStep::Email && at_form) {
        drawing.form_error = error->second;
    }
    drawing.submit_enabled = can_submit();
    switch (drawing.step) {
        case RecoverStep::Email:
            drawing.step_counter = step_counter(1);
            drawing.title = i18n::translate("recovery.title");
            drawing.description = i18n::translate("recovery.emailDescription");
            drawing.email_disabled = email_from_account;
            if (at_form) {
                drawing.email_invalid = true;
                drawing.email_line = DrawnLine{error->second, true};
            }
            drawing.submit_label =
                i18n::translate(busy ? i18n::TextKey("account.sendingCode") : "account.sendCode");
            break;
        case RecoverStep::Codes: {
            drawing.step_counter = step_counter(2);
            drawing.title = i18n::translate("recovery.codesTitle");
            const std::string email = email_input.text();
            drawing.description = i18n::translate("recovery.codesDescription", {{"email", email}});
            // One line serves the error and the resend note, and the error wins. A note set while
            // a code error stands becomes visible once typing clears that error.
            if (at_code) {
                drawing.code_invalid = true;
                drawing.code_line = DrawnLine{error->second, true};
            } else if (code_note.kind == CodeNote::Kind::Resent) {
                drawing.code_line = DrawnLine{i18n::translate("account.codeResent"), false};
            } else if (code_note.kind == CodeNote::Kind::Text) {
                drawing.code_line = DrawnLine{code_note.text, true};
            }
            if (at_recovery_code) {
                drawing.recovery_code_invalid = true;
                drawing.recovery_code_line = DrawnLine{error->second, true};
            } else {
                drawing.recovery_code_line =
                    DrawnLine{i18n::translate("recovery.recoveryCodeHint"), false};
            }
            drawing.submit_label =
                i18n::translate(busy ? i18n::TextKey("recovery.starting") : "recovery.start");
            break;
        }
        case RecoverStep::Waiting: {
            drawing.title = i18n::translate("recovery.waitingTitle");
            drawing.description = i18n::translate("recovery.waitDescription");
            const std::int64_t now = platform::now_millis(clock_);
            const WaitingValues values = waiting_values(now, *pending);
            const bool english = !i18n::current_locale_is_portuguese();
            // The offset is asked for each instant separately, so a daylight saving change between
            // now and available_at still gives each its own local date. Without the hook both are
            // shown in UTC.
            const auto offset_at = [this](std::int64_t instant) {
                return hooks_.utc_offset ? hooks_.utc_offset(instant) : 0;
            };
            drawing.remaining_label =
                std::string(vault::to_upper_case(i18n::translate("recovery.remaining")).view());
            drawing.date_text = recovery_date_text(
                civil_from_unix_ms(now, offset_at(now)).date,
                civil_from_unix_ms(pending->available_at, offset_at(pending->available_at)),
                english);
            drawing.time_left = time_left_text(values, english);
            drawing.progress = values.progress;
            drawing.submit_enabled = false;
            break;
        }
        case RecoverStep::NewPassword: {
            drawing.step_counter = step_counter(3);
            drawing.title = i18n::translate("recovery.newPasswordTitle");
            drawing.description = i18n::translate("recovery.newPasswordDescription");
            if (at_recovery_code) {
                drawing.recovery_code_invalid = true;
                drawing.recovery_code_line = DrawnLine{error->second, true};
            }
            const vault::SecretString password = password_input.secret_text();
            const vault::SecretString confirmation = confirmation_input.secret_text();
            const std::string min_text = std::to_string(min_password_characters);
            drawing.password_hint = i18n::translate("recovery.passwordHint", {{"min", min_text}});
            // The meter insists once the password was left filled or the confirmation has been
            // started, not during the first typing.
            drawing.meter_insist = password_left_filled || !confirmation.empty();
            const texts::StrengthMeterState meter =
                texts::strength_meter_state(password.view(), drawing.meter_insist, true, false);
            drawing.password_invalid = meter.is_error;
            if (meter.message == texts::MeterMessage::EmptyHint) {
                drawing.password_line = DrawnLine{drawing.password_hint, false};
            } else if (meter.message == texts::MeterMessage::Advice) {
                drawing.password_line =
                    DrawnLine{texts::strength_meter_advice(meter), meter.is_error};
            }
            // No mismatch is shown while the confirmation is empty, so the error does not appear
            // before the user reaches that field.
            if (!confirmation.empty() && confirmation != password) {
                drawing.confirmation_invalid = true;
                drawing.confirmation_line = DrawnLine{i18n::translate("setup.mismatch"), true};
            }
            drawing.submit_label =
                i18n::translate(busy ? i18n::TextKey("recovery.finishing") : "recovery.finish");
            break;
        }
    }
    return drawing;
}

// Returns whether the ticker should go on. The time left is worked out from the clock on each tick
// and not by counting ticks, so late or missed ticks do not stretch the wait.
bool Recover::waiting_tick() {
    if (!pending || step != RecoverStep::Waiting) {
        return false;
    }
    const std::optional<std::uint64_t> minutes = minutes_left();
    if (!minutes) {
        go_to_step(RecoverStep::NewPassword);
        return false;
    }
    count_minutes(*minutes);
    return true;
}

// Drops the stored recovery as well as the one in memory; with the stored one kept, a later open()
// given it would resume the wait. The step itself is not changed here, and the Back event tells
// the owner to leave.
void Recover::give_up_recovery() {
    joining::forget_pending_recovery(vault_path_);
    pending.reset();
    ticker_.cancel();
    if (hooks_.emit_event) {
        hooks_.emit_event(RecoverEvent::Back);
    }
}

void Recover::finish_email_code(CodeResult result) {
    busy = false;
    if (result) {
        // Empties the field so that a code from an earlier email is not left in it for the new
        // one.
        code_input.clear();
        go_to_step(RecoverStep::Codes);
        return;
    }
    error.emplace(ErrorSpot::Form, auth_error_text(result.error()));
    changed();
}

void Recover::finish_start(StartResult result) {
    busy = false;
    if (result) {
        pending = std::move(*result);
        code_input.clear();
        // Both codes are emptied before the wait, so the recovery code does not stay in its field
        // and has to be typed again with the new password.
        recovery_code_input.clear();
        go_to_step(RecoverStep::Waiting);
        return;
    }
    const sync::AccountErrorKind& failure = result.error();
    if (server_code_is(failure, "invalid_code")) {
        code_input.clear();
        code_input.focus();
        // Set after the field is cleared, because a Changed event passed on for that clearing
        // would reset a code error.
        error.emplace(ErrorSpot::Code, auth_error_text(failure));
    } else if (server_code_is(failure, "invalid_credentials")) {
        // The code was spent on a refused start: another one goes out at once.
        code_input.clear();
        recovery_code_input.focus();
        recovery_code_input.select_all();
        // The error sits at the recovery code, which leaves the code's line free to show the note
        // that send_another_code() sets when the new code has gone out.
        error.emplace(ErrorSpot::RecoveryCode, i18n::translate("recovery.refused"));
        code_note = CodeNote{};
        send_another_code();
    } else {
        error.emplace(ErrorSpot::Form, auth_error_text(failure));
    }
    changed();
}

void Recover::finish_recovery(FinishResult result) {
    busy = false;
    if (result) {
        if (hooks_.start_syncing) {
            // The result is moved into start_syncing before Recovered is emitted, so the account
            // is handed over before the owner reacts to the event. No redraw follows on success.
            hooks_.start_syncing(std::move(*result));
        }
        if (hooks_.emit_event) {
            hooks_.emit_event(RecoverEvent::Recovered);
        }
        return;
    }
    const sync::AccountErrorKind& failure = result.error();
    // The server knows no such recovery, so the stored record is forgotten and the flow starts
    // again at the email. The message is set after go_to_step(), which would otherwise clear it.
    if (server_code_is(failure, "no_recovery")) {
        joining::forget_pending_recovery(vault_path_);
        pending.reset();
        go_to_step(RecoverStep::Email);
        error.emplace(ErrorSpot::Form, i18n::translate("errors.noRecovery"));
    } else if (server_code_is(failure, "invalid_credentials")) {
        // The step and the typed passwords stay as they are; selecting the refused code lets the
        // next typing replace it.
        recovery_code_input.focus();
        recovery_code_input.select_all();
        error.emplace(ErrorSpot::RecoveryCode, i18n::translate("recovery.refused"));
    } else {
        error.emplace(ErrorSpot::Form, auth_error_text(failure));
    }
    changed();
}

void Recover::changed() {
    if (hooks_.changed) {
        hooks_.changed();
    }
}

// Needs pending to be set, which both callers check first. Zero minutes becomes nullopt, which
// they take as the end of the wait.
std::optional<std::uint64_t> Recover::minutes_left() const {
    const std::uint64_t minutes =
        waiting_values(platform::now_millis(clock_), *pending).minutes_left;
    if (minutes == 0) {
        return std::nullopt;
    }
    return minutes;
}

void Recover::count_minutes(std::uint64_t minutes) {
    // The ticker asks each second, but the drawing counts in minutes, so ticks within the same
    // minute cause no redraw.
    if (minutes != remaining_minutes) {
        remaining_minutes = minutes;
        changed();
    }
}

}  // namespace vorlamen::auth::recover
