#pragma once

// The Qt-free onboarding types this library builds on, as their own headers declare them, until
// those headers are in the tree.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account/keepers/account_code_items.h"
#include "shell/first_window.h"
#include "shell/shortcut/hot_key.h"

namespace vorlamen::onboarding {

// Which spare key a keeper step passes on: the code kinds of the account's items.
using SpareKeyKind = account::keepers::CodeKind;
using shell::BrowserKind;

enum class OnboardingStep : std::uint8_t {
    Welcome,
    Import,
    Extension,
    Shortcut,
    AccountKey,
    RecoveryCode,
};

struct KeeperInviteRefused {
    std::string_view state;
    std::string_view event;
    bool operator==(const KeeperInviteRefused&) const = default;
};

class KeeperInvite {
  public:
    enum class State : std::uint8_t { Typing, Refused, Sending, Invited, Shared };
    enum class Event : std::uint8_t { refuse, send, invite, share, fail, edit };

    KeeperInvite() = default;
    [[nodiscard]] std::expected<State, KeeperInviteRefused> handle(Event event);
    [[nodiscard]] State state() const noexcept { return state_; }
    [[nodiscard]] const std::shared_ptr<const std::string>& text() const noexcept { return text_; }
    void set_text(std::string text);

  private:
    State state_ = State::Typing;
    std::shared_ptr<const std::string> text_;
};

struct KeyCap {
    std::string text;
    bool is_key = false;
    bool operator==(const KeyCap&) const = default;
};

struct StoredShortcut {
    std::optional<shell::shortcut::KeyCombo> combination;
    bool registered = false;
    bool supported = false;
    bool operator==(const StoredShortcut&) const = default;
};

struct BrowserEntry {
    std::optional<std::filesystem::path> path;
    bool is_default = false;
    BrowserKind kind = BrowserKind::Chrome;
    bool operator==(const BrowserEntry&) const = default;
};

struct StepChoices {
    std::span<const std::uint8_t> start_steps;
    bool import_opener = false;
    bool shortcuts_supported = true;
};
[[nodiscard]] std::vector<OnboardingStep> onboarding_step_list(const StepChoices& choices);
[[nodiscard]] std::optional<OnboardingStep> step_after(std::span<const OnboardingStep> steps,
                                                       OnboardingStep current) noexcept;
struct StepPosition {
    std::size_t current = 0;
    std::size_t total = 0;
    bool operator==(const StepPosition&) const = default;
};
[[nodiscard]] std::optional<StepPosition> step_position(std::span<const OnboardingStep> steps,
                                                        OnboardingStep step) noexcept;
[[nodiscard]] bool is_last_step(std::span<const OnboardingStep> steps,
                                OnboardingStep step) noexcept;

[[nodiscard]] std::optional<std::string> validate_keeper_email(std::string_view entered,
                                                               std::string_view own_email);

[[nodiscard]] std::vector<std::string> held_modifier_names(bool control, bool option, bool shift,
                                                           bool command);
[[nodiscard]] std::vector<KeyCap> shortcut_label(const std::optional<StoredShortcut>& stored);
[[nodiscard]] bool offers_shortcut_reset(const std::optional<StoredShortcut>& stored);
[[nodiscard]] std::string shortcut_recording_hint();
[[nodiscard]] std::string shortcut_error_text(bool internal);

[[nodiscard]] std::string_view browser_display_name(BrowserKind kind) noexcept;
[[nodiscard]] std::string_view browser_icon(BrowserKind kind) noexcept;
[[nodiscard]] std::vector<BrowserEntry> placeholder_browsers();
[[nodiscard]] std::vector<BrowserEntry> detect_browsers();

}  // namespace vorlamen::onboarding
