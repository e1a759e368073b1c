// The encrypted backup: the envelope's writers and readers, and the whole writing and reading
// procedures around the key derivation and the seal.

#include "vault/transfer/backup_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "vault/base/bytes.h"
#include "vault/base/encoding.h"
#include "vault/base/sealed_box.h"
#include "vault/base/unicode.h"
#include "vault/crypto/password_hash.h"
#include "vault/item_reader/item_reader.h"
#include "vault/item_reader/json_events.h"
#include "vault/item_reader/json_value.h"

#include "bounded_import.h"

namespace vorlamen::vault {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
// Shared by both writers and by LayoutReader, which demands that exactly this remains after the
// ciphertext.
constexpr std::string_view envelope_close = "\n}";

// These fields, in this order, are the bytes the seal is bound to. The ordered JSON type keeps
// them as inserted; renaming, adding or reordering a key here would make existing backups fail to
// open. The nonce and ciphertext are absent because they exist only after sealing.
Json header_json(const BackupFile& file) {
    Json kdf = Json::object();
    kdf["algorithm"] = file.kdf.algorithm;
    kdf["memory_kib"] = file.kdf.memory_kib;
    kdf["iterations"] = file.kdf.iterations;
    kdf["parallelism"] = file.kdf.parallelism;
    kdf["salt"] = file.kdf.salt;
    Json header = Json::object();
    header["format"] = file.format;
    header["version"] = file.version;
    header["cipher"] = file.cipher;
    header["kdf"] = std::move(kdf);
    return header;
}

// The writer refuses text that is not UTF-8 by throwing; nothing is thrown past this.
std::expected<std::string, VaultError> dump(const Json& json, int indent) {
    try {
        // An indent of -1 gives the compact form. Non-ASCII characters are written as they are,
        // and the strict handler throws on malformed UTF-8 instead of replacing it.
        return json.dump(indent, ' ', false, Json::error_handler_t::strict);
    } catch (...) {
        return std::unexpected(
            VaultError(ReadError{ReadErrorKind::BadTextForm, "the backup: expected UTF-8 texts",
                                 std::nullopt, std::nullopt}));
    }
}

bool is_valid_utf8(std::string_view text) noexcept {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const CodePoint cp = code_point_at(text, at);
        // A replacement character that really stands in the text takes three bytes, so the length
        // of 1 is what tells a malformed byte from it.
        if (cp.value == 0xFFFD && cp.length == 1) {
            return false;
        }
        at += cp.length;
    }
    return true;
}

// Only characters of the base64url alphabet, which JSON strings hold unescaped.
constexpr std::array<bool, 256> base64url_symbols = [] {
    std::array<bool, 256> symbols{};
    for (const char c :
         std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")) {
        // Indexed through unsigned char here and in the lookup, since a plain char may be negative
        // for bytes from 0x80 up.
        symbols[static_cast<unsigned char>(c)] = true;
    }
    return symbols;
}();

// Empty text passes. The padding sign "=" is not in the table, so padded base64 does not, and
// neither does a quote or a backslash, which is why passing text can stand between JSON quotes
// unescaped.
bool is_base64url_text(std::string_view text) noexcept {
    bool all = true;
    for (const char c : text) {
        all &= base64url_symbols[static_cast<unsigned char>(c)];
    }
    return all;
}

// --- the written layout ------------------------------------------------------------------------

// Reads a file laid out exactly as the writer lays it out, with our format's name and every text
// of the base64url alphabet; for such a text the JSON reader gives the same values, so it is
// spared lexing (and copying) the long ciphertext. Any other form (spacing, escapes, key order,
// a number of another form) is left to the JSON reader.
class LayoutReader {
  public:
    // Nothing is copied here: the text must outlive the reader, and also the ciphertext view that
    // read() hands out.
    explicit LayoutReader(std::string_view text) noexcept : rest_(text) {}

