#pragma once

// The vault reload: three short passes under the open vault's mutex that turn the store into the
// list's entries, the usable spaces, the count of items to review, the reuse maps of the
// security review and the notices of newly received items. A reload opens only the rows it does
// not know: the memo keeps each row's item-derived part, keyed by its id and nonce (every write
// draws a fresh nonce), between reloads.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "command/entries/entry_list.h"
#include "command/entries/list_entry.h"
#include "platform/clock.h"
#include "sync/records/shared_vault.h"
#include "vault/base/bytes.h"
#include "vault/item/site_icon.h"
#include "vault/security/security_review.h"
#include "vault/security/security_state.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command {

// An icon image's key: the icon's site and fetch time.
struct IconKey {
    std::string site;
    std::optional<std::int64_t> fetched_at;
    friend auto operator<=>(const IconKey&, const IconKey&) = default;
};
using IconImages = std::map<IconKey, std::shared_ptr<const IconImage>>;

// The image of `icon`: none for a media type other than PNG, JPEG, WebP and SVG. One kept under
// the icon's key in `building`, else in `previous`, with the same format and bytes is reused;
// else a new one holds a copy of the bytes. The result is kept in `building`.
[[nodiscard]] std::shared_ptr<const IconImage> icon_image(const vault::SiteIcon& icon,
                                                          IconImages& building,
                                                          const IconImages& previous);

// The host an address shows: the address parsed as a URL, or only when that fails behind
// "https://"; the host as the URL parser gives it, else the address itself.
[[nodiscard]] std::string site_host(std::string_view address);

// The entries of `items` as the reload builds them for items the account owns and never
// synced (no server row), live, in the reload's order. TooLarge past the texts' limit.
[[nodiscard]] std::expected<std::shared_ptr<const EntryList>, EntryListError> entry_list_of_items(
    std::span<const vault::Item> items);

// What the reload keeps between calls: the last list and, for each row in store order, its id,
// nonce, entry, stored icon and review facts (under the salt they were computed with). No
// password, key or code.
class ReloadMemo {
  public:
    void clear();
    [[nodiscard]] bool empty() const noexcept { return rows_.empty(); }

  private:
    friend struct ReloadPasses;
    struct Row {
        vault::ItemId id;
        vault::Bytes nonce;
        // The row's entry in `list_`.
        std::uint32_t index = 0;
        // The item's own icon: its key, and its image when its media type gives one.
        std::optional<IconKey> stored_icon;
        std::shared_ptr<const IconImage> stored_image;
        // Live unarchived rows only, once the security pass has seen them.
        std::optional<vault::ReviewFacts> facts;
        // Whether the facts gave a finding not dismissed, under the memo's findings state and
        // reuse maps; none where the answer depends on the day (an expiry) or was not asked.
        std::optional<bool> flagged;
    };
    std::shared_ptr<const EntryList> list_;
    // In the order the store listed them; a reload usually finds them in the same order.
    std::vector<Row> rows_;
    std::string facts_salt_;
    // The last reuse maps and the (id, fingerprint) pairs they were built from, in list order.
    std::shared_ptr<const vault::ReviewContext> context_;
    std::vector<std::pair<vault::ItemId, std::string>> context_prints_;
    // The security state and reuse maps the rows' `flagged` answers were decided under.
    std::optional<vault::SecurityState> flagged_state_;
    std::shared_ptr<const vault::ReviewContext> flagged_context_;
};

// The window state a reload writes.
struct VaultView {
    std::shared_ptr<const EntryList> entries;
    std::vector<SpaceRef> spaces;
    std::size_t review_count = 0;
    // The items counted in `review_count`, sorted: a scope counts those it holds.
    std::vector<vault::ItemId> review_items;
    std::vector<ReceivedNotice> received_notices;
    IconImages icon_images;
};

struct ReloadOutcome {
    // The vault was locked or closed: the view was emptied.
    bool locked = false;
    // Reading the entries failed (logged): entries, spaces, notices and count stayed.
    bool failed = false;
    // The received pass wrote the record of announced items.
    bool wrote_received = false;
    // The reuse maps of the security pass; none when locked or when the first pass failed.
    std::shared_ptr<const vault::ReviewContext> review_context;
    // The entries whose item was opened anew (written since the last reload, or not known to
    // it) or that went into or out of the trash; none when the first pass failed.
    std::vector<vault::ItemId> renewed;
};

// The memo of the reloads of one window, shared with a read running off the main thread: a read
// holds `mutex` for its whole length, so reads take turns and each one's number tells them apart.
struct ReloadSource {
    std::mutex mutex;
    ReloadMemo memo;
    std::uint64_t reads = 0;
};

// One read of the vault: the view it gives, what it did, and its number among the source's reads
// (a later read has a larger one).
struct VaultRead {
    VaultView view;
    ReloadOutcome outcome;
    std::uint64_t read = 0;
};

// `reload_vault` of `view` with `source`'s memo, once a read running with it has ended. Any thread.
[[nodiscard]] VaultRead read_vault(ReloadSource& source, VaultView view, sync::SharedVault* vault,
                                   const platform::Clock& clock = platform::system_clock());

// Reloads `view` from `vault` (null while locked). Locked, or closed under way: the view and the
// memo are emptied. A failing first pass logs "vorlamen: could not read the vault: " and the
// error's text once and leaves the view as it was; failing spaces log "could not read the
// spaces" and give none; the security and received passes fail silently (no count, no notices).
ReloadOutcome reload_vault(VaultView& view, ReloadMemo& memo, sync::SharedVault* vault,
                           const platform::Clock& clock = platform::system_clock());

}  // namespace vorlamen::command
