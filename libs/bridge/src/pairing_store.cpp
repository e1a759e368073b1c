/*
 * Keeps a list of pairings in memory and mirrors it to a JSON file, with the keys sealed on disk.
 * Loading turns the file text into JSON events, the events into raw rows, and the rows into
 * pairings whose base64 values are then unsealed. Saving runs the other way: it seals keys that
 * have no stored form yet, writes the full list as one text and replaces the file. Adding and
 * removing hold the store's mutex across both the change in memory and the file write, and undo
 * the change if the write fails. The key protector has its own mutex, taken while the store's is
 * held.
 */
#include "bridge/pairing_store.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/files.h"
#include "platform/log.h"
#include "vault/base/encoding.h"
#include "vault/base/unicode.h"
#include "vault/item_reader/json_events.h"
#include "vault/item_reader/json_string.h"

namespace vorlamen::bridge {
namespace {

constexpr std::string_view expecting = "struct StoredPairing";

class PairingKeyCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "bridge pairing keys"; }
    std::string message(int value) const override {
        switch (static_cast<PairingKeyError>(value)) {
            case PairingKeyError::KeysUnavailable:
                return "the desktop's Secret Service is not available";
            case PairingKeyError::KeysFailed:
                return "the desktop's Secret Service could not keep the key";
        }
        return "unknown pairing key error";
    }
};

// Unavailable keeps its own code; all other sealer failures collapse into KeysFailed. The enum
// converts to std::error_code through make_error_code below.
std::error_code key_error(sync::DeviceKeyError error) {
    return error == sync::DeviceKeyError::Unavailable ? PairingKeyError::KeysUnavailable
                                                      : PairingKeyError::KeysFailed;
}

// The four fields, in their file order.
enum Field : std::size_t { Id, Key, Client, CreatedAt, FieldCount };
// Indexed by Field, so the order here must match the enum. The same index selects the `seen` flag
// and, for an element written as an array, the position of the value.
constexpr std::array<std::string_view, FieldCount> field_names = {"id", "key", "client",
                                                                  "created_at"};

// One element before its key is decoded: `key` still holds base64 text. Presence is tracked in
// `seen` rather than read from the values, so an empty client or a created_at of 0 still counts as
// given.
struct RawPairing {
    std::array<bool, FieldCount> seen{};
    std::string id;
    std::string key;
    std::string client;
    std::uint64_t created_at = 0;
};