    // Each step consumes its part of `rest_`, and the chain stops at the first one that doesn't
    // fit. The literals must match what write_envelope_head writes, byte for byte; if they drift
    // apart, files still load, but through the slower JSON reader.
    std::optional<transfer_detail::LaidOutBackup> read() {
        transfer_detail::LaidOutBackup out;
        BackupFile& file = out.file;
        BackupKdf& kdf = file.kdf;
        if (!literal("{\n  \"format\": ") || !text(file.format) || file.format != backup_format ||
            !literal(",\n  \"version\": ") || !number(file.version) ||
            !literal(",\n  \"cipher\": ") || !text(file.cipher) ||
            !literal(",\n  \"kdf\": {\n    \"algorithm\": ") || !text(kdf.algorithm) ||
            !literal(",\n    \"memory_kib\": ") || !number(kdf.memory_kib) ||
            !literal(",\n    \"iterations\": ") || !number(kdf.iterations) ||
            !literal(",\n    \"parallelism\": ") || !number(kdf.parallelism) ||
            !literal(",\n    \"salt\": ") || !text(kdf.salt) || !literal("\n  },\n  \"nonce\": ") ||
            !text(file.nonce) || !literal(",\n  \"ciphertext\": ") || !view(out.ciphertext) ||
            rest_ != envelope_close) {
            // This is no verdict on the file. A single trailing line feed is enough to end here,
            // and the caller then tries parse_backup_file.
            return std::nullopt;
        }
        return out;
    }

  private:
    bool literal(std::string_view expected) noexcept {
        if (!rest_.starts_with(expected)) {
            return false;
        }
        rest_.remove_prefix(expected.size());
        return true;
    }

    // Takes a quoted text: from "abc", followed by a comma it yields abc and leaves the comma. On
    // failure the opening quote may already be consumed, which does no harm because read() gives
    // up at once.
    bool view(std::string_view& out) noexcept {
        if (!literal("\"")) {
            return false;
        }
        const std::size_t end = rest_.find('"');
        // An escaped quote would make the search above stop too early, but the backslash before it
        // is outside the alphabet, so such text is refused here.
        if (end == std::string_view::npos || !is_base64url_text(rest_.substr(0, end))) {
            return false;
        }
        out = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return true;
    }

    bool text(std::string& out) {
        std::string_view found;
        if (!view(found)) {
            return false;
        }
        out.assign(found);
        return true;
    }

    // Digits only, without a sign or a leading zero (which JSON refuses and from_chars reads).
    bool number(std::uint32_t& out) noexcept {
        const auto digit = [&](std::size_t at) {
            return at < rest_.size() && rest_[at] >= '0' && rest_[at] <= '9';
        };
        // "0" is accepted and "007" is not.
        if (!digit(0) || (rest_.front() == '0' && digit(1))) {
            return false;
        }
        // A value such as 4294967296 doesn't fit and ends the fast path. For "12.5" this stops
        // after 12, and the literal expected next then fails on the point.
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), out);
        if (error != std::errc{}) {
            return false;
        }
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return true;
    }

    std::string_view rest_;
};

// --- probe -------------------------------------------------------------------------------------

// Looks for the format in one pass over the events, keeping no value. Every text the tokenizer
// hands over is overwritten once looked at, since the probe also sees other programs' exports.
class ProbeSink final : public JsonEventSink {
  public:
    bool on_json_event(JsonEvent& event) override {
        // The event has to be judged before its text is overwritten, and the overwriting happens
        // even when the answer is to stop.
        const bool keep_going = take(event);
        if (event.text != nullptr) {
            std::fill(event.text->begin(), event.text->end(), '\0');
        }
        return keep_going;
    }

    // Two shapes count: an object whose top-level "format" holds our name, or an array with that
    // name as its one element. If no container was opened, both tests fail, since `elements_` is
    // still 0.
    bool matches() const noexcept {
        return top_ == Top::Object ? found_ && matches_ : elements_ == 1 && matches_;
    }

  private:
    enum class Top : std::uint8_t { None, Object, Array };

    // Tracks the nesting and looks at values directly inside the outermost container. Returning
    // false means the text can't be a backup, whatever follows.
    bool take(const JsonEvent& event) {
        if (depth_ == 0) {
            if (event.type == JsonEventType::StartObject) {
                top_ = Top::Object;
            } else if (event.type == JsonEventType::StartArray) {
                top_ = Top::Array;
            } else {
                // A bare string, number or literal at the top cannot be a backup.
                return false;
            }
            depth_ = 1;
            return true;
        }
        if (depth_ == 1 && top_ == Top::Object) {
            if (event.type == JsonEventType::Key) {
                if (*event.text == "format") {
                    if (found_) {
                        // A second top-level "format" disqualifies the text, in line with
                        // parse_backup_file, which refuses repeated keys.
                        return false;
                    }
                    found_ = true;
                    format_value_next_ = true;
                }
                return true;
            }
            if (format_value_next_) {
                // Cleared on the very next event, which is the value of the key just seen, so the
                // flag can't reach a later member.
                format_value_next_ = false;
                if (event.type != JsonEventType::String) {
                    return false;
                }
                matches_ = *event.text == backup_format;
                return true;
            }
        } else if (depth_ == 1 && event.type != JsonEventType::EndArray) {
            // In an array, a second element or a first one that is not a string ends the probe, so
            // nested containers are not entered there.
            if (++elements_ > 1 || event.type != JsonEventType::String) {
                return false;
            }
            matches_ = *event.text == backup_format;
            return true;
        }
        // Reached by the values of other keys, by everything nested deeper and by the closing of
        // the outermost container. A "format" key inside a nested object therefore changes just
        // the depth, if anything, and is not compared.
        if (is_json_start(event.type)) {
            ++depth_;
        } else if (is_json_end(event.type)) {
            --depth_;
        }
        return true;
    }

