/*
 * Builds a short system description from the os-release file, with the kernel release as fallback.
 * The file's start is read into memory and split into lines, and only ID and VERSION_ID are kept,
 * each after a strict check of length and characters. os_text then joins the two, or searches the
 * kernel release for a dotted number when there is no ID.
 */
#include "platform/os_release.h"

#include <array>
#include <cstdint>

#include "platform/files.h"

namespace vorlamen::platform {
namespace {

std::optional<std::string> kept_value(std::string_view value) {
    // The size test keeps a lone quote from counting as both ends; it then fails the character
    // check.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    // Measured without the quotes, so 32 characters inside quotes still pass.
    if (value.empty() || value.size() > 32) {
        return std::nullopt;
    }
    for (const char c : value) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) {
            return std::nullopt;
        }
    }
    return std::string(value);
}

std::optional<std::string> read_release_file(const char* path) {
    std::string text(max_os_release_bytes, '\0');
    auto read =
        read_file_start(path, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    if (!read) {
        return std::nullopt;
    }
    // Cuts off the zero bytes beyond what was read.
    text.resize(*read);
    return text;
}

}  // namespace

OsRelease read_os_release(std::string_view text) {
    OsRelease release;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline leaves text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "ID") {
            // A repeated key replaces the earlier value, even with nullopt when the later one is
            // refused.
            release.id = kept_value(value);
        } else if (key == "VERSION_ID") {
            release.version_id = kept_value(value);
        }
    }
    return release;
}

OsRelease system_os_release() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (auto text = read_release_file(path)) {
            // The first readable file decides, even if it yields no ID; the second is only for
            // when the first cannot be read.
            return read_os_release(*text);
        }
    }
    return {};
}

// A version without an ID is ignored. From "6.8.0-45-generic" the result is "6.8.0"; "5.10-rc1"
// gives nullopt, as no run has two dots.
std::optional<std::string> os_text(const OsRelease& release, std::string_view kernel_release) {
    if (release.id) {
        return release.version_id ? *release.id + " " + *release.version_id : *release.id;
    }
    for (std::size_t from = 0; from < kernel_release.size();) {
        std::size_t end = from;
        std::size_t dots = 0;
        while (end < kernel_release.size() &&
               ((kernel_release[end] >= '0' && kernel_release[end] <= '9') ||
                kernel_release[end] == '.')) {
            dots += kernel_release[end] == '.' ? 1 : 0;
            ++end;
        }
        if (end > from) {
            if (dots >= 2) {
                const std::string_view run = kernel_release.substr(from, end - from);
                // A dotted version has no empty part.
                if (run.front() == '.' || run.back() == '.' ||
                    run.find("..") != std::string_view::npos) {
                    // The search stops here: a malformed run such as "6.8.0." is not skipped in
                    // favour of a later one.
                    return std::nullopt;
                }
                return std::string(run);
            }
            from = end;
        } else {
            ++from;
        }
    }
    return std::nullopt;
}

}  // namespace vorlamen::platform
