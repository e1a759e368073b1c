#pragma once

// The onboarding's state and actions, without widgets: the pages it walks from Welcome, the
// moves between them, the primary action of each step, the keeper invitations, the shortcut
// body's buttons and the Extension step's rows and refresh. The view owns the controller, draws
// it through `render_page` and forwards its clicks and input events; everything the controller
// needs from the program reaches it through `OnboardingPorts`. Main thread only.

#include <QImage>
#include <QObject>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "account/texts/settings_texts.h"
#include "base/store_page/store_page.h"
#include "framework/app_context.h"
#include "framework/foreground_task.h"
#include "framework/future.h"
#include "framework/scheduler.h"
#include "onboarding/core/onboarding_start.h"
#include "onboarding/core_names.h"
#include "onboarding/drawings.h"
#include "session/backup/api_task.h"
#include "session/backup/backup_state.h"
#include "shared/shortcut/shortcuts.h"
#include "sync/sharing/backup_invitations.h"
#include "vault/base/item_id.h"

namespace vorlamen::onboarding {

// The import window's way in, a global it installs: opens the import window with `path`, or
// brings an open one forward without handing it the file. Absent: the onboarding has no Import
// step. The path is passed on unread.
struct ImportFileOpener {
    std::function<void(framework::AppContext&, const std::filesystem::path& path)> open;
};

// Reported once, when the user completes or leaves the onboarding through its own buttons.
struct OnboardingFinished {
    friend bool operator==(const OnboardingFinished&, const OnboardingFinished&) = default;
};

// A controller's port to one keeper e-mail input of its view.
class EmailInput {
  public:
    virtual ~EmailInput();
    [[nodiscard]] virtual std::string text() const = 0;  // as typed
    [[nodiscard]] virtual bool has_focus() const = 0;
    virtual void focus() = 0;
};

// What an e-mail input tells its step.
enum class EmailEvent : std::uint8_t {
    Enter,  // Enter or Ctrl+Enter
    Change,
    Focus,
    Blur,
};

// A controller's port to the shortcut recorder (`shell::shortcut::Recorder`).
class RecorderPort {
  public:
    virtual ~RecorderPort();
    [[nodiscard]] virtual bool recording() const = 0;
    [[nodiscard]] virtual shell::shortcut::SetShortcutOutcome status() const = 0;
    virtual void start_recording() = 0;
    virtual void cancel_recording() = 0;
    virtual void reset_shortcut() = 0;
};

// The modifier keys held down while a recording runs, as the view's key events report them.
struct HeldModifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    friend bool operator==(const HeldModifiers&, const HeldModifiers&) = default;
};

// The result of a give-copy operation, as its future gives it on the main thread.
using InviteResult = backup::AccountResult<sync::BackupCopyOutcome>;

// A spare-key item of the account and who has it (`spare_key_sharing`).
struct SpareKeySharing {
    std::vector<backup::Keeper> keepers;  // only when read at the item's access count
    std::vector<sync::VerifiedBackupInvitation> invitations;
    vault::ItemId item_id;
    std::uint32_t others_with_access = 0;  // the access count less the account itself
    SpareKeyKind kind = SpareKeyKind::AccountKey;
};

// The view's state. `steps` is fixed when the view is made; `step` only moves forward.
struct Onboarding {
    OnboardingStep step = OnboardingStep::Welcome;
    std::vector<OnboardingStep> steps;
    KeeperInvite account_key_invite;
    KeeperInvite recovery_code_invite;
    EmailInput* account_key_email = nullptr;  // the view's inputs; null until it has them
    EmailInput* recovery_code_email = nullptr;
    RecorderPort* recorder = nullptr;  // null: no recorder (no shortcut step to record on)
    std::vector<BrowserEntry> browsers;
    std::vector<shell::BrowserKind> paired_browsers;
    framework::ForegroundTask task;        // the Extension step's refresh; replacing it cancels it
    std::optional<QImage> envelope_label;  // built once by the view, a null image on failure
    HeldModifiers held;
};

// Everything the controller asks of the program. Each may be empty; the controller then does
// nothing where it would call it (an empty `own_email` reads as no open vault).
struct OnboardingPorts {
    // Opens the file chooser; the future gives the chosen paths (none when cancelled or failed).
    std::move_only_function<framework::Future<std::vector<std::filesystem::path>>()> choose_file;
    // Hands a chosen file to the import window (`ImportFileOpener`).
    std::move_only_function<void(const std::filesystem::path&)> open_import;
    // Starts giving the person at `email` a copy of the spare-key item `item`.
    std::move_only_function<framework::Future<InviteResult>(const vault::ItemId& item,
                                                            std::string email)>
        give_copy;
    // The open vault's own e-mail, read under its lock; empty while locked.
    std::move_only_function<std::string()> own_email;
    // The backup state, or null when none is installed.
    std::move_only_function<const backup::State*()> backup_state;
    // The kinds of the paired browser extensions.
    std::move_only_function<std::vector<shell::BrowserKind>()> paired_kinds;
    // The global shortcut as stored; none without the `Shortcuts` global.
    std::move_only_function<std::optional<StoredShortcut>()> current_shortcut;
    // Opens the extension's store page in the browser of `kind` among `browsers`.
    std::move_only_function<void(shell::BrowserKind kind, std::span<const BrowserEntry> browsers)>
        install;
    // Moves the window's keyboard focus to the view.
    std::move_only_function<void()> focus_view;
    // Re-render.
    std::move_only_function<void()> changed;
    // `OnboardingFinished`, to the window's opener.
    std::move_only_function<void(OnboardingFinished)> finished;
};

