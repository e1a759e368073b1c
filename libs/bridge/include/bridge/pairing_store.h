#pragma once

// The paired extensions, kept in memory for the run and written whole to `extensions.json` in the
// app data folder after every change. A pairing key never reaches the file in the clear: its
// "key" holds the key text of one pairings device key followed by the key sealed to it (see
// `PairingKeyProtector`).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "sync/account/device_sealer.h"
#include "vault/base/bytes.h"
#include "vault/base/secret.h"

namespace vorlamen::bridge {

inline constexpr std::string_view pairings_file_name = "extensions.json";
// Where a file that does not read is kept aside (one, the newest).
inline constexpr std::string_view unreadable_pairings_file_name = "extensions.json.bad";
inline constexpr std::size_t pairing_id_bytes = 16;  // 32 hex digits
inline constexpr std::size_t max_client_name_code_points = 40;

struct StoredPairing {
    std::string id;                // 32 lower-case hex digits
    vault::SecretBytes key;        // 32 bytes; empty when the stored value did not open
    std::string client;            // the cleaned name, at most 40 code points
    std::uint64_t created_at = 0;  // Unix seconds
    // The stored "key" value as last written or read, reused by the next save; empty while the
    // key has not been sealed (a new pairing, or a bare key found in the file).
    vault::Bytes stored_key;
};

// What the settings window lists; never the key.
struct PairingSummary {
    std::string id;
    std::string client;
    std::uint64_t created_at_ms = 0;  // created_at × 1000, saturating
    friend bool operator==(const PairingSummary&, const PairingSummary&) = default;
};

// Why a pairings file did not read. Each names a fault of the file, never what it holds.
enum class PairingsFileError : std::uint8_t {
    NotJson,         // not well-formed JSON, or nested too deep
    TrailingText,    // more than white space after the array
    NotArray,        // a value other than an array
    InvalidType,     // an element or a field of another JSON type
    InvalidLength,   // an array element with more than four fields
    MissingField,    // a field absent
    RepeatedField,   // a field given twice
    InvalidKey,      // a "key" that is not strict base64
    InvalidCreated,  // a negative or fractional "created_at"
};

// "invalid type: expected struct StoredPairing" and so on; never a value of the file.
[[nodiscard]] std::string describe(PairingsFileError error);

// The errors of saving that are not the file system's: the key store could not seal a key.
enum class PairingKeyError : int {
    KeysUnavailable = 1,  // no Secret Service answers
    KeysFailed = 2,       // it refused or failed
};
[[nodiscard]] const std::error_category& pairing_key_category() noexcept;
[[nodiscard]] std::error_code make_error_code(PairingKeyError error) noexcept;

// Seals pairing keys to one device key in the desktop's key store. The device key is made on
// the first seal that needs one, or taken from a value read back. Thread-safe.
class PairingKeyProtector {
  public:
    explicit PairingKeyProtector(std::shared_ptr<sync::DeviceSealer> sealer)
        : sealer_(std::move(sealer)) {}

    // The stored form of `key`: the device key's text (47 bytes), then the sealed key.
    [[nodiscard]] std::expected<vault::Bytes, std::error_code> protect(
        const vault::SecretBytes& key);
    // The key of a stored value: a bare 32-byte value is the key itself; a sealed one opens
    // through the key store (and its device key is then used for later seals); anything else,
    // or a value that does not open, gives none.
    [[nodiscard]] std::optional<vault::SecretBytes> unprotect(vault::ByteView stored);

