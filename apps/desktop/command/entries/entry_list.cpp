/*
 * Builds immutable entry lists whose texts lie in a few shared arenas, and derives a slightly
 * changed list from an earlier one. The builder copies texts in as they are added and remembers
 * offsets, because a growing arena moves; `finish` sorts, turns the offsets into views, numbers
 * the tags and fills the search keys, score keys and id index. `EntryListPatch` instead copies the
 * earlier arenas whole, appends the replacements' texts and shifts each view to the new block,
 * keeping order and tags. Views point into the list's own buffers, so the buffers must have
 * stopped growing before a view is taken. An entry and its score key share one position
 * throughout.
 */
#include "command/entries/entry_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "command/entries/search_text.h"
#include "command/list_math/letter_pairs.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::command {

// One added entry before `finish`. Its texts are offsets into the arenas and its lists are ranges
// of `view_refs_`, so both survive any growth of those buffers between two adds.
struct EntryListBuilder::Pending {
    ListEntry fields;
    Ref title;
    Ref detail;
    Ref username;
    Ref card_digits;
    Range urls;
    Range passkey_sites;
    Range tags;
    // Optional rather than an empty ref, so that an absent provider or site key stays distinct
    // from one that is present but empty.
    std::optional<Ref> sign_in_provider;
    std::optional<Ref> site_key;
    std::uint32_t folded_title_size = 0;
    Ref search_text;
    Ref sort_key;
    // Copied from a sorted list at this index.
    std::optional<std::uint32_t> previous_index;
};

namespace {

// The keys hold the starts of user names.
void wipe(std::span<ScoreKey> keys) noexcept {
    // Covers the elements in use, not the spare capacity, so it has to run before a vector is
    // cleared or shrunk.
    vault::wipe_bytes(keys.data(), keys.size_bytes());
}

// Appends `key`, wiping the block a growth leaves behind.
void push_wiped(std::vector<ScoreKey>& keys, const ScoreKey& key) {
    // A growth done by the vector itself would free the old block with the keys still in it. Here
    // the keys are copied to a block twice as large (at least 16), the old one is wiped, and the
    // swap leaves `grown` to free the wiped block. From empty the capacity goes 16, 32, 64.
    if (keys.size() == keys.capacity()) {
        std::vector<ScoreKey> grown;
        grown.reserve(std::max<std::size_t>(16, keys.capacity() * 2));
        grown.assign(keys.begin(), keys.end());
        wipe(keys);
        keys.swap(grown);
    }
    keys.push_back(key);
}

}  // namespace

EntryList::~EntryList() {
    wipe(score_keys_);
}

std::optional<std::size_t> EntryList::index_of(const vault::ItemId& id) const {
    return index_.find(id, entries_);
}

// Counts allocated capacity, not the elements in use. The entries themselves and the text arenas
// are left out.
std::size_t EntryList::index_bytes() const noexcept {
    return views_.capacity() * sizeof(std::string_view) + keys_.capacity() * sizeof(SearchKey) +
           score_keys_.capacity() * sizeof(ScoreKey) + tag_ids_.capacity() * sizeof(std::uint32_t) +
           tag_texts_.capacity() * sizeof(std::string_view) + index_.bytes();
}

// Rebuilds one compact key per entry, in list order. `search_arena_` must be final and must hold
// each non-empty search text, since offsets are measured from its start; the entries' tag ids must
// be set too, as the Tagged flag reads them.
void EntryList::fill_search_keys() {
    const std::string_view sorted_search = search_arena_.view();
    keys_.clear();
    keys_.reserve(entries_.size());
    for (const ListEntry& entry : entries_) {
        SearchKey key;
        // An empty text may point anywhere (a patched entry's own empty arena): it is at 0.
        key.offset =
            entry.search_text.empty()
                ? 0
                : static_cast<std::uint32_t>(entry.search_text.data() - sorted_search.data());
        key.size = static_cast<std::uint32_t>(entry.search_text.size());
        key.title_size = static_cast<std::uint32_t>(entry.folded_title().size());
        key.kind = entry.kind;
        key.flags = static_cast<std::uint8_t>(
            (entry.archived ? SearchKey::Archived : 0) | (entry.trashed ? SearchKey::Trashed : 0) |
            (entry.mine ? SearchKey::Mine : 0) | (entry.in_space ? SearchKey::InSpace : 0) |
            (entry.shared_with_me ? SearchKey::SharedWithMe : 0) |
            (entry.shared ? SearchKey::Shared : 0) |
            (entry.tag_ids().empty() ? 0 : SearchKey::Tagged) |
            (entry.favorite ? SearchKey::Favorite : 0));
        keys_.push_back(key);
    }
}

