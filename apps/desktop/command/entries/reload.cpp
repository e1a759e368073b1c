#include "command/entries/reload.h"

#include <algorithm>
#include <latch>
#include <system_error>
#include <thread>
#include <utility>

#include "command/entries/received.h"
#include "platform/log.h"
#include "sync/keys/key_ring.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft_values.h"
#include "vault/draft/item_helpers.h"
#include "vault/draft/sign_ins.h"
#include "vault/model/card.h"
#include "vault/model/display_text.h"
#include "vault/security/security_state.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/web/site_key.h"
#include "vault/web/url.h"

namespace vorlamen::command {

namespace {

std::optional<IconImage::Format> image_format(std::string_view media_type) {
    if (media_type == "image/png") {
        return IconImage::Format::Png;
    }
    if (media_type == "image/jpeg") {
        return IconImage::Format::Jpeg;
    }
    if (media_type == "image/webp") {
        return IconImage::Format::Webp;
    }
    if (media_type == "image/svg+xml") {
        return IconImage::Format::Svg;
    }
    return std::nullopt;
}

// A score key wiped when it goes: it holds the start of a user name.
struct WipedScoreKey {
    ScoreKey key;

    WipedScoreKey() = default;
    WipedScoreKey(const WipedScoreKey&) = default;
    WipedScoreKey& operator=(const WipedScoreKey&) = default;
    ~WipedScoreKey() { vault::wipe_bytes(&key, sizeof key); }
};

// The texts and item-derived fields of one entry, computed from its item; the texts it views
// live here or in the item.
struct FreshEntry {
    ListEntry fields;
    // The title and detail view the item's own texts where they are shown as they are, and the
    // owned texts below otherwise.
    std::string_view title;
    std::string_view detail;
    vault::SecretString own_title;
    vault::SecretString own_detail;
    // The title lower-cased: the list's sort key.
    vault::SecretString sort_key;
    vault::SecretString card_digits;
    vault::SecretString provider;
    bool signs_in_with_provider = false;
    std::optional<std::string> site_key;
    std::string_view username;
    std::vector<std::string_view> urls;
    std::vector<std::string_view> passkey_sites;
    std::vector<std::string_view> tags;
    std::optional<IconKey> stored_icon;
    std::shared_ptr<const IconImage> stored_image;
    bool stored_icon_usable = false;
    // Worked out with the texts when asked for: `score_key_of(texts())`, and where the
    // `append_search_text` of the texts lies in `search_arena`.
    WipedScoreKey score_key;
    const vault::SecretString* search_arena = nullptr;
    std::size_t search_offset = 0;
    std::size_t search_size = 0;
    std::size_t folded_title_size = 0;

    std::string_view search_text() const {
        return search_arena->view().substr(search_offset, search_size);
    }

