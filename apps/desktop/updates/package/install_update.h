#pragma once

// Installing a verified package: a TAR archive whose top folder holds the new files. They are
// unpacked into a staging folder inside the program's folder and moved over the running copy's
// files, each replaced file kept beside its successor as "<name>.vorlamen-old", so that a
// failure part-way can be undone. The running program keeps its own (renamed) file.

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace vorlamen::updates {

// The renames and removals of an installation, so that every step can be made to fail.
class FileMoves {
  public:
    virtual ~FileMoves() = default;
    // Renames `from` to `to`, replacing nothing that is a folder; the system's error.
    [[nodiscard]] virtual std::error_code rename(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) = 0;
    // Removes the file (or link) `path`; the system's error.
    virtual std::error_code remove(const std::filesystem::path& path) = 0;
};

// The file system's own renames and removals.
[[nodiscard]] FileMoves& system_file_moves() noexcept;

// Unpacks `package` into "<app_folder>/.vorlamen-update-<pid>/new" (plain TAR only; entries that
// are absolute, climb with "..", or are not regular files or folders are not written; no owner or
// set-id bits), picks the top folder that comes first by name, makes its read-only files
// writable and moves each file directly inside it, in order of their paths, to the app folder,
// moving an existing file aside to "<name>.vorlamen-old" (or "-2", "-3" … when taken) first.
// Subfolders and loose files of the archive are not installed. On a failure the files placed so
// far are removed and their old copies moved back, last first. The staging folder is removed
// whatever the outcome, and after a success the app folder is tidied of old copies and other
// staging folders. Errors: "can't write in the app's folder: " + the system's text, the
// system's text alone ("new" or a listing), "the update doesn't unpack: " + the TAR reader's,
// "the update has no folder in it", "the update has no files in it", "the update has a file with
// no name", "can't move T out of the way: " or "can't put T in place: " + the system's text.
// Blocks.
[[nodiscard]] std::expected<void, std::string> install_update(
    const std::filesystem::path& app_folder, std::vector<std::uint8_t> package,
    FileMoves& moves = system_file_moves());

}  // namespace vorlamen::updates
