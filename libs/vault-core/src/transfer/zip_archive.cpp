// The ZIP directory scan and the libarchive adapter.
//
// libarchive's inflate buffer and zlib's window hold the last chunks of "export.data" and are
// freed unwiped; no libarchive interface reaches them. The chunk buffer of our own is wiped.

#include "zip_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "vault/transfer/zipped_export.h"

namespace vorlamen::vault::transfer_detail {
namespace {

// The signatures are compared after a little-endian read, so 0x06054b50 stands for the bytes 50 4B
// 05 06 in the file.
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t directory_signature = 0x02014b50;
// These are the sizes of the fixed parts only. Names, extra data and comments follow them and are
// added from the length fields in the records.
constexpr std::size_t end_bytes = 22;
constexpr std::size_t zip64_locator_bytes = 20;
constexpr std::size_t zip64_end_bytes = 56;
constexpr std::size_t directory_record_bytes = 46;
// The comment length is a 16-bit field, which limits how far back from the end of the file an end
// record can start.
constexpr std::size_t max_comment_bytes = 0xFFFF;
constexpr std::string_view attachment_prefix = "files/";

// Little-endian reads; the caller has checked the bounds.
std::uint64_t read_le(std::string_view bytes, std::size_t at, std::size_t width) noexcept {
    // Starts at the highest byte and shifts down to the lowest: for the bytes 34 12 the value goes
    // from 0x12 to 0x1234. The cast to unsigned char keeps bytes of 0x80 and above from being
    // sign-extended.
    std::uint64_t value = 0;
    for (std::size_t i = width; i > 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i - 1]);
    }
    return value;
}
std::uint16_t u16(std::string_view bytes, std::size_t at) noexcept {
    return static_cast<std::uint16_t>(read_le(bytes, at, 2));
}
std::uint32_t u32(std::string_view bytes, std::size_t at) noexcept {
    return static_cast<std::uint32_t>(read_le(bytes, at, 4));
}
std::uint64_t u64(std::string_view bytes, std::size_t at) noexcept {
    return read_le(bytes, at, 8);
}

// The last end record whose comment ends inside the file.
std::optional<std::size_t> find_end_record(std::string_view bytes) noexcept {
    if (bytes.size() < end_bytes) {
        return std::nullopt;
    }
    // The size test above keeps this subtraction from wrapping. It is the last place where a whole
    // end record still fits, so the fixed fields can be read at each position tried.
    const std::size_t last = bytes.size() - end_bytes;
    const std::size_t first = last > max_comment_bytes ? last - max_comment_bytes : 0;
    // The test runs before the decrement, so the body sees `last` down to `first` inclusive and
    // stops properly at 0 with an unsigned counter. A 100-byte file is tried from 78 down to 0.
    for (std::size_t at = last + 1; at-- > first;) {
        // The signature may also occur by chance inside a comment or data, so the comment length
        // must fit too. Bytes left over after the comment are allowed.
        if (u32(bytes, at) == end_signature &&
            at + end_bytes + u16(bytes, at + 20) <= bytes.size()) {
            return at;
        }
    }
    return std::nullopt;
}

// Offsets count from the start of the file. Once `find_directory` returns one, offset + size is at
// most `end`, so it neither overflows nor passes the end of the file.
struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t end = 0;  // where the end records begin; the directory must stop before it
};

std::optional<Directory> find_directory(std::string_view bytes) noexcept {
    const auto end = find_end_record(bytes);
    if (!end) {
        return std::nullopt;
    }
    Directory directory;
    // The ZIP64 locator stands directly before the end record. When it is there, the ZIP64 values
    // are used and those in the plain end record are not looked at.
    if (*end >= zip64_locator_bytes &&
        u32(bytes, *end - zip64_locator_bytes) == zip64_locator_signature) {
        const std::size_t locator = *end - zip64_locator_bytes;
        const std::uint64_t record = u64(bytes, locator + 8);
        // The order of the tests matters: `record` comes from the file, so it must be shown to lie
        // at least 56 bytes before the locator before its signature is read. Testing record >
        // locator first keeps the subtraction from wrapping. The first two tests refuse an archive
        // of more than one disk.
        if (u32(bytes, locator + 4) != 0 || u32(bytes, locator + 16) > 1 || record > locator ||
            locator - record < zip64_end_bytes || u32(bytes, record) != zip64_end_signature) {
            return std::nullopt;
        }
        if (u32(bytes, record + 16) != 0 || u32(bytes, record + 20) != 0) {
            return std::nullopt;
        }
        directory.size = u64(bytes, record + 40);
        directory.offset = u64(bytes, record + 48);
        directory.end = record;
    } else {
        // Both disk numbers must be 0, the plain form of the single-file rule.
        if (u16(bytes, *end + 4) != 0 || u16(bytes, *end + 6) != 0) {
            return std::nullopt;
        }
        directory.size = u32(bytes, *end + 12);
        directory.offset = u32(bytes, *end + 16);
        directory.end = *end;
    }
    // Written as a subtraction because offset + size could overflow with 64-bit ZIP64 values. With
    // offset 100 and end 150, a size of 50 passes and 51 is refused.
    if (directory.offset > directory.end || directory.size > directory.end - directory.offset) {
        return std::nullopt;
    }
    return directory;
}

// Lets a unique_ptr own the reader, so each early return in `read_zip_export_data` releases it.
struct ArchiveFree {
    void operator()(struct archive* archive) const noexcept { archive_read_free(archive); }
};