// Refreshes the flags in place, so `score_keys_` must already hold one key per entry. They are
// taken from the entry only now because `add` hands out a reference through which the caller can
// still change the fields.
void EntryList::fill_score_keys() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ListEntry& entry = entries_[i];
        ScoreKey& key = score_keys_[i];
        // PlainLowerUrls is the one flag carried over: it comes from the texts in `score_key_of`
        // and cannot be read off the entry's fields. The other flags are computed anew, so stale
        // ones from a copied key drop out.
        key.flags = static_cast<std::uint16_t>(
            (key.flags & ScoreKey::PlainLowerUrls) | (entry.favorite ? ScoreKey::Favorite : 0) |
            (entry.kind == 5 ? ScoreKey::AccountItem : 0) |
            (entry.kind == 0 && entry.can_edit ? ScoreKey::EditableLogin : 0) |
            (entry.archived ? ScoreKey::Archived : 0) | (entry.trashed ? ScoreKey::Trashed : 0) |
            (entry.mine ? ScoreKey::Mine : 0) | (entry.in_space ? ScoreKey::InSpace : 0) |
            (entry.shared_with_me ? ScoreKey::SharedWithMe : 0) |
            (entry.shared ? ScoreKey::Shared : 0));
    }
}

namespace {

bool plain_lower(std::span<const std::string_view> urls) {
    return std::all_of(urls.begin(), urls.end(), [](std::string_view url) {
        return std::none_of(url.begin(), url.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 || c == '\0' || c == '%' || c == '\t' ||
                   c == '\n' || c == '\r' || (c >= 'A' && c <= 'Z');
        });
    });
}

}  // namespace

// Computes the part of a score key that depends on the texts alone. The flags that depend on the
// entry's fields are added by `fill_score_keys`.
ScoreKey score_key_of(const EntryTexts& texts) {
    ScoreKey key;
    key.site_pairs = letter_pairs(texts.urls);
    key.title_pairs = fold_pairs(letter_pairs(texts.title));
    key.flags = plain_lower(texts.urls) ? ScoreKey::PlainLowerUrls : 0;
    const std::string_view name = vault::trim(texts.username);
    // A trimmed user name that fits is stored whole in ASCII lower case, with its length. An empty
    // one gives length 0.
    if (name.size() <= key.name.size()) {
        key.name_size = static_cast<std::uint8_t>(name.size());
        std::transform(name.begin(), name.end(), key.name.begin(), vault::ascii_lower);
    } else {
        // A longer name does not fit, so the size field takes the marker `long_name` and the first
        // four bytes of the name field hold a 32-bit key of the name. Readers must check the
        // marker before taking the bytes as text.
        key.name_size = ScoreKey::long_name;
        const std::uint32_t name_key = command::name_key(name);
        std::memcpy(key.name.data(), &name_key, sizeof name_key);
    }
    return key;
}

EntryListBuilder::EntryListBuilder() : list_(std::make_shared<EntryList>()) {}
// Keys of entries that were added but never finished are still here; `finish` moves them out and
// wipes them itself.
EntryListBuilder::~EntryListBuilder() {
    wipe(pending_keys_);
}

// Only saves reallocations: the sizes need not be exact, since texts are held as offsets. Call it
// before the first add, because this reserve moves keys already present without the wiping that
// `push_wiped` does.
void EntryListBuilder::reserve(std::size_t entries, std::size_t text_bytes,
                               std::size_t search_bytes) {
    pending_.reserve(entries);
    pending_keys_.reserve(entries);
    list_->arena_.reserve(text_bytes);
    list_->search_arena_.reserve(search_bytes);
}

// Copies `text` to the end of the chosen arena and returns where it went.
EntryListBuilder::Ref EntryListBuilder::put(std::string_view text, Store store) {
    vault::SecretString& arena = store == Store::Search ? list_->search_arena_
                                 : store == Store::Tags ? tag_scratch_
                                                        : list_->arena_;
    // The failure is only noted here and reported by `finish`, so callers can go on adding without
    // a check. The empty ref returned reads as an empty text.
    if (arena.size() + text.size() > max_entry_text_bytes) {
        too_large_ = true;
        return {};
    }
    const Ref ref{static_cast<std::uint32_t>(arena.size()), static_cast<std::uint32_t>(text.size()),
                  store};
    arena.append(text);
    return ref;
}

// The refs of one list lie side by side in `view_refs_`, since `put` adds none of its own, so a
// start and a count describe the whole list. An empty list gives count 0.
template <typename Texts>
EntryListBuilder::Range EntryListBuilder::put_list(const Texts& texts, Store store) {
    const Range range{static_cast<std::uint32_t>(view_refs_.size()),
                      static_cast<std::uint32_t>(std::ranges::size(texts))};
    for (const std::string_view text : texts) {
        view_refs_.push_back(put(text, store));
    }
    return range;
}