    Top top_ = Top::None;
    // The number of containers open at the moment; 1 means directly inside the outermost one.
    std::size_t depth_ = 0;
    std::size_t elements_ = 0;
    bool found_ = false;
    bool format_value_next_ = false;
    bool matches_ = false;
};

// --- envelope ----------------------------------------------------------------------------------

ReadError envelope_fault(ReadErrorKind kind, std::string_view key, std::string_view record,
                         std::string_view expected) {
    // Builds messages such as "salt" of BackupKdf: expected a string. Callers pass fixed names, so
    // no value from the file ends up in the text.
    std::string message = "\"";
    message.append(key).append("\" of ").append(record).append(": expected ").append(expected);
    return ReadError{kind, std::move(message), std::nullopt, std::nullopt};
}

using Status = std::expected<void, ReadError>;

Status read_text(JsonValue&& value, std::string& out, std::string_view key,
                 std::string_view record) {
    // The type is checked before the value is taken as a string; on a mismatch `out` keeps what it
    // held.
    if (value.type() != JsonValue::Type::String) {
        return std::unexpected(envelope_fault(ReadErrorKind::WrongType, key, record, "a string"));
    }
    out.assign(value.as_string().view());
    return {};
}

// Tells a number that doesn't fit from something that is no integer: 4294967295 is read,
// 4294967296 is OutOfRange, and a string is WrongType.
Status read_u32(const JsonValue& value, std::uint32_t& out, std::string_view key,
                std::string_view record) {
    constexpr std::string_view expected = "a non-negative integer of 32 bits";
    if (value.type() == JsonValue::Type::Unsigned) {
        if (value.as_unsigned() > std::numeric_limits<std::uint32_t>::max()) {
            return std::unexpected(
                envelope_fault(ReadErrorKind::OutOfRange, key, record, expected));
        }
        out = static_cast<std::uint32_t>(value.as_unsigned());
        return {};
    }
    // Signed numbers are refused as out of range without a look at the value, since the field is
    // still an integer in form.
    if (value.type() == JsonValue::Type::Signed) {
        return std::unexpected(envelope_fault(ReadErrorKind::OutOfRange, key, record, expected));
    }
    return std::unexpected(envelope_fault(ReadErrorKind::WrongType, key, record, expected));
}

// Marks `index` seen; false when it was already.
bool first_time(std::uint32_t& seen, std::size_t index) noexcept {
    // One bit per key: index 2 is bit 4, so `seen` goes from 1 to 5. The index must stay below 32,
    // or the shift is undefined.
    const std::uint32_t bit = std::uint32_t{1} << index;
    if ((seen & bit) != 0) {
        return false;
    }
    seen |= bit;
    return true;
}

template <std::size_t N>
Status check_all_present(std::uint32_t seen, const std::array<std::string_view, N>& keys,
                         std::string_view record) {
    // The first absent key in table order is the one reported, whatever the order in the file.
    for (std::size_t i = 0; i < N; ++i) {
        if ((seen & (std::uint32_t{1} << i)) == 0) {
            return std::unexpected(
                envelope_fault(ReadErrorKind::MissingField, keys[i], record, "the key"));
        }
    }
    return {};
}

template <std::size_t N>
std::size_t key_index(const std::array<std::string_view, N>& keys, std::string_view key) {
    // An unknown key gives N, one past the last index. Callers must test for that before using the
    // result as an index or a bit. The match is exact, including case.
    return static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
}

// The positions are the case numbers of the switch in read_kdf and the bits of its `seen`, so
// table and switch must change together.
constexpr std::array<std::string_view, 5> kdf_keys{"algorithm", "memory_kib", "iterations",
                                                   "parallelism", "salt"};
