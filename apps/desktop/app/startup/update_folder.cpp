/*
 * Decides whether the running program sits in a folder it can update itself in. `update_folder`
 * checks the program's name, then the native host file beside it, and last makes and removes a
 * directory to prove the folder can be written to. Any failed check gives no folder, and nothing
 * here throws for a file system error.
 */
#include "app/startup/update_folder.h"

#include <string>
#include <system_error>

#include "platform/utf8.h"
#include "updates/leftovers.h"

namespace vorlamen::shell {

namespace {

constexpr std::string_view program_stem = "vorlamen";

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Removes what bears `path`'s name: a link or file as itself, a folder with its contents.
void remove_leftover(const std::filesystem::path& path) {
    // Looks at the name itself without following links, so a link to a folder is removed as a link
    // and the folder's contents stay.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::exists(status)) {
        return;
    }
    if (std::filesystem::is_directory(status)) {
        std::filesystem::remove_all(path, error);
    } else {
        std::filesystem::remove(path, error);
    }
}

}  // namespace

bool has_program_stem(std::string_view name) noexcept {
    if (name.empty() || name == "." || name == ".." || !platform::is_utf8(name)) {
        return false;
    }
    // Cuts at the last dot: `Vorlamen.bin` matches, `vorlamen.tar.gz` leaves `vorlamen.tar` and
    // doesn't. A leading dot is part of the name.
    const std::size_t dot = name.rfind('.');
    const std::string_view stem =
        dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    return equals_ascii_case_insensitive(stem, program_stem);
}

std::optional<std::filesystem::path> update_folder(
    const std::optional<std::filesystem::path>& program, pid_t pid) {
    if (!program || !program->has_filename() || !program->has_parent_path()) {
        return std::nullopt;
    }
    if (!has_program_stem(program->filename().native())) {
        return std::nullopt;
    }
    const std::filesystem::path folder = program->parent_path();
    std::error_code error;
    // A symbolic link in the host file's place isn't a regular file here and is refused.
    const auto host = std::filesystem::symlink_status(folder / native_host_file_name, error);
    if (error || !std::filesystem::is_regular_file(host)) {
        return std::nullopt;
    }
    const std::filesystem::path probe =
        folder / (std::string(update_work_prefix) + std::to_string(pid));
    // An earlier process with the same id may have left this name behind, and `create_directory`
    // answers false for an existing directory.
    remove_leftover(probe);
    const bool made = std::filesystem::create_directory(probe, error);
    if (error || !made) {
        return std::nullopt;
    }
    std::filesystem::remove(probe, error);
    return folder;
}

}  // namespace vorlamen::shell