// Appends the folded title and then, each after a space, the detail, card digits, tags and
// addresses. A title folding to 4 bytes and one address of 5 bytes give 10 bytes, and the result
// is 4. The user name and passkey sites are not part of this text.
std::size_t append_search_text(const EntryTexts& texts, bool detail_concealed,
                               vault::SecretString& out) {
    const std::size_t start = out.size();
    append_folded(out, texts.title);
    const std::size_t title_size = out.size() - start;
    const auto append = [&out](std::string_view text) {
        out.append(" ");
        append_folded(out, text);
    };
    // A concealed detail stays out, so that a search cannot find the entry by it.
    if (!detail_concealed && !texts.detail.empty()) {
        append(texts.detail);
    }
    if (!texts.card_digits.empty()) {
        append(texts.card_digits);
    }
    for (const std::string_view tag : texts.tags) {
        append(tag);
    }
    for (const std::string_view url : texts.urls) {
        append(url);
    }
    return title_size;
}

// Computes the score key and search text from `texts`. The returned fields live in `pending_`, so
// the reference holds only until the next add, which may move them; changes made through it before
// then reach the finished list.
ListEntry& EntryListBuilder::add(const ListEntry& fields, const EntryTexts& texts) {
    Pending& entry = add_shown(fields, texts, score_key_of(texts));
    // The search text: the folded title first, so that it is the title's search text as well.
    vault::SecretString& arena = list_->search_arena_;
    const std::size_t start = arena.size();
    const std::size_t title_size = append_search_text(texts, fields.detail_concealed, arena);
    // The search text is appended directly rather than through `put`, so the limit is checked
    // afterwards. On overflow the arena is cut back to where it was and the entry keeps an empty
    // search text, while `finish` will fail.
    if (arena.size() > max_entry_text_bytes) {
        too_large_ = true;
        arena.resize(start);
        return entry.fields;
    }
    entry.folded_title_size = static_cast<std::uint32_t>(title_size);
    entry.search_text = {static_cast<std::uint32_t>(start),
                         static_cast<std::uint32_t>(arena.size() - start), Store::Search};
    return entry.fields;
}

// For a caller that already has the derived values: they are stored unchecked. `search_text` must
// begin with the folded title, `folded_title_size` bytes long, and `key` must be the one for the
// same texts.
ListEntry& EntryListBuilder::add(const ListEntry& fields, const EntryTexts& texts,
                                 const ScoreKey& key, std::string_view search_text,
                                 std::size_t folded_title_size) {
    Pending& entry = add_shown(fields, texts, key);
    entry.folded_title_size = static_cast<std::uint32_t>(folded_title_size);
    entry.search_text = put(search_text, Store::Search);
    return entry.fields;
}

// The part both `add` overloads share. It leaves the search text and folded title size unset,
// which the caller fills in. The key is pushed along with the entry so that both have the same
// index.
EntryListBuilder::Pending& EntryListBuilder::add_shown(const ListEntry& fields,
                                                       const EntryTexts& texts,
                                                       const ScoreKey& key) {
    Pending& entry = pending_.emplace_back();
    entry.fields = fields;
    push_wiped(pending_keys_, key);
    entry.title = put(texts.title);
    entry.detail = put(texts.detail);
    entry.username = put(texts.username);
    entry.card_digits = put(texts.card_digits);
    entry.urls = put_list(texts.urls, Store::Shown);
    entry.passkey_sites = put_list(texts.passkey_sites, Store::Shown);
    entry.tags = put_list(texts.tags, Store::Tags);
    if (texts.sign_in_provider) {
        entry.sign_in_provider = put(*texts.sign_in_provider);
    }
    if (texts.site_key) {
        entry.site_key = put(*texts.site_key);
    }
    if (texts.sort_key) {
        entry.sort_key = put(*texts.sort_key);
    } else {
        // Without a given sort key the entry sorts by its title in lower case. The temporary can
        // go at the end of the block because `put` copies it.
        const vault::SecretString lower = vault::to_lower_case(texts.title);
        entry.sort_key = put(lower.view());
    }
    return entry;
}

// Takes the new `fields` but copies every text, the tags, the sort key, the search text and the
// score key from `from`, so nothing is folded or computed again. The builder keeps no view into
// `from`, which may go away afterwards.
ListEntry& EntryListBuilder::add_copy(const ListEntry& fields, const EntryList& from,
                                      std::uint32_t index, bool sorted) {
    const ListEntry& previous = from[index];
    Pending& entry = pending_.emplace_back();
    entry.fields = fields;
    push_wiped(pending_keys_, from.score_keys_[index]);
    // The old index helps the sort only if `from` was in sorted order, which the caller vouches
    // for. `order_keys` checks the outcome, so a wrong hint costs time but not correctness.
    if (sorted) {
        entry.previous_index = index;
    }
    entry.title = put(previous.title);
    entry.detail = put(previous.detail);
    entry.username = put(previous.username);
    entry.card_digits = put(previous.card_digits);
    entry.urls = put_list(previous.urls, Store::Shown);
    entry.passkey_sites = put_list(previous.passkey_sites, Store::Shown);
    entry.tags = put_list(previous.tags(), Store::Tags);
    if (const auto provider = previous.sign_in_provider()) {
        entry.sign_in_provider = put(*provider);
    }
    if (const auto site_key = previous.site_key()) {
        entry.site_key = put(*site_key);
    }
    entry.sort_key = put(previous.sort_key);
    entry.search_text = put(previous.search_text, Store::Search);
    entry.folded_title_size = previous.folded_title_size_;
    return entry.fields;
}