    EntryTexts texts() const {
        EntryTexts out;
        out.title = title;
        out.sort_key = sort_key.view();
        out.detail = detail;
        out.username = username;
        out.card_digits = card_digits.view();
        out.urls = urls;
        out.passkey_sites = passkey_sites;
        out.tags = tags;
        if (signs_in_with_provider) {
            out.sign_in_provider = provider.view();
        }
        if (site_key) {
            out.site_key = *site_key;
        }
        return out;
    }
};

// All of the entry but the item's own icon; touches nothing shared, so any thread. With
// `search_arena`, also its score key and its search text, appended there.
void fill_texts(const vault::Item& item, FreshEntry& out, vault::SecretString* search_arena) {
    ListEntry& fields = out.fields;
    fields = ListEntry{};
    fields.id = item.id;
    fields.updated_at = item.updated_at;
    fields.archived = item.archived_at.has_value();
    fields.favorite = item.favorite;
    fields.kind = static_cast<std::uint8_t>(item.content.kind());
    out.own_title = vault::SecretString();
    out.own_detail = vault::SecretString();
    if (const std::string_view trimmed = vault::trim(item.title.view()); !trimmed.empty()) {
        out.title = trimmed;
    } else {
        out.own_title = vault::display_title(item);
        out.title = out.own_title.view();
    }
    out.sort_key = vault::to_lower_case(out.title);
    out.detail = {};
    const auto own_detail = [&out](vault::SecretString text) {
        out.own_detail = std::move(text);
        out.detail = out.own_detail.view();
    };
    out.card_digits = vault::SecretString();
    out.provider = vault::SecretString();
    out.signs_in_with_provider = false;
    out.site_key.reset();
    out.username = {};
    out.urls.clear();
    out.passkey_sites.clear();
    out.tags.clear();
    for (const vault::SecretString& tag : item.tags) {
        out.tags.push_back(tag.view());
    }
    out.stored_icon.reset();
    out.stored_image.reset();
    out.stored_icon_usable = false;
    const vault::ItemContent& content = item.content;
    if (const vault::Login* login = content.login()) {
        out.username = login->username.view();
        if (!login->username.empty()) {
            out.detail = login->username.view();
        } else if (!login->urls.empty()) {
            own_detail(vault::SecretString(site_host(login->urls.front().view())));
        }
        fields.main_field = login->password.empty() ? field_username : field_password;
        for (const vault::SecretString& url : login->urls) {
            out.urls.push_back(url.view());
        }
        for (const vault::Passkey& passkey : login->passkeys) {
            out.passkey_sites.push_back(passkey.rp_id.view());
        }
        if (const vault::SignIn* sign_in = vault::primary_sign_in(*login)) {
            out.provider = vault::provider_display_name(sign_in->provider.view());
            out.signs_in_with_provider = true;
        }
        fields.time_based_code = login->totp.has_value();
        out.site_key = vault::site_key(login->urls);
    } else if (const vault::CreditCard* card = content.credit_card()) {
        own_detail(vault::to_upper_case(vault::trim(card->cardholder_name.view())));
        fields.main_field = field_card_number;
        if (auto digits = vault::masked_card_digits(card->number.view())) {
            out.card_digits = std::move(*digits);
        }
        fields.card_brand = vault::card_brand_code(vault::detect_card_brand(card->number.view()));
    } else if (const vault::Identity* identity = content.identity()) {
        fields.main_field = field_full_name;
        fields.detail_monospace = true;
        // A person's tax id is concealed in the details; the list shows it as the same dots.
        if (identity->entity == vault::IdentityEntity::Person) {
            if (!identity->tax_id.empty()) {
                own_detail(vault::SecretString(vault::concealed_dots(identity->tax_id.view())));
            }
            fields.detail_concealed = true;
        } else {
            out.detail = identity->tax_id.view();
        }
    } else if (const vault::ApiKey* key = content.api_key()) {
        out.detail = key->key_id.view();
        fields.main_field = field_api_secret;
        fields.detail_monospace = true;
    } else if (const vault::AccountCode* account = content.account()) {
        out.detail = account->email.view();
        fields.main_field = field_account_code;
    } else if (const vault::Wifi* wifi = content.wifi()) {
        out.detail = wifi->ssid.view();
        fields.main_field = wifi->password.empty() ? field_network_name : field_password;
    } else {
        fields.main_field = field_note;
    }
    out.search_arena = search_arena;
    if (search_arena != nullptr) {
        const EntryTexts texts = out.texts();
        out.score_key.key = score_key_of(texts);
        out.search_offset = search_arena->size();
        out.folded_title_size = append_search_text(texts, fields.detail_concealed, *search_arena);
        out.search_size = search_arena->size() - out.search_offset;
    }
}

// A login's own icon, after `fill_texts`.
void fill_icon(const vault::Item& item, FreshEntry& out, IconImages& building,
               const IconImages& previous) {
    if (item.content.login() != nullptr && item.site_icon) {
        out.stored_icon = IconKey{item.site_icon->site, item.site_icon->fetched_at};
        out.stored_image = icon_image(*item.site_icon, building, previous);
        out.stored_icon_usable = out.stored_image != nullptr;
    }
}

void fill_from_item(const vault::Item& item, FreshEntry& out, IconImages& building,
                    const IconImages& previous) {
    fill_texts(item, out, nullptr);
    fill_icon(item, out, building, previous);
}

// The access flags of an entry from its server row; none: the account's own, never synced.
void apply_access(ListEntry& fields, const vault::ServerAccessRow* row,
                  const vault::IdBytes& account_id) {
    fields.mine = row == nullptr;
    fields.in_space = false;
    fields.space_id = {};
    fields.shared_with_me = false;
    fields.shared = false;
    fields.owner_deleted = false;
    fields.can_edit = row == nullptr;
    fields.can_manage = row == nullptr;
    if (row == nullptr) {
        return;
    }
    if (row->owner.kind == vault::ItemOwner::Kind::Space) {
        fields.in_space = true;
        fields.space_id = row->owner.id;
    } else {
        fields.mine = row->owner.id == account_id;
        fields.shared_with_me = !fields.mine &&
                                row->grantee.kind == vault::ItemGrantee::Kind::User &&
                                row->grantee.id == account_id;
        fields.shared = row->access_count > 1;
    }
    if (row->owner_deleted) {
        fields.owner_deleted = true;
        return;
    }
    fields.can_edit = row->level != vault::ItemPermission::View;
    fields.can_manage = row->level == vault::ItemPermission::Manage;
}

// Whether `a` and `b` agree on what the reload sets on a known row: its trash state, its access
// and its icon.
bool same_row_state(const ListEntry& a, const ListEntry& b) {
    return a.trashed == b.trashed && a.trashed_at == b.trashed_at && a.mine == b.mine &&
           a.in_space == b.in_space && a.space_id == b.space_id &&
           a.shared_with_me == b.shared_with_me && a.shared == b.shared &&
           a.owner_deleted == b.owner_deleted && a.can_edit == b.can_edit &&
           a.can_manage == b.can_manage && a.icon == b.icon;
}

// Whether an entry's icon may come from the cached icons rather than its own.
bool needs_cached_icon(const std::optional<std::string_view>& site_key,
                       const std::optional<IconKey>& stored, bool usable) {
    return site_key && (!stored || stored->site != *site_key || !usable);
}

// For each row, the one of `others` with its id, or null. Both usually come in one steady store
// order: one walk pairs them when every one of `others` comes up in the rows' order; an id map
// pairs them otherwise, where a later one with the same id wins.
template <typename Other, typename IdOf>
std::vector<const Other*> pair_by_id(std::span<const vault::ItemRowRef> rows,
                                     std::span<const Other> others, IdOf id_of) {
    std::vector<const Other*> paired(rows.size(), nullptr);
    std::size_t next = 0;
    for (std::size_t i = 0; i < rows.size() && next < others.size(); ++i) {
        if (id_of(others[next]) == rows[i].id) {
            paired[i] = &others[next++];
        }
    }
    if (next == others.size()) {
        return paired;
    }
    std::unordered_map<vault::ItemId, std::size_t, vault::RandomlyKeyedHash> by_id;
    by_id.reserve(others.size());
    for (std::size_t i = 0; i < others.size(); ++i) {
        by_id.insert_or_assign(id_of(others[i]), i);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto found = by_id.find(rows[i].id);
        paired[i] = found != by_id.end() ? &others[found->second] : nullptr;
    }
    return paired;
}

// The store cache's share of the item of this row, or none.
std::optional<vault::SharedItem> cached_item(const vault::VaultStore& store,
                                             const vault::ItemId& id, const vault::Bytes& nonce) {
    const auto unlocked = store.unlocked();
    vault::Nonce checked{};
    if (!unlocked || nonce.size() != checked.size()) {
        return std::nullopt;
    }
    std::copy(nonce.begin(), nonce.end(), checked.begin());
    return (*unlocked)->cached_item(id, checked);
}

void log_vault_failure(const std::string& text) {
    platform::log_failure("could not read the vault", text);
}

// Review facts the first pass worked out for the rows it listed, on a thread of their own while
// it built the entries, under the salt it read. The review takes a row's facts only when the
// store still shares the very item they came from and the salt is still the same.
struct EarlyFacts {
    vault::SecretString salt;
    // The listing the facts came from, held until the review has taken them.
    std::vector<vault::SharedItem> items;
    // Per row in store order: the item the facts came from (null: none) and the facts.
    std::vector<const vault::Item*> item_of_row;
    std::vector<std::optional<vault::ReviewFacts>> facts_of_row;
    // The store's change count when the listing was read: while it stays, every row is as listed.
    std::uint64_t change_count = 0;
};

}  // namespace

std::shared_ptr<const IconImage> icon_image(const vault::SiteIcon& icon, IconImages& building,
                                            const IconImages& previous) {
    const std::optional<IconImage::Format> format = image_format(icon.media_type);
    if (!format) {
        return nullptr;
    }
    IconKey key{icon.site, icon.fetched_at};
    const auto same = [&](const std::shared_ptr<const IconImage>& image) {
        return image != nullptr && image->format == *format && image->bytes == icon.data;
    };
    if (const auto found = building.find(key); found != building.end() && same(found->second)) {
        return found->second;
    }
    std::shared_ptr<const IconImage> image;
    if (const auto found = previous.find(key); found != previous.end() && same(found->second)) {
        image = found->second;
    } else {
        image = std::make_shared<const IconImage>(IconImage{*format, icon.data});
    }
    building.insert_or_assign(std::move(key), image);
    return image;
}

std::string site_host(std::string_view address) {
    auto url = vault::parse_url(address);
    if (!url) {
        url = vault::parse_url("https://" + std::string(address));
    }
    if (url && url->host) {
        return vault::serialize_host(*url->host);
    }
    return std::string(address);
}

std::expected<std::shared_ptr<const EntryList>, EntryListError> entry_list_of_items(
    std::span<const vault::Item> items) {
    EntryListBuilder builder;
    IconImages building;
    FreshEntry fresh;
    for (const vault::Item& item : items) {
        fill_from_item(item, fresh, building, {});
        apply_access(fresh.fields, nullptr, {});
        const std::optional<std::string_view> key =
            fresh.site_key ? std::optional<std::string_view>(*fresh.site_key) : std::nullopt;
        if (fresh.fields.kind == 0 && key && fresh.stored_icon && fresh.stored_icon->site == *key) {
            fresh.fields.icon = fresh.stored_image;
        }
        builder.add(fresh.fields, fresh.texts());
    }
    return builder.finish(true);
}

void ReloadMemo::clear() {
    list_.reset();
    rows_.clear();
    facts_salt_.clear();
    context_.reset();
    context_prints_.clear();
    flagged_state_.reset();
    flagged_context_.reset();
}

struct ReloadPasses {
    // Whether the last list can be patched for `rows`: the same rows in the same order, each as
    // trashed as before, and a list whose dropped texts are at most a quarter of its texts.
    static bool can_patch(std::span<const vault::ItemRowRef> rows, const ReloadMemo& memo) {
        const std::shared_ptr<const EntryList>& list = memo.list_;
        if (list == nullptr || rows.size() != memo.rows_.size() || list->size() != rows.size() ||
            list->dead_bytes() * 4 > list->text_bytes()) {
            return false;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ReloadMemo::Row& kept = memo.rows_[i];
            if (kept.id != rows[i].id || kept.index >= list->size() ||
                (*list)[kept.index].trashed != rows[i].trashed_at.has_value()) {
                return false;
            }
        }
        return true;
    }

