/*
 * Holds the onboarding's behaviour without any widgets. Clicks and input events enter through the
 * controller, whose methods either act on the shared `Onboarding` state or hand over to the free
 * functions below, which take the controller itself. After a change they call `changed()`, so the
 * view redraws from the state. The file chooser and the give-copy operation answer later through
 * futures tied to the owner, and their callbacks check that the owner still exists before they
 * touch the controller.
 */
#include "onboarding/onboarding.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <utility>

#include "account/error_text.h"
#include "base/i18n/translate.h"
#include "vault/base/unicode.h"

namespace vorlamen::onboarding {
namespace {

using namespace std::chrono_literals;

using State = KeeperInvite::State;
using Event = KeeperInvite::Event;

// How often the Extension step looks for newly paired browsers.
constexpr auto paired_refresh_period = 2s;

// The reference points into `view`, so a change made through it is a change of the state that gets
// drawn.
KeeperInvite& invite_of(Onboarding& view, SpareKeyKind kind) {
    return kind == SpareKeyKind::AccountKey ? view.account_key_invite : view.recovery_code_invite;
}

// Null until the view has set its inputs, so callers must check or pass it to `trimmed_text`,
// which accepts null.
EmailInput* input_of(const Onboarding& view, SpareKeyKind kind) {
    return kind == SpareKeyKind::AccountKey ? view.account_key_email : view.recovery_code_email;
}

// Looks at both rows, not just the one of the current step: either running operation holds back
// `advance_onboarding`.
bool sending(const Onboarding& view) {
    return view.account_key_invite.state() == State::Sending ||
           view.recovery_code_invite.state() == State::Sending;
}

// `event` on `invite`, then `text` as the new state's text; a refused move changes nothing.
void move(KeeperInvite& invite, Event event, std::string text) {
    if (invite.handle(event)) {
        invite.set_text(std::move(text));
    }
}

std::string trimmed_text(const EmailInput* input) {
    // A missing input reads as an empty e-mail, which `send_keeper_invite` ignores.
    if (input == nullptr) {
        return {};
    }
    // The result is copied into a string of its own while the temporary from `text()` is still
    // alive.
    return std::string(vault::trim(input->text()));
}

}  // namespace

EmailInput::~EmailInput() = default;
RecorderPort::~RecorderPort() = default;

// `step` keeps its default, Welcome. The placeholder rows stand until `set_browsers` replaces
// them.
Onboarding initial_onboarding(const shell::OnboardingStart& start, bool import_opener) {
    std::vector<std::uint8_t> numbers;
    numbers.reserve(start.steps.size());
    for (const shell::OnboardingStep step : start.steps) {
        numbers.push_back(static_cast<std::uint8_t>(step));
    }
    Onboarding view;
    // The shell already left the shortcut out where global shortcuts are not offered.
    view.steps = onboarding_step_list(StepChoices{
        .start_steps = numbers, .import_opener = import_opener, .shortcuts_supported = true});
    view.browsers = placeholder_browsers();
    view.paired_browsers = start.paired_browsers;
    return view;
}

// Callbacks capture the controller by reference but test only `owner`, so the controller must live
// as long as its owner does. The scheduler is held by reference and must outlive both.
OnboardingController::OnboardingController(Onboarding state, OnboardingPorts ports,
                                           framework::Scheduler& scheduler, QObject* owner)
    : state_(std::move(state)), ports_(std::move(ports)), scheduler_(scheduler), owner_(owner) {}

// Unlike `advance_onboarding`, this leaves at once even while an invitation is being sent.
void OnboardingController::go_to_vault() {
    if (state_.recorder != nullptr) {
        state_.recorder->cancel_recording();
    }
    finish();
}

void OnboardingController::next() {
    onboarding_primary_action(*this);
}

void OnboardingController::advance() {
    advance_onboarding(*this);
}

void OnboardingController::install(std::size_t row) {
    // `row` comes from a drawn button and indexes the current list, which `set_browsers` may have
    // replaced with a shorter one since.
    if (row >= state_.browsers.size() || !ports_.install) {
        return;
    }
    ports_.install(state_.browsers[row].kind, state_.browsers);
}

void OnboardingController::shortcut_action(ShortcutAction action) {
    RecorderPort* recorder = state_.recorder;
    if (recorder == nullptr) {
        return;
    }
    switch (action) {
        case ShortcutAction::Reset:
            recorder->reset_shortcut();
            break;
        case ShortcutAction::Change:
            // The keys of the recording reach the recorder through the view's focus.
            if (ports_.focus_view) {
                ports_.focus_view();
            }
            // Modifiers noted before this recording must not show up in its box, so they are
            // cleared before it starts.
            state_.held = {};
            recorder->start_recording();
            break;
        case ShortcutAction::Cancel:
            recorder->cancel_recording();
            break;
    }
    changed();
}

void OnboardingController::email_event(SpareKeyKind kind, EmailEvent event) {
    on_keeper_email_event(*this, kind, event);
}

void OnboardingController::invite(SpareKeyKind kind) {
    send_keeper_invite(*this, kind);
}

// `which` marks the keys the event is about and `down` is their new value. With only `control`
// marked and `down` false, `held.control` becomes false and the other three flags stay as they
// were.
void OnboardingController::modifier_key(HeldModifiers which, bool down) {
    HeldModifiers& held = state_.held;
    const HeldModifiers before = held;
    const auto set = [down](bool pressed, bool& flag) {
        if (pressed) {
            flag = down;
        }
    };
    set(which.control, held.control);
    set(which.alt, held.alt);
    set(which.shift, held.shift);
    set(which.super, held.super);
    // The flags are kept up to date at all times, but they cause a redraw only while recording. A
    // repeated press of a key already held changes nothing and draws nothing.
    if (held != before && state_.recorder != nullptr && state_.recorder->recording()) {
        changed();
    }
}

void OnboardingController::set_browsers(std::vector<BrowserEntry> browsers) {
    state_.browsers = std::move(browsers);
    changed();
}

void OnboardingController::refresh_paired_browsers() {
    if (!ports_.paired_kinds) {
        return;
    }
    std::vector<shell::BrowserKind> paired = ports_.paired_kinds();
    // The comparison includes the order, so the same kinds in another order count as a change.
    if (paired == state_.paired_browsers) {
        return;
    }
    state_.paired_browsers = std::move(paired);
    changed();
}

void OnboardingController::changed() {
    if (ports_.changed) {
        ports_.changed();
    }
}

void OnboardingController::finish() {
    // The opener closes the window; a second click before it does must not finish twice.
    if (finished_) {
        return;
    }
    // Set before the port is called, so a call that comes back in from `finished` returns early.
    // Dropping the task then stops the refresh before the opener hears of the end.
    finished_ = true;
    state_.task = {};
    if (ports_.finished) {
        ports_.finished(OnboardingFinished{});
    }
}

// The order matters: the recording ends and the held keys are cleared before either finishing or
// moving, so neither path leaves a recorder running.
void advance_onboarding(OnboardingController& view) {
    Onboarding& state = view.state();
    if (sending(state)) {
        return;
    }
    const std::optional<OnboardingStep> next = step_after(state.steps, state.step);
    if (state.recorder != nullptr) {
        state.recorder->cancel_recording();
    }
    state.held = {};
    if (!next) {
        view.finish();
        return;
    }
    state.step = *next;
    if (*next == OnboardingStep::Extension) {
        // Storing the task in the state ties the refresh to this step. Going from Extension to
        // Shortcut, for example, puts an empty task in its place, which cancels it.
        state.task = view.scheduler().every(paired_refresh_period, view.owner(),
                                            [&view] { view.refresh_paired_browsers(); });
    } else {
        state.task = {};
    }
    if (*next == OnboardingStep::AccountKey || *next == OnboardingStep::RecoveryCode) {
        const SpareKeyKind kind = *next == OnboardingStep::AccountKey ? SpareKeyKind::AccountKey
                                                                      : SpareKeyKind::RecoveryCode;
        // `step` is already the new one here, so an event raised by the focus change finds the
        // state of the new page.
        if (EmailInput* input = input_of(state, kind)) {
            input->focus();
        }
    }
    view.changed();
}

// On Import without a chooser port the button does nothing; "skip" still moves on.
void onboarding_primary_action(OnboardingController& view) {
    if (view.state().step != OnboardingStep::Import) {
        advance_onboarding(view);
        return;
    }
    auto& choose = view.ports().choose_file;
    if (!choose) {
        return;
    }
    QPointer<QObject> owner = view.owner();
    choose()
        .then(owner,
              [owner, &view](framework::TaskResult<std::vector<std::filesystem::path>> paths) {
                  // The owner is tested first because `view` may be gone along with it. A failed
                  // or cancelled choice keeps the Import page.
                  if (owner.isNull() || !paths || paths->empty()) {
                      return;
                  }
                  if (auto& open = view.ports().open_import) {
                      // Only one file is passed on: of three chosen paths, the third.
                      open(paths->back());
                  }
                  advance_onboarding(view);
              })
        .detach();
}

// Checks run from cheap to final: a row that can't send is ignored, a bad address is refused with
// its own message, and only then does a missing item or port give the internal error.
void send_keeper_invite(OnboardingController& view, SpareKeyKind kind) {
    Onboarding& state = view.state();
    KeeperInvite& invite = invite_of(state, kind);
    std::string email = trimmed_text(input_of(state, kind));
    if (email.empty() || invite.state() == State::Sending || invite.state() == State::Invited ||
        invite.state() == State::Shared) {
        return;
    }
    OnboardingPorts& ports = view.ports();
    const std::string own = ports.own_email ? ports.own_email() : std::string();
    const std::optional<SpareKeySharing> sharing =
        spare_key_sharing(ports.backup_state ? ports.backup_state() : nullptr, kind);
    if (std::optional<std::string> refused = validate_keeper_email(email, own)) {
        move(invite, Event::refuse, std::move(*refused));
        view.changed();
        return;
    }
    if (!sharing || !ports.give_copy) {
        move(invite, Event::refuse, i18n::translate("errors.internal"));
        view.changed();
        return;
    }
    // The row keeps a copy of the address as its text, which `apply_invite_result` reads back
    // later. Entering Sending before the operation starts makes a second Enter or click fall out
    // at the check above.
    move(invite, Event::send, email);
    view.changed();
    // The result is applied only while the view lives; the operation itself runs to its end.
    QPointer<QObject> owner = view.owner();
    ports.give_copy(sharing->item_id, std::move(email))
        .then(owner,
              [owner, &view, kind](framework::TaskResult<InviteResult> result) {
                  if (owner.isNull()) {
                      return;
                  }
                  // A future that ends without a result is turned into an internal error, so the
                  // row still leaves Sending.
                  apply_invite_result(
                      view, kind,
                      result ? *result : InviteResult(std::unexpected(backup::internal_error())));
              })
        .detach();
}

void on_keeper_email_event(OnboardingController& view, SpareKeyKind kind, EmailEvent event) {
    switch (event) {
        case EmailEvent::Enter:
            send_keeper_invite(view, kind);
            return;
        // The outcome of `edit` is ignored on purpose: a state that refuses it stays as it is, and
        // the row is redrawn either way.
        case EmailEvent::Change:
            (void)invite_of(view.state(), kind).handle(Event::edit);
            view.changed();
            return;
        case EmailEvent::Focus:
        case EmailEvent::Blur:
            // No state changes; the row's border follows the focus.
            view.changed();
            return;
    }
}

void apply_invite_result(OnboardingController& view, SpareKeyKind kind,
                         const InviteResult& result) {
    KeeperInvite& invite = invite_of(view.state(), kind);
    if (invite.state() != State::Sending) {
        return;
    }
    // Taken before the move, which replaces the row's text: with the address again on success,
    // with the message on an error.
    const std::string email = invite.text() ? *invite.text() : std::string();
    if (!result) {
        move(invite, Event::fail, error_message_text(result.error()));
    } else if (std::holds_alternative<sync::BackupCopyOutcome::Shared>(result->value)) {
        move(invite, Event::share, email);
    } else {
        // Every successful outcome other than `Shared` lands here, so a new alternative would be
        // shown as an invitation.
        move(invite, Event::invite, email);
    }
    view.changed();
}

// Takes the first item that is the account's own and of this kind; items shared by others are
// passed over.
std::optional<SpareKeySharing> spare_key_sharing(const backup::State* state, SpareKeyKind kind) {
    if (state == nullptr) {
        return std::nullopt;
    }
    const auto own = std::ranges::find_if(
        state->account_items, [kind](const auto& item) { return item.own && item.kind == kind; });
    if (own == state->account_items.end()) {
        return std::nullopt;
    }
    SpareKeySharing sharing;
    sharing.item_id = vault::ItemId(own->item_id);
    // The keeper list counts only if it was read at the item's present access count. If it was
    // read at 2 and the item now says 3, `keepers` stays empty while `others_with_access` is 2, so
    // an empty list doesn't mean that nobody has access.
    if (const auto entry = state->keepers.find(sharing.item_id);
        entry != state->keepers.end() && entry->second.access_count == own->access_count) {
        sharing.keepers = entry->second.keepers;
    }
    sharing.invitations = backup::invitations_for(*state, sharing.item_id);
    // The account itself is one of those counted: 3 gives 2 and 1 gives 0. Zero is handled apart
    // because subtracting from it would wrap to a huge number.
    sharing.others_with_access = own->access_count == 0 ? 0 : own->access_count - 1;
    sharing.kind = kind;
    return sharing;
}

}  // namespace vorlamen::onboarding
