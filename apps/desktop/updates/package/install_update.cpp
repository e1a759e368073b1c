/*
 * Unpacks a package held in memory into a staging folder named after the process, then renames its
 * files into the program's folder. Control runs from `install_update` through `install_staged` to
 * `unpack` and `place_files`, and the first error text comes back the same way. Placing goes
 * through a `FileMoves`, which also carries the undo; staging and its cleanup use the file system
 * directly. Staging sits below the program's folder because a rename can't cross file systems. No
 * function keeps state between calls, so the record of what was placed lives and dies inside
 * `place_files`.
 */
#include "updates/package/install_update.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "updates/leftovers.h"

namespace vorlamen::updates {

namespace fs = std::filesystem;

namespace {

// Holds no data, so the one shared instance from `system_file_moves` can serve any number of
// installations.
class SystemFileMoves final : public FileMoves {
  public:
    std::error_code rename(const fs::path& from, const fs::path& to) override {
        std::error_code error;
        fs::rename(from, to, error);
        return error;
    }
    // Removing a path that isn't there gives no error, which `undo` relies on when the new file
    // never reached its place.
    std::error_code remove(const fs::path& path) override {
        std::error_code error;
        fs::remove(path, error);
        return error;
    }
};

struct ReadCloser {
    void operator()(archive* reader) const noexcept { archive_read_free(reader); }
};
// Freeing the writer also closes it but drops the result, which is why `unpack` closes it
// explicitly first.
struct WriteCloser {
    void operator()(archive* writer) const noexcept { archive_write_free(writer); }
};

// Copies the text while the handle is alive, since the characters belong to the archive object.
// libarchive returns null when no text was recorded, and building a string from null would be
// undefined.
std::string unpack_error(archive* source) {
    const char* text = archive_error_string(source);
    return "the update doesn't unpack: " + std::string(text != nullptr ? text : "unknown error");
}

// Whether an entry's own path stays inside the folder it is unpacked into: relative, and no
// part of it is "..".
bool stays_inside(std::string_view path) {
    if (path.empty() || path.front() == '/') {
        return false;
    }
    // Compares whole parts, so "app/../x" is refused at its second part while "app/a..b" passes. A
    // trailing slash, as in "app/", leaves an empty rest and ends the loop.
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part == "..") {
            return false;
        }
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return true;
}

// Only regular files and folders: a signed package must not turn a program file into a link.
bool writable_kind(archive_entry* entry) {
    // A hard link entry can also carry the regular-file type, so the link fields are asked before
    // the type.
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr) {
        return false;
    }
    const auto type = archive_entry_filetype(entry);
    return type == AE_IFREG || type == AE_IFDIR;
}

