#pragma once

// What each onboarding page shows, as plain values: every text already translated, every element
// id, and which buttons are enabled. The view builds its widgets from these and nothing else, so
// the choices are tested without a display.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "onboarding/core_names.h"

namespace vorlamen::onboarding {

// The welcome page: the card's texts.
struct WelcomeDrawing {
    std::string title;        // "Your keyring is ready"
    std::string description;  // "In a few minutes we'll have everything set up."
    std::string start;        // the "start" button's label
    std::string go_to_vault;  // the "go-to-vault" button's label
    friend bool operator==(const WelcomeDrawing&, const WelcomeDrawing&) = default;
};

// Text drawn over a step's illustration, from the top-left corner of its box.
struct ArtText {
    std::string text;  // "Ctrl", or the upper-cased sign of the account-key step
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;  // 0: one line's height
    friend bool operator==(const ArtText&, const ArtText&) = default;
};

// The illustration area ("art") of a step page.
struct ArtDrawing {
    std::string_view illustration;  // the asset's name, "illustrations/onboarding-….svg"
    int width = 568;
    int height = 0;
    std::optional<ArtText> text;
    bool envelope_label = false;  // the cached label image goes over the illustration
    friend bool operator==(const ArtDrawing&, const ArtDrawing&) = default;
};

// The footer's progress group ("progress"): `total` bars, the first `current` lit.
struct ProgressDrawing {
    std::size_t current = 0;  // 1-based position of the step
    std::size_t total = 0;
    std::string counter;  // "3 of 5"
    friend bool operator==(const ProgressDrawing&, const ProgressDrawing&) = default;
};

// The footer's buttons "skip" and "next"; both share `enabled`.
struct StepButtonsDrawing {
    std::string skip;  // "Skip"
    std::string next;  // "Choose file…", "Continue" or "Finish"
    bool enabled = true;
    friend bool operator==(const StepButtonsDrawing&, const StepButtonsDrawing&) = default;
};

// The Import body: the caption and the chips of the formats the import reads.
struct ImportBody {
    std::string caption;             // "WORKS WITH"
    std::vector<std::string> chips;  // six, the translated one last
    friend bool operator==(const ImportBody&, const ImportBody&) = default;
};

// One row of the Extension body.
struct BrowserRowDrawing {
    shell::BrowserKind kind = shell::BrowserKind::Chrome;
    std::string_view icon;  // "browsers/chrome.png"
    int icon_width = 32;
    int icon_height = 32;
    std::string name;  // the browser's display name
    std::string note;  // "Your default browser" or "From the Chrome Web Store"
    bool installed = false;
    std::string installed_label;  // "Installed", shown when `installed`
    std::string install_label;    // "Install", the button's label otherwise
    std::string install_id;       // "install:N"
    bool separator = false;       // a line under the row (every row but the last)
    friend bool operator==(const BrowserRowDrawing&, const BrowserRowDrawing&) = default;
};

struct ExtensionBody {
    std::vector<BrowserRowDrawing> rows;
    friend bool operator==(const ExtensionBody&, const ExtensionBody&) = default;
};

// What a button of the shortcut body does when clicked.
enum class ShortcutAction : std::uint8_t { Reset, Change, Cancel };

struct ShortcutButtonDrawing {
    std::string id;  // "reset-shortcut" or "change-shortcut"
    std::string label;
    ShortcutAction action = ShortcutAction::Change;
    friend bool operator==(const ShortcutButtonDrawing&, const ShortcutButtonDrawing&) = default;
};

// The line under the shortcut box: an error ("shortcut-error") or the hint ("shortcut-hint").
struct ShortcutLineDrawing {
    std::string id;
    std::string text;
    bool error = false;
    friend bool operator==(const ShortcutLineDrawing&, const ShortcutLineDrawing&) = default;
};

// The Shortcut body: one shortcut box and at most one line under it.
struct ShortcutBody {
    std::string id;  // "shortcut", or "shortcut-recording" while recording
    std::string label;
    std::vector<KeyCap> caps;
    std::optional<std::string> trailing;  // "+ a key" while recording
    std::vector<ShortcutButtonDrawing> actions;
    std::optional<ShortcutLineDrawing> line;
    friend bool operator==(const ShortcutBody&, const ShortcutBody&) = default;
};

// The border of a keeper row.
enum class KeeperBorder : std::uint8_t { Normal, Focus, Error };

// The button at the end of a keeper row ("secret-key-invite" / "recovery-invite").
struct KeeperButtonDrawing {
    std::string id;
    std::string label;  // "Invite", or "Sending…"
    bool enabled = false;
    friend bool operator==(const KeeperButtonDrawing&, const KeeperButtonDrawing&) = default;
};

// The mark of a row that reached someone ("secret-key-invited" / "recovery-invited").
struct KeeperMarkDrawing {
    std::string id;
    std::string text;  // "Invitation sent" or "Shared"
    friend bool operator==(const KeeperMarkDrawing&, const KeeperMarkDrawing&) = default;
};

// The AccountKey and RecoveryCode bodies: one row and, after a refusal, its message.
struct KeeperStepDrawing {
    SpareKeyKind kind = SpareKeyKind::AccountKey;
    std::string field_id;  // "secret-key-field" / "recovery-field"
    std::string label;     // "Account key" / "Recovery code"
    KeeperBorder border = KeeperBorder::Normal;
    bool shows_input = true;          // the e-mail input, in Typing and Refused
    std::string placeholder;          // the input's "Someone else's e-mail"
    std::string sent_id;              // "secret-key-sent" / "recovery-sent"
    std::optional<std::string> sent;  // the e-mail in place of the input
    std::optional<KeeperButtonDrawing> button;
    std::optional<KeeperMarkDrawing> mark;
    std::string error_id;              // "secret-key-error" / "recovery-error"
    std::optional<std::string> error;  // the message under the row
    friend bool operator==(const KeeperStepDrawing&, const KeeperStepDrawing&) = default;
};

// A step's body; none on Welcome.
using StepBody =
    std::variant<std::monostate, ImportBody, ExtensionBody, ShortcutBody, KeeperStepDrawing>;

// A step page: art, texts, body and footer.
struct StepPageDrawing {
    OnboardingStep step = OnboardingStep::Import;
    ArtDrawing art;
    std::string title;
    std::string description;
    int text_gap = 20;  // px between the texts and the body: 24 on Import
    StepBody body;
    ProgressDrawing progress;
    StepButtonsDrawing buttons;
    friend bool operator==(const StepPageDrawing&, const StepPageDrawing&) = default;
};

// The page of the current step.
using PageDrawing = std::variant<WelcomeDrawing, StepPageDrawing>;

}  // namespace vorlamen::onboarding
