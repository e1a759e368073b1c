#pragma once

// The encrypted record "security": the salt of the password fingerprints, the breach switch, the
// breach counts and the findings the user chose to ignore. It is seen two ways:
// - typed (`SecurityState`), as the review reads it; reading never fails, anything unreadable is
//   the default state (breach checking off, empty salt, no counts, no dismissals);
// - as an editable JSON object (`SecurityJson`) that keeps its members in text order, so the
//   editors change only what they set and keys they do not know survive in place.
// Nothing here takes a lock or keeps state between calls: callers hold the session's vault mutex
// for the whole read, change and write. Error values never carry a salt, a fingerprint or a basis.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/random_bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault {

// The name of the record in the store's `records` table.
inline constexpr std::string_view security_record_name = "security";

// The record's keys, in the typed state's declaration order (also its positional form).
inline constexpr std::array<std::string_view, 4> security_state_keys{"breach_check", "salt",
                                                                     "breaches", "dismissed"};
inline constexpr std::array<std::string_view, 3> dismissal_keys{"kind", "item_id", "basis"};
inline constexpr std::string_view breach_result_key = "count";

// Never renumber: the names are stored in dismissals and the numbers order the security list.
enum class FindingKind : std::uint8_t {
    Breached = 0,
    Reused = 1,
    Weak = 2,
    Expired = 3,
    ExpiringSoon = 4,
};
inline constexpr std::array<std::string_view, 5> finding_kind_names{"breached", "reused", "weak",
                                                                    "expired", "expiring_soon"};
static_assert(finding_kind_names.size() == std::size_t(FindingKind::ExpiringSoon) + 1);

// The stored name of a kind ("breached" ... "expiring_soon").
[[nodiscard]] constexpr std::string_view as_str(FindingKind kind) noexcept {
    return finding_kind_names[std::to_underlying(kind)];
}
// The kind of exactly this name (case-sensitive), or nothing.
[[nodiscard]] std::optional<FindingKind> finding_kind_from_name(std::string_view name) noexcept;

// How often a password, named by its fingerprint under the record's salt, was seen in breaches.
struct BreachResult {
    std::uint32_t count = 0;
    friend bool operator==(const BreachResult&, const BreachResult&) = default;
};

// One ignored finding: it applies while a current finding has this item, kind and basis.
struct Dismissal {
    FindingKind kind = FindingKind::Breached;
    std::string item_id;  // the 36-character hyphenated lower-case id text
    std::string basis;
    friend bool operator==(const Dismissal&, const Dismissal&) = default;
};

// The typed record. The salt keys the fingerprints as its UTF-8 bytes; it is never decoded.
struct SecurityState {
    bool breach_check = false;
    SecretString salt;
    std::map<std::string, BreachResult> breaches;  // by fingerprint
    std::vector<Dismissal> dismissed;              // oldest first

    // The record of `store` read as below. Never fails: a store error (Locked among them), a
    // missing record or any reading failure gives the default state and is dropped. The
    // plaintext is wiped on every path.
    [[nodiscard]] static SecurityState load(VaultStore& store);

    friend bool operator==(const SecurityState&, const SecurityState&) = default;
};

// Reads the record's plaintext by the stored-JSON reading rules: one JSON value (white space
// around it only, 127 levels of nesting at most), an object with the four keys in any order
// (unknown keys skipped, a repeated one refused, each defaulted when missing, null refused) or
// the positional array of those fields; `count` a JSON integer from 0 to 4294967295 and
// required; a dismissal's three members required, its kind by exact name. The first failure is
// returned; its message names keys and expectations, never a value.
[[nodiscard]] std::expected<SecurityState, ReadError> read_security_state(std::string_view text);

// `SecurityState::load(store).breach_check`: whether the breach check is on. Never fails.
[[nodiscard]] bool breach_check_enabled(VaultStore& store);

// True when one dismissal has exactly the item's id text, this kind and this basis (byte-exact,
// case-sensitive comparisons); false for an empty list.
[[nodiscard]] bool is_dismissed(std::span<const Dismissal> dismissed, const Item& item,
                                FindingKind kind, std::string_view basis);
