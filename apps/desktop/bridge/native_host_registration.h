#pragma once

// Registering the native messaging host with the user's Chromium-family browsers: a manifest in
// each installed browser's `NativeMessagingHosts` folder names the host program and the
// extensions that may start it. Written at every start, so it follows the program when it moves.

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::desktop_bridge {

// The host's name for the browsers, and its manifest's file name.
inline constexpr std::string_view native_host_name = "com.dunmorvel.vorlamen";
inline constexpr std::string_view native_host_manifest_file_name = "com.dunmorvel.vorlamen.json";

// A browser that reads native messaging manifests, by its folder under the XDG config folder.
struct NativeMessagingBrowser {
    std::string_view label;
    std::string_view folder;
};
inline constexpr std::array<NativeMessagingBrowser, 4> native_messaging_browsers = {{
    {"Chrome", "google-chrome"},
    {"Chromium", "chromium"},
    {"Brave", "BraveSoftware/Brave-Browser"},
    {"Edge", "microsoft-edge"},
}};

struct NativeHostRegistration {
    // The host program beside the application; none when the application's own path is unknown.
    std::optional<std::filesystem::path> host;
    // Where the browsers keep their folders (`platform::xdg_config_folder()`).
    std::filesystem::path config_folder;
    // The extensions allowed to start the host, in order; an empty one is left out.
    std::vector<std::string> extension_ids;
};

// Why registering failed, as start-up logs it after "vorlamen: could not register with the
// browsers: ".
struct RegistrationError {
    std::string text;
    friend bool operator==(const RegistrationError&, const RegistrationError&) = default;
};

// Whether `id` is an extension id: 32 letters a-p.
[[nodiscard]] bool is_extension_id(std::string_view id) noexcept;

// The manifest: two-space indent, ": " between key and value, "name", "description", "path",
// "type" and "allowed_origins" in that order, one origin "chrome-extension://<id>/" a line, no
// newline after the closing brace. Ids that are empty or not extension ids are left out. A host
// path that is not UTF-8 gives "path contains invalid UTF-8 characters".
[[nodiscard]] std::expected<std::string, RegistrationError> native_host_manifest_text(
    const std::filesystem::path& host, std::span<const std::string> extension_ids);

// Writes the manifest into `<config folder>/<browser>/NativeMessagingHosts/` for each browser of
// `native_messaging_browsers` whose folder exists, in that order, creating `NativeMessagingHosts`
// (0700) when missing. An equal manifest is left alone; another is replaced whole through a
// temporary file, so a browser never reads half of one. The first failure ends the loop and is
// the error; "the native messaging host is missing next to the app" when `host` is none or no
// regular file.
[[nodiscard]] std::expected<void, RegistrationError> register_native_host(
    const NativeHostRegistration& registration);

}  // namespace vorlamen::desktop_bridge