// Bound in the same way to the switch in parse_backup_file.
constexpr std::array<std::string_view, 6> file_keys{"format", "version", "cipher",
                                                    "kdf",    "nonce",   "ciphertext"};

Status read_kdf(JsonValue&& value, BackupKdf& kdf) {
    constexpr std::string_view record = "BackupKdf";
    if (value.type() != JsonValue::Type::Object) {
        // The fault names the parent record, because it is the "kdf" member of BackupFile that has
        // the wrong type.
        return std::unexpected(
            envelope_fault(ReadErrorKind::WrongType, "kdf", "BackupFile", "a BackupKdf object"));
    }
    std::uint32_t seen = 0;
    for (JsonMember& member : value.as_object()) {
        const std::size_t index = key_index(kdf_keys, member.key.view());
        if (index == kdf_keys.size()) {
            // Unknown members are ignored, even when they repeat, as they take no part in `seen`.
            continue;
        }
        const std::string_view key = kdf_keys[index];
        if (!first_time(seen, index)) {
            return std::unexpected(
                envelope_fault(ReadErrorKind::DuplicateField, key, record, "the key once"));
        }
        Status read;
        switch (index) {
            case 0:
                read = read_text(std::move(member.value), kdf.algorithm, key, record);
                break;
            case 1:
                read = read_u32(member.value, kdf.memory_kib, key, record);
                break;
            case 2:
                read = read_u32(member.value, kdf.iterations, key, record);
                break;
            case 3:
                read = read_u32(member.value, kdf.parallelism, key, record);
                break;
            // Index 4, the salt, is all that can arrive here: unknown keys were skipped above.
            default:
                read = read_text(std::move(member.value), kdf.salt, key, record);
                break;
        }
        if (!read) {
            return read;
        }
    }
    return check_all_present(seen, kdf_keys, record);
}

// --- contents ----------------------------------------------------------------------------------

std::expected<std::int64_t, ReadError> read_exported_at(const JsonValue& value) {
    constexpr std::string_view expected = "a signed 64-bit integer";
    if (value.type() == JsonValue::Type::Signed) {
        return value.as_signed();
    }
    if (value.type() == JsonValue::Type::Unsigned) {
        // 9223372036854775807 is the last value accepted; one more would turn negative in the cast
        // below. Negative times are accepted through the signed branch above.
        if (value.as_unsigned() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            return std::unexpected(envelope_fault(ReadErrorKind::OutOfRange, "exported_at",
                                                  "BackupContents", expected));
        }
        return static_cast<std::int64_t>(value.as_unsigned());
    }
    return std::unexpected(
        envelope_fault(ReadErrorKind::WrongType, "exported_at", "BackupContents", expected));
}

std::expected<std::vector<Item>, ReadError> read_items(JsonValue&& value) {
    if (value.type() != JsonValue::Type::Array) {
        return std::unexpected(
            envelope_fault(ReadErrorKind::WrongType, "items", "BackupContents", "an array"));
    }
    std::vector<Item> items;
    items.reserve(value.as_array().size());
    for (JsonValue& element : value.as_array()) {
        auto item = read_item_value(std::move(element));
        if (!item) {
            // One unreadable item fails the whole list; the items read before it are dropped with
            // the vector.
            return std::unexpected(std::move(item.error()));
        }
        items.push_back(std::move(*item));
    }
    return items;
}

// --- writing -----------------------------------------------------------------------------------

constexpr std::string_view contents_open = R"({"exported_at":)";
constexpr std::string_view contents_items = R"(,"items":[)";
constexpr std::string_view contents_close = "]}";

// The compact contents, written into one buffer of exactly their length.
std::expected<SecretBytes, VaultError> write_contents(const std::vector<Item>& items,
                                                      std::int64_t exported_at) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits
    // and its error needs no test.
    std::array<char, 24> digits{};
    const auto [end, error] =
        std::to_chars(digits.data(), digits.data() + digits.size(), exported_at);
    const std::string_view time(digits.data(), static_cast<std::size_t>(end - digits.data()));
    // Counts the fixed pieces, the time and the commas between items: three items need two commas.
    // The empty list is handled apart because 0 - 1 would wrap to a huge size.
    std::size_t length = contents_open.size() + time.size() + contents_items.size() +
                         contents_close.size() + (items.empty() ? 0 : items.size() - 1);
    // A first pass measures, a second one writes. The lengths must agree with what write_json
    // produces: if they came out too small, the buffer would have to grow while it already holds
    // plaintext.
    for (const Item& item : items) {
        auto item_length = item.json_length();
        if (!item_length) {
            return std::unexpected(item_length.error());
        }
        length += *item_length;
    }
    SecretBytes plaintext;
    plaintext.reserve(length);
    plaintext.append(as_bytes(contents_open));
    plaintext.append(as_bytes(time));
    plaintext.append(as_bytes(contents_items));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            plaintext.push_back(',');
        }
        if (auto written = items[i].write_json(plaintext); !written) {
            return std::unexpected(written.error());
        }
    }
    plaintext.append(as_bytes(contents_close));
    return plaintext;
}