    // Pass 1: the entries. False (nothing changed) when a read failed; logged here.
    // `row_of_entry` gets each entry's row in the memo.
    static bool read_entries(sync::SharedVault::Guard& guard, VaultView& view, ReloadMemo& memo,
                             std::vector<std::uint32_t>& row_of_entry,
                             std::vector<vault::ItemId>& renewed, EarlyFacts& early) {
        vault::VaultStore& store = guard.store();
        const vault::IdBytes account_id = store.account().id;
        auto access = vault::list_server_access(store);
        if (!access) {
            log_vault_failure(access.error().message());
            return false;
        }
        auto rows = vault::list_item_rows(store, vault::ItemFilter::All);
        if (!rows) {
            log_vault_failure(rows.error().message());
            return false;
        }
        const std::vector<const vault::ServerAccessRow*> access_of =
            pair_by_id(*rows, std::span<const vault::ServerAccessRow>(*access),
                       [](const vault::ServerAccessRow& access_row) -> const vault::ItemId& {
                           return access_row.id;
                       });
        // Rows the memo knows keep their entry; the others are opened. The store lists its rows
        // in a steady order, so each is looked for first just after the last one found, and by
        // id only when it is not there.
        std::vector<ReloadMemo::Row*> known(rows->size(), nullptr);
        std::size_t unknown = rows->size();
        if (memo.list_) {
            std::unordered_map<vault::ItemId, std::uint32_t, vault::RandomlyKeyedHash> memo_by_id;
            std::size_t next = 0;
            for (std::size_t i = 0; i < rows->size(); ++i) {
                const vault::ItemRowRef& row = (*rows)[i];
                ReloadMemo::Row* match = nullptr;
                if (next < memo.rows_.size() && memo.rows_[next].id == row.id) {
                    match = &memo.rows_[next];
                } else {
                    if (memo_by_id.empty()) {
                        memo_by_id.reserve(memo.rows_.size());
                        for (std::uint32_t at = 0; at < memo.rows_.size(); ++at) {
                            memo_by_id.try_emplace(memo.rows_[at].id, at);
                        }
                    }
                    if (const auto found = memo_by_id.find(row.id); found != memo_by_id.end()) {
                        match = &memo.rows_[found->second];
                    }
                }
                if (match == nullptr) {
                    continue;
                }
                next = static_cast<std::size_t>(match - memo.rows_.data()) + 1;
                if (match->nonce == row.nonce) {
                    known[i] = match;
                    --unknown;
                }
            }
        }
        // After an unlock most rows are new: one listing opens them on several threads.
        std::vector<vault::SharedItem> listed;
        std::vector<const vault::SharedItem*> listed_of;
        if (unknown * 2 > rows->size()) {
            auto items = vault::list_items(store, vault::ItemFilter::All);
            if (!items) {
                log_vault_failure(items.error().message());
                return false;
            }
            listed = std::move(*items);
            early.change_count = store.change_count();
            listed_of = pair_by_id(
                *rows, std::span<const vault::SharedItem>(listed),
                [](const vault::SharedItem& shared) -> const vault::ItemId& { return shared->id; });
        }
        IconImages building;
        // The items opened one by one; dropped (and wiped) once the entries are built.
        std::vector<vault::Item> opened;
        opened.reserve(unknown);
        // One slot per row the memo does not know, and its item.
        std::vector<FreshEntry> fresh_slots(unknown);
        std::vector<const vault::Item*> item_of_slot(unknown, nullptr);
        std::vector<std::uint32_t> slot_of(rows->size(), 0);
        std::size_t next_slot = 0;
        bool cached_icons_needed = false;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const vault::ItemRowRef& row = (*rows)[i];
            if (known[i] != nullptr) {
                const ListEntry& previous = (*memo.list_)[known[i]->index];
                cached_icons_needed |= previous.kind == 0 &&
                                       needs_cached_icon(previous.site_key(), known[i]->stored_icon,
                                                         known[i]->stored_image != nullptr);
                continue;
            }
            const vault::Item* item = nullptr;
            if (!listed_of.empty() && listed_of[i] != nullptr) {
                item = &**listed_of[i];
            } else {
                auto read = vault::read_item_row(store, row.id, row.nonce);
                if (!read) {
                    log_vault_failure(read.error().message());
                    return false;
                }
                // Reserved for every unknown row, so the items the texts view never move.
                item = &opened.emplace_back(std::move(*read));
            }
            slot_of[i] = static_cast<std::uint32_t>(next_slot);
            item_of_slot[next_slot++] = item;
        }
        // A fresh listing's entries are filled on two threads, and the second one then works out
        // the review's facts of the listed live rows while this one builds the list; the review
        // computes any it did not.
        const std::size_t shared_from = listed.empty() ? unknown : unknown / 2;
        // The entries' search texts, one arena per filling thread; read once all are filled.
        vault::SecretString search_here;
        vault::SecretString search_there;
        std::latch filled(1);
        std::jthread facts_thread;
        if (!listed.empty()) {
            early.salt = vault::SecurityState::load(store).salt;
            early.item_of_row.assign(rows->size(), nullptr);
            early.facts_of_row.assign(rows->size(), std::nullopt);
            for (std::size_t i = 0; i < rows->size(); ++i) {
                if (listed_of[i] != nullptr && !(*rows)[i].trashed_at.has_value() &&
                    !(*listed_of[i])->archived_at.has_value()) {
                    early.item_of_row[i] = &**listed_of[i];
                }
            }
            try {
                facts_thread = std::jthread([&]() noexcept {
                    for (std::size_t slot = shared_from; slot < unknown; ++slot) {
                        fill_texts(*item_of_slot[slot], fresh_slots[slot], &search_there);
                    }
                    filled.count_down();
                    const std::string_view salt = early.salt.view();
                    for (std::size_t i = 0; i < early.item_of_row.size(); ++i) {
                        if (early.item_of_row[i] != nullptr) {
                            early.facts_of_row[i] =
                                vault::review_facts(*early.item_of_row[i], salt);
                        }
                    }
                });
            } catch (const std::system_error&) {
                // Without the thread this one fills every entry and the review computes every
                // row's facts itself.
                early.item_of_row.clear();
                early.facts_of_row.clear();
            }
        }
        const std::size_t filled_here = facts_thread.joinable() ? shared_from : unknown;
        for (std::size_t slot = 0; slot < filled_here; ++slot) {
            fill_texts(*item_of_slot[slot], fresh_slots[slot], &search_here);
        }
        if (facts_thread.joinable()) {
            filled.wait();
        }
        for (std::size_t slot = 0; slot < unknown; ++slot) {
            FreshEntry& fresh = fresh_slots[slot];
            fill_icon(*item_of_slot[slot], fresh, building, view.icon_images);
            if (fresh.fields.kind == 0) {
                const std::optional<std::string_view> key =
                    fresh.site_key ? std::optional<std::string_view>(*fresh.site_key)
                                   : std::nullopt;
                cached_icons_needed |=
                    needs_cached_icon(key, fresh.stored_icon, fresh.stored_icon_usable);
            }
        }
        std::map<std::string, vault::SiteIcon> cached;
        if (cached_icons_needed) {
            auto icons = vault::list_site_icons(store);
            if (!icons) {
                log_vault_failure(icons.error().message());
                return false;
            }
            cached = std::move(*icons);
        }