namespace {

// A sort key: the key's first eight bytes, read big-endian and padded with zeros, order like the
// key itself as far as they differ, so most comparisons never leave this array.
struct SortKey {
    // For example `ab` becomes 0x6162000000000000. Equal prefixes decide nothing, as the texts may
    // differ after eight bytes or in trailing zero bytes, so the full text is compared then.
    std::uint64_t prefix = 0;
    std::string_view text;
    std::uint32_t position = 0;
    // Where the entry stood in the sorted list it was copied from, or none.
    std::uint32_t previous = 0;
    bool copied = false;
};

// (key, position): a total order, so the plain sort keeps ties in build order.
bool sorts_before(const SortKey& a, const SortKey& b) {
    if (a.prefix != b.prefix) {
        return a.prefix < b.prefix;
    }
    const int by_key = a.text.compare(b.text);
    return by_key != 0 ? by_key < 0 : a.position < b.position;
}

// The order of `keys` (in build order) by `sorts_before`. Copied entries mostly keep their
// previous order: they are laid out in it and the few others merged in; the result is kept when
// it checks out sorted, and sorted afresh otherwise.
void order_keys(std::vector<SortKey>& keys, std::vector<std::uint32_t>& order) {
    std::uint32_t slots = 0;
    for (const SortKey& key : keys) {
        if (key.copied) {
            slots = std::max(slots, key.previous + 1);
        }
    }
    constexpr std::uint32_t empty = 0xFFFF'FFFF;
    std::vector<std::uint32_t> by_previous(slots, empty);
    std::vector<SortKey> fresh;
    // Previous indices may be sparse when few entries were copied from a large list. With 3 keys
    // the table may have at most 22 slots; beyond that a plain sort is cheaper than walking the
    // gaps.
    bool usable = slots <= keys.size() * 2 + 16;
    for (const SortKey& key : keys) {
        if (!usable) {
            break;
        }
        if (!key.copied) {
            fresh.push_back(key);
        } else if (by_previous[key.previous] == empty) {
            by_previous[key.previous] = key.position;
        } else {
            // Two entries copied from the same index cannot share a slot, so the shortcut is given
            // up.
            usable = false;
        }
    }
    if (usable) {
        std::sort(fresh.begin(), fresh.end(), sorts_before);
        order.clear();
        std::size_t next_fresh = 0;
        for (const std::uint32_t at : by_previous) {
            if (at == empty) {
                continue;
            }
            // Merges the sorted others in front of the first copied entry they precede. With
            // copied keys b, d and others a, c the order becomes a, b, c, d.
            while (next_fresh < fresh.size() && sorts_before(fresh[next_fresh], keys[at])) {
                order.push_back(fresh[next_fresh++].position);
            }
            order.push_back(at);
        }
        for (; next_fresh < fresh.size(); ++next_fresh) {
            order.push_back(fresh[next_fresh].position);
        }
        // Copied entries can be out of order even so: two with equal keys may have been added the
        // other way round, and then build order must win. Checking each neighbouring pair is
        // enough, since `sorts_before` is a total order.
        bool sorted = order.size() == keys.size();
        for (std::size_t i = 1; sorted && i < order.size(); ++i) {
            sorted = sorts_before(keys[order[i - 1]], keys[order[i]]);
        }
        if (sorted) {
            return;
        }
    }
    std::vector<SortKey> all = keys;
    std::sort(all.begin(), all.end(), sorts_before);
    order.clear();
    for (const SortKey& key : all) {
        order.push_back(key.position);
    }
}

}  // namespace

