#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace vorlamen::settings {

// The menus of the settings window, the first byte of an `OpenMenu`. Kinds 2 to 6 (with a
// 16-byte id) and 7 to 9 (without payload) are the space page's, which names them. Fixed
// numbers: never renumber.
enum class MenuKind : std::uint8_t {
    SpaceRow = 0,    // payload: the space's 16-byte id
    SpaceName = 1,   // the frame's space-name menu
    MemberRole = 2,  // payload: the member's user id
    Invitation = 3,  // payload: the sent invitation's id
    Outsider = 4,    // payload: the outside person's user id
    GroupRow = 5,    // payload: the group's id
    PutInGroup = 6,  // payload: the member's user id
    ActivityActor = 7,
    ActivityKind = 8,
    InviteRole = 9,
    DeviceRow = 10,     // payload: the device's 16-byte id
    ExtensionRow = 11,  // payload: the row's index
    Language = 12,
    LockAfter = 13,
    PasswordEvery = 14,
};

using MenuId = std::array<std::uint8_t, 16>;

// The one popup menu that is open: its kind and, for the kinds that carry one, a 16-byte id or
// a row index. Two keys are equal when kind and payload are.
struct OpenMenu {
    MenuKind kind = MenuKind::Language;
    std::variant<std::monostate, MenuId, std::size_t> payload;

    bool operator==(const OpenMenu&) const = default;
};

// A menu key of a kind without payload.
[[nodiscard]] constexpr OpenMenu menu_key(MenuKind kind) noexcept {
    return OpenMenu{kind, std::monostate{}};
}

// The setting a switch changes. Fixed numbers: never renumber.
enum class SwitchSetting : std::uint8_t {
    QuickUnlock = 0,
    LockWithComputer = 1,
    ClearClipboard = 2,
    BreachCheck = 3,
    SubmitAfterFill = 4,
    OpenAtLogin = 5,
    AutomaticUpdates = 6,
    BetaUpdates = 7,
    UsageAnalytics = 8,
    CrashReports = 9,
};

// The line under a row's title: none, a hint in the muted text colour, or a failure in the
// error colour.
struct RowHint {
    enum class Kind : std::uint8_t { None, Hint, Failure };
    Kind kind = Kind::None;
    std::string text;

    bool operator==(const RowHint&) const = default;
};

// The failure text "Couldn't change it. Try again." in place of `hint` when `failed` is this
// row's switch; otherwise the hint, or none without one.
[[nodiscard]] RowHint switch_hint(std::optional<SwitchSetting> failed, SwitchSetting row,
                                  std::optional<std::string> hint);

// One entry of a popup menu. An entry without an action is shown and does nothing.
struct MenuChoice {
    std::string label;
    std::optional<std::string> icon;  // an asset path such as "icons/trash.svg"
    std::shared_ptr<std::function<void()>> action;
    bool danger = false;
};

}  // namespace vorlamen::settings