// The same for the item whose id text (`ItemId::to_string`) is `item_id`, for callers that keep
// the text instead of the item.
[[nodiscard]] bool is_dismissed(std::span<const Dismissal> dismissed, std::string_view item_id,
                                FindingKind kind, std::string_view basis);

// --- the record as an editable JSON object -------------------------------------------------------

// One JSON value of the record, members kept in the order they were read or added. Copies are
// deep; every text it held is overwritten with zeros when it is dropped or replaced. A moved-from
// value holds nothing: neither object nor array, it takes no edits and writes "{}".
class SecurityJson {
  public:
    // An empty object.
    SecurityJson();
    [[nodiscard]] static SecurityJson empty_array();
    [[nodiscard]] static SecurityJson boolean(bool value);
    [[nodiscard]] static SecurityJson text(std::string_view value);

    SecurityJson(const SecurityJson& other);
    SecurityJson& operator=(const SecurityJson& other);
    SecurityJson(SecurityJson&& other) noexcept;
    SecurityJson& operator=(SecurityJson&& other) noexcept;
    ~SecurityJson();

    [[nodiscard]] bool is_object() const noexcept;
    [[nodiscard]] bool is_array() const noexcept;
    // Members of an object, elements of an array, else 0.
    [[nodiscard]] std::size_t size() const noexcept;

    // The member's text when this is an object whose `key` holds a JSON string; the view lasts
    // until the object changes.
    [[nodiscard]] std::optional<std::string_view> string_member(std::string_view key) const;
    // On an object: replaces the member's value in its place, or appends the member last. On
    // anything else it does nothing.
    void set(std::string_view key, SecurityJson value);
    // On an array: appends. On anything else it does nothing.
    void push_back(SecurityJson value);

    // The compact UTF-8 text: no white space between tokens, members in order, strings escaped
    // by the JSON writer.
    [[nodiscard]] SecretBytes to_text() const;

    friend bool operator==(const SecurityJson& a, const SecurityJson& b) noexcept;

  private:
    struct Impl;
    explicit SecurityJson(std::unique_ptr<Impl> impl) noexcept;
    friend SecurityJson parse_security_json(std::string_view text);
    friend SecurityJson dismissals_without(const SecurityJson& object, std::string_view item_id,
                                           FindingKind kind);

    std::unique_ptr<Impl> impl_;
};

// The editors' reading of a plaintext: one JSON value (white space around it only, 127 levels of
// nesting at most) that is an object, members in text order; a repeated key keeps its first
// place and its last value. Anything else (not JSON, too deep, not an object) gives a new empty
// object, so the next save replaces it. Never fails.
[[nodiscard]] SecurityJson parse_security_json(std::string_view text);

// The record of `store` as an object (`parse_security_json` of its plaintext, which is then
// wiped), a new empty object when there is none, or the store's error unchanged (Locked while
// locked, Corrupted when it does not open, Database).
[[nodiscard]] std::expected<SecurityJson, VaultError> load_security_json(VaultStore& store);

// The array to store as "dismissed" without the dismissals of one item and kind: a copy of each
// element of the object's "dismissed" array in order, except those whose "item_id" is a JSON
// string equal byte for byte to `item_id` and whose "kind" is the JSON string of the kind's
// name. Elements that are not objects, or lack either key, stay. Empty when "dismissed" is
// missing or not an array (or `object` is not an object).
[[nodiscard]] SecurityJson dismissals_without(const SecurityJson& object, std::string_view item_id,
                                              FindingKind kind);

// Writes the object's compact text as the record with one `write_record` (a fresh nonce from
// `random`); the store's error otherwise (Locked, Random, Database). The text is wiped.
[[nodiscard]] std::expected<void, VaultError> save_security_json(
    VaultStore& store, const SecurityJson& object,
    platform::RandomSource& random = platform::system_random());

// The edit of the breach switch on an object: "breach_check" set to `on`, and when `on` is false
// "breaches" set to an empty object (every count dropped); each in place when present, else
// appended last. Never adds a salt.
void apply_breach_check(SecurityJson& object, bool on);

// Loads the record as `load_security_json`, applies `apply_breach_check` and saves it. A store
// error while loading ends it with nothing written; a save error is returned.
[[nodiscard]] std::expected<void, VaultError> set_breach_check(
    VaultStore& store, bool on, platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::vault