// Reads the array as events: level 1 is the array, level 2 an element, deeper values are
// skipped only where an unknown key holds them.
class PairingsSink final : public vault::JsonEventSink {
  public:
    // A state machine driven by one event at a time. A false return always goes through fail(), so
    // `error` is set whenever the sink itself refuses the input.
    bool on_json_event(vault::JsonEvent& event) override {
        using vault::JsonEventType;
        // While an unknown key's array or object is being passed over, its events must not reach
        // the states below, or a nested key named "id" would be taken for a field of the pairing.
        if (skipping_) {
            skipping_ = !skip_.take(event.type);
            return true;
        }
        switch (where_) {
            case Where::Start:
                if (event.type != JsonEventType::StartArray) {
                    return fail(PairingsFileError::NotArray);
                }
                where_ = Where::List;
                return true;
            case Where::List:
                if (event.type == JsonEventType::EndArray) {
                    where_ = Where::Done;
                    return true;
                }
                if (event.type == JsonEventType::StartObject) {
                    current_ = {};
                    where_ = Where::Object;
                    field_ = std::nullopt;
                    return true;
                }
                // An element may also be an array with its values in field order:
                // ["ab","AAAA","x",5] reads the same as an object with id "ab", key "AAAA", client
                // "x" and created_at 5.
                if (event.type == JsonEventType::StartArray) {
                    current_ = {};
                    where_ = Where::Row;
                    position_ = 0;
                    return true;
                }
                return fail(PairingsFileError::InvalidType);
            case Where::Object:
                if (event.type == JsonEventType::Key) {
                    field_ = std::nullopt;
                    // Assumes the name is unknown until the loop matches it. Each key event
                    // therefore leaves either `field_` set or `unknown_` true, which the value
                    // that follows relies on.
                    unknown_ = true;
                    for (std::size_t i = 0; i < FieldCount; ++i) {
                        if (*event.text == field_names[i]) {
                            field_ = i;
                            unknown_ = false;
                        }
                    }
                    return true;
                }
                if (event.type == JsonEventType::EndObject) {
                    return end_element();
                }
                // A scalar is used up by this one event. A container needs skipping up to its
                // matching end: for "x":[1,2] the start event turns skipping on and the closing
                // bracket turns it off.
                if (unknown_) {
                    unknown_ = false;
                    if (vault::is_json_start(event.type)) {
                        skip_ = {};
                        skipping_ = !skip_.take(event.type);
                    }
                    return true;
                }
                // `field_` holds a value here, because a value in an object follows its key and
                // unknown names were handled just above.
                return take_field(*field_, event);
            case Where::Row:
                if (event.type == JsonEventType::EndArray) {
                    return end_element();
                }
                // A fifth value is refused here. A row that is too short, such as ["ab","AAAA"],
                // passes this test and fails in end_element() with MissingField instead.
                if (position_ >= FieldCount) {
                    return fail(PairingsFileError::InvalidLength);
                }
                return take_field(position_++, event);
            case Where::Done:
                return true;
        }
        return true;
    }

    std::optional<PairingsFileError> error;
    std::vector<RawPairing> rows;

  private:
    enum class Where { Start, List, Object, Row, Done };

    bool fail(PairingsFileError why) {
        error = why;
        return false;
    }

    // Stores one value for both element forms. The repeat test comes before the type test, so a
    // second "id" is reported as RepeatedField whatever its value is. A nested array or object in
    // a known field fails as InvalidType.
    bool take_field(std::size_t field, vault::JsonEvent& event) {
        using vault::JsonEventType;
        if (current_.seen[field]) {
            return fail(PairingsFileError::RepeatedField);
        }
        current_.seen[field] = true;
        if (field == CreatedAt) {
            if (event.type == JsonEventType::Unsigned) {
                current_.created_at = event.unsigned_value;
                return true;
            }
            // A number of the wrong kind gets its own error: -1 or 1.5 gives InvalidCreated, while
            // the string "5" gives InvalidType.
            if (event.type == JsonEventType::Signed || event.type == JsonEventType::Float) {
                return fail(PairingsFileError::InvalidCreated);
            }
            return fail(PairingsFileError::InvalidType);
        }
        if (event.type != JsonEventType::String) {
            return fail(PairingsFileError::InvalidType);
        }
        // CreatedAt has returned by now, so the last branch can only mean Client.
        std::string& target = field == Id    ? current_.id
                              : field == Key ? current_.key
                                             : current_.client;
        target = std::move(*event.text);
        return true;
    }

    // Closes an element of either form. All four fields are required, and the row joins the list
    // only once they are complete.
    bool end_element() {
        if (!std::ranges::all_of(current_.seen, [](bool seen) { return seen; })) {
            return fail(PairingsFileError::MissingField);
        }
        rows.push_back(std::move(current_));
        current_ = {};
        where_ = Where::List;
        return true;
    }

    Where where_ = Where::Start;
    RawPairing current_;
    std::optional<std::size_t> field_;
    bool unknown_ = false;
    std::size_t position_ = 0;
    bool skipping_ = false;
    vault::JsonSkip skip_;
};