// Builds one sort key per pending entry and leaves in `order` the build indices in list order.
// `view` must resolve refs against arenas that no longer grow, as the keys hold views.
template <typename View>
void EntryListBuilder::sort_order(const std::vector<Pending>& pending, const View& view,
                                  std::vector<std::uint32_t>& order) {
    std::vector<SortKey> keys;
    keys.reserve(pending.size());
    for (std::uint32_t i = 0; i < pending.size(); ++i) {
        const std::string_view text = view(pending[i].sort_key);
        SortKey key;
        // The cast to unsigned char matters: a byte of 0x80 or more would otherwise be
        // sign-extended over the higher bytes, and the prefix would disagree with the text
        // comparison.
        for (std::size_t b = 0; b < 8; ++b) {
            key.prefix =
                (key.prefix << 8) | (b < text.size() ? static_cast<unsigned char>(text[b]) : 0U);
        }
        key.text = text;
        key.position = i;
        if (pending[i].previous_index) {
            key.copied = true;
            key.previous = *pending[i].previous_index;
        }
        keys.push_back(key);
    }
    order_keys(keys, order);
}

// Produces the list and leaves the builder empty and ready for a new one, even on failure. With
// `sort` false the entries keep build order. `positions`, if given, receives the list index of
// each entry by build index and means something only on success.
std::expected<std::shared_ptr<const EntryList>, EntryListError> EntryListBuilder::finish(
    bool sort, std::vector<std::uint32_t>* positions) {
    std::shared_ptr<EntryList> list = std::exchange(list_, std::make_shared<EntryList>());
    std::vector<Pending> pending = std::exchange(pending_, {});
    std::vector<ScoreKey> pending_keys = std::exchange(pending_keys_, {});
    std::vector<Ref> refs = std::exchange(view_refs_, {});
    const vault::SecretString scratch = std::exchange(tag_scratch_, {});
    // Wipes the keys on each way out of the function, including the early returns. It is declared
    // after `pending_keys`, so it runs before that vector is freed.
    struct Wiped {
        std::vector<ScoreKey>& keys;
        ~Wiped() { wipe(keys); }
    } wiped{pending_keys};
    // Checked after the builder's state was taken out, so one oversized build does not spoil the
    // next.
    if (std::exchange(too_large_, false)) {
        return std::unexpected(EntryListError::TooLarge);
    }
    const std::string_view arena = list->arena_.view();
    const std::string_view search_arena = list->search_arena_.view();
    const std::string_view tag_scratch = scratch.view();
    const auto view = [arena, search_arena, tag_scratch](Ref ref) {
        const std::string_view from = ref.store == Store::Search ? search_arena
                                      : ref.store == Store::Tags ? tag_scratch
                                                                 : arena;
        return from.substr(ref.offset, ref.size);
    };
    // Only the addresses and passkey sites are listed per entry; tags are read through the
    // dictionary.
    std::size_t listed = 0;
    std::size_t tag_uses = 0;
    for (const Pending& entry : pending) {
        listed += entry.urls.count + entry.passkey_sites.count;
        tag_uses += entry.tags.count;
    }
    // Required, not just faster: `span` returns spans into `views_` while later entries are still
    // being added, and a reallocation would leave the earlier ones dangling.
    list->views_.reserve(listed);
    list->tag_ids_.reserve(tag_uses);
    const auto span = [&list, &refs, &view](Range range) {
        const std::size_t first = list->views_.size();
        for (std::uint32_t i = 0; i < range.count; ++i) {
            list->views_.push_back(view(refs[range.first + i]));
        }
        return std::span<const std::string_view>(list->views_).subspan(first, range.count);
    };

    std::vector<std::uint32_t> order(pending.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    if (sort) {
        sort_order(pending, view, order);
    }
    // The inverse of `order`. An order of 2, 0, 1 gives positions 1, 2, 0: the entry added first
    // stands at index 1.
    if (positions != nullptr) {
        positions->assign(pending.size(), 0);
        for (std::uint32_t i = 0; i < order.size(); ++i) {
            (*positions)[order[i]] = i;
        }
    }

    // The tag dictionary, in order of first use over the sorted entries.
    // A small cache by length and end bytes answers most uses before the map: a vault has few
    // distinct tags. A cached id counts only when its tag matches byte for byte.
    std::vector<std::string_view> distinct;
    // The map's keys view the tag scratch, which lives until the function returns; the finished
    // list must not keep these views.
    std::unordered_map<std::string_view, std::uint32_t> tag_index;
    constexpr std::size_t cache_slots = 256;
    constexpr std::uint32_t no_tag = 0xFFFF'FFFF;
    std::array<std::uint32_t, cache_slots> tag_cache;
    tag_cache.fill(no_tag);

    list->entries_.reserve(pending.size());
    // Reserved in full so that no growth frees a block of unwiped keys, as these are pushed
    // without `push_wiped`.
    list->score_keys_.reserve(pending.size());
    for (const std::uint32_t at : order) {
        list->score_keys_.push_back(pending_keys[at]);
        Pending& entry = pending[at];
        ListEntry& out = list->entries_.emplace_back(std::move(entry.fields));
        out.title = view(entry.title);
        out.detail = view(entry.detail);
        out.username = view(entry.username);
        out.card_digits = view(entry.card_digits);
        out.urls = span(entry.urls);
        out.passkey_sites = span(entry.passkey_sites);
        out.has_sign_in_provider_ = entry.sign_in_provider.has_value();
        out.sign_in_provider_ =
            entry.sign_in_provider ? view(*entry.sign_in_provider) : std::string_view();
        out.has_site_key_ = entry.site_key.has_value();
        out.site_key_ = entry.site_key ? view(*entry.site_key) : std::string_view();
        out.search_text = view(entry.search_text);
        out.folded_title_size_ = entry.folded_title_size;
        out.sort_key = view(entry.sort_key);
        out.tag_count_ = entry.tags.count;
        for (std::uint32_t i = 0; i < entry.tags.count; ++i) {
            const std::string_view tag = view(refs[entry.tags.first + i]);
            // A tag `work` gives 4 * 31 + 119 * 7 + 107 = 1064, which is slot 40. The empty tag
            // has no end bytes to read and goes to slot 0. A collision only replaces the cached id
            // and costs a map lookup.
            const std::size_t slot =
                tag.empty() ? 0
                            : (tag.size() * 31 + static_cast<unsigned char>(tag.front()) * 7 +
                               static_cast<unsigned char>(tag.back())) %
                                  cache_slots;
            std::uint32_t id = tag_cache[slot];
            if (id == no_tag || distinct[id] != tag) {
                // A new tag gets the next number, which is its index in `distinct`; a known one
                // keeps its id.
                const auto [found, added] =
                    tag_index.try_emplace(tag, static_cast<std::uint32_t>(distinct.size()));
                if (added) {
                    distinct.push_back(tag);
                }
                id = found->second;
                tag_cache[slot] = id;
            }
            list->tag_ids_.push_back(id);
        }
    }

    // Each distinct tag is kept once, beside its folded form; the views are taken once the
    // texts stopped growing.
    std::vector<std::uint32_t> tag_offsets;
    tag_offsets.reserve(distinct.size() * 2 + 1);
    // Offsets are recorded because appending may move the arena. Two tags of 4 bytes whose folded
    // forms are also 4 bytes give 0, 4, 8, 12 and the closing 16. Tag `id` is then text `2 * id`
    // and its folded form `2 * id + 1`.
    for (const std::string_view tag : distinct) {
        tag_offsets.push_back(static_cast<std::uint32_t>(list->tag_arena_.size()));
        list->tag_arena_.append(tag);
        tag_offsets.push_back(static_cast<std::uint32_t>(list->tag_arena_.size()));
        append_folded(list->tag_arena_, tag);
        if (list->tag_arena_.size() > max_entry_text_bytes) {
            return std::unexpected(EntryListError::TooLarge);
        }
    }
    tag_offsets.push_back(static_cast<std::uint32_t>(list->tag_arena_.size()));
    const std::string_view tag_texts = list->tag_arena_.view();
    list->tag_texts_.reserve(distinct.size() * 2);
    for (std::size_t i = 0; i + 1 < tag_offsets.size(); ++i) {
        list->tag_texts_.push_back(
            tag_texts.substr(tag_offsets[i], tag_offsets[i + 1] - tag_offsets[i]));
    }
    std::size_t tag_at = 0;
    // Ids were pushed entry by entry in list order, so a running sum of the counts finds where
    // each entry's ids start. The pointers are taken now that neither vector grows any more.
    for (ListEntry& entry : list->entries_) {
        entry.tag_texts_ = list->tag_texts_.data();
        entry.tag_ids_ = list->tag_ids_.data() + tag_at;
        tag_at += entry.tag_count_;
    }

    if (sort) {
        // Lay the search texts out in list order, so that a filter pass reads them one after
        // another rather than jumping through the arena in the order they were added.
        vault::SecretString ordered;
        // The entries take views into `ordered` while it is still being filled, so it must not
        // reallocate. The old arena's size is enough, as each search text was added to it
        // separately. The move below must hand the buffer over as it is, because the views already
        // point there.
        ordered.reserve(list->search_arena_.size());
        for (ListEntry& entry : list->entries_) {
            const std::size_t offset = ordered.size();
            ordered.append(entry.search_text);
            entry.search_text = std::string_view(ordered.data() + offset, entry.search_text.size());
        }
        list->search_arena_ = std::move(ordered);
    }
    // Must follow the new layout of the search arena, since the keys store offsets into it.
    list->fill_search_keys();
    list->fill_score_keys();
    list->index_.build(list->entries_);
    return std::shared_ptr<const EntryList>(std::move(list));
}

namespace {

// Where one block of text moved: views inside [from, from + size] point into `to` at the same
// distance.
struct TextMove {
    const char* from = nullptr;
    std::size_t size = 0;
    const char* to = nullptr;
};

// Finds the block `text` lies in and returns the same bytes in the new block: a text 12 bytes into
// `from` ends up 12 bytes into `to`. A null view or one outside the blocks comes back unchanged.
// The end is inclusive, so an empty view at the very end moves too.
std::string_view moved(std::string_view text, std::span<const TextMove> moves) {
    // The views may point into unrelated buffers, where the built-in pointer comparison has no
    // specified result; `std::less_equal` gives a total order.
    const std::less_equal<const char*> at_most;
    for (const TextMove& move : moves) {
        if (text.data() != nullptr && at_most(move.from, text.data()) &&
            at_most(text.data() + text.size(), move.from + move.size)) {
            return {move.to + (text.data() - move.from), text.size()};
        }
    }
    return text;
}

// The same for a span of views: its index in `from` plus `shift` is its index in `to`. A span
// starting at 3 with a shift of 40 starts at 43. A null span or one outside `from` is returned as
// it is.
template <typename T>
std::span<const T> moved_span(std::span<const T> span, const std::vector<T>& from,
                              const std::vector<T>& to, std::size_t shift = 0) {
    const std::less_equal<const T*> at_most;
    if (span.data() == nullptr || !at_most(from.data(), span.data()) ||
        !at_most(span.data() + span.size(), from.data() + from.size())) {
        return span;
    }
    return std::span<const T>(to).subspan(
        shift + static_cast<std::size_t>(span.data() - from.data()), span.size());
}

// The bytes of the texts one entry views apart from its tags, which the tag dictionary holds.
std::size_t entry_text_bytes(const ListEntry& entry) {
    std::size_t bytes = entry.title.size() + entry.detail.size() + entry.username.size() +
                        entry.card_digits.size() + entry.search_text.size() + entry.sort_key.size();
    for (const std::span<const std::string_view> texts : {entry.urls, entry.passkey_sites}) {
        for (const std::string_view text : texts) {
            bytes += text.size();
        }
    }
    bytes += entry.sign_in_provider().value_or(std::string_view()).size();
    bytes += entry.site_key().value_or(std::string_view()).size();
    return bytes;
}

}  // namespace

// Keeps a pointer to `previous`, and the copied entries still view its buffers, so `previous` must
// outlive the patch until `finish` has run.
EntryListPatch::EntryListPatch(const EntryList& previous)
    : previous_(&previous),
      entries_(previous.entries_.begin(), previous.entries_.end()),
      replaced_(previous.entries_.size(), false) {}

EntryListPatch::~EntryListPatch() = default;

// Replaces one entry if the list's order and tags stay as they are. False means nothing was
// changed: the index is out of range or already replaced, the texts are too large, or the sort key
// or tags differ, in which case the list has to be built anew.
bool EntryListPatch::replace(std::size_t index, const ListEntry& fields, const EntryTexts& texts) {
    if (index >= entries_.size() || replaced_[index]) {
        return false;
    }
    // A list of one entry gives the new texts the same derived values as a full build would.
    EntryListBuilder builder;
    (void)builder.add(fields, texts);
    auto one = builder.finish(false);
    if (!one) {
        return false;
    }
    const ListEntry& now = (**one)[0];
    const ListEntry& before = (*previous_)[index];
    // With an equal sort key the entry keeps its place, and with the same tags in the same order
    // the tag dictionary and ids can be taken over.
    if (now.sort_key != before.sort_key || !std::ranges::equal(now.tags(), before.tags())) {
        return false;
    }
    entries_[index] = now;
    replaced_[index] = true;
    // The one-entry list is kept because `entries_[index]` views its buffers until `finish` copies
    // them.
    replacements_.push_back({static_cast<std::uint32_t>(index), std::move(*one)});
    return true;
}

// Copies the earlier buffers, appends those of the replacements and then moves each view. Nothing
// has been consumed if it fails with TooLarge.
std::expected<std::shared_ptr<const EntryList>, EntryListError> EntryListPatch::finish() {
    const EntryList& previous = *previous_;
    std::size_t text_bytes = previous.arena_.size();
    std::size_t search_bytes = previous.search_arena_.size();
    std::size_t views = previous.views_.size();
    std::size_t dead = previous.dead_bytes_;
    for (const Replacement& replacement : replacements_) {
        text_bytes += replacement.texts->arena_.size();
        search_bytes += replacement.texts->search_arena_.size();
        views += replacement.texts->views_.size();
        // The replaced entry's old texts are still copied with the arena but no longer viewed. The
        // count adds up from patch to patch and shows how much of the buffers is waste.
        dead += entry_text_bytes(previous[replacement.index]);
    }
    if (text_bytes > max_entry_text_bytes || search_bytes > max_entry_text_bytes) {
        return std::unexpected(EntryListError::TooLarge);
    }
    auto list = std::make_shared<EntryList>();
    // Exact sizes are reserved up front because the move tables below hold pointers into these
    // arenas while more text is appended.
    list->arena_.reserve(text_bytes);
    list->search_arena_.reserve(search_bytes);
    list->arena_.append(previous.arena_.view());
    list->search_arena_.append(previous.search_arena_.view());
    list->tag_arena_ = vault::SecretString(previous.tag_arena_.view());
    const std::array<TextMove, 3> kept{
        TextMove{previous.arena_.data(), previous.arena_.size(), list->arena_.data()},
        TextMove{previous.search_arena_.data(), previous.search_arena_.size(),
                 list->search_arena_.data()},
        TextMove{previous.tag_arena_.data(), previous.tag_arena_.size(), list->tag_arena_.data()}};
    // Each replacement's texts and views follow the kept ones.
    std::vector<std::array<TextMove, 2>> added;
    std::vector<std::size_t> views_at;
    added.reserve(replacements_.size());
    views_at.reserve(replacements_.size());
    list->views_.reserve(views);
    for (const std::string_view text : previous.views_) {
        list->views_.push_back(moved(text, kept));
    }
    for (const Replacement& replacement : replacements_) {
        const EntryList& texts = *replacement.texts;
        // The target is the current end of each arena, so this must be read before the append.
        // With 1000 bytes kept and replacements of 60 and 40 bytes, the first goes to 1000 and the
        // second to 1060.
        const std::array<TextMove, 2> moves{
            TextMove{texts.arena_.data(), texts.arena_.size(),
                     list->arena_.data() + list->arena_.size()},
            TextMove{texts.search_arena_.data(), texts.search_arena_.size(),
                     list->search_arena_.data() + list->search_arena_.size()}};
        list->arena_.append(texts.arena_.view());
        list->search_arena_.append(texts.search_arena_.view());
        added.push_back(moves);
        // Where this replacement's views begin in the joint vector; it becomes the `shift` for its
        // spans.
        views_at.push_back(list->views_.size());
        for (const std::string_view text : texts.views_) {
            list->views_.push_back(moved(text, moves));
        }
    }
    // The replacements' own tag ids are ignored, as they number the tags of a one-entry list.
    list->tag_ids_ = previous.tag_ids_;
    list->tag_texts_.reserve(previous.tag_texts_.size());
    for (const std::string_view tag : previous.tag_texts_) {
        list->tag_texts_.push_back(moved(tag, kept));
    }

    const auto move_texts = [](ListEntry& entry, std::span<const TextMove> moves) {
        for (std::string_view* text :
             {&entry.title, &entry.detail, &entry.username, &entry.card_digits, &entry.search_text,
              &entry.sort_key, &entry.site_key_, &entry.sign_in_provider_}) {
            *text = moved(*text, moves);
        }
    };
    // The tags of a replaced entry are the ones it had, so are their ids.
    const auto move_tags = [&list, &previous](ListEntry& entry, std::size_t index) {
        entry.tag_texts_ = list->tag_texts_.data();
        entry.tag_ids_ =
            list->tag_ids_.data() + (previous[index].tag_ids_ - previous.tag_ids_.data());
        entry.tag_count_ = previous[index].tag_count_;
    };
    list->entries_ = std::move(entries_);
    list->score_keys_ = previous.score_keys_;
    // Replaced entries are skipped because they view their one-entry lists, not the previous
    // buffers; the second loop moves them with their own tables.
    for (std::size_t i = 0; i < list->entries_.size(); ++i) {
        if (replaced_[i]) {
            continue;
        }
        ListEntry& entry = list->entries_[i];
        move_texts(entry, kept);
        for (std::span<const std::string_view>* span : {&entry.urls, &entry.passkey_sites}) {
            *span = moved_span(*span, previous.views_, list->views_);
        }
        move_tags(entry, i);
    }
    for (std::size_t r = 0; r < replacements_.size(); ++r) {
        const Replacement& replacement = replacements_[r];
        ListEntry& entry = list->entries_[replacement.index];
        // A replacement list holds a single entry, so its key is at 0.
        list->score_keys_[replacement.index] = replacement.texts->score_keys_[0];
        move_texts(entry, added[r]);
        for (std::span<const std::string_view>* span : {&entry.urls, &entry.passkey_sites}) {
            *span = moved_span(*span, replacement.texts->views_, list->views_, views_at[r]);
        }
        move_tags(entry, replacement.index);
    }
    list->fill_search_keys();
    list->fill_score_keys();
    // Copied rather than built: entries keep their positions, and a replacement is expected to
    // carry the id of the entry it replaces.
    list->index_ = previous.index_;
    list->dead_bytes_ = dead;
    // The one-entry lists may go only now, after all views into them have been moved.
    replacements_.clear();
    replaced_.clear();
    return std::shared_ptr<const EntryList>(std::move(list));
}

}  // namespace vorlamen::command