// The ports over the running program, apart from the view's own (`choose_file`, `focus_view`,
// `changed`, `finished`): the import opener of `ImportFileOpener`, `start_give_keeper_copy`, the
// `Session` vault's own e-mail, the backup state, `paired_browser_kinds`, `current_shortcut`
// and `open_store_page_in_browser`.
// `page` is the store page Install opens.
[[nodiscard]] OnboardingPorts program_ports(
    framework::AppContext& context,
    const shell::store_page::StorePage& page = shell::store_page::built_in_store_page());

// The state a view starts from: the steps of `start` (Import only when `import_opener`), the
// four placeholder browsers and the paired kinds of `start`.
[[nodiscard]] Onboarding initial_onboarding(const shell::OnboardingStart& start,
                                            bool import_opener);
// As above, with Import when an `ImportFileOpener` is installed.
[[nodiscard]] Onboarding initial_onboarding(framework::AppContext& context,
                                            const shell::OnboardingStart& start);

class OnboardingController {
  public:
    // `owner` (the view) owns the controller's tasks: none outlives it.
    OnboardingController(Onboarding state, OnboardingPorts ports, framework::Scheduler& scheduler,
                         QObject* owner);
    OnboardingController(const OnboardingController&) = delete;
    OnboardingController& operator=(const OnboardingController&) = delete;

    [[nodiscard]] const Onboarding& state() const noexcept { return state_; }
    [[nodiscard]] Onboarding& state() noexcept { return state_; }
    [[nodiscard]] OnboardingPorts& ports() noexcept { return ports_; }
    [[nodiscard]] framework::Scheduler& scheduler() noexcept { return scheduler_; }
    [[nodiscard]] QObject* owner() const noexcept { return owner_; }

    // The click handlers of the pages.
    void start() { advance(); }     // "start"
    void skip() { advance(); }      // "skip"
    void go_to_vault();             // "go-to-vault": finishes at once
    void next();                    // "next": `onboarding_primary_action`
    void advance();                 // `advance_onboarding`
    void install(std::size_t row);  // "install:N"
    void shortcut_action(ShortcutAction action);
    // A keeper input's event, and the invite button.
    void email_event(SpareKeyKind kind, EmailEvent event);
    void invite(SpareKeyKind kind);
    // A modifier key pressed (`down`) or released, while the view has the focus.
    void modifier_key(HeldModifiers which, bool down);

    // Replaces `browsers` with a detection's result and re-renders.
    void set_browsers(std::vector<BrowserEntry> browsers);
    // Re-reads the paired kinds; re-renders only when they changed.
    void refresh_paired_browsers();

    void changed();
    void finish();

  private:
    Onboarding state_;
    OnboardingPorts ports_;
    framework::Scheduler& scheduler_;
    QObject* owner_;
    bool finished_ = false;
};

// Moves to the next step, or finishes after the last one; nothing while an invitation is being
// sent. Every move, and finishing, ends a running recording. Entering Extension starts the
// paired-browser refresh (every 2 s), any other step drops it; entering a keeper step focuses
// its input.
void advance_onboarding(OnboardingController& view);

// The "next" button: on Import the file chooser, then the import opener with the last chosen
// path and a move on (a cancel stays); elsewhere `advance_onboarding`.
void onboarding_primary_action(OnboardingController& view);

// The invite action of a keeper step: the trimmed e-mail is checked and, when it may be
// invited, the give-copy operation starts; its result comes back through `apply_invite_result`
// while the view lives. Nothing for an empty e-mail or a row that is sending or done.
void send_keeper_invite(OnboardingController& view, SpareKeyKind kind);

// Enter sends; a change of the text applies `edit`; anything else does nothing.
void on_keeper_email_event(OnboardingController& view, SpareKeyKind kind, EmailEvent event);

// Applies a give-copy result to the row of `kind`: shared, invited, or the error's text. A row
// that is no longer sending is left as it is.
void apply_invite_result(OnboardingController& view, SpareKeyKind kind, const InviteResult& result);

// The account's own spare-key item of `kind` in `state` (null: none installed) and who has it;
// none without such an item.
[[nodiscard]] std::optional<SpareKeySharing> spare_key_sharing(const backup::State* state,
                                                               SpareKeyKind kind);

// Who keeps the recovery code, for the sentence of a new code: the people with access but the
// account, and of them those known by name. None without a sharing.
[[nodiscard]] std::optional<settings::RecoveryCodeSummary> recovery_code_summary(
    const std::optional<SpareKeySharing>& sharing);

// The keeper row of `kind`.
[[nodiscard]] KeeperStepDrawing render_keeper_step(const Onboarding& view, SpareKeyKind kind);

// One row of the Extension body: `entry` at `row` of `rows`.
[[nodiscard]] BrowserRowDrawing render_browser_row(const BrowserEntry& entry, std::size_t row,
                                                   std::size_t rows,
                                                   std::span<const shell::BrowserKind> paired);

// The Shortcut body for `shortcut` (none: no `Shortcuts` global).
[[nodiscard]] ShortcutBody render_shortcut_body(const Onboarding& view,
                                                const std::optional<StoredShortcut>& shortcut);

// The body of the current step; none on Welcome.
[[nodiscard]] StepBody render_step_body(const Onboarding& view,
                                        const std::optional<StoredShortcut>& shortcut);

// The page of the current step.
[[nodiscard]] PageDrawing render_page(const Onboarding& view,
                                      const std::optional<StoredShortcut>& shortcut);
// As above, with the controller's stored shortcut.
[[nodiscard]] PageDrawing render_page(OnboardingController& view);

}  // namespace vorlamen::onboarding
