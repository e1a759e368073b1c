#pragma once

// What the extension receives of an item: a summary in every list, the details of the one it
// opens, and single values copied on request. Concealed values never enter a detail: only
// `field_value` and `copy_field_value` read them, for the clipboard.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/app_message.h"
#include "bridge/vault_view.h"
#include "platform/clock.h"
#include "vault/base/secret.h"
#include "vault/item/item.h"
#include "vault/item/site_icon.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bridge {

// Turns an identity's avatar into the 128 x 128 JPEG data URL a summary shows. The program's
// decodes with its image library; an avatar it refuses or cannot decode gives none. Called on
// connection threads under the vault's lock.
class AvatarThumbnailer {
  public:
    virtual ~AvatarThumbnailer() = default;
    [[nodiscard]] virtual std::optional<std::string> thumbnail_data_url(
        std::string_view media_type, std::span<const std::uint8_t> bytes) = 0;
};

// Never gives a thumbnail.
class NoThumbnailer final : public AvatarThumbnailer {
  public:
    std::optional<std::string> thumbnail_data_url(std::string_view,
                                                  std::span<const std::uint8_t>) override {
        return std::nullopt;
    }
};

// The names of the account's spaces, read at most once per request (none when they cannot be
// read, so every space reads as "").
struct SpaceNames {
    bool read = false;
    std::vector<std::pair<vault::IdBytes, std::string>> names;
};

struct CachedSummaries;

// What summaries read besides the item, for one request.
struct SummaryContext {
    VaultView view;
    const std::map<std::string, vault::SiteIcon>* icons = nullptr;  // `list_site_icons`
    AvatarThumbnailer* thumbnailer = nullptr;                       // none: no thumbnails
    SpaceNames spaces;
    // Summaries of the same vault at the same change count, used in place of making them anew.
    const CachedSummaries* cached = nullptr;
};

// A summary with its texts in wiping buffers: what the cache keeps.
struct SummaryTexts {
    vault::ItemId id;
    BridgeItemKind kind = BridgeItemKind::Login;
    vault::SecretString title;
    vault::SecretString subtitle;
    vault::SecretString account;
    bool favorite = false;
    std::vector<vault::SecretString> tags;
    std::vector<vault::SecretString> urls;
    std::optional<vault::SecretString> icon;
    std::optional<vault::CardBrand> card_brand;
    std::int64_t updated_at = 0;
    std::optional<std::int64_t> archived_at;
    std::optional<ItemSharing> sharing;
};

[[nodiscard]] SummaryTexts summarize_texts(const vault::Item& item, SummaryContext& context);
[[nodiscard]] ItemSummary to_item_summary(const SummaryTexts& texts);

// The summary of a visible item. Never fails: a sharing read that fails gives no sharing, an
// avatar that does not decode no icon.
[[nodiscard]] ItemSummary summarize_item(const vault::Item& item, SummaryContext& context);
// The summaries of the first `count` of `items`, in order.
[[nodiscard]] std::vector<ItemSummary> summarize_first(std::span<const vault::Item* const> items,
                                                       std::size_t count, SummaryContext& context);
// The summary of an item just saved: the icon map read for it (a failure mapped).
[[nodiscard]] std::expected<ItemSummary, BridgeError> summarize_saved(
    const VaultView& view, const vault::Item& item, AvatarThumbnailer& thumbnailer);

// One field of an item: the copyable field and, for the listed kinds, the entry of its list.
struct FieldRef {
    BridgeFieldKind field = BridgeFieldKind::Username;
    std::uint32_t index = 0;
    friend bool operator==(const FieldRef&, const FieldRef&) = default;
};

// The item's fields in the order its kind lists them, then its custom fields. Previous passwords
// are not listed.
[[nodiscard]] std::vector<FieldRef> item_field_refs(const vault::Item& item);

struct FieldValue {
    vault::SecretString text;
    bool concealed = false;
};

// The value of `field` on `item`, or none when the field is not of the item's kind, its index is
// past the list (compared, never used to allocate) or its value is empty.
[[nodiscard]] std::optional<FieldValue> field_value(const vault::Item& item, BridgeField field);

// From `position` on, the next listed field that has a value, as the detail shows it (a
// concealed one without its value); `position` is left after it. None at the end.
[[nodiscard]] std::optional<ItemField> next_item_field(std::span<const FieldRef> refs,
                                                       std::size_t& position,
                                                       const vault::Item& item);

// A login's icon as a data URL: its own icon when that is for its site, else the map's entry for
// its site; none for other kinds or without either.
[[nodiscard]] std::optional<std::string> item_icon_data_url(
    const vault::Item& item, const std::map<std::string, vault::SiteIcon>& icons);

