/*
 * Builds one native messaging manifest and puts it in the folder of each listed browser that is
 * present. `register_native_host` checks the host program, has `native_host_manifest_text` build
 * the text once, then goes through the browsers and writes only where the file on disk differs.
 * Errors from the file system are passed on as their message text.
 */
#include "bridge/native_host_registration.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/utf8.h"
#include "vault/item_reader/json_string.h"

namespace vorlamen::desktop_bridge {
namespace {

RegistrationError file_error(const std::error_code& error) {
    return {error.message()};
}

// Whether `path` holds exactly `text`; a file that cannot be read, or a longer one, does not.
bool holds_exactly(const std::filesystem::path& path, std::string_view text) {
    // One byte more than the text, so that a longer file shows itself: for a text of 300 bytes the
    // buffer takes 301, and a file that merely begins with the same 300 bytes reads as 301 and is
    // unequal.
    std::vector<std::uint8_t> buffer(text.size() + 1);
    const auto read = platform::read_file_start(path, buffer);
    return read && *read == text.size() &&
           std::equal(text.begin(), text.end(), buffer.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

bool is_extension_id(std::string_view id) noexcept {
    return id.size() == 32 && std::ranges::all_of(id, [](char c) { return c >= 'a' && c <= 'p'; });
}

std::expected<std::string, RegistrationError> native_host_manifest_text(
    const std::filesystem::path& host, std::span<const std::string> extension_ids) {
    const std::string& host_text = host.native();
    // The path goes into JSON, which has to be UTF-8, while a Linux path may hold arbitrary bytes.
    if (!platform::is_utf8(host_text)) {
        return std::unexpected(RegistrationError{"path contains invalid UTF-8 characters"});
    }
    std::string text = "{\n  \"name\": ";
    vault::append_json_string(text, native_host_name);
    text += ",\n  \"description\": \"Vorlamen\",\n  \"path\": ";
    vault::append_json_string(text, host_text);
    text += ",\n  \"type\": \"stdio\",\n  \"allowed_origins\": [";
    bool first = true;
    for (const std::string& id : extension_ids) {
        if (!is_extension_id(id)) {
            continue;
        }
        // The separator goes before each origin, and `first` changes only for an id that is kept,
        // so a skipped id leaves no stray comma. Two valid ids around a bad one give two lines
        // with one comma between them.
        text += first ? "\n    " : ",\n    ";
        first = false;
        vault::append_json_string(text, "chrome-extension://" + id + "/");
    }
    // With no valid id the list closes on the same line as `[]`, and the manifest is still
    // produced, allowing no extension.
    text += first ? "]\n}" : "\n  ]\n}";
    return text;
}

std::expected<void, RegistrationError> register_native_host(
    const NativeHostRegistration& registration) {
    std::error_code error;
    // The overload taking `error` reports a missing or unreadable path as false instead of
    // throwing. The code itself is not looked at, here or for the browser folders below.
    if (!registration.host || !std::filesystem::is_regular_file(*registration.host, error)) {
        return std::unexpected(
            RegistrationError{"the native messaging host is missing next to the app"});
    }
    // Built before any folder is touched, so a host path that cannot be written as JSON leaves all
    // browsers as they were.
    const auto text = native_host_manifest_text(*registration.host, registration.extension_ids);
    if (!text) {
        return std::unexpected(text.error());
    }
    for (const NativeMessagingBrowser& browser : native_messaging_browsers) {
        const std::filesystem::path browser_folder =
            registration.config_folder / std::filesystem::path(browser.folder);
        // A missing folder is taken as a browser that is not installed: it is skipped without
        // error, and no folder is created for it.
        if (!std::filesystem::is_directory(browser_folder, error)) {
            continue;
        }
        const std::filesystem::path hosts = browser_folder / "NativeMessagingHosts";
        if (auto made = platform::create_private_folders(hosts); !made) {
            return std::unexpected(file_error(made.error()));
        }
        const std::filesystem::path manifest = hosts / native_host_manifest_file_name;
        if (holds_exactly(manifest, *text)) {
            continue;
        }
        if (auto written = platform::write_file_replacing(manifest, *text); !written) {
            // Browsers handled earlier in the loop keep their new manifests, and the later ones
            // are not tried.
            return std::unexpected(file_error(written.error()));
        }
    }
    return {};
}

}  // namespace vorlamen::desktop_bridge
