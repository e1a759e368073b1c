/*
 * Works out which supported browsers to offer, from the program names of each kind and the id of
 * the system's default browser. One table, `facts`, feeds the name, icon and program-name getters.
 * Detection classifies the default id once, probes the kinds one by one through
 * `find_present_browser`, then moves the default to the front. Folders and default lookup arrive
 * in a `BrowserSearch`, so no state is kept between calls.
 */
#include "onboarding/core/browsers.h"

#include <algorithm>
#include <array>

#include "platform/desktop_settings.h"
#include "platform/executables.h"

namespace vorlamen::onboarding {

namespace {

// Holds views only; they stay valid after `facts` returns because they point at string literals
// and at the constant arrays below.
struct KindFacts {
    std::string_view display_name;
    std::string_view icon;
    std::span<const std::string_view> program_names;
};

constexpr std::array<std::string_view, 2> chrome_names{"google-chrome-stable", "google-chrome"};
constexpr std::array<std::string_view, 3> brave_names{"brave-browser", "brave-browser-stable",
                                                      "brave"};
constexpr std::array<std::string_view, 2> edge_names{"microsoft-edge-stable", "microsoft-edge"};

KindFacts facts(BrowserKind kind) noexcept {
    switch (kind) {
        case BrowserKind::Chrome:
            return {"Google Chrome", "browsers/chrome.png", chrome_names};
        case BrowserKind::Brave:
            return {"Brave", "browsers/brave.png", brave_names};
        case BrowserKind::Edge:
            return {"Microsoft Edge", "browsers/edge.png", edge_names};
        case BrowserKind::Arc:
            return {"Arc", "browsers/arc.svg", {}};  // no Linux build
    }
    // Reached only by a value that no case names, which then reads as Chrome.
    return {"Google Chrome", "browsers/chrome.png", chrome_names};
}

}  // namespace

std::string_view browser_display_name(BrowserKind kind) noexcept {
    return facts(kind).display_name;
}

std::string_view browser_icon(BrowserKind kind) noexcept {
    return facts(kind).icon;
}

std::span<const std::string_view> browser_program_names(BrowserKind kind) noexcept {
    return facts(kind).program_names;
}

std::vector<BrowserEntry> placeholder_browsers() {
    std::vector<BrowserEntry> entries;
    for (const BrowserKind kind : browser_kinds_in_order) {
        entries.push_back(BrowserEntry{std::nullopt, false, kind});
    }
    return entries;
}

std::optional<BrowserKind> classify_default_browser(std::string_view id) noexcept {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // Lowers only `id`, so `part` has to be given in lower case.
    const auto holds = [&](std::string_view part) {
        return !std::ranges::search(id, part, {}, lower).empty();
    };
    if (holds("brave")) {
        return BrowserKind::Brave;
    }
    if (holds("edge")) {
        return BrowserKind::Edge;
    }
    if (holds("thebrowser")) {
        return BrowserKind::Arc;
    }
    // Tested as a prefix because "arc" also sits inside ordinary words: "search.desktop" must not
    // read as Arc.
    if (id.size() >= 3 && std::ranges::equal(id.substr(0, 3), std::string_view("arc"), {}, lower)) {
        return BrowserKind::Arc;
    }
    if (holds("chrome")) {
        return BrowserKind::Chrome;
    }
    return std::nullopt;
}

BrowserSearch system_browser_search() {
    BrowserSearch search;
    search.folders = platform::executable_folders();
    // The lambda keeps its own copy of the folders, so it still works after `search` is moved or
    // its folders change.
    search.default_id = [folders = search.folders] {
        return platform::default_web_browser_id(folders);
    };
    return search;
}

std::optional<BrowserEntry> find_present_browser(std::span<const BrowserKind> kinds,
                                                 std::span<const std::filesystem::path> folders,
                                                 std::optional<BrowserKind> default_kind) {
    for (const BrowserKind kind : kinds) {
        const std::span<const std::string_view> names = browser_program_names(kind);
        // Arc has no program names, so it is passed over here and never gets an entry with a path,
        // even when it is the default.
        if (names.empty()) {
            continue;
        }
        // An empty `default_kind` compares unequal to any kind, so the entry is then not marked
        // default.
        if (std::optional<std::filesystem::path> path = platform::find_executable(names, folders)) {
            return BrowserEntry{std::move(path), default_kind == kind, kind};
        }
    }
    return std::nullopt;
}

std::vector<BrowserEntry> detect_browsers(const BrowserSearch& search) {
    std::optional<BrowserKind> default_kind;
    // Calling an empty `std::function` throws; a search without a lookup just has no default.
    if (search.default_id) {
        if (const std::optional<std::string> id = search.default_id()) {
            default_kind = classify_default_browser(*id);
        }
    }
    std::vector<BrowserEntry> entries;
    for (const BrowserKind kind : browser_kinds_in_order) {
        // Passing one kind at a time gives each installed browser its own entry; the whole list
        // would stop at the first one found.
        if (std::optional<BrowserEntry> entry =
                find_present_browser(std::span(&kind, 1), search.folders, default_kind)) {
            entries.push_back(std::move(*entry));
        }
    }
    if (entries.empty()) {
        return placeholder_browsers();
    }
    // Stable, so the others keep their kind order: Chrome, Brave and Edge with Edge as default
    // become Edge, Chrome, Brave.
    std::ranges::stable_partition(entries, &BrowserEntry::is_default);
    return entries;
}

std::vector<BrowserEntry> detect_browsers() {
    return detect_browsers(system_browser_search());
}

}  // namespace vorlamen::onboarding