KeyView key_view(const SecretBytes& key) noexcept {
    // Borrows the first key_bytes bytes, so the key must be at least that long and must outlive
    // the view.
    return KeyView(key.data(), key_bytes);
}

}  // namespace

std::expected<std::string, VaultError> write_backup_header(const BackupFile& file) {
    // Called when sealing and again when opening, and both must yield the same bytes. The reader
    // rebuilds them from the parsed values, so spacing and key order in the file don't matter, but
    // a changed format, version, cipher or kdf value makes the opening fail.
    return dump(header_json(file), -1);
}

namespace {

// The envelope up to the ciphertext's value, which is left to the caller (after it comes only
// `envelope_close`). The ciphertext can be hundreds of megabytes of base64url, which needs no
// escaping; the layout is written here rather than through the JSON library, which would copy
// and scan it twice. Other texts go through the library's escaping.
std::expected<std::string, VaultError> write_envelope_head(const BackupFile& file) {
    // An empty entry means that the source can be written raw. This is unambiguous because a text
    // quoted by the library has at least its two quotes.
    std::array<std::string, 5> texts;
    // The order fixes the indexes passed to `part` below: 0 format, 1 cipher, 2 kdf algorithm, 3
    // salt, 4 nonce.
    const std::array<const std::string*, 5> sources{&file.format, &file.cipher, &file.kdf.algorithm,
                                                    &file.kdf.salt, &file.nonce};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (is_base64url_text(*sources[i])) {
            continue;
        }
        auto quoted = dump(Json(*sources[i]), -1);
        if (!quoted) {
            return std::unexpected(quoted.error());
        }
        texts[i] = std::move(*quoted);
    }
    // A text of the base64url alphabet stands as it is between quotes.
    const auto part = [&](std::size_t i, std::string& out) {
        if (texts[i].empty()) {
            out.push_back('"');
            out.append(*sources[i]);
            out.push_back('"');
        } else {
            out.append(texts[i]);
        }
    };
    std::string out;
    // A starting size, not a limit; longer texts make the string grow.
    out.reserve(file.nonce.size() + 512);
    out.append("{\n  \"format\": ");
    part(0, out);
    out.append(",\n  \"version\": ").append(std::to_string(file.version));
    out.append(",\n  \"cipher\": ");
    part(1, out);
    out.append(",\n  \"kdf\": {\n    \"algorithm\": ");
    part(2, out);
    out.append(",\n    \"memory_kib\": ").append(std::to_string(file.kdf.memory_kib));
    out.append(",\n    \"iterations\": ").append(std::to_string(file.kdf.iterations));
    out.append(",\n    \"parallelism\": ").append(std::to_string(file.kdf.parallelism));
    out.append(",\n    \"salt\": ");
    part(3, out);
    out.append("\n  },\n  \"nonce\": ");
    part(4, out);
    out.append(",\n  \"ciphertext\": ");
    return out;
}

// The whole file for `file` (its ciphertext field unused), with `ciphertext` encoded in place:
// the large text is written once, into the buffer handed back.
std::expected<SecretBytes, VaultError> write_envelope_around(const BackupFile& file,
                                                             ByteView ciphertext) {
    const auto head = write_envelope_head(file);
    if (!head) {
        return std::unexpected(head.error());
    }
    // The size must be known up front, because the encoder below fills a span of exactly this many
    // characters.
    const std::size_t symbols = base64url_encoded_length(ciphertext.size());
    SecretBytes out;
    // The 2 stands for the quotes around the ciphertext.
    out.reserve(head->size() + symbols + 2 + envelope_close.size());
    out.append(as_bytes(*head));
    out.push_back('"');
    const std::size_t at = out.size();
    // Opens a gap of the final size behind the quote, and the encoder then writes straight into
    // it. The pointer is taken after the resize, which could otherwise leave it pointing at a
    // moved buffer.
    out.resize(at + symbols);
    encode_base64url_into(ciphertext,
                          std::span<char>(reinterpret_cast<char*>(out.data() + at), symbols));
    out.push_back('"');
    out.append(as_bytes(envelope_close));
    return out;
}

}  // namespace