  private:
    std::shared_ptr<sync::DeviceSealer> sealer_;
    std::mutex mutex_;
    std::optional<vault::Bytes> key_text_;
};

class PairingStore;

// The pairings of a file's text, keys not yet opened (`key` empty, `stored_key` the decoded
// value). The whole text is refused for any fault.
[[nodiscard]] std::expected<std::vector<StoredPairing>, PairingsFileError> read_pairings_file(
    std::string_view text);

// The store of `extensions.json` in `app_data_folder`, its keys opened through `protector`.
// Never fails: a missing file gives no pairings, silently; a file that cannot be read or does
// not parse gives none too, is moved to "extensions.json.bad" (replacing an older one) and is
// logged as "vorlamen: the saved browser extensions can't be read: <reason>". A bare 32-byte
// key is taken as it is (the next save seals it); a sealed one that does not open leaves its
// pairing listed with an empty key.
[[nodiscard]] std::shared_ptr<PairingStore> load_pairings(
    const std::filesystem::path& app_data_folder, std::shared_ptr<PairingKeyProtector> protector);

// The device key texts the pairings of `extensions.json` in `app_data_folder` name (none for a
// missing file); nothing when the file is there but cannot be read or does not parse.
[[nodiscard]] std::optional<std::vector<vault::Bytes>> pairing_key_texts(
    const std::filesystem::path& app_data_folder);

// The compact text of `pairings`, sealing the keys that have no stored form yet (which they
// then keep). A key that cannot be sealed fails the whole text, so no key is written bare.
[[nodiscard]] std::expected<std::string, std::error_code> write_pairings_file(
    std::vector<StoredPairing>& pairings, PairingKeyProtector& protector);

// Writes `pairings` to `path` through "extensions.tmp" (0600, flushed, renamed, folder flushed).
// The key store's or the file system's error; the file is then as it was.
[[nodiscard]] std::expected<void, std::error_code> save_pairings(
    const std::filesystem::path& path, std::vector<StoredPairing>& pairings,
    PairingKeyProtector& protector);

// `raw` with the controls U+0000-U+001F and U+007F-U+009F and the bidirectional controls
// U+061C, U+200E, U+200F, U+202A-U+202E and U+2066-U+2069 removed, cut after 40 code points
// (invalid UTF-8 counting as one U+FFFD per byte, written as U+FFFD), then trimmed of Unicode
// White_Space at both ends.
[[nodiscard]] std::string clean_client_name(std::string_view raw);

// Appends a pairing of `key` (32 bytes) with a new id from `random`, the cleaned `raw_client`
// and `now` in whole seconds (0 before 1970), and saves. The new id; on failure (no random
// bytes, the save's error) the list is as before.
[[nodiscard]] std::expected<std::string, std::error_code> add_pairing(
    PairingStore& store, const vault::SecretBytes& key, std::string_view raw_client,
    platform::RealtimeReading now, platform::RandomSource& random = platform::system_random());

// A copy of the key of the first pairing whose id is `id`, byte for byte; none without one.
// The caller uses it only when it has 32 bytes.
[[nodiscard]] std::optional<vault::SecretBytes> find_pairing_key(PairingStore& store,
                                                                 std::string_view id);

// Every pairing, in list order.
[[nodiscard]] std::vector<PairingSummary> list_pairings(PairingStore& store);

// Removes the first pairing with `id` and saves: true when one was removed and saved, false when
// none had that id. A failed save puts it back where it was and gives the error.
[[nodiscard]] std::expected<bool, std::error_code> remove_pairing(PairingStore& store,
                                                                  std::string_view id);

// The store of one run. Its lock covers the list and every save; see the bridge's README for
// the order of locks.
class PairingStore {
  public:
    PairingStore(std::filesystem::path path, std::vector<StoredPairing> pairings,
                 std::shared_ptr<PairingKeyProtector> protector)
        : path_(std::move(path)),
          pairings_(std::move(pairings)),
          protector_(std::move(protector)) {}

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

  private:
    friend std::expected<std::string, std::error_code> add_pairing(PairingStore&,
                                                                   const vault::SecretBytes&,
                                                                   std::string_view,
                                                                   platform::RealtimeReading,
                                                                   platform::RandomSource&);
    friend std::optional<vault::SecretBytes> find_pairing_key(PairingStore&, std::string_view);
    friend std::vector<PairingSummary> list_pairings(PairingStore&);
    friend std::expected<bool, std::error_code> remove_pairing(PairingStore&, std::string_view);

    const std::filesystem::path path_;
    std::mutex mutex_;
    std::vector<StoredPairing> pairings_;
    std::shared_ptr<PairingKeyProtector> protector_;
};

}  // namespace vorlamen::bridge

template <>
struct std::is_error_code_enum<vorlamen::bridge::PairingKeyError> : std::true_type {};