        // Live entries first, then trashed ones, each in store order.
        std::vector<std::size_t> order;
        order.reserve(rows->size());
        for (const bool trashed : {false, true}) {
            for (std::size_t i = 0; i < rows->size(); ++i) {
                if ((*rows)[i].trashed_at.has_value() == trashed) {
                    order.push_back(i);
                }
            }
        }
        // When the rows are the memo's, in its order and trash states, and the changed ones keep
        // their sort keys and tags, every entry keeps its place: the last list is patched.
        std::optional<EntryListPatch> patch;
        if (can_patch(*rows, memo)) {
            patch.emplace(*memo.list_);
            for (std::size_t i = 0; i < rows->size() && patch; ++i) {
                if (known[i] == nullptr &&
                    !patch->replace(memo.rows_[i].index, fresh_slots[slot_of[i]].fields,
                                    fresh_slots[slot_of[i]].texts())) {
                    patch.reset();
                }
            }
        }
        EntryListBuilder builder;
        if (!patch && memo.list_) {
            const std::size_t search_bytes = memo.list_->search_texts().size();
            builder.reserve(rows->size(), memo.list_->text_bytes() - search_bytes, search_bytes);
        } else if (!patch) {
            // The list's texts once shown (with a sort key as long as the title) and once folded
            // for search: room for them at once, rather than arenas grown and wiped step by step.
            std::size_t shown = 0;
            std::size_t search = 0;
            for (const FreshEntry& fresh : fresh_slots) {
                std::size_t lists = 0;
                for (const auto* texts : {&fresh.urls, &fresh.passkey_sites}) {
                    for (const std::string_view text : *texts) {
                        lists += text.size();
                    }
                }
                std::size_t tags = 0;
                for (const std::string_view tag : fresh.tags) {
                    tags += tag.size() + 1;
                }
                shown += 2 * fresh.title.size() + fresh.detail.size() + fresh.username.size() +
                         fresh.card_digits.size() + fresh.provider.size() + lists +
                         (fresh.site_key ? fresh.site_key->size() : 0);
                search += fresh.title.size() + fresh.detail.size() + fresh.card_digits.size() +
                          tags + lists + 4;
            }
            builder.reserve(rows->size(), shown, search);
        }
        // The memo's next rows, in store order; their nonces and facts move in once the list
        // is built.
        std::vector<ReloadMemo::Row> memo_rows(rows->size());
        // A patch that changes no entry keeps the last list, so the window need not rebuild.
        bool patched = unknown != 0;
        for (const std::size_t i : order) {
            const vault::ItemRowRef& row = (*rows)[i];
            std::optional<IconKey> stored_icon;
            std::shared_ptr<const IconImage> stored_image;
            std::optional<std::string_view> key;
            // The entry's fields as added; the row's own state is set on them below.
            ListEntry* added = nullptr;
            if (known[i] != nullptr) {
                const ListEntry& previous = (*memo.list_)[known[i]->index];
                if (previous.trashed != row.trashed_at.has_value()) {
                    renewed.push_back(row.id);
                }
                stored_icon = known[i]->stored_icon;
                stored_image = known[i]->stored_image;
                if (stored_image) {
                    building.try_emplace(*stored_icon, stored_image);
                }
                key = previous.site_key();
                added = patch ? &patch->fields(known[i]->index)
                              : &builder.add_copy(previous, *memo.list_, known[i]->index, true);
            } else {
                renewed.push_back(row.id);
                const FreshEntry& fresh = fresh_slots[slot_of[i]];
                stored_icon = fresh.stored_icon;
                stored_image = fresh.stored_image;
                if (fresh.site_key) {
                    key = *fresh.site_key;
                }
                added = patch ? &patch->fields(memo.rows_[i].index)
                              : &builder.add(fresh.fields, fresh.texts(), fresh.score_key.key,
                                             fresh.search_text(), fresh.folded_title_size);
            }
            ListEntry& fields = *added;
            fields.trashed = row.trashed_at.has_value();
            fields.trashed_at = row.trashed_at;
            apply_access(fields, access_of[i], account_id);
            fields.icon.reset();
            if (fields.kind == 0 && key) {
                if (stored_image && stored_icon && stored_icon->site == *key) {
                    fields.icon = stored_image;
                } else if (!cached.empty()) {
                    if (const auto found = cached.find(std::string(*key)); found != cached.end()) {
                        fields.icon = icon_image(found->second, building, view.icon_images);
                    }
                }
            }
            if (patch && known[i] != nullptr && !patched) {
                patched = !same_row_state(fields, (*memo.list_)[known[i]->index]);
            }
            ReloadMemo::Row& memo_row = memo_rows[i];
            memo_row.id = row.id;
            memo_row.stored_icon = std::move(stored_icon);
            memo_row.stored_image = std::move(stored_image);
        }
        std::vector<std::uint32_t> positions;
        if (patch) {
            // Each entry stays at its index.
            for (const std::size_t i : order) {
                positions.push_back(memo.rows_[i].index);
            }
        }
        auto list =
            !patch    ? builder.finish(true, &positions)
            : patched ? patch->finish()
                      : std::expected<std::shared_ptr<const EntryList>, EntryListError>(memo.list_);
        opened.clear();
        if (facts_thread.joinable()) {
            facts_thread.join();
            early.items = std::move(listed);
        }
        listed.clear();
        if (!list) {
            log_vault_failure("the list's texts are too large");
            return false;
        }
        row_of_entry.assign((*list)->size(), 0);
        for (std::size_t added = 0; added < order.size(); ++added) {
            const std::size_t i = order[added];
            ReloadMemo::Row& memo_row = memo_rows[i];
            memo_row.index = positions[added];
            memo_row.nonce = std::move((*rows)[i].nonce);
            if (known[i] != nullptr) {
                // The old row goes with the old memo just below.
                memo_row.facts = std::move(known[i]->facts);
                memo_row.flagged = known[i]->flagged;
            }
            row_of_entry[positions[added]] = static_cast<std::uint32_t>(i);
        }
        memo.list_ = *list;
        memo.rows_ = std::move(memo_rows);
        view.entries = *list;
        view.icon_images = std::move(building);