// Here the ciphertext is already text in `file`, unlike in write_envelope_around, which encodes
// raw bytes. For base64url text both produce the same layout.
std::expected<std::string, VaultError> write_backup_file(const BackupFile& file) {
    auto out = write_envelope_head(file);
    if (!out) {
        return out;
    }
    if (is_base64url_text(file.ciphertext)) {
        out->reserve(out->size() + file.ciphertext.size() + 2 + envelope_close.size());
        out->push_back('"');
        out->append(file.ciphertext);
        out->push_back('"');
    } else {
        // Text outside the alphabet may need escaping, so it goes through the library, which also
        // adds the quotes and refuses malformed UTF-8.
        auto quoted = dump(Json(file.ciphertext), -1);
        if (!quoted) {
            return std::unexpected(quoted.error());
        }
        out->append(*quoted);
    }
    out->append(envelope_close);
    return out;
}

bool probe_backup_format(std::string_view bytes) noexcept {
    try {
        ProbeSink sink;
        const JsonRead read = read_json_events(bytes, sink, true);
        // A match alone is not enough: the text has to be read to its end, so a file cut off after
        // a matching "format" is not recognised.
        return read.end == JsonEnd::Complete && sink.matches();
    } catch (...) {
        // Only memory for a long key or string can run out here; that is no backup either.
        return false;
    }
}

// Checks the shape and the types, not the meaning: any format name, version or cipher text is
// accepted, and base64 is not decoded. Members may come in any order, unknown ones are skipped,
// and all six known ones must occur exactly once.
std::expected<BackupFile, ReadError> parse_backup_file(std::string_view text) {
    constexpr std::string_view record = "BackupFile";
    auto root = parse_json_value(text);
    if (!root) {
        return std::unexpected(std::move(root.error()));
    }
    if (root->type() != JsonValue::Type::Object) {
        return std::unexpected(ReadError{ReadErrorKind::WrongType,
                                         "the backup: expected a BackupFile object", std::nullopt,
                                         std::nullopt});
    }
    BackupFile file;
    std::uint32_t seen = 0;
    for (JsonMember& member : root->as_object()) {
        const std::size_t index = key_index(file_keys, member.key.view());
        if (index == file_keys.size()) {
            continue;
        }
        const std::string_view key = file_keys[index];
        if (!first_time(seen, index)) {
            return std::unexpected(
                envelope_fault(ReadErrorKind::DuplicateField, key, record, "the key once"));
        }
        Status read;
        switch (index) {
            case 0:
                read = read_text(std::move(member.value), file.format, key, record);
                break;
            case 1:
                read = read_u32(member.value, file.version, key, record);
                break;
            case 2:
                read = read_text(std::move(member.value), file.cipher, key, record);
                break;
            case 3:
                // read_kdf applies the same rules one level down, with its own `seen`, so a key
                // may occur in both objects without counting as repeated.
                read = read_kdf(std::move(member.value), file.kdf);
                break;
            case 4:
                read = read_text(std::move(member.value), file.nonce, key, record);
                break;
            default:
                read = read_text(std::move(member.value), file.ciphertext, key, record);
                break;
        }
        if (!read) {
            return std::unexpected(std::move(read.error()));
        }
    }
    if (Status all = check_all_present(seen, file_keys, record); !all) {
        return std::unexpected(std::move(all.error()));
    }
    return file;
}