// Whether `c` is dropped from a client name: C0 and C1 controls, DEL, and the bidirectional
// marks and embeddings that could make the prompt read differently from the bytes.
bool dropped_from_name(char32_t c) noexcept {
    // Space, 0x20, sits just past the first range and is kept, while tab and line feed are
    // dropped.
    return c <= 0x1f || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The seconds can come from the file and so may be any 64-bit value. 5 becomes 5000; anything
// above 18446744073709551 would wrap when multiplied, so it becomes the largest value instead.
std::uint64_t saturating_ms(std::uint64_t seconds) noexcept {
    constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / 1000;
    return seconds > limit ? std::numeric_limits<std::uint64_t>::max() : seconds * 1000;
}

// Moves an unreadable file aside, so that the next save does not erase what it held.
void keep_aside(const std::filesystem::path& path, std::string_view reason) {
    // With an error code passed in, a failed rename does not throw, and the failure to read is
    // logged either way.
    std::error_code error;
    std::filesystem::rename(path, path.parent_path() / unreadable_pairings_file_name, error);
    platform::log_failure("the saved browser extensions can't be read", reason);
}

}  // namespace

std::string describe(PairingsFileError error) {
    // This default stands for a value outside the enum, since the switch has no default case.
    std::string_view fault = "invalid file";
    switch (error) {
        case PairingsFileError::NotJson:
            fault = "not JSON";
            break;
        case PairingsFileError::TrailingText:
            fault = "trailing characters";
            break;
        case PairingsFileError::NotArray:
            fault = "invalid type: expected a sequence of";
            break;
        case PairingsFileError::InvalidType:
            fault = "invalid type";
            break;
        case PairingsFileError::InvalidLength:
            fault = "invalid length";
            break;
        case PairingsFileError::MissingField:
            fault = "missing field";
            break;
        case PairingsFileError::RepeatedField:
            fault = "duplicate field";
            break;
        case PairingsFileError::InvalidKey:
            fault = "invalid base64 in \"key\"";
            break;
        case PairingsFileError::InvalidCreated:
            fault = "invalid value of \"created_at\"";
            break;
    }
    std::string text(fault);
    // The NotArray text already contains "expected", so it only needs a space: "invalid type:
    // expected a sequence of struct StoredPairing", against "missing field: expected struct
    // StoredPairing".
    text += error == PairingsFileError::NotArray ? " " : ": expected ";
    text += expecting;
    return text;
}

const std::error_category& pairing_key_category() noexcept {
    // Error categories compare by address, so all codes must refer to this one object.
    static const PairingKeyCategory category;
    return category;
}

std::error_code make_error_code(PairingKeyError error) noexcept {
    return {static_cast<int>(error), pairing_key_category()};
}

// Returns the key text followed by the sealed key, the layout unprotect() splits again. The lock
// spans creation and sealing, so two threads cannot each create a key text.
std::expected<vault::Bytes, std::error_code> PairingKeyProtector::protect(
    const vault::SecretBytes& key) {
    std::lock_guard lock(mutex_);
    // A key text is created only when none was made here before or picked up by unprotect(). It is
    // remembered only on success, so a failed creation is tried again on the next call.
    if (!key_text_) {
        auto made = sealer_->create_key();
        if (!made) {
            return std::unexpected(key_error(made.error()));
        }
        key_text_ = std::move(*made);
    }
    auto sealed = sealer_->seal(*key_text_, key);
    if (!sealed) {
        return std::unexpected(key_error(sealed.error()));
    }
    return vault::concat_bytes(*key_text_, *sealed);
}

std::optional<vault::SecretBytes> PairingKeyProtector::unprotect(vault::ByteView stored) {
    // Exactly 32 bytes is taken as a bare key and returned without asking the sealer.
    if (stored.size() == 32) {
        return vault::SecretBytes(stored);
    }
    // Equal length is refused too, because nothing would be left after the key text to open.
    if (stored.size() <= sync::secret_service_key_text_bytes) {
        return std::nullopt;
    }
    const vault::ByteView key_text = stored.first(sync::secret_service_key_text_bytes);
    auto opened = sealer_->open(key_text, stored.subspan(sync::secret_service_key_text_bytes));
    if (!opened) {
        return std::nullopt;
    }
    // The key text is adopted only after it has opened a value, and the first one wins. Values
    // under another key text still open, since each carries its own in front.
    std::lock_guard lock(mutex_);
    if (!key_text_) {
        key_text_ = vault::Bytes(key_text.begin(), key_text.end());
    }
    return std::move(*opened);
}

