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

struct EntryListBuilder::Pending {
    ListEntry fields;
    Ref title;
    Ref detail;
    Ref username;
    Ref card_digits;
    Range urls;
    Range passkey_sites;
    Range tags;
    Range folded_tags;
    std::optional<Ref> sign_in_provider;
    std::optional<Ref> site_key;
    std::uint32_t folded_title_size = 0;
    Ref search_text;
    Ref sort_key;
    // Copied from a sorted list at this index.
    std::optional<std::uint32_t> previous_index;
};

namespace {

// Zeroes `keys` so that the compiler keeps the writes: the keys hold the starts of user names.
void wipe(std::span<ScoreKey> keys) noexcept {
    if (keys.empty()) {
        return;
    }
    std::memset(static_cast<void*>(keys.data()), 0, keys.size_bytes());
    asm volatile("" : : "r"(keys.data()) : "memory");
}

// Appends `key`, wiping the block a growth leaves behind.
void push_wiped(std::vector<ScoreKey>& keys, const ScoreKey& key) {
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

std::size_t EntryList::index_bytes() const noexcept {
    return views_.capacity() * sizeof(std::string_view) + keys_.capacity() * sizeof(SearchKey) +
           score_keys_.capacity() * sizeof(ScoreKey) + tag_ids_.capacity() * sizeof(std::uint32_t) +
           (tags_.capacity() + folded_tags_.capacity()) * sizeof(std::string_view) + index_.bytes();
}

void EntryList::fill_search_keys() {
    const std::string_view sorted_search = search_arena_.view();
    keys_.clear();
    keys_.reserve(entries_.size());
    for (const ListEntry& entry : entries_) {
        SearchKey key;
        key.offset = static_cast<std::uint32_t>(entry.search_text.data() - sorted_search.data());
        key.size = static_cast<std::uint32_t>(entry.search_text.size());
        key.title_size = static_cast<std::uint32_t>(entry.folded_title.size());
        key.kind = entry.kind;
        key.flags = static_cast<std::uint8_t>(
            (entry.archived ? SearchKey::Archived : 0) | (entry.trashed ? SearchKey::Trashed : 0) |
            (entry.mine ? SearchKey::Mine : 0) | (entry.in_space ? SearchKey::InSpace : 0) |
            (entry.shared_with_me ? SearchKey::SharedWithMe : 0) |
            (entry.shared ? SearchKey::Shared : 0) | (entry.tags.empty() ? 0 : SearchKey::Tagged) |
            (entry.favorite ? SearchKey::Favorite : 0));
        keys_.push_back(key);
    }
}

void EntryList::fill_score_keys() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ListEntry& entry = entries_[i];
        ScoreKey& key = score_keys_[i];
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

// The keys worked out from an entry's texts; the flags of its fields are set by the list.
ScoreKey text_score_key(const EntryTexts& texts) {
    ScoreKey key;
    key.site_pairs = letter_pairs(texts.urls);
    key.title_pairs = fold_pairs(letter_pairs(texts.title));
    key.flags = plain_lower(texts.urls) ? ScoreKey::PlainLowerUrls : 0;
    const std::string_view name = vault::trim(texts.username);
    if (name.size() <= key.name.size()) {
        key.name_size = static_cast<std::uint8_t>(name.size());
        std::transform(name.begin(), name.end(), key.name.begin(), vault::ascii_lower);
    } else {
        key.name_size = ScoreKey::long_name;
        const std::uint32_t name_key = command::name_key(name);
        std::memcpy(key.name.data(), &name_key, sizeof name_key);
    }
    return key;
}

}  // namespace

EntryListBuilder::EntryListBuilder() : list_(std::make_shared<EntryList>()) {}
EntryListBuilder::~EntryListBuilder() {
    wipe(pending_keys_);
}

void EntryListBuilder::reserve(std::size_t entries, std::size_t text_bytes,
                               std::size_t search_bytes) {
    pending_.reserve(entries);
    pending_keys_.reserve(entries);
    list_->arena_.reserve(text_bytes);
    list_->search_arena_.reserve(search_bytes);
}

EntryListBuilder::Ref EntryListBuilder::put(std::string_view text, bool search) {
    vault::SecretString& arena = search ? list_->search_arena_ : list_->arena_;
    if (arena.size() + text.size() > max_entry_text_bytes) {
        too_large_ = true;
        return {};
    }
    const Ref ref{static_cast<std::uint32_t>(arena.size()), static_cast<std::uint32_t>(text.size()),
                  search};
    arena.append(text);
    return ref;
}

EntryListBuilder::Ref EntryListBuilder::put_folded(std::string_view text) {
    vault::SecretString& arena = list_->search_arena_;
    const std::size_t start = arena.size();
    append_folded(arena, text);
    if (arena.size() > max_entry_text_bytes) {
        too_large_ = true;
        arena.resize(start);
        return {};
    }
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(arena.size() - start),
            true};
}