// Accepts two forms of the same contents: an object with the keys "exported_at" and "items", or an
// array holding the two values in that order. The writer here produces the object form.
std::expected<BackupContents, ReadError> read_backup_contents(std::string_view plaintext) {
    constexpr std::string_view record = "BackupContents";
    auto root = parse_json_value(plaintext);
    if (!root) {
        return std::unexpected(std::move(root.error()));
    }
    BackupContents contents;
    if (root->type() == JsonValue::Type::Array) {
        JsonArray& values = root->as_array();
        // The length is checked before either index is used; a longer array is refused too, not
        // cut short.
        if (values.size() != 2) {
            return std::unexpected(ReadError{ReadErrorKind::WrongLength,
                                             "BackupContents: expected [exported_at, items]",
                                             std::nullopt, std::nullopt});
        }
        auto time = read_exported_at(values[0]);
        if (!time) {
            return std::unexpected(std::move(time.error()));
        }
        auto items = read_items(std::move(values[1]));
        if (!items) {
            return std::unexpected(std::move(items.error()));
        }
        contents.exported_at = *time;
        contents.items = std::move(*items);
        return contents;
    }
    if (root->type() != JsonValue::Type::Object) {
        return std::unexpected(ReadError{ReadErrorKind::WrongType,
                                         "the contents: expected a BackupContents object",
                                         std::nullopt, std::nullopt});
    }
    // Position 0 is the time and 1 the items, as the branch on `index` below expects.
    constexpr std::array<std::string_view, 2> keys{"exported_at", "items"};
    std::uint32_t seen = 0;
    for (JsonMember& member : root->as_object()) {
        const std::size_t index = key_index(keys, member.key.view());
        if (index == keys.size()) {
            continue;
        }
        if (!first_time(seen, index)) {
            return std::unexpected(
                envelope_fault(ReadErrorKind::DuplicateField, keys[index], record, "the key once"));
        }
        if (index == 0) {
            auto time = read_exported_at(member.value);
            if (!time) {
                return std::unexpected(std::move(time.error()));
            }
            contents.exported_at = *time;
        } else {
            auto items = read_items(std::move(member.value));
            if (!items) {
                return std::unexpected(std::move(items.error()));
            }
            contents.items = std::move(*items);
        }
    }
    if (Status all = check_all_present(seen, keys, record); !all) {
        return std::unexpected(std::move(all.error()));
    }
    return contents;
}

std::expected<SecretBytes, VaultError> encode_backup(
    const std::vector<Item>& items, std::string_view password, std::uint32_t memory_kib,
    std::uint32_t iterations, std::uint32_t parallelism, const platform::Clock& clock,
    platform::RandomSource& random) {
    KdfParams params;
    params.memory_kib = memory_kib;
    params.iterations = iterations;
    params.parallelism = parallelism;
    // The same limits that decode_backup_within applies. Refusing larger values here keeps the
    // export from writing a file that the import would turn down.
    if (memory_kib > max_backup_kdf_memory_kib || iterations > max_backup_kdf_iterations) {
        return std::unexpected(VaultError(VaultErrorKind::InvalidKdfParams));
    }
    if (auto checked = check_kdf_params(params); !checked) {
        return std::unexpected(checked.error());
    }
    // The salt must be filled before the derivation, which takes it from `params`, and the same
    // bytes are stored in the file below.
    if (!random.fill(params.salt)) {
        return std::unexpected(VaultError(VaultErrorKind::Random));
    }
    const auto key = derive_password_hash(password, params);
    if (!key) {
        return std::unexpected(key.error());
    }
    BackupFile file;
    file.format = backup_format;
    file.version = backup_version;
    file.cipher = backup_cipher;
    // The costs and the salt are stored because the reader has nothing but the password and the
    // file to derive the same key from.
    file.kdf = BackupKdf{std::string(backup_kdf_algorithm), memory_kib, iterations, parallelism,
                         encode_base64url(params.salt)};
    const auto plaintext = write_contents(items, now_millis(clock));
    if (!plaintext) {
        return std::unexpected(plaintext.error());
    }
    // The header must be complete before sealing, because the seal covers it. Setting the format,
    // version, cipher or kdf fields after this point would give a file that can't be opened.
    const auto header = write_backup_header(file);
    if (!header) {
        return std::unexpected(header.error());
    }
    const auto sealed =
        seal_with_random_nonce(key_view(*key), as_bytes(*header), *plaintext, random);
    if (!sealed) {
        return std::unexpected(sealed.error());
    }
    // The nonce is known only now. It is no part of the header, so storing it doesn't disturb the
    // bytes just sealed.
    file.nonce = encode_base64url(sealed->nonce);
    return write_envelope_around(file, sealed->ciphertext);
}

std::optional<transfer_detail::LaidOutBackup> transfer_detail::read_backup_layout(
    std::string_view bytes) {
    // The ciphertext in the result is a view into `bytes`, which the caller must keep alive; the
    // other fields are copies.
    return LayoutReader(bytes).read();
}

std::expected<BackupContents, ImportError> decode_backup(std::string_view bytes,
                                                         std::string_view password) {
    return transfer_detail::decode_backup_within(bytes, password, max_import_bytes);
}

