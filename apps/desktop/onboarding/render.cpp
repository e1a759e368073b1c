/*
 * Turns the onboarding state into plain drawing structs that hold translated text, ids and flags,
 * without touching a widget. Control enters at render_page, which answers the welcome step at once
 * and otherwise combines a fixed look per step with a body built for that step. The state is
 * passed as const and read afresh on each call, so a changed state shows up only when the page is
 * rendered again. Pointers in the state to the recorder and the e-mail inputs may be null, and the
 * code then falls back to an idle look.
 */
#include <algorithm>
#include <string>

#include "base/i18n/translate.h"
#include "onboarding/onboarding.h"
#include "vault/base/unicode.h"

namespace vorlamen::onboarding {
namespace {

using State = KeeperInvite::State;

// The result is copied into an owned string because the view points into a temporary that ends
// with this statement.
std::string upper(std::string_view text) {
    return std::string(vault::to_upper_case(text).view());
}

// The fixed part of a step's page. The texts are translation keys, looked up only when the page is
// rendered.
struct StepLook {
    std::string_view illustration;
    int height;
    i18n::TextKey title;
    i18n::TextKey description;
};

// Welcome shares the exit of RecoveryCode and would get the recovery look, so callers must deal
// with Welcome first; render_page returns before it gets here.
StepLook look_of(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::Import:
            return {"illustrations/onboarding-import.svg", 258, "onboarding.importTitle",
                    "onboarding.importDescription"};
        case OnboardingStep::Extension:
            return {"illustrations/onboarding-extension.svg", 160, "onboarding.extensionTitle",
                    "onboarding.extensionDescription"};
        case OnboardingStep::Shortcut:
            return {"illustrations/onboarding-shortcut.svg", 338, "onboarding.shortcutTitle",
                    "onboarding.shortcutDescription"};
        case OnboardingStep::AccountKey:
            return {"illustrations/onboarding-secret-key-copy.svg", 298,
                    "onboarding.secretKeyTitle", "onboarding.secretKeyDescription"};
        case OnboardingStep::Welcome:
        case OnboardingStep::RecoveryCode:
            break;
    }
    return {"illustrations/onboarding-recovery-code.svg", 298, "onboarding.recoveryTitle",
            "onboarding.recoveryDescription"};
}

// Adds to the illustration what has to be drawn over it. The switch names each step without a
// default, so a compiler can warn when a new step is not handled.
ArtDrawing render_art(OnboardingStep step) {
    const StepLook look = look_of(step);
    ArtDrawing art;
    art.illustration = look.illustration;
    art.height = look.height;
    switch (step) {
        case OnboardingStep::Shortcut:
            art.text = ArtText{.text = "Ctrl", .left = 180, .top = 250, .width = 96, .height = 62};
            break;
        // This sign is translated and then upper-cased, so its length varies with the language,
        // while the Shortcut art uses a fixed literal.
        case OnboardingStep::AccountKey:
            art.text = ArtText{.text = upper(i18n::translate("onboarding.secretKeySign")),
                               .left = 172,
                               .top = 254,
                               .width = 224,
                               .height = 0};
            break;
        case OnboardingStep::RecoveryCode:
            // Only a flag is set here. The image itself is rasterised by the view, which keeps it
            // in the onboarding state.
            art.envelope_label = true;
            break;
        case OnboardingStep::Welcome:
        case OnboardingStep::Import:
        case OnboardingStep::Extension:
            break;
    }
    return art;
}

// The product names are the same in every language; only the caption and the last chip are
// translated.
ImportBody render_import_body() {
    return {.caption = upper(i18n::translate("onboarding.worksWith")),
            .chips = {"1Password", "Bitwarden", "Chrome", "Safari", "Firefox",
                      i18n::translate("onboarding.vorlamenBackup")}};
}

// Rows keep the order of view.browsers, and each is told its index and the total so that it can
// work out its id and separator.
ExtensionBody render_extension_body(const Onboarding& view) {
    ExtensionBody body;
    body.rows.reserve(view.browsers.size());
    for (std::size_t row = 0; row < view.browsers.size(); ++row) {
        body.rows.push_back(render_browser_row(view.browsers[row], row, view.browsers.size(),
                                               view.paired_browsers));
    }
    return body;
}

// Builds ids that differ between the two keeper steps: AccountKey with "field" gives
// "secret-key-field", the other kind gives "recovery-field".
std::string keeper_id(SpareKeyKind kind, std::string_view part) {
    std::string id = kind == SpareKeyKind::AccountKey ? "secret-key-" : "recovery-";
    id += part;
    return id;
}

}  // namespace

