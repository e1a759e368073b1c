// The zipped export reader on arbitrary bytes: items or exactly one of the three kinds the
// reader returns, never a crash; and every item it makes can be written as stored JSON. When
// libarchive reads the same archive whole and finds one root "export.data" whose records read,
// the result must agree with them: one item per present entry that is not archived, vault by
// vault in order, each with its entry's title (when it has one) and, when there are two or more
// vaults, its vault's name as a tag; the archived entries counted; and the attachments counted as
// the files under "files/".
//
// Nearly every mutation of an archive's bytes breaks a checksum, so the reader would refuse it
// before it reads an entry. The mutator therefore mostly takes the archive apart, mutates one
// entry's name or content and writes the archive again, checksums and directory correct; one
// mutation in four stays on the raw bytes, for the archive's own structure.

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_text.h"
#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/transfer/zipped_export.h"
#include "vault/transfer/zipped_export_records.h"

using vorlamen::fuzz::require;

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

struct ZipEntry {
    std::string name;
    std::string content;
};

using Archive = std::unique_ptr<archive, int (*)(archive*)>;

// The entries of a ZIP archive, or nothing when it does not read whole: by the local headers in
// file order, or, `seekable`, by the central directory, as the reader walks it.
std::optional<std::vector<ZipEntry>> entries_of(const std::uint8_t* data, std::size_t size,
                                                bool seekable = false) {
    Archive reader(archive_read_new(), archive_read_free);
    if (!reader ||
        (seekable ? archive_read_support_format_zip_seekable(reader.get())
                  : archive_read_support_format_zip(reader.get())) != ARCHIVE_OK ||
        archive_read_open_memory(reader.get(), data, size) != ARCHIVE_OK) {
        return std::nullopt;
    }
    std::vector<ZipEntry> entries;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        ZipEntry kept;
        const char* name = archive_entry_pathname(entry);
        kept.name = name != nullptr ? name : "";
        char buffer[4096];
        la_ssize_t read = 0;
        while ((read = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
            kept.content.append(buffer, static_cast<std::size_t>(read));
            if (kept.content.size() > (std::size_t{1} << 20)) {
                return std::nullopt;
            }
        }
        if (read < 0) {
            return std::nullopt;
        }
        entries.push_back(std::move(kept));
    }
    if (status != ARCHIVE_EOF || entries.empty()) {
        return std::nullopt;
    }
    return entries;
}

la_ssize_t append_to(archive*, void* out, const void* bytes, std::size_t size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return static_cast<la_ssize_t>(size);
}

// `entries` as a ZIP archive into `out` (at most `max_size` bytes); 0 when it does not fit. The
// archive is written to memory that grows, so that no write fails half-way (libarchive keeps its
// buffers after a fatal write).
std::size_t write_zip(const std::vector<ZipEntry>& entries, bool deflate, std::uint8_t* out,
                      std::size_t max_size) {
    std::string written;
    {
        Archive writer(archive_write_new(), archive_write_free);
        if (!writer || archive_write_set_format_zip(writer.get()) != ARCHIVE_OK ||
            (deflate ? archive_write_zip_set_compression_deflate(writer.get())
                     : archive_write_zip_set_compression_store(writer.get())) != ARCHIVE_OK ||
            archive_write_set_bytes_in_last_block(writer.get(), 1) != ARCHIVE_OK ||
            archive_write_open2(writer.get(), &written, nullptr, append_to, nullptr, nullptr) !=
                ARCHIVE_OK) {
            return 0;
        }
        for (const ZipEntry& kept : entries) {
            std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                           archive_entry_free);
            // An entry needs a name; an emptied one is written as "-".
            archive_entry_set_pathname(entry.get(), kept.name.empty() ? "-" : kept.name.c_str());
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(kept.content.size()));
            if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) {
                continue;
            }
            (void)archive_write_data(writer.get(), kept.content.data(), kept.content.size());
        }
        if (archive_write_close(writer.get()) != ARCHIVE_OK) {
            return 0;
        }
    }
    if (written.size() > max_size) {
        return 0;
    }
    std::memcpy(out, written.data(), written.size());
    return written.size();
}

// Mutates `text` in place with libFuzzer's own mutations, up to `max_size` bytes.
void mutate_text(std::string& text, std::size_t max_size) {
    const std::size_t size = text.size();
    text.resize(std::max(max_size, size + 1));
    const std::size_t mutated =
        LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(text.data()), size, text.size());
    text.resize(mutated);
}

std::uint32_t little(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return value;
}

