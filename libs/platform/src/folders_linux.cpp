/*
 * Finds the user's home, data, configuration and runtime folders from the environment, and creates
 * missing folder chains. An XDG variable counts only when it holds an absolute path; otherwise the
 * data and configuration lookups build on the home folder, and the runtime lookup falls back to
 * the data folder. The home folder is HOME, or the password database entry when HOME is unset or
 * empty. No result is cached, so a changed variable shows in the next call.
 */
#include "platform/folders.h"

#include "platform/utf8.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vorlamen::platform {
namespace {

std::optional<std::filesystem::path> absolute_variable(const char* name) {
    auto value = environment_value(name);
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(*value));
}

std::optional<std::filesystem::path> password_database_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit, hence the 16384 start. ERANGE doubles the
    // buffer, from 16384 at most six times to 1048576 bytes; ERANGE at that size ends in nullopt.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (true) {
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A user without an entry gives error 0 and a null found, so testing error alone is not
        // enough.
        if (error != 0 || found == nullptr || entry.pw_dir == nullptr || *entry.pw_dir == '\0') {
            return std::nullopt;
        }
        // pw_dir points into buffer, so the path has to copy it before buffer is destroyed.
        return std::filesystem::path(entry.pw_dir);
    }
}

}  // namespace

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::filesystem::path> home_folder() {
    if (auto home = environment_value("HOME"); home && !home->empty()) {
        return std::filesystem::path(std::move(*home));
    }
    return password_database_home();
}

std::optional<std::string> profile_text() {
    const auto home = environment_value("HOME");
    if (!home) {
        return std::nullopt;
    }
    std::string text;
    std::string_view rest = *home;
    while (!rest.empty()) {
        const std::size_t length = utf8_sequence_length(rest);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            // One byte is dropped for each replacement, so the loop advances on bad input too.
            rest.remove_prefix(1);
        } else {
            text.append(rest.substr(0, length));
            rest.remove_prefix(length);
        }
    }
    // Tested after replacement: an empty HOME and "/" give nullopt, while a single replaced byte
    // has grown to three and passes.
    if (text.size() < 2) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::filesystem::path> xdg_data_folder() {
    if (auto folder = absolute_variable("XDG_DATA_HOME")) {
        return folder;
    }
    if (auto home = home_folder()) {
        return *home / ".local" / "share";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> xdg_config_folder() {
    if (auto folder = absolute_variable("XDG_CONFIG_HOME")) {
        return folder;
    }
    if (auto home = home_folder()) {
        return *home / ".config";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> local_folder() {
    if (auto folder = absolute_variable("XDG_RUNTIME_DIR")) {
        return folder;
    }
    return xdg_data_folder();
}

std::expected<void, std::error_code> create_private_folders(
    const std::filesystem::path& folder) noexcept {
    try {
        if (folder.empty()) {
            return {};
        }
        // Walk up to the first folder that exists, then create downwards.
        std::vector<std::filesystem::path> missing;
        std::filesystem::path at = folder;
        while (!at.empty()) {
            struct stat st {};
            if (::stat(at.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) {
                    return std::unexpected(std::make_error_code(std::errc::not_a_directory));
                }
                break;
            }
            if (errno != ENOENT) {
                return std::unexpected(std::error_code(errno, std::generic_category()));
            }
            // Deepest first: for /a/b/c with only /a present, missing becomes /a/b/c, /a/b, and
            // the reverse walk below creates /a/b before /a/b/c. A relative path ends the walk
            // with an empty parent, the root with a parent equal to itself.
            missing.push_back(at);
            const auto parent = at.parent_path();
            if (parent == at) {
                break;
            }
            at = parent;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            // EEXIST is accepted because another process may have created the folder since the
            // stat above.
            if (::mkdir(it->c_str(), private_folder_mode) != 0 && errno != EEXIST) {
                return std::unexpected(std::error_code(errno, std::generic_category()));
            }
        }
        return {};
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    }
}

}  // namespace vorlamen::platform