// Missing sharing data gives nullopt, which stays distinct from a summary that counts zero
// keepers.
std::optional<settings::RecoveryCodeSummary> recovery_code_summary(
    const std::optional<SpareKeySharing>& sharing) {
    if (!sharing) {
        return std::nullopt;
    }
    settings::RecoveryCodeSummary summary;
    // The count never falls below the number of keepers listed. With others_with_access at 3 and
    // one listed keeper, the count is 3 while known holds one entry.
    summary.keeper_count =
        std::max<std::size_t>(sharing->others_with_access, sharing->keepers.size());
    for (const backup::Keeper& keeper : sharing->keepers) {
        summary.known.push_back({keeper.email, keeper.name});
    }
    return summary;
}

// Serves both keeper steps; kind selects the invite, the input, the ids and the label. The
// invite's text has two uses: it is the error when the state is Refused, and the sent line when
// the input is hidden.
KeeperStepDrawing render_keeper_step(const Onboarding& view, SpareKeyKind kind) {
    const KeeperInvite& invite =
        kind == SpareKeyKind::AccountKey ? view.account_key_invite : view.recovery_code_invite;
    const EmailInput* input =
        kind == SpareKeyKind::AccountKey ? view.account_key_email : view.recovery_code_email;
    const State state = invite.state();
    const bool has_text = invite.text() != nullptr;

    KeeperStepDrawing row;
    row.kind = kind;
    row.field_id = keeper_id(kind, "field");
    row.sent_id = keeper_id(kind, "sent");
    row.error_id = keeper_id(kind, "error");
    row.label = kind == SpareKeyKind::AccountKey ? i18n::translate("onboarding.secretKey")
                                                 : i18n::translate("onboarding.recoveryCode");
    row.placeholder = i18n::translate("onboarding.otherPersonEmail");

    const bool typed = state == State::Typing || state == State::Refused;
    // The input also stays visible in the other states when there is no text to put in its place.
    // Hiding it therefore implies that the text exists, which is what lets the next branch
    // dereference it unchecked.
    row.shows_input = typed || !has_text;
    if (!row.shows_input) {
        row.sent = *invite.text();
    }
    // A row carries either a mark or a button, never both.
    if (state == State::Invited || state == State::Shared) {
        row.mark =
            KeeperMarkDrawing{keeper_id(kind, "invited"),
                              state == State::Invited ? i18n::translate("onboarding.inviteSent")
                                                      : i18n::translate("onboarding.inviteShared")};
    } else {
        KeeperButtonDrawing button;
        button.id = keeper_id(kind, "invite");
        if (state == State::Sending) {
            button.label = i18n::translate("common.sending");
            button.enabled = false;
        } else {
            button.label = i18n::translate("onboarding.invite");
            // Surrounding blanks do not count, so an input holding only spaces leaves the button
            // disabled, as does a null input. The address format is not checked here.
            button.enabled = input != nullptr && !vault::trim(input->text()).empty();
        }
        row.button = std::move(button);
    }
    // The error border wins over the focus border. A refusal without text shows no error and can
    // still get the focus border.
    if (state == State::Refused && has_text) {
        row.error = *invite.text();
        row.border = KeeperBorder::Error;
    } else if (row.shows_input && input != nullptr && input->has_focus()) {
        row.border = KeeperBorder::Focus;
    }
    return row;
}

BrowserRowDrawing render_browser_row(const BrowserEntry& entry, std::size_t row, std::size_t rows,
                                     std::span<const shell::BrowserKind> paired) {
    BrowserRowDrawing drawing;
    drawing.kind = entry.kind;
    drawing.icon = browser_icon(entry.kind);
    drawing.icon_height = entry.kind == shell::BrowserKind::Arc ? 27 : 32;
    drawing.name = std::string(browser_display_name(entry.kind));
    drawing.note = entry.is_default ? i18n::translate("onboarding.defaultBrowser")
                                    : i18n::translate("onboarding.fromWebStore");
    // A linear search through the paired kinds; an empty span marks the browser as not installed.
    drawing.installed = std::ranges::find(paired, entry.kind) != paired.end();
    drawing.installed_label = i18n::translate("onboarding.installed");
    drawing.install_label = i18n::translate("onboarding.install");
    // The id carries the zero-based row, so it is valid only for the browser list this page was
    // drawn from.
    drawing.install_id = "install:" + std::to_string(row);
    // Every row but the last gets a separator: of 3 rows, 0 and 1 do and 2 does not. Adding to row
    // instead of subtracting from rows avoids unsigned wrap-around when rows is 0.
    drawing.separator = row + 1 < rows;
    return drawing;
}