EntryListBuilder::Range EntryListBuilder::put_list(std::span<const std::string_view> texts,
                                                   bool folded) {
    const Range range{static_cast<std::uint32_t>(view_refs_.size()),
                      static_cast<std::uint32_t>(texts.size())};
    for (const std::string_view text : texts) {
        view_refs_.push_back(folded ? put_folded(text) : put(text));
    }
    return range;
}

ListEntry& EntryListBuilder::add(const ListEntry& fields, const EntryTexts& texts) {
    Pending& entry = pending_.emplace_back();
    entry.fields = fields;
    push_wiped(pending_keys_, text_score_key(texts));
    entry.title = put(texts.title);
    entry.detail = put(texts.detail);
    entry.username = put(texts.username);
    entry.card_digits = put(texts.card_digits);
    entry.urls = put_list(texts.urls, false);
    entry.passkey_sites = put_list(texts.passkey_sites, false);
    entry.tags = put_list(texts.tags, false);
    if (texts.sign_in_provider) {
        entry.sign_in_provider = put(*texts.sign_in_provider);
    }
    if (texts.site_key) {
        entry.site_key = put(*texts.site_key);
    }
    if (texts.sort_key) {
        entry.sort_key = put(*texts.sort_key);
    } else {
        const vault::SecretString lower = vault::to_lower_case(texts.title);
        entry.sort_key = put(lower.view());
    }

    // The search text: the folded title first, so that it is the title's search text as well;
    // the folded tags are viewed inside it.
    const Ref title = put_folded(texts.title);
    entry.folded_title_size = title.size;
    const auto separate = [this] { (void)put(" ", true); };
    if (!fields.detail_concealed && !texts.detail.empty()) {
        separate();
        (void)put_folded(texts.detail);
    }
    if (!texts.card_digits.empty()) {
        separate();
        (void)put_folded(texts.card_digits);
    }
    entry.folded_tags = {static_cast<std::uint32_t>(view_refs_.size()),
                         static_cast<std::uint32_t>(texts.tags.size())};
    for (const std::string_view tag : texts.tags) {
        separate();
        view_refs_.push_back(put_folded(tag));
    }
    for (const std::string_view url : texts.urls) {
        separate();
        (void)put_folded(url);
    }
    entry.search_text = {
        title.offset, static_cast<std::uint32_t>(list_->search_arena_.size() - title.offset), true};
    return entry.fields;
}

ListEntry& EntryListBuilder::add_copy(const ListEntry& fields, const EntryList& from,
                                      std::uint32_t index, bool sorted) {
    const ListEntry& previous = from[index];
    Pending& entry = pending_.emplace_back();
    entry.fields = fields;
    push_wiped(pending_keys_, from.score_keys_[index]);
    if (sorted) {
        entry.previous_index = index;
    }
    entry.title = put(previous.title);
    entry.detail = put(previous.detail);
    entry.username = put(previous.username);
    entry.card_digits = put(previous.card_digits);
    entry.urls = put_list(previous.urls, false);
    entry.passkey_sites = put_list(previous.passkey_sites, false);
    entry.tags = put_list(previous.tags, false);
    if (previous.sign_in_provider) {
        entry.sign_in_provider = put(*previous.sign_in_provider);
    }
    if (previous.site_key) {
        entry.site_key = put(*previous.site_key);
    }
    entry.sort_key = put(previous.sort_key);
    // The folded tags lie inside the search text: copy it whole and view them at the same
    // distances from its start.
    const Ref search = put(previous.search_text, true);
    entry.search_text = search;
    entry.folded_title_size = static_cast<std::uint32_t>(previous.folded_title.size());
    entry.folded_tags = {static_cast<std::uint32_t>(view_refs_.size()),
                         static_cast<std::uint32_t>(previous.folded_tags.size())};
    for (const std::string_view tag : previous.folded_tags) {
        const auto distance = static_cast<std::uint32_t>(tag.data() - previous.search_text.data());
        view_refs_.push_back(
            {search.offset + distance, static_cast<std::uint32_t>(tag.size()), true});
    }
    return entry.fields;
}