// How the item is shared, from its server row: none for an item never synced or an own item
// only this account can reach. The no-vault rule; store failures mapped. `spaces` keeps the
// space names read for one request.
[[nodiscard]] std::expected<std::optional<ItemSharing>, BridgeError> item_sharing(
    const VaultView& view, const vault::ItemId& id, SpaceNames& spaces);

// The details of the item named by `id_text`: `find_bridge_item`'s failures, then the icon read's
// and the sharing read's. Concealed fields carry no value.
[[nodiscard]] std::expected<ItemDetail, BridgeError> item_detail(const VaultView& view,
                                                                 std::string_view id_text);
// The same for an item already read.
[[nodiscard]] std::expected<ItemDetail, BridgeError> item_detail_of(const VaultView& view,
                                                                    const vault::Item& item);

// One field's value and concealed flag; `find_bridge_item`'s failures, `not_found` without a
// value.
[[nodiscard]] std::expected<FieldValue, BridgeError> copy_field_value(const VaultView& view,
                                                                      std::string_view id_text,
                                                                      BridgeField field);

// A login's current one-time code; `find_bridge_item`'s failures, `not_found` for another kind
// or a login without one.
[[nodiscard]] std::expected<vault::SecretString, BridgeError> current_code_of_item(
    const VaultView& view, std::string_view id_text,
    const platform::Clock& clock = platform::system_clock());

// One cached summary: its texts and its folded search text (title, subtitle, tags and addresses
// joined with " ").
struct CachedSummary {
    SummaryTexts texts;
    vault::SecretString search_text;
};

// The summaries of one vault at one change count.
struct CachedSummaries {
    const vault::VaultStore* store = nullptr;
    vault::IdBytes account_id{};
    std::uint64_t change_count = 0;
    std::vector<CachedSummary> entries;      // the visible items, in store order
    std::vector<std::uint32_t> title_order;  // positions by lower-cased title, then position
    // (id, position) of every entry, by id: found by binary search, built without a node each.
    std::vector<std::pair<vault::ItemId, std::uint32_t>> positions;
};

// The summaries of the visible items of the open vault, with their search texts and title order,
// built at once: the icon map and the listing read once (their failures mapped). An entry of
// `previous` (the same vault's older summaries) whose texts come out the same again is taken
// over with its search text, so only changed items are folded anew.
[[nodiscard]] std::expected<CachedSummaries, BridgeError> build_summaries(
    const VaultView& view, AvatarThumbnailer& thumbnailer, CachedSummaries* previous = nullptr);

// The summaries of the last vault and change count asked for, behind a lock of its own. Every
// write to the store moves its change count, so a request that finds the same store, account and
// count reuses them; any other rebuilds them once. Holds no concealed value.
class SummaryCache {
  public:
    // The summaries in use, with the cache's lock; when it goes, summaries the vault slot left
    // meanwhile are dropped.
    class Held {
      public:
        Held(Held&& other) noexcept
            : cache_(std::exchange(other.cache_, nullptr)),
              lock_(std::move(other.lock_)),
              summaries_(other.summaries_) {}
        Held& operator=(Held&&) = delete;
        ~Held();
        [[nodiscard]] const CachedSummaries& operator*() const noexcept { return *summaries_; }
        [[nodiscard]] const CachedSummaries* get() const noexcept { return summaries_; }

      private:
        friend class SummaryCache;
        Held(SummaryCache& cache, std::unique_lock<std::mutex> lock,
             const CachedSummaries& summaries)
            : cache_(&cache), lock_(std::move(lock)), summaries_(&summaries) {}
        SummaryCache* cache_;
        std::unique_lock<std::mutex> lock_;
        const CachedSummaries* summaries_;
    };

    // The summaries, fresh for the open vault of `view`: rebuilt first when stale. The no-vault
    // rule and a locked store answer as the listing would; a rebuild's failure leaves the cache
    // empty. Waits for another request using them (both hold the vault's lock, so none does).
    [[nodiscard]] std::expected<Held, BridgeError> fresh(const VaultView& view,
                                                         AvatarThumbnailer& thumbnailer);

    // The vault slot changed: what is cached is dropped (and so wiped) now, or, while a request
    // uses it, as that request lets go. Never waits, so the main thread may call it.
    void clear() noexcept;

  private:
    // Drops the summaries when the slot moved past `generation`; with the lock held.
    void drop_if_left(std::uint64_t generation) noexcept;

    std::mutex mutex_;
    std::atomic<std::uint64_t> generation_{0};  // moved by each `clear`
    std::optional<CachedSummaries> cached_;
    std::uint64_t cached_generation_ = 0;
};

}  // namespace vorlamen::bridge