// The names in the central directory of a plain archive (one end record with no comment at the
// very end, the directory just before it, no ZIP64), or nothing for any other.
std::optional<std::vector<std::string>> directory_names(const std::uint8_t* data,
                                                        std::size_t size) {
    constexpr std::size_t end_bytes = 22;
    if (size < end_bytes) {
        return std::nullopt;
    }
    const std::uint8_t* end = data + size - end_bytes;
    if (little(end, 4) != 0x06054b50 || little(end + 20, 2) != 0) {
        return std::nullopt;
    }
    const std::size_t count = little(end + 10, 2);
    const std::size_t length = little(end + 12, 4);
    const std::size_t offset = little(end + 16, 4);
    if (offset > size - end_bytes || length != size - end_bytes - offset) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    std::size_t at = offset;
    while (at < offset + length) {
        if (offset + length - at < 46 || little(data + at, 4) != 0x02014b50) {
            return std::nullopt;
        }
        const std::size_t name = little(data + at + 28, 2);
        const std::size_t record =
            46 + name + little(data + at + 30, 2) + little(data + at + 32, 2);
        if (offset + length - at < record) {
            return std::nullopt;
        }
        names.emplace_back(reinterpret_cast<const char*>(data + at + 46), name);
        at += record;
    }
    if (names.size() != count) {
        return std::nullopt;
    }
    return names;
}

void check_against_records(const std::uint8_t* data, std::size_t size,
                           const vorlamen::vault::ImportResult& result) {
    using namespace vorlamen::vault;
    if (const auto names = directory_names(data, size)) {
        std::uint64_t attachments = 0;
        for (const std::string& name : *names) {
            if (name.starts_with("files/") && !name.ends_with('/')) {
                ++attachments;
            }
        }
        require(result.attachments == attachments);
    }
    const auto entries = entries_of(data, size, true);
    if (!entries) {
        return;
    }
    const ZipEntry* export_data = nullptr;
    for (const ZipEntry& entry : *entries) {
        if (entry.name == "export.data") {
            if (export_data != nullptr) {
                return;
            }
            export_data = &entry;
        }
    }
    if (export_data == nullptr) {
        return;
    }
    const auto records = read_export_data(export_data->content);
    if (!records) {
        return;
    }
    std::vector<const zipped_export::Vault*> vaults;
    for (const zipped_export::Account& account : records->accounts) {
        for (const zipped_export::Vault& vault : account.vaults) {
            vaults.push_back(&vault);
        }
    }
    std::size_t next = 0;
    std::uint64_t archived = 0;
    for (const zipped_export::Vault* vault : vaults) {
        const std::string_view name = vorlamen::fuzz::ascii_trimmed(vault->attrs.name.view());
        for (const auto& entry : vault->items) {
            if (!entry) {
                continue;
            }
            if (entry->state.view() == "archived") {
                ++archived;
                continue;
            }
            require(next < result.items.size());
            const Item& item = result.items[next++];
            const std::string_view title =
                vorlamen::fuzz::ascii_trimmed(entry->overview.title.view());
            require(title.empty() || item.title.view() == title);
            if (vaults.size() >= 2 && !name.empty()) {
                require(std::any_of(item.tags.begin(), item.tags.end(),
                                    [&](const auto& tag) { return tag.view() == name; }));
            }
        }
    }
    require(next == result.items.size() && archived == result.archived);
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
    std::minstd_rand random(seed);
    auto entries = random() % 4 == 0 ? std::nullopt : entries_of(data, size);
    if (!entries) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    ZipEntry& target = (*entries)[random() % entries->size()];
    switch (random() % 8) {
        case 0:
            mutate_text(target.name, 64);
            break;
        case 1:
            entries->push_back(ZipEntry{"files/" + std::to_string(random() % 100), target.content});
            break;
        default:
            mutate_text(target.content, std::max<std::size_t>(target.content.size() * 2, 256));
            break;
    }
    const std::size_t written = write_zip(*entries, random() % 2 == 0, data, max_size);
    return written != 0 ? written : LLVMFuzzerMutate(data, size, max_size);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::vault;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vorlamen::platform::testing::FixedClock clock(1'750'000'000'000);
    vorlamen::platform::testing::FixedRandom random({0x77});
    const auto result = read_zipped_export(bytes, clock, random);
    if (!result) {
        require(result.error() == ImportError::Invalid ||
                result.error() == ImportError::Unrecognized ||
                result.error() == ImportError::TooLarge);
        return 0;
    }
    require(result->format == ImportFormat::OnePassword);
    require(result->skipped_rows == 0 && result->unsupported_passkeys == 0);
    for (const Item& item : result->items) {
        require(item.to_json().has_value());
    }
    check_against_records(data, size, *result);
    return 0;
}