// Our own copy of each chunk is wiped however the read ends.
struct Chunk {
    std::array<std::uint8_t, 64 * 1024> bytes{};
    // explicit_bzero is used because a plain memset just before the object's end may be optimized
    // away.
    ~Chunk() { explicit_bzero(bytes.data(), bytes.size()); }
};

}  // namespace

std::expected<ArchiveScan, ImportError> scan_zip_directory(std::string_view bytes) {
    const auto directory = find_directory(bytes);
    if (!directory) {
        return std::unexpected(ImportError::Invalid);
    }
    ArchiveScan scan;
    // An empty directory skips the loop and gives a scan with zero records, which is not an error
    // at this level; `read_zipped_export_within` decides what it means.
    std::size_t at = directory->offset;
    const std::size_t end = directory->offset + directory->size;
    while (at < end) {
        // The space left is tested first, so the signature and the length fields below lie inside
        // the directory.
        if (end - at < directory_record_bytes || u32(bytes, at) != directory_signature) {
            return std::unexpected(ImportError::Invalid);
        }
        const std::size_t name_bytes = u16(bytes, at + 28);
        // Three 16-bit lengths on top of 46 bytes come to at most 196651, so the sum cannot
        // overflow. It is at least 46, so the walk always moves forward.
        const std::size_t record_bytes =
            directory_record_bytes + name_bytes + u16(bytes, at + 30) + u16(bytes, at + 32);
        if (end - at < record_bytes) {
            return std::unexpected(ImportError::Invalid);
        }
        // Counted before the name is looked at, so exactly `max_archive_entries` records pass and
        // the next one stops the walk.
        if (++scan.records > max_archive_entries) {
            return std::unexpected(ImportError::TooLarge);
        }
        // Names are compared as bytes: read as code page 437 instead of UTF-8 they would differ
        // only outside ASCII, and both tests here are ASCII.
        const std::string_view name = bytes.substr(at + directory_record_bytes, name_bytes);
        // "files/a.png" counts as an attachment, while "files/" and "files/sub/" are folders and
        // do not.
        if (name.starts_with(attachment_prefix) && !name.ends_with('/')) {
            ++scan.attachments;
        }
        if (name == export_data_name) {
            // Applied to each record with this name, not just the first, as the name may occur
            // more than once.
            const std::uint16_t method = u16(bytes, at + 10);
            if (method != 0 && method != 8) {
                return std::unexpected(ImportError::Invalid);
            }
        }
        at += record_bytes;
    }
    return scan;
}

std::expected<SecretBytes, ImportError> read_zip_export_data(std::string_view bytes,
                                                             std::size_t max_bytes) {
    // Only the seekable ZIP reader is enabled, so libarchive does not try its other formats or
    // filters. The memory is read in place, so `bytes` must stay valid during the call.
    std::unique_ptr<struct archive, ArchiveFree> archive(archive_read_new());
    if (!archive || archive_read_support_format_zip_seekable(archive.get()) != ARCHIVE_OK ||
        archive_read_open_memory(archive.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        return std::unexpected(ImportError::Invalid);
    }
    struct archive_entry* entry = nullptr;
    while (true) {
        const int header = archive_read_next_header(archive.get(), &entry);
        // A warning (a name that does not convert, say) still gives the header; anything else
        // ends the search.
        if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
            return std::unexpected(ImportError::Unrecognized);
        }
        // The raw name: the UTF-8 form is null for a name that is not UTF-8.
        const char* name = archive_entry_pathname(entry);
        // The first entry with exactly this name wins; one in a folder, such as "a/export.data",
        // does not match. `entry` belongs to the archive and stays valid here because no further
        // header is read.
        if (name != nullptr && std::string_view(name) == export_data_name) {
            break;
        }
    }
    if (archive_entry_is_encrypted(entry)) {
        return std::unexpected(ImportError::Unrecognized);
    }
    // Stays 0 when the header gives no size. The value serves only to reserve memory; the limit is
    // enforced again on the bytes that really arrive.
    std::size_t declared = 0;
    if (archive_entry_size_is_set(entry)) {
        const la_int64_t size = archive_entry_size(entry);
        // The sign is tested before the cast, and the limit before the reserve below, so a header
        // cannot demand more memory than `max_bytes`.
        if (size < 0 || static_cast<std::uint64_t>(size) > max_bytes) {
            return std::unexpected(ImportError::TooLarge);
        }
        declared = static_cast<std::size_t>(size);
    }
    SecretBytes content;
    content.reserve(declared);
    Chunk chunk;
    while (true) {
        const la_ssize_t read =
            archive_read_data(archive.get(), chunk.bytes.data(), chunk.bytes.size());
        // libarchive's warnings are negative as well, so they end up here; 0 is the end of the
        // entry.
        if (read < 0) {
            return std::unexpected(ImportError::Invalid);
        }
        if (read == 0) {
            break;
        }
        // `content` never exceeds `max_bytes`, so the subtraction cannot wrap. With a limit of 100
        // and 90 bytes held, a chunk of 10 is taken and one of 11 is refused before it is
        // appended.
        if (static_cast<std::size_t>(read) > max_bytes - content.size()) {
            return std::unexpected(ImportError::TooLarge);
        }
        content.append(std::span(chunk.bytes.data(), static_cast<std::size_t>(read)));
    }
    return content;
}

}  // namespace vorlamen::vault::transfer_detail