std::expected<void, std::string> unpack(std::span<const std::uint8_t> package,
                                        const fs::path& target) {
    std::unique_ptr<archive, ReadCloser> reader(archive_read_new());
    std::unique_ptr<archive, WriteCloser> writer(archive_write_disk_new());
    if (!reader || !writer) {
        return std::unexpected("the update doesn't unpack: out of memory");
    }
    // Plain TAR with no compression filter, so what is unpacked never exceeds the package.
    archive_read_support_format_tar(reader.get());
    // The paths handed to the writer are absolute (the staging folder's), so absolute entries
    // are refused by `stays_inside` before they are joined to it.
    archive_write_disk_set_options(
        writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    // libarchive reads straight from the caller's memory, so `package` has to outlive the reader.
    if (archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK) {
        return std::unexpected(unpack_error(reader.get()));
    }
    for (;;) {
        archive_entry* entry = nullptr;
        const int read = archive_read_next_header(reader.get(), &entry);
        if (read == ARCHIVE_EOF) {
            break;
        }
        // libarchive's codes get lower as they get worse: ARCHIVE_OK is 0, ARCHIVE_WARN is -20 and
        // ARCHIVE_FATAL is -30. Testing for less than ARCHIVE_WARN lets a mere warning through,
        // here and in the checks below.
        if (read < ARCHIVE_WARN) {
            return std::unexpected(unpack_error(reader.get()));
        }
        const char* name = archive_entry_pathname(entry);
        // An entry that isn't wanted is passed over without an error; the next header read skips
        // its data.
        if (name == nullptr || !stays_inside(name) || !writable_kind(entry)) {
            continue;
        }
        // An absolute right-hand path would replace `target` instead of extending it, so the join
        // has to come after `stays_inside`. The result is a string of its own because `name`
        // points into the entry that is about to be renamed.
        const std::string joined = (target / name).string();
        archive_entry_set_pathname(entry, joined.c_str());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
            return std::unexpected(unpack_error(writer.get()));
        }
        if (archive_entry_size(entry) > 0) {
            const void* block = nullptr;
            std::size_t size = 0;
            la_int64_t offset = 0;
            int step = ARCHIVE_OK;
            // `block` points into the reader's own buffer and holds until the next read, so it is
            // written out at once. The offset goes along because a sparse file's blocks needn't
            // touch. The usual way out is ARCHIVE_EOF, which is 1 and so passes the check after
            // the loop.
            while ((step = archive_read_data_block(reader.get(), &block, &size, &offset)) ==
                   ARCHIVE_OK) {
                if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
                    return std::unexpected(unpack_error(writer.get()));
                }
            }
            if (step < ARCHIVE_WARN) {
                return std::unexpected(unpack_error(reader.get()));
            }
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
            return std::unexpected(unpack_error(writer.get()));
        }
    }
    // The disk writer leaves some work on folders until it closes, so an error can still appear
    // after the last entry.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN) {
        return std::unexpected(unpack_error(writer.get()));
    }
    return {};
}

// Looks at the name itself without following a link, so a dangling link counts as taken. A missing
// path is reported through the error code, hence the negation.
bool name_taken(const fs::path& path) {
    std::error_code error;
    (void)fs::symlink_status(path, error);
    return !error;
}

// A rename would silently replace an older copy, perhaps one a running process still uses, so a
// free name is searched for. With the plain marked name and "-2" both taken, the result ends in
// "-3".
fs::path old_name_for(const fs::path& target) {
    const std::string base = target.string() + std::string(old_copy_marker);
    fs::path candidate = base;
    for (unsigned suffix = 2; name_taken(candidate); ++suffix) {
        candidate = base + "-" + std::to_string(suffix);
    }
    return candidate;
}

// One finished placement. `old_name` is empty when nothing stood at `target`, and then undoing it
// means removal alone.
struct Placed {
    fs::path target;
    std::optional<fs::path> old_name;
};

// The new file has to go first, so that the name is free for the old copy. Errors are dropped
// because there is nothing further to fall back on, and the remaining records still get their
// turn.
void undo(const Placed& placed, FileMoves& moves) {
    (void)moves.remove(placed.target);
    if (placed.old_name) {
        (void)moves.rename(*placed.old_name, placed.target);
    }
}

// The directory entries of `folder` that `keep` accepts; the listing's error.
template <class Keep>
std::expected<std::vector<fs::path>, std::error_code> list(const fs::path& folder, Keep keep) {
    std::error_code error;
    std::vector<fs::path> found;
    // An error while stepping ends the loop as well, and then the entries found so far are
    // discarded: callers get a complete listing or none.
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code status_error;
        const fs::file_status status = fs::status(it->path(), status_error);
        if (!status_error && keep(status)) {
            found.push_back(it->path());
        }
    }
    if (error) {
        return std::unexpected(error);
    }
    return found;
}

