// The update package as it arrives: the file name its signature's trusted comment names, the
// check that a signature vouches for these bytes as this version's package, and the unpacking
// of a TAR archive into the program's folder, on arbitrary bytes.
//
// - The file name is the rest of the first tab-separated field that begins "file:", as a plain
//   reading written here finds it.
// - A package signed here (a key pair from the input, the file name and version from it) passes
//   exactly when the name is "Vorlamen_" + the version + "_" and more; other bytes never pass.
// - An archive the target writes from the input's entries (files, folders, links, absolute paths
//   and ".." among them), and the raw input as an archive, are installed over a folder holding two
//   files: a failed install leaves the folder as it was; a successful one leaves only regular
//   files, each an old file untouched or a file of the archive's top folder with its bytes, no
//   old copy, no staging folder and nothing outside the folder.
//
// Input: a flag byte, a 32-byte seed, a sized version, a sized file name, a sized comment, the
// archive's entries (a count byte, then for each a kind byte, a path byte and sized contents),
// then the package bytes to the end.

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_text.h"
#include "minisign_writer.h"
#include "updates/package/download.h"
#include "updates/package/install_update.h"
#include "vault/base/encoding.h"

namespace {

namespace fs = std::filesystem;
using namespace vorlamen;
using fuzz::require;

std::optional<std::string> model_file_name(std::string_view comment) {
    std::string field;
    for (std::size_t i = 0; i <= comment.size(); ++i) {
        if (i == comment.size() || comment[i] == '\t') {
            if (field.rfind("file:", 0) == 0) {
                return field.substr(5);
            }
            field.clear();
        } else {
            field.push_back(comment[i]);
        }
    }
    return std::nullopt;
}

std::string without(std::string_view text, std::string_view drop) {
    std::string out;
    for (const char c : text) {
        if (drop.find(c) == std::string_view::npos) {
            out.push_back(c);
        }
    }
    return out;
}

// A minisign key file and a signature file for `message`, as base64 texts.
std::pair<std::string, std::string> signed_files(const std::array<std::uint8_t, 32>& seed,
                                                 const std::string& comment,
                                                 vault::ByteView message) {
    fuzz::MinisignParts parts;
    parts.seed = seed;
    parts.key_id = {1, 2, 3, 4, 5, 6, 7, 8};
    parts.trusted_comment = comment;
    const fuzz::MinisignFiles files = fuzz::write_minisign(parts, message);
    const auto as_bytes = [](const std::string& text) {
        return vault::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    return {" " + vault::encode_base64(as_bytes(files.key_file)) + "\n",
            vault::encode_base64(as_bytes(files.signature_file))};
}

struct Entry {
    std::uint8_t kind = 0;  // 0 file, 1 folder, 2 symbolic link, 3 hard link
    std::string path;
    std::string contents;
};

constexpr std::array<std::string_view, 8> parts = {"top", "b", "..", "x.so", "keep", ".", "a", "z"};

std::string path_of(std::uint8_t code) {
    std::string path = (code & 0x80) != 0 ? "/" : "";
    path += parts[code & 7];
    if ((code & 0x40) != 0) {
        path += "/" + std::string(parts[(code >> 3) & 7]);
    }
    return path;
}

std::vector<std::uint8_t> tar_of(const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> buffer(1 << 20);
    std::size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    for (const Entry& entry : entries) {
        archive_entry* header = archive_entry_new();
        archive_entry_set_pathname(header, entry.path.c_str());
        archive_entry_set_perm(
            header, (entry.kind == 1 ? 0755 : 0644) & ((entry.path.size() & 1) != 0 ? 0555 : 0777));
        switch (entry.kind) {
            case 0:
                archive_entry_set_filetype(header, AE_IFREG);
                archive_entry_set_size(header, static_cast<la_int64_t>(entry.contents.size()));
                break;
            case 1:
                archive_entry_set_filetype(header, AE_IFDIR);
                break;
            case 2:
                archive_entry_set_filetype(header, AE_IFLNK);
                archive_entry_set_symlink(header, "/etc/passwd");
                break;
            default:
                archive_entry_set_filetype(header, AE_IFREG);
                archive_entry_set_hardlink(header, "top/x.so");
                break;
        }
        archive_write_header(writer, header);
        if (entry.kind == 0) {
            archive_write_data(writer, entry.contents.data(), entry.contents.size());
        }
        archive_entry_free(header);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    buffer.resize(used);
    return buffer;
}

std::string contents_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything under `folder`: each path relative to it, with a file's bytes ("<folder>" for a
// folder, "<link>" for anything else).
std::map<std::string, std::string> listing(const fs::path& folder) {
    std::map<std::string, std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::file_status status = it->symlink_status();
        const std::string name = fs::relative(it->path(), folder).string();
        found[name] = fs::is_symlink(status)        ? "<link>"
                      : fs::is_directory(status)    ? "<folder>"
                      : fs::is_regular_file(status) ? contents_of(it->path())
                                                    : "<other>";
    }
    return found;
}

void check_install(const fs::path& root, std::vector<std::uint8_t> package,
                   const std::vector<Entry>& entries) {
    const fs::path app = root / "app";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(app);
    std::ofstream(app / "x.so") << "old x";
    std::ofstream(app / "keep") << "kept";
    const auto before = listing(root);

    const auto installed = updates::install_update(app, std::move(package));
    const auto after = listing(root);
    if (!installed) {
        require(after == before);
        return;
    }
    for (const auto& [name, contents] : after) {
        if (name == "app") {
            continue;
        }
        require(name.rfind("app/", 0) == 0);
        const std::string file = name.substr(4);
        require(file.find('/') == std::string::npos);
        require(contents != "<link>" && contents != "<folder>" && contents != "<other>");
        require(file.find(".vorlamen-old") == std::string::npos);
        const auto old = before.find(name);
        bool from_archive = false;
        for (const Entry& entry : entries) {
            const std::size_t slash = entry.path.find('/');
            from_archive = from_archive ||
                           (entry.kind == 0 && slash != std::string::npos && slash > 0 &&
                            entry.path.substr(slash + 1) == file && entry.contents == contents);
        }
        require(from_archive || (old != before.end() && old->second == contents));
    }
    fs::remove_all(root, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root =
        fs::temp_directory_path() / ("vorlamen-update-fuzz-" + std::to_string(::getpid()));
    fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.byte();
    std::array<std::uint8_t, 32> seed{};
    const vault::ByteView seed_bytes = input.bytes(seed.size());
    std::copy(seed_bytes.begin(), seed_bytes.end(), seed.begin());
    const std::string version = without(input.sized_text(), "\n\r");
    const std::string name = without(input.sized_text(), "\t\n\r");
    const std::string comment_text(input.sized_text());
    std::vector<Entry> entries;
    for (std::uint8_t count = input.byte() % 7; count > 0; --count) {
        Entry entry;
        entry.kind = input.byte() % 4;
        entry.path = path_of(input.byte());
        entry.contents = std::string(input.sized_text());
        entries.push_back(std::move(entry));
    }
    const vault::ByteView package = input.rest();

    // The file name of any comment.
    const auto read_name = updates::signed_file_name(comment_text);
    require(read_name.has_value() == model_file_name(comment_text).has_value());
    if (read_name) {
        require(*read_name == *model_file_name(comment_text));
    }

    // A package signed here passes exactly when it is named for the version.
    const std::string comment = "timestamp:1\tfile:" + name;
    const auto [key, signature] = signed_files(seed, comment, package);
    const auto checked = updates::check_package(key, signature, version, package);
    // A signature file is UTF-8 text; other names are not judged here.
    if (fuzz::valid_utf8(name) && fuzz::valid_utf8(version)) {
        require(checked.has_value() == name.starts_with("Vorlamen_" + version + "_"));
    } else {
        require(!checked.has_value());
    }
    std::vector<std::uint8_t> changed(package.begin(), package.end());
    changed.push_back(flags);
    require(!updates::check_package(key, signature, version, changed).has_value());

    if ((flags & 1) != 0) {
        check_install(root, tar_of(entries), entries);
    } else {
        check_install(root, std::vector<std::uint8_t>(package.begin(), package.end()), {});
    }
    return 0;
}