// Shows the held modifiers while recording and the stored shortcut otherwise. A null recorder
// counts as not recording and without an error.
ShortcutBody render_shortcut_body(const Onboarding& view,
                                  const std::optional<StoredShortcut>& shortcut) {
    const RecorderPort* recorder = view.recorder;
    const bool recording = recorder != nullptr && recorder->recording();
    ShortcutBody body;
    if (recording) {
        body.id = "shortcut-recording";
        body.label = i18n::translate("settingsWindow.shortcutRecordingLabel");
        for (std::string& name : held_modifier_names(view.held.control, view.held.alt,
                                                     view.held.shift, view.held.super)) {
            body.caps.push_back(KeyCap{std::move(name), false});
        }
        body.trailing = i18n::translate("settingsWindow.shortcutMissingKey");
        // Cancel keeps the id that Change has in the idle state; the action is what tells them
        // apart.
        body.actions.push_back(ShortcutButtonDrawing{
            "change-shortcut", i18n::translate("common.cancel"), ShortcutAction::Cancel});
    } else {
        body.id = "shortcut";
        body.label = i18n::translate("onboarding.shortcut");
        body.caps = shortcut_label(shortcut);
        if (offers_shortcut_reset(shortcut)) {
            body.actions.push_back(ShortcutButtonDrawing{"reset-shortcut",
                                                         i18n::translate("settings.shortcutReset"),
                                                         ShortcutAction::Reset});
        }
        body.actions.push_back(ShortcutButtonDrawing{
            "change-shortcut", i18n::translate("onboarding.change"), ShortcutAction::Change});
    }
    using shell::shortcut::SetShortcutOutcome;
    const SetShortcutOutcome status =
        recorder != nullptr ? recorder->status() : SetShortcutOutcome::Saved;
    // A failed outcome takes the single line below the shortcut, even during a recording, so the
    // hint appears only while the status is Saved.
    if (status != SetShortcutOutcome::Saved) {
        body.line = ShortcutLineDrawing{
            "shortcut-error", shortcut_error_text(status == SetShortcutOutcome::NotSaved), true};
    } else if (recording) {
        body.line = ShortcutLineDrawing{"shortcut-hint", shortcut_recording_hint(), false};
    }
    return body;
}

// Picks the body alternative that belongs to the step. The return after the switch covers a value
// outside the enumerators.
StepBody render_step_body(const Onboarding& view, const std::optional<StoredShortcut>& shortcut) {
    switch (view.step) {
        case OnboardingStep::Welcome:
            return std::monostate{};
        case OnboardingStep::Import:
            return render_import_body();
        case OnboardingStep::Extension:
            return render_extension_body(view);
        case OnboardingStep::Shortcut:
            return render_shortcut_body(view, shortcut);
        case OnboardingStep::AccountKey:
            return render_keeper_step(view, SpareKeyKind::AccountKey);
        case OnboardingStep::RecoveryCode:
            return render_keeper_step(view, SpareKeyKind::RecoveryCode);
    }
    return std::monostate{};
}

PageDrawing render_page(const Onboarding& view, const std::optional<StoredShortcut>& shortcut) {
    if (view.step == OnboardingStep::Welcome) {
        return WelcomeDrawing{.title = i18n::translate("onboarding.welcomeTitle"),
                              .description = i18n::translate("onboarding.welcomeDescription"),
                              .start = i18n::translate("onboarding.start"),
                              .go_to_vault = i18n::translate("onboarding.goToVault")};
    }
    const StepLook look = look_of(view.step);
    StepPageDrawing page;
    page.step = view.step;
    page.art = render_art(view.step);
    page.title = i18n::translate(look.title);
    page.description = i18n::translate(look.description);
    page.text_gap = view.step == OnboardingStep::Import ? 24 : 20;
    page.body = render_step_body(view, shortcut);
    // A step that is absent from view.steps gets a default position instead of failing.
    const StepPosition position = step_position(view.steps, view.step).value_or(StepPosition{});
    const std::string current = std::to_string(position.current);
    const std::string total = std::to_string(position.total);
    page.progress = {
        .current = position.current,
        .total = position.total,
        .counter = i18n::translate("onboarding.step", {{"current", current}, {"total", total}})};
    page.buttons.skip = i18n::translate("onboarding.skip");
    // Import is tested first, so its button asks for a file even when it is the last step.
    if (view.step == OnboardingStep::Import) {
        page.buttons.next = i18n::translate("onboarding.chooseFile");
    } else if (is_last_step(view.steps, view.step)) {
        page.buttons.next = i18n::translate("onboarding.finish");
    } else {
        page.buttons.next = i18n::translate("onboarding.continue");
    }
    // Either invite being sent disables the buttons, whichever step is shown.
    page.buttons.enabled = view.account_key_invite.state() != State::Sending &&
                           view.recovery_code_invite.state() != State::Sending;
    return page;
}

// Reads the stored shortcut through the port on every render, whatever the step; an unset port
// counts as no stored shortcut.
PageDrawing render_page(OnboardingController& view) {
    auto& read = view.ports().current_shortcut;
    return render_page(view.state(), read ? read() : std::nullopt);
}

}  // namespace vorlamen::onboarding