std::expected<void, std::string> place_files(const fs::path& app_folder, const fs::path& staged,
                                             FileMoves& moves) {
    auto folders = list(staged, [](const fs::file_status& s) { return fs::is_directory(s); });
    if (!folders) {
        return std::unexpected(folders.error().message());
    }
    if (folders->empty()) {
        return std::unexpected("the update has no folder in it");
    }
    // By name, not listing order, so the result does not depend on the file system.
    const fs::path top = *std::min_element(folders->begin(), folders->end());

    // Read-only files arrive writable; nothing else of their mode changes.
    auto plain = list(top, [](const fs::file_status& s) { return !fs::is_directory(s); });
    if (!plain) {
        return std::unexpected(plain.error().message());
    }
    for (const fs::path& file : *plain) {
        // Just the owner's write bit is added: mode 0555 becomes 0755. `lstat` and the
        // regular-file test keep the change from reaching through a link.
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_mode & S_IWUSR) == 0) {
            (void)::chmod(file.c_str(), (info.st_mode & 07777) | S_IWUSR);
        }
    }

    auto files = list(top, [](const fs::file_status& s) { return !fs::is_directory(s); });
    if (!files) {
        return std::unexpected(files.error().message());
    }
    if (files->empty()) {
        return std::unexpected("the update has no files in it");
    }
    std::sort(files->begin(), files->end());

    // Holds completed placements in order; `stop` walks it backwards, so the folder passes through
    // the same states in reverse.
    std::vector<Placed> placed;
    const auto stop = [&](std::string text) -> std::expected<void, std::string> {
        for (auto record = placed.rbegin(); record != placed.rend(); ++record) {
            undo(*record, moves);
        }
        return std::unexpected(std::move(text));
    };
    for (const fs::path& file : *files) {
        if (!file.has_filename()) {
            return stop("the update has a file with no name");
        }
        const fs::path target = app_folder / file.filename();
        Placed record{target, std::nullopt};
        // Whatever has the name is moved aside, a folder too, so its contents survive for `undo`.
        if (name_taken(target)) {
            fs::path old_name = old_name_for(target);
            if (const std::error_code error = moves.rename(target, old_name)) {
                return stop("can't move " + target.string() +
                            " out of the way: " + error.message());
            }
            // Set after the rename succeeded, so `undo` can't try to bring back a copy that was
            // never made.
            record.old_name = std::move(old_name);
        }
        // The current record isn't in `placed` yet and has to be undone by itself. If the second
        // of three files fails here, its old copy returns first, then `stop` reverts the first
        // file; the third was not touched.
        if (const std::error_code error = moves.rename(file, target)) {
            undo(record, moves);
            return stop("can't put " + target.string() + " in place: " + error.message());
        }
        placed.push_back(std::move(record));
    }
    return {};
}

// Kept apart from `install_update` so that its early returns all lead back to one cleanup of
// `staging`.
std::expected<void, std::string> install_staged(const fs::path& app_folder, const fs::path& staging,
                                                std::span<const std::uint8_t> package,
                                                FileMoves& moves) {
    std::error_code error;
    fs::create_directory(staging, error);
    if (error) {
        return std::unexpected("can't write in the app's folder: " + error.message());
    }
    const fs::path staged = staging / "new";
    fs::create_directory(staged, error);
    if (error) {
        return std::unexpected(error.message());
    }
    if (auto unpacked = unpack(package, staged); !unpacked) {
        return unpacked;
    }
    return place_files(app_folder, staged, moves);
}

}  // namespace

FileMoves& system_file_moves() noexcept {
    static SystemFileMoves moves;
    return moves;
}

std::expected<void, std::string> install_update(const fs::path& app_folder,
                                                std::vector<std::uint8_t> package,
                                                FileMoves& moves) {
    const fs::path staging =
        app_folder / (std::string(update_work_prefix) + std::to_string(::getpid()));
    std::error_code ignored;
    // Process ids are reused, so an earlier run may have left a folder of this name; its files
    // must not mix with the new ones.
    fs::remove_all(staging, ignored);
    auto installed = install_staged(app_folder, staging, package, moves);
    package = {};
    fs::remove_all(staging, ignored);
    // After a failure the old copies stay, because one that `undo` couldn't move back may be the
    // last copy of that file.
    if (installed) {
        remove_update_leftovers(app_folder);
    }
    return installed;
}

}  // namespace vorlamen::updates