        auto spaces = sync::stored_spaces(store);
        if (!spaces) {
            platform::log_failure("could not read the spaces", spaces.error().message());
            view.spaces.clear();
        } else {
            std::vector<std::pair<vault::SecretString, SpaceRef>> keyed;
            for (const sync::SpaceEntry& space : spaces->spaces) {
                keyed.emplace_back(vault::to_lower_case(space.name),
                                   SpaceRef{space.name, space.id});
            }
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
                return a.first.view() < b.first.view();
            });
            view.spaces.clear();
            for (auto& [key, space] : keyed) {
                view.spaces.push_back(std::move(space));
            }
        }
        return true;
    }

    // Pass 2: the reuse maps and the count of items to review.
    static std::shared_ptr<const vault::ReviewContext> review(
        sync::SharedVault::Guard& guard, VaultView& view, ReloadMemo& memo,
        const std::vector<std::uint32_t>& row_of_entry, EarlyFacts& early,
        const platform::Clock& clock) {
        vault::VaultStore& store = guard.store();
        const vault::SecurityState state = vault::SecurityState::load(store);
        const std::string_view salt = state.salt.view();
        const bool early_salt = !early.facts_of_row.empty() && early.salt.view() == salt;
        // Nothing written since the listing: its rows' facts hold without looking the items up.
        const bool untouched = early_salt && store.change_count() == early.change_count;
        const bool same_salt = memo.facts_salt_ == salt;
        if (!same_salt) {
            memo.facts_salt_ = std::string(salt);
        }
        const EntryList& list = *view.entries;
        std::vector<const vault::ReviewFacts*> by_entry(list.size(), nullptr);
        std::vector<std::pair<vault::ItemId, std::string_view>> fingerprints;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ListEntry& entry = list[i];
            ReloadMemo::Row& row = memo.rows_[row_of_entry[i]];
            if (entry.trashed || entry.archived || !same_salt) {
                row.facts.reset();
                row.flagged.reset();
            }
            if (entry.trashed || entry.archived) {
                continue;
            }
            if (!row.facts) {
                // The first pass opened the row, so the store's cache shares its item: read in
                // place. Only a row the cache let go is opened again.
                row.flagged.reset();
                const std::uint32_t at = row_of_entry[i];
                if (untouched && early.facts_of_row[at]) {
                    row.facts = std::move(early.facts_of_row[at]);
                } else if (auto shared = cached_item(store, entry.id, row.nonce)) {
                    if (early_salt && early.item_of_row[at] == &**shared &&
                        early.facts_of_row[at]) {
                        row.facts = std::move(early.facts_of_row[at]);
                    } else {
                        row.facts = vault::review_facts(**shared, salt);
                    }
                } else if (auto item = vault::read_item_row(store, entry.id, row.nonce)) {
                    row.facts = vault::review_facts(*item, salt);
                } else {
                    continue;
                }
            }
            by_entry[i] = &*row.facts;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (by_entry[i] != nullptr && list[i].kind == 0 && by_entry[i]->fingerprint) {
                fingerprints.emplace_back(list[i].id, *by_entry[i]->fingerprint);
            }
        }
        // The maps follow from the pairs alone: the same pairs give the same maps.
        const bool same_prints =
            memo.context_ != nullptr && fingerprints.size() == memo.context_prints_.size() &&
            std::equal(fingerprints.begin(), fingerprints.end(), memo.context_prints_.begin(),
                       [](const auto& now_print, const auto& kept) {
                           return now_print.first == kept.first && now_print.second == kept.second;
                       });
        if (!same_prints) {
            memo.context_ = std::make_shared<const vault::ReviewContext>(
                vault::ReviewContext::build(fingerprints));
            memo.context_prints_.clear();
            memo.context_prints_.reserve(fingerprints.size());
            for (const auto& [id, print] : fingerprints) {
                memo.context_prints_.emplace_back(id, std::string(print));
            }
        }
        const std::shared_ptr<const vault::ReviewContext> context = memo.context_;
        // A row's answer holds while its facts, the state and the maps do.
        const bool same_findings = memo.flagged_context_ == context &&
                                   memo.flagged_state_.has_value() && *memo.flagged_state_ == state;
        if (!same_findings) {
            memo.flagged_state_ = state;
            memo.flagged_context_ = context;
        }
        const std::int64_t now = std::max<std::int64_t>(platform::now_millis(clock), 0);
        std::vector<vault::FindingEntry> findings;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (by_entry[i] == nullptr || !list[i].can_edit) {
                continue;
            }
            ReloadMemo::Row& row = memo.rows_[row_of_entry[i]];
            if (!same_findings) {
                row.flagged.reset();
            }
            if (row.flagged) {
                if (*row.flagged) {
                    findings.push_back({list[i].id, false});
                }
                continue;
            }
            const std::vector<vault::Finding> found =
                vault::findings_from_facts(list[i].id, *by_entry[i], state, *context, now);
            bool flagged = false;
            if (!found.empty()) {
                const std::string id_text = list[i].id.to_string();
                for (const vault::Finding& finding : found) {
                    const bool dismissed =
                        vault::is_dismissed(state.dismissed, id_text, finding.kind, finding.basis);
                    findings.push_back({list[i].id, dismissed});
                    flagged |= !dismissed;
                }
            }
            // Password findings never depend on the day; an expiry's do.
            if (by_entry[i]->fingerprint || !by_entry[i]->expiry) {
                row.flagged = flagged;
            }
        }
        view.review_count = vault::count_flagged_items(findings);
        view.review_items.clear();
        for (const vault::FindingEntry& finding : findings) {
            if (!finding.dismissed) {
                view.review_items.push_back(finding.item_id);
            }
        }
        std::sort(view.review_items.begin(), view.review_items.end());
        view.review_items.erase(std::unique(view.review_items.begin(), view.review_items.end()),
                                view.review_items.end());
        return context;
    }
};