std::expected<std::vector<StoredPairing>, PairingsFileError> read_pairings_file(
    std::string_view text) {
    PairingsSink sink;
    const vault::JsonRead read = vault::read_json_events(text, sink);
    // Tested before the reader's own result because the sink's reason is the more exact one.
    if (sink.error) {
        return std::unexpected(*sink.error);
    }
    if (read.end == vault::JsonEnd::TrailingText) {
        return std::unexpected(PairingsFileError::TrailingText);
    }
    if (read.end != vault::JsonEnd::Complete) {
        return std::unexpected(PairingsFileError::NotJson);
    }
    std::vector<StoredPairing> pairings;
    pairings.reserve(sink.rows.size());
    for (RawPairing& row : sink.rows) {
        auto key = vault::decode_base64(row.key);
        // The text may hold a bare key.
        std::fill(row.key.begin(), row.key.end(), '\0');
        // One undecodable key fails the whole file; no partial list is returned. The decoded
        // length is not judged here but in unprotect().
        if (!key) {
            return std::unexpected(PairingsFileError::InvalidKey);
        }
        StoredPairing pairing;
        pairing.id = std::move(row.id);
        pairing.client = std::move(row.client);
        pairing.created_at = row.created_at;
        pairing.stored_key = std::move(*key);
        pairings.push_back(std::move(pairing));
    }
    return pairings;
}

