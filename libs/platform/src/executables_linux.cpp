/*
 * Turns a PATH value into a list of folders and searches such a list for a program. The list keeps
 * the order of PATH, and find_executable returns the first match in that order. Nothing is cached,
 * so each search sees the disk as it is.
 */
#include "platform/executables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vorlamen::platform {

// No value gives no folders. "/usr/bin::bin:/usr/bin" gives just /usr/bin: the empty and relative
// entries are skipped and the repeat is dropped.
std::vector<std::filesystem::path> executable_folders(std::optional<std::string_view> path_value) {
    std::vector<std::filesystem::path> folders;
    if (!path_value) {
        return folders;
    }
    std::string_view rest = *path_value;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        // An empty or relative entry would depend on the current folder, so only absolute ones
        // count.
        if (entry.starts_with('/') && entry.size() < PATH_MAX &&
            entry.find('\0') == std::string_view::npos) {
            std::filesystem::path folder(entry);
            if (std::ranges::find(folders, folder) == folders.end()) {
                folders.push_back(std::move(folder));
            }
        }
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    return folders;
}

std::vector<std::filesystem::path> executable_folders() {
    const char* value = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): read only
    return executable_folders(value == nullptr ? std::nullopt
                                               : std::optional<std::string_view>(value));
}

// The order of folders goes before the order of names: the second name in the first folder wins
// over the first name in the second folder.
std::optional<std::filesystem::path> find_executable(
    std::span<const std::string_view> names, std::span<const std::filesystem::path> folders) {
    for (const std::filesystem::path& folder : folders) {
        if (!folder.is_absolute()) {
            continue;
        }
        for (const std::string_view name : names) {
            // A slash could lead out of the folder, and a NUL would cut the path short in the
            // system calls.
            if (name.empty() || name.find('/') != std::string_view::npos ||
                name.find('\0') != std::string_view::npos) {
                continue;
            }
            std::filesystem::path candidate = folder / name;
            // PATH_MAX includes the terminator, so a path of that length is already too long.
            if (candidate.native().size() >= PATH_MAX) {
                continue;
            }
            struct stat info {};
            // Folders can carry the execute bit too, so access alone is not enough. stat follows
            // links, so a link to a program counts.
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_executable(
    std::string_view name, std::span<const std::filesystem::path> folders) {
    return find_executable(std::span<const std::string_view>(&name, 1), folders);
}

}  // namespace vorlamen::platform