ReloadOutcome reload_vault(VaultView& view, ReloadMemo& memo, sync::SharedVault* vault,
                           const platform::Clock& clock) {
    ReloadOutcome outcome;
    const auto locked = [&] {
        view = VaultView{};
        memo.clear();
        outcome.locked = true;
        return outcome;
    };
    if (vault == nullptr) {
        return locked();
    }
    std::vector<std::uint32_t> row_of_entry;
    EarlyFacts early;
    {
        auto guard = vault->lock();
        if (!guard) {
            return locked();
        }
        if (!ReloadPasses::read_entries(*guard, view, memo, row_of_entry, outcome.renewed, early)) {
            outcome.renewed.clear();
            outcome.failed = true;
            return outcome;
        }
    }
    {
        auto guard = vault->lock();
        if (!guard) {
            return locked();
        }
        outcome.review_context =
            ReloadPasses::review(*guard, view, memo, row_of_entry, early, clock);
        early = EarlyFacts{};
    }
    {
        auto guard = vault->lock();
        if (!guard) {
            return locked();
        }
        vault::VaultStore& store = guard->store();
        // The store gives the rows the first pass read again unless they changed since.
        auto access = vault::list_server_access(store);
        std::expected<ReceivedPass, vault::VaultError> pass =
            access
                ? received_notices(store, *access, store.account().id)
                : std::expected<ReceivedPass, vault::VaultError>(std::unexpected(access.error()));
        if (pass) {
            view.received_notices = std::move(pass->notices);
            outcome.wrote_received = pass->wrote_record;
        } else {
            view.received_notices.clear();
        }
    }
    return outcome;
}

VaultRead read_vault(ReloadSource& source, VaultView view, sync::SharedVault* vault,
                     const platform::Clock& clock) {
    const std::lock_guard lock(source.mutex);
    VaultRead read;
    read.read = ++source.reads;
    read.outcome = reload_vault(view, source.memo, vault, clock);
    read.view = std::move(view);
    return read;
}

}  // namespace vorlamen::command