// Collects the key text in front of each stored value, without opening any of them. An empty list
// means there is no file or no such value in it; nullopt means the file is there but could not be
// read, so the caller can't tell which key texts are in use. Pairings sharing a key text yield it
// repeatedly.
std::optional<std::vector<vault::Bytes>> pairing_key_texts(
    const std::filesystem::path& app_data_folder) {
    const std::filesystem::path path = app_data_folder / pairings_file_name;
    std::vector<vault::Bytes> texts;
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link counts as present and ends
    // in nullopt rather than in an empty list.
    const auto type = std::filesystem::symlink_status(path, error).type();
    if (type == std::filesystem::file_type::not_found) {
        return texts;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Reading through stream buffer iterators does not set the end-of-file state, so `in` still
    // tells whether the file opened. The error chosen for a failed open is not seen by the caller.
    auto read = in ? read_pairings_file(text) : std::unexpected(PairingsFileError::NotJson);
    std::fill(text.begin(), text.end(), '\0');
    if (!read) {
        return std::nullopt;
    }
    for (const StoredPairing& pairing : *read) {
        if (pairing.stored_key.size() > sync::secret_service_key_text_bytes) {
            const vault::ByteView key_text(pairing.stored_key.data(),
                                           sync::secret_service_key_text_bytes);
            texts.emplace_back(key_text.begin(), key_text.end());
        }
    }
    return texts;
}

// Returns a store in every case but an exception. A missing file gives an empty list; an
// unreadable one is moved aside first and then also gives an empty list.
std::shared_ptr<PairingStore> load_pairings(const std::filesystem::path& app_data_folder,
                                            std::shared_ptr<PairingKeyProtector> protector) {
    const std::filesystem::path path = app_data_folder / pairings_file_name;
    std::vector<StoredPairing> pairings;
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() !=
        std::filesystem::file_type::not_found) {
        std::ifstream in(path, std::ios::binary);
        std::string text;
        if (in) {
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (!in) {
            keep_aside(path, "the file can't be read");
        } else if (auto read = read_pairings_file(text); !read) {
            keep_aside(path, describe(read.error()));
        } else {
            pairings = std::move(*read);
            for (StoredPairing& pairing : pairings) {
                // When the value does not open, the pairing stays in the list with its key unset
                // and its stored value intact, so later saves write that value back unchanged.
                if (auto key = protector->unprotect(pairing.stored_key)) {
                    pairing.key = std::move(*key);
                }
                if (pairing.stored_key.size() == 32) {
                    // A bare key: sealed at the next save, never written back as it is.
                    std::fill(pairing.stored_key.begin(), pairing.stored_key.end(), 0);
                    pairing.stored_key.clear();
                }
            }
        }
        // Placed after all the branches, so the text is cleared whether or not it parsed.
        std::fill(text.begin(), text.end(), '\0');
    }
    return std::make_shared<PairingStore>(path, std::move(pairings), std::move(protector));
}

// Works in two passes so that a sealing failure leaves the pairings as they were: the first fills
// a separate list, and the second, which has no error return, moves the results in and builds the
// text.
std::expected<std::string, std::error_code> write_pairings_file(
    std::vector<StoredPairing>& pairings, PairingKeyProtector& protector) {
    // Runs parallel to `pairings`; an entry left empty means that the pairing's stored value is
    // not to be changed.
    std::vector<vault::Bytes> sealed(pairings.size());
    for (std::size_t i = 0; i < pairings.size(); ++i) {
        // A pairing whose value did not open keeps that value; one with nothing has nothing.
        if (!pairings[i].stored_key.empty() || pairings[i].key.empty()) {
            continue;
        }
        auto made = protector.protect(pairings[i].key);
        if (!made) {
            return std::unexpected(made.error());
        }
        sealed[i] = std::move(*made);
    }
    // Built by hand as [{"id":"ab","key":"AAAA","client":"x","created_at":5}]. The names must stay
    // equal to those in `field_names`, or the next load fails with MissingField.
    std::string out = "[";
    for (std::size_t i = 0; i < pairings.size(); ++i) {
        StoredPairing& pairing = pairings[i];
        if (!sealed[i].empty()) {
            // From here on the pairing has a stored form, so later saves reuse it and do not call
            // the sealer for it again.
            pairing.stored_key = std::move(sealed[i]);
        }
        if (i > 0) {
            out += ',';
        }
        out += "{\"id\":";
        vault::append_json_string(out, pairing.id);
        out += ",\"key\":";
        vault::append_json_string(out, vault::encode_base64(pairing.stored_key));
        out += ",\"client\":";
        vault::append_json_string(out, pairing.client);
        out += ",\"created_at\":";
        out += std::to_string(pairing.created_at);
        out += '}';
    }
    out += ']';
    return out;
}

// The text is complete before the file is touched, so a key that can't be sealed leaves the old
// file in place. The list may be modified, so callers sharing it must hold its lock.
std::expected<void, std::error_code> save_pairings(const std::filesystem::path& path,
                                                   std::vector<StoredPairing>& pairings,
                                                   PairingKeyProtector& protector) {
    auto text = write_pairings_file(pairings, protector);
    if (!text) {
        return std::unexpected(text.error());
    }
    return platform::write_file_replacing(path, *text);
}

std::string clean_client_name(std::string_view raw) {
    std::string kept;
    // A code point takes at most four bytes in UTF-8, so a very long raw name does not cause an
    // equally large allocation.
    kept.reserve(std::min<std::size_t>(raw.size(), 4 * max_client_name_code_points));
    std::size_t count = 0;
    // The limit counts kept code points, not bytes or dropped characters: "a", tab, "b" counts as
    // two.
    for (std::size_t offset = 0; offset < raw.size() && count < max_client_name_code_points;) {
        const vault::CodePoint point = vault::code_point_at(raw, offset);
        const std::string_view bytes = raw.substr(offset, point.length);
        offset += point.length;
        if (dropped_from_name(point.value)) {
            continue;
        }
        ++count;
        // A replacement character that was not spelled as one in the input stands for malformed
        // bytes. A lone 0xFF is therefore written as EF BF BD, which keeps the name valid UTF-8
        // for the JSON text.
        if (point.value == U'\uFFFD' && bytes != "\xEF\xBF\xBD") {
            kept += "\xEF\xBF\xBD";
        } else {
            kept += bytes;
        }
    }
    // Trimming comes after the cut, so the result can be shorter than the limit, and a name of
    // nothing but spaces becomes empty.
    return std::string(vault::trim(kept));
}

// Returns the new pairing's id once the file has been written. The id is drawn before the lock is
// taken, so a failing random source leaves the store untouched.
std::expected<std::string, std::error_code> add_pairing(PairingStore& store,
                                                        const vault::SecretBytes& key,
                                                        std::string_view raw_client,
                                                        platform::RealtimeReading now,
                                                        platform::RandomSource& random) {
    std::array<std::uint8_t, pairing_id_bytes> id_bytes{};
    if (auto drawn = platform::random_bytes(id_bytes, random); !drawn) {
        return std::unexpected(drawn.error());
    }
    StoredPairing pairing;
    pairing.id = vault::encode_hex(id_bytes);
    // `stored_key` is left empty, which is what makes the save below seal this key.
    pairing.key = key;
    pairing.client = clean_client_name(raw_client);
    // A clock before the epoch is stored as 0; converting -1 directly would give
    // 18446744073709551615.
    pairing.created_at = now.seconds < 0 ? 0 : static_cast<std::uint64_t>(now.seconds);
    // Copied now because the pairing is moved into the list before the id is returned.
    std::string id = pairing.id;

    std::lock_guard lock(store.mutex_);
    store.pairings_.push_back(std::move(pairing));
    if (auto saved = save_pairings(store.path_, store.pairings_, *store.protector_); !saved) {
        // The lock has been held since the push, so the last element is still the new one.
        store.pairings_.pop_back();
        return std::unexpected(saved.error());
    }
    return id;
}

// nullopt means the id is unknown. A pairing whose stored value did not open is found and returns
// its empty key, so callers must tell the two apart. The key is copied under the lock and outlives
// a later removal.
std::optional<vault::SecretBytes> find_pairing_key(PairingStore& store, std::string_view id) {
    std::lock_guard lock(store.mutex_);
    for (const StoredPairing& pairing : store.pairings_) {
        if (pairing.id == id) {
            return pairing.key;
        }
    }
    return std::nullopt;
}

// Copies out what a list needs and leaves the keys behind. Times are stored in seconds and handed
// out in milliseconds.
std::vector<PairingSummary> list_pairings(PairingStore& store) {
    std::lock_guard lock(store.mutex_);
    std::vector<PairingSummary> summaries;
    summaries.reserve(store.pairings_.size());
    for (const StoredPairing& pairing : store.pairings_) {
        summaries.push_back({pairing.id, pairing.client, saturating_ms(pairing.created_at)});
    }
    return summaries;
}

// False means no such id, and then nothing is written. An error means the pairing is still there,
// because a removal that could not be saved is undone.
std::expected<bool, std::error_code> remove_pairing(PairingStore& store, std::string_view id) {
    std::lock_guard lock(store.mutex_);
    const auto found = std::ranges::find(store.pairings_, id, &StoredPairing::id);
    if (found == store.pairings_.end()) {
        return false;
    }
    // Kept as an index because erasing invalidates the iterator. If the second of three pairings
    // can't be removed, it goes back to index 1 and the order is unchanged.
    const auto position = found - store.pairings_.begin();
    StoredPairing removed = std::move(*found);
    store.pairings_.erase(found);
    if (auto saved = save_pairings(store.path_, store.pairings_, *store.protector_); !saved) {
        store.pairings_.insert(store.pairings_.begin() + position, std::move(removed));
        return std::unexpected(saved.error());
    }
    return true;
}

}  // namespace vorlamen::bridge