namespace {

// A sort key: the key's first eight bytes, read big-endian and padded with zeros, order like the
// key itself as far as they differ, so most comparisons never leave this array.
struct SortKey {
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
            while (next_fresh < fresh.size() && sorts_before(fresh[next_fresh], keys[at])) {
                order.push_back(fresh[next_fresh++].position);
            }
            order.push_back(at);
        }
        for (; next_fresh < fresh.size(); ++next_fresh) {
            order.push_back(fresh[next_fresh].position);
        }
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

template <typename View>
void EntryListBuilder::sort_order(const std::vector<Pending>& pending, const View& view,
                                  std::vector<std::uint32_t>& order) {
    std::vector<SortKey> keys;
    keys.reserve(pending.size());
    for (std::uint32_t i = 0; i < pending.size(); ++i) {
        const std::string_view text = view(pending[i].sort_key);
        SortKey key;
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

std::expected<std::shared_ptr<const EntryList>, EntryListError> EntryListBuilder::finish(
    bool sort, std::vector<std::uint32_t>* positions) {
    std::shared_ptr<EntryList> list = std::exchange(list_, std::make_shared<EntryList>());
    std::vector<Pending> pending = std::exchange(pending_, {});
    std::vector<ScoreKey> pending_keys = std::exchange(pending_keys_, {});
    std::vector<Ref> refs = std::exchange(view_refs_, {});
    struct Wiped {
        std::vector<ScoreKey>& keys;
        ~Wiped() { wipe(keys); }
    } wiped{pending_keys};
    if (std::exchange(too_large_, false)) {
        return std::unexpected(EntryListError::TooLarge);
    }
    const std::string_view arena = list->arena_.view();
    const std::string_view search_arena = list->search_arena_.view();
    const auto view = [arena, search_arena](Ref ref) {
        return (ref.search ? search_arena : arena).substr(ref.offset, ref.size);
    };
    list->views_.reserve(refs.size());
    for (const Ref ref : refs) {
        list->views_.push_back(view(ref));
    }
    const auto span = [&list](Range range) {
        return std::span<const std::string_view>(list->views_).subspan(range.first, range.count);
    };

    std::size_t tag_uses = 0;
    for (const Pending& entry : pending) {
        tag_uses += entry.tags.count;
    }
    list->tag_ids_.reserve(tag_uses);

    std::vector<std::uint32_t> order(pending.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    if (sort) {
        sort_order(pending, view, order);
    }
    if (positions != nullptr) {
        positions->assign(pending.size(), 0);
        for (std::uint32_t i = 0; i < order.size(); ++i) {
            (*positions)[order[i]] = i;
        }
    }
    list->entries_.reserve(pending.size());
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
        out.tags = span(entry.tags);
        out.folded_tags = span(entry.folded_tags);
        out.sign_in_provider.reset();
        if (entry.sign_in_provider) {
            out.sign_in_provider = view(*entry.sign_in_provider);
        }
        out.site_key.reset();
        if (entry.site_key) {
            out.site_key = view(*entry.site_key);
        }
        out.search_text = view(entry.search_text);
        out.folded_title = out.search_text.substr(0, entry.folded_title_size);
        out.sort_key = view(entry.sort_key);
    }

    if (sort) {
        // Lay the search texts out in list order, so that a filter pass reads them one after
        // another rather than jumping through the arena in the order they were added.
        vault::SecretString ordered;
        ordered.reserve(list->search_arena_.size());
        for (ListEntry& entry : list->entries_) {
            const std::size_t offset = ordered.size();
            ordered.append(entry.search_text);
            const std::string_view moved(ordered.data() + offset, entry.search_text.size());
            const auto first =
                static_cast<std::size_t>(entry.folded_tags.data() - list->views_.data());
            for (std::size_t i = 0; i < entry.folded_tags.size(); ++i) {
                std::string_view& tag = list->views_[first + i];
                tag = moved.substr(static_cast<std::size_t>(tag.data() - entry.search_text.data()),
                                   tag.size());
            }
            entry.folded_title = moved.substr(0, entry.folded_title.size());
            entry.search_text = moved;
        }
        list->search_arena_ = std::move(ordered);
    }
    // The tag dictionary, in order of first use over the sorted entries.
    // A small cache by length and end bytes answers most uses before the map: a vault has few
    // distinct tags. A cached id counts only when its tag matches byte for byte.
    std::unordered_map<std::string_view, std::uint32_t> tag_index;
    constexpr std::size_t cache_slots = 256;
    constexpr std::uint32_t no_tag = 0xFFFF'FFFF;
    std::array<std::uint32_t, cache_slots> tag_cache;
    tag_cache.fill(no_tag);
    for (ListEntry& entry : list->entries_) {
        const std::size_t first = list->tag_ids_.size();
        for (std::size_t i = 0; i < entry.tags.size(); ++i) {
            const std::string_view tag = entry.tags[i];
            const std::size_t slot =
                tag.empty() ? 0
                            : (tag.size() * 31 + static_cast<unsigned char>(tag.front()) * 7 +
                               static_cast<unsigned char>(tag.back())) %
                                  cache_slots;
            std::uint32_t id = tag_cache[slot];
            if (id == no_tag || list->tags_[id] != tag) {
                const auto [at, added] =
                    tag_index.try_emplace(tag, static_cast<std::uint32_t>(list->tags_.size()));
                if (added) {
                    list->tags_.push_back(tag);
                    list->folded_tags_.push_back(entry.folded_tags[i]);
                }
                id = at->second;
                tag_cache[slot] = id;
            }
            list->tag_ids_.push_back(id);
        }
        entry.tag_ids =
            std::span<const std::uint32_t>(list->tag_ids_).subspan(first, entry.tags.size());
    }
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

std::string_view moved(std::string_view text, std::span<const TextMove> moves) {
    const std::less_equal<const char*> at_most;
    for (const TextMove& move : moves) {
        if (text.data() != nullptr && at_most(move.from, text.data()) &&
            at_most(text.data() + text.size(), move.from + move.size)) {
            return {move.to + (text.data() - move.from), text.size()};
        }
    }
    return text;
}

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

void move_texts(ListEntry& entry, std::span<const TextMove> moves) {
    for (std::string_view* text : {&entry.title, &entry.detail, &entry.username, &entry.card_digits,
                                   &entry.folded_title, &entry.search_text, &entry.sort_key}) {
        *text = moved(*text, moves);
    }
    if (entry.sign_in_provider) {
        entry.sign_in_provider = moved(*entry.sign_in_provider, moves);
    }
    if (entry.site_key) {
        entry.site_key = moved(*entry.site_key, moves);
    }
}

// The bytes of the texts one entry views.
std::size_t entry_text_bytes(const ListEntry& entry) {
    std::size_t bytes = entry.title.size() + entry.detail.size() + entry.username.size() +
                        entry.card_digits.size() + entry.search_text.size() + entry.sort_key.size();
    for (const std::span<const std::string_view> texts :
         {entry.urls, entry.passkey_sites, entry.tags}) {
        for (const std::string_view text : texts) {
            bytes += text.size();
        }
    }
    bytes += entry.sign_in_provider ? entry.sign_in_provider->size() : 0;
    bytes += entry.site_key ? entry.site_key->size() : 0;
    return bytes;
}

bool same_texts(std::span<const std::string_view> a, std::span<const std::string_view> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

EntryListPatch::EntryListPatch(const EntryList& previous)
    : previous_(&previous),
      entries_(previous.entries_.begin(), previous.entries_.end()),
      replaced_(previous.entries_.size(), false) {}

EntryListPatch::~EntryListPatch() = default;

bool EntryListPatch::replace(std::size_t index, const ListEntry& fields, const EntryTexts& texts) {
    if (index >= entries_.size() || replaced_[index]) {
        return false;
    }
    EntryListBuilder builder;
    (void)builder.add(fields, texts);
    auto one = builder.finish(false);
    if (!one) {
        return false;
    }
    const ListEntry& now = (**one)[0];
    const ListEntry& before = (*previous_)[index];
    if (now.sort_key != before.sort_key || !same_texts(now.tags, before.tags)) {
        return false;
    }
    entries_[index] = now;
    replaced_[index] = true;
    replacements_.push_back({static_cast<std::uint32_t>(index), std::move(*one)});
    return true;
}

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
        dead += entry_text_bytes(previous[replacement.index]);
    }
    if (text_bytes > max_entry_text_bytes || search_bytes > max_entry_text_bytes) {
        return std::unexpected(EntryListError::TooLarge);
    }
    auto list = std::make_shared<EntryList>();
    list->arena_.reserve(text_bytes);
    list->search_arena_.reserve(search_bytes);
    list->arena_.append(previous.arena_.view());
    list->search_arena_.append(previous.search_arena_.view());
    const std::array<TextMove, 2> kept{
        TextMove{previous.arena_.data(), previous.arena_.size(), list->arena_.data()},
        TextMove{previous.search_arena_.data(), previous.search_arena_.size(),
                 list->search_arena_.data()}};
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
        const std::array<TextMove, 2> moves{
            TextMove{texts.arena_.data(), texts.arena_.size(),
                     list->arena_.data() + list->arena_.size()},
            TextMove{texts.search_arena_.data(), texts.search_arena_.size(),
                     list->search_arena_.data() + list->search_arena_.size()}};
        list->arena_.append(texts.arena_.view());
        list->search_arena_.append(texts.search_arena_.view());
        added.push_back(moves);
        views_at.push_back(list->views_.size());
        for (const std::string_view text : texts.views_) {
            list->views_.push_back(moved(text, moves));
        }
    }
    list->tag_ids_ = previous.tag_ids_;
    list->tags_.reserve(previous.tags_.size());
    list->folded_tags_.reserve(previous.folded_tags_.size());
    for (const std::string_view tag : previous.tags_) {
        list->tags_.push_back(moved(tag, kept));
    }
    for (const std::string_view tag : previous.folded_tags_) {
        list->folded_tags_.push_back(moved(tag, kept));
    }

    list->entries_ = std::move(entries_);
    list->score_keys_ = previous.score_keys_;
    for (std::size_t i = 0; i < list->entries_.size(); ++i) {
        if (replaced_[i]) {
            continue;
        }
        ListEntry& entry = list->entries_[i];
        move_texts(entry, kept);
        for (std::span<const std::string_view>* span :
             {&entry.urls, &entry.passkey_sites, &entry.tags, &entry.folded_tags}) {
            *span = moved_span(*span, previous.views_, list->views_);
        }
        entry.tag_ids = moved_span(entry.tag_ids, previous.tag_ids_, list->tag_ids_);
    }
    for (std::size_t r = 0; r < replacements_.size(); ++r) {
        const Replacement& replacement = replacements_[r];
        ListEntry& entry = list->entries_[replacement.index];
        list->score_keys_[replacement.index] = replacement.texts->score_keys_[0];
        move_texts(entry, added[r]);
        for (std::span<const std::string_view>* span :
             {&entry.urls, &entry.passkey_sites, &entry.tags, &entry.folded_tags}) {
            *span = moved_span(*span, replacement.texts->views_, list->views_, views_at[r]);
        }
        // The tags are the same, so are their ids.
        entry.tag_ids =
            moved_span(previous[replacement.index].tag_ids, previous.tag_ids_, list->tag_ids_);
    }
    list->fill_search_keys();
    list->fill_score_keys();
    list->index_ = previous.index_;
    list->dead_bytes_ = dead;
    replacements_.clear();
    replaced_.clear();
    return std::shared_ptr<const EntryList>(std::move(list));
}

}  // namespace vorlamen::command