std::expected<BackupContents, ImportError> transfer_detail::decode_backup_within(
    std::string_view bytes, std::string_view password, std::size_t max_bytes) {
    // The size is tested first, so that an oversized input costs no scan at all.
    if (bytes.size() > max_bytes) {
        return std::unexpected(ImportError::TooLarge);
    }
    if (!is_valid_utf8(bytes)) {
        return std::unexpected(ImportError::Unrecognized);
    }
    // The layout reader expects the opening brace as the very first byte, so a mark left in place
    // would send each such file to the JSON reader.
    if (bytes.starts_with(byte_order_mark)) {
        bytes.remove_prefix(byte_order_mark.size());
    }
    std::optional<BackupFile> file;
    // Points into `bytes` for a file in the written layout and into `file` otherwise, so neither
    // may change before the decoding below.
    std::string_view ciphertext_text;
    if (auto laid_out = read_backup_layout(bytes)) {
        file = std::move(laid_out->file);
        ciphertext_text = laid_out->ciphertext;
    } else {
        // A file that reads whole with our format name is one the probe recognises too, so the
        // probe's own pass over the text runs only to tell another file from a damaged backup.
        auto parsed = parse_backup_file(bytes);
        // Three outcomes: a CSV export fails both parse and probe and is Unrecognized; a file with
        // our format name but no salt fails the parse and passes the probe, so it is Invalid; a
        // readable file with another format name is Unrecognized.
        if (!parsed || parsed->format != backup_format) {
            if (!probe_backup_format(bytes)) {
                return std::unexpected(ImportError::Unrecognized);
            }
            if (!parsed) {
                return std::unexpected(ImportError::Invalid);
            }
        }
        file = std::move(*parsed);
        // Taken after the move, from the string in its final place. A view of the old one could
        // dangle, since short strings move by copying their characters.
        ciphertext_text = file->ciphertext;
    }
    // Comes before the field checks, so a later version whose salt or nonce differs in length is
    // reported as newer and not as damaged. Lower versions go on.
    if (file->version > backup_version) {
        return std::unexpected(ImportError::NewerVersion);
    }
    KdfParams params;
    const auto salt = decode_base64url(file->kdf.salt);
    // The exact length is what keeps the copy below inside the fixed salt array.
    if (!salt || salt->size() != kdf_salt_bytes) {
        return std::unexpected(ImportError::Invalid);
    }
    std::copy(salt->begin(), salt->end(), params.salt.begin());
    const auto nonce = decode_base64url(file->nonce);
    if (!nonce) {
        return std::unexpected(ImportError::Invalid);
    }
    auto ciphertext = decode_base64url(ciphertext_text);
    // The nonce length is checked here, ahead of the copy into the box further down.
    if (!ciphertext || nonce->size() != nonce_bytes) {
        return std::unexpected(ImportError::Invalid);
    }
    params.memory_kib = file->kdf.memory_kib;
    params.iterations = file->kdf.iterations;
    params.parallelism = file->kdf.parallelism;
    // The costs come from the file, so they are capped before the derivation, which would
    // otherwise spend whatever memory and time the file asks for.
    if (params.memory_kib > max_backup_kdf_memory_kib ||
        params.iterations > max_backup_kdf_iterations) {
        return std::unexpected(ImportError::Invalid);
    }
    const auto key = derive_password_hash(password, params);
    if (!key) {
        return std::unexpected(ImportError::Invalid);
    }
    const auto header = write_backup_header(*file);
    if (!header) {
        return std::unexpected(ImportError::Invalid);
    }
    SealedBox box;
    std::copy(nonce->begin(), nonce->end(), box.nonce.begin());
    box.ciphertext = std::move(*ciphertext);
    // The opening uses the rebuilt header along with the key. A failure doesn't say whether the
    // password was wrong or the file was altered, and both are reported as WrongPassword.
    const auto plaintext = open_sealed(key_view(*key), as_bytes(*header), box);
    if (!plaintext) {
        return std::unexpected(ImportError::WrongPassword);
    }
    // The view borrows from `plaintext`, which has to live until the contents are read.
    auto contents = read_backup_contents(
        std::string_view(reinterpret_cast<const char*>(plaintext->data()), plaintext->size()));
    if (!contents) {
        // At this point the password has proved right, so contents that can't be read count as a
        // damaged file.
        return std::unexpected(ImportError::Invalid);
    }
    // The error types of the two results differ, so the value is moved out and wrapped anew.
    return std::move(*contents);
}

}  // namespace vorlamen::vault
