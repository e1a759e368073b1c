#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/browser_kind.h"

// Which of the browsers the extension supports are installed, and which is the default. Qt-free.
namespace vorlamen::onboarding {

using shell::BrowserKind;

// The four kinds in their fixed order.
inline constexpr BrowserKind browser_kinds_in_order[] = {BrowserKind::Chrome, BrowserKind::Brave,
                                                         BrowserKind::Edge, BrowserKind::Arc};

// The name shown for a kind ("Google Chrome"), not translated.
[[nodiscard]] std::string_view browser_display_name(BrowserKind kind) noexcept;
// The embedded icon of a kind ("browsers/chrome.png").
[[nodiscard]] std::string_view browser_icon(BrowserKind kind) noexcept;
// The program names a kind is installed under, in the order they are tried; none for Arc.
[[nodiscard]] std::span<const std::string_view> browser_program_names(BrowserKind kind) noexcept;

// One offered browser: the program found for it (none for a placeholder) and whether it is the
// default browser.
struct BrowserEntry {
    std::optional<std::filesystem::path> path;
    bool is_default = false;
    BrowserKind kind = BrowserKind::Chrome;
    bool operator==(const BrowserEntry&) const = default;
};

// The four kinds in order, without paths and none the default.
[[nodiscard]] std::vector<BrowserEntry> placeholder_browsers();

// The kind of a default browser's desktop file id, read in ASCII lower case, by the first rule
// that holds: "brave" within it, "edge" within it, "thebrowser" within it, starting with "arc",
// "chrome" within it; none otherwise ("chromium.desktop" too).
[[nodiscard]] std::optional<BrowserKind> classify_default_browser(std::string_view id) noexcept;

// Where browsers are looked for.
struct BrowserSearch {
    std::vector<std::filesystem::path> folders;  // in order; the first holding a program wins
    std::function<std::optional<std::string>()> default_id;  // a desktop file id, or none
};

// This process's search: its PATH folders and `platform::default_web_browser_id`.
[[nodiscard]] BrowserSearch system_browser_search();

// The entry of the first kind of `kinds` with a program in `folders`, marked default when it is
// `default_kind`; none when no kind has one.
[[nodiscard]] std::optional<BrowserEntry> find_present_browser(
    std::span<const BrowserKind> kinds, std::span<const std::filesystem::path> folders,
    std::optional<BrowserKind> default_kind);

// The installed browsers in kind order with the default one moved first; the placeholders when
// none is installed (even with a default). Reads the file system and may run a program: call it
// off the main thread.
[[nodiscard]] std::vector<BrowserEntry> detect_browsers(const BrowserSearch& search);
[[nodiscard]] std::vector<BrowserEntry> detect_browsers();

}  // namespace vorlamen::onboarding
