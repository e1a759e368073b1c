#pragma once

// The security review: what to fix among the live items. A login's password may be breached,
// reused by another live item or weak; a card or an API key may be expired or expiring soon.
// Each finding carries a basis naming the exact state behind it (the password's fingerprint under
// the record's salt, or the expiry instant as decimal text), so a dismissal covers that state
// only and the finding returns once the password or the expiry changes.
//
// A review pass over the live items:
//   now = platform::now_millis(clock);
//   items = list_live_items(store);
//   state = SecurityState::load(store);
//   context = ReviewContext::build(state.salt.view(), items);
//   for each item: findings_for_item(state, *item, context, now), and for each finding
//                  is_dismissed(state.dismissed, *item, finding.kind, finding.basis).
// A caller that keeps results between passes computes `review_facts` once per changed item and
// salt, builds the context from the kept fingerprints and runs `findings_from_facts` instead.
// Callers hold the session's vault mutex for the whole pass; nothing here locks or keeps state.
// A pass computes two fingerprints per login with a password and is linear in the items.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/security/security_state.h"
#include "vault/store/shared_item.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault {

// A password below this many bits (`password_strength_bits`) is weak.
inline constexpr std::uint32_t weak_below_bits = 45;
inline constexpr std::int64_t day_millis = 86'400'000;
// An expiry is soon when it lies at most this long after the start of the current UTC day
// (30 days less one millisecond).
inline constexpr std::int64_t expiring_soon_millis = 2'591'999'999;

// One finding on one item.
struct Finding {
    FindingKind kind = FindingKind::Breached;
    // The password's fingerprint (breached, reused, weak) or the expiry instant in milliseconds
    // as decimal text (expired, expiring_soon).
    std::string basis;
    std::optional<std::int64_t> date;  // the expiry instant; expired and expiring_soon only
    std::uint64_t others = 0;          // reused: other live items with the same password
    std::uint32_t count = 0;           // breached: the stored breach count

    friend bool operator==(const Finding&, const Finding&) = default;
};

// The reuse maps of one pass, built once from the live items.
struct ReviewContext {
    // Live items whose login password has this fingerprint.
    std::unordered_map<std::string, std::uint64_t> uses;
    // Each live login's password fingerprint (a later item with the same id replaces it).
    std::unordered_map<ItemId, std::string, RandomlyKeyedHash> owner;

    // Fingerprints every login with a non-empty password under the salt text's UTF-8 bytes (the
    // salt is never decoded); other items are not counted. Cannot fail.
    [[nodiscard]] static ReviewContext build(std::string_view salt, std::span<const Item> items);
    [[nodiscard]] static ReviewContext build(std::string_view salt,
                                             std::span<const SharedItem> items);
    // The same maps from fingerprints computed earlier (`ReviewFacts::fingerprint` of the logins
    // that have one), in item order. Cannot fail.
    [[nodiscard]] static ReviewContext build(
        std::span<const std::pair<ItemId, std::string_view>> fingerprints);

    // Room for this many logins without growing the maps.
    void reserve(std::size_t logins);
    // Counts one more login with this fingerprint, as `build` does for each.
    void add(const ItemId& id, std::string_view fingerprint);
};

// What the findings of one item depend on besides the record, the other items and the time:
// computed once per item and salt, so a caller that keeps them across passes recomputes neither
// fingerprints nor strengths of unchanged items.
struct ReviewFacts {
    // A login with a non-empty password: its fingerprint under the salt. Nothing otherwise.
    std::optional<std::string> fingerprint;
    bool weak = false;                   // that password is below `weak_below_bits`
    std::optional<std::int64_t> expiry;  // `expiry_instant` of a card or API key

    friend bool operator==(const ReviewFacts&, const ReviewFacts&) = default;
};

// The facts of `item` under the salt text's UTF-8 bytes. Cannot fail.
[[nodiscard]] ReviewFacts review_facts(const Item& item, std::string_view salt);

// The items to review and to count: the store's live rows, in its order, without archived items,
// each shared with the store's cache. Never fails: a locked store gives nothing; a failing
// listing gives nothing and one log line; rows that do not open are skipped and the pass logs one
// line with their number and the first error's text (the error texts carry no item content).
[[nodiscard]] std::vector<SharedItem> list_live_items(VaultStore& store);

// The findings of one item at `now` (milliseconds since 1970, any value): for a login with a
// non-empty password breached, reused and weak in that order, each as it applies; for a card with
// an expiry or an API key with `expires_at` one expired or expiring_soon finding; nothing else.
// Dismissals are not applied: test each finding with `is_dismissed`. Cannot fail.
[[nodiscard]] std::vector<Finding> findings_for_item(const SecurityState& state, const Item& item,
                                                     const ReviewContext& context,
                                                     std::int64_t now);

// `findings_for_item` for the item with this id and these facts, which must have been computed
// under `state`'s salt. Cannot fail.
[[nodiscard]] std::vector<Finding> findings_from_facts(const ItemId& id, const ReviewFacts& facts,
                                                       const SecurityState& state,
                                                       const ReviewContext& context,
                                                       std::int64_t now);

// The expiry instant of a card or API key (cards: 00:00 UTC of the last day of the expiry month,
// a month of 12 or more taken as December, 0 as December of the year before), or nothing.
[[nodiscard]] std::optional<std::int64_t> expiry_instant(const Item& item) noexcept;

// The security list's ignore action on one row. Reads the item again (ItemNotFound when it is in
// the trash or gone), loads the record (its error ends the procedure), gives the record a salt
// when it has no non-empty one (16 bytes from `random` in standard base64; when the source fails
// it stays without one and goes on), computes the item's current findings with a fresh pass at
// `clock`'s time, and stores the first finding of `kind` as a dismissal in place of any earlier
// one of that item and kind. Without such a finding nothing is written, not even the salt.
// Store errors are returned; nothing is written before the one save.
[[nodiscard]] std::expected<void, VaultError> dismiss_finding(
    VaultStore& store, const ItemId& id, FindingKind kind,
    const platform::Clock& clock = platform::system_clock(),
    platform::RandomSource& random = platform::system_random());

// Removes every dismissal of the item and kind, whatever its basis, and saves the record. A store
// error while loading ends it with nothing written.
[[nodiscard]] std::expected<void, VaultError> show_finding_again(
    VaultStore& store, const ItemId& id, FindingKind kind,
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::vault
