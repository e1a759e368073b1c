#pragma once

// The immutable result of a reload: the entries, one wiping arena that every entry text views,
// the tag dictionary and the id index. Held by `std::shared_ptr<const EntryList>` and shared by
// the window, its rebuild results and any view that needs the list; the arena is wiped when the
// last holder lets go.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "command/entries/id_index.h"
#include "command/entries/list_entry.h"
#include "command/list_math/letter_pairs.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command {

// Texts are viewed through 32-bit offsets: a list whose texts pass this many bytes (shown texts
// or search texts) is refused.
inline constexpr std::size_t max_entry_text_bytes = 0xFFFF'FFFF;

enum class EntryListError : std::uint8_t {
    // The texts passed `max_entry_text_bytes`.
    TooLarge = 0,
};

// What the filter reads of every entry, kept together apart from the entries so that a pass
// over all of them touches 16 bytes and the entry's search text, which lie one after another.
struct SearchKey {
    enum Flag : std::uint8_t {
        Archived = 1,
        Trashed = 2,
        Mine = 4,
        InSpace = 8,
        SharedWithMe = 16,
        Shared = 32,
        // The entry carries tags.
        Tagged = 64,
        Favorite = 128,
    };
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t title_size = 0;
    std::uint8_t flags = 0;
    std::uint8_t kind = 0;
};

// What the code-link and suggestion scores read of every entry, kept together apart from the
// entries so that most logins are scored without a look at the entry itself.
struct ScoreKey {
    enum Flag : std::uint16_t {
        // The scope flags, as in `SearchKey`, in the low byte.
        Archived = SearchKey::Archived,
        Trashed = SearchKey::Trashed,
        Mine = SearchKey::Mine,
        InSpace = SearchKey::InSpace,
        SharedWithMe = SearchKey::SharedWithMe,
        Shared = SearchKey::Shared,
        // A login that may be edited.
        EditableLogin = 64,
        // Every address is ASCII in lower case without NUL, "%", tab or line breaks: it reads
        // the same lowered and parsed.
        PlainLowerUrls = 128,
        Favorite = 256,
        // An item of the account's own kind (5), never suggested.
        AccountItem = 512,
    };
    // The user name's bytes held in `name`, or `long_name`.
    static constexpr std::size_t name_bytes = 9;
    static constexpr std::uint8_t long_name = 0xFF;

    // `letter_pairs` of the addresses and, folded (`fold_pairs`), of the title.
    std::uint64_t site_pairs = any_letter_pairs;
    std::uint32_t title_pairs = ~std::uint32_t{0};
    std::uint16_t flags = 0;
    // The user name trimmed and in ASCII lower case, up to `name_bytes` (the rest zero); a longer
    // one is `long_name` in `name_size` and its `name_key` in the first four bytes of `name`.
    std::uint8_t name_size = 0;
    std::array<char, name_bytes> name{};

    friend bool operator==(const ScoreKey&, const ScoreKey&) = default;
};

// A pass over every entry reads one of these: keep it small.
static_assert(sizeof(ScoreKey) == 24);

class EntryList {
  public:
    EntryList() = default;
    ~EntryList();
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;

    [[nodiscard]] std::span<const ListEntry> entries() const noexcept { return entries_; }
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
    [[nodiscard]] const ListEntry& operator[](std::size_t index) const noexcept {
        return entries_[index];
    }
    // The index of the entry with `id`, or none.
    [[nodiscard]] std::optional<std::size_t> index_of(const vault::ItemId& id) const;

    // The distinct tags (compared byte for byte), in order of first use, and each one folded.
    [[nodiscard]] std::size_t tag_count() const noexcept { return tag_texts_.size() / 2; }
    [[nodiscard]] std::string_view tag(std::uint32_t id) const noexcept {
        return TagDictionaryText{tag_texts_.data(), false}(id);
    }
    [[nodiscard]] std::string_view folded_tag(std::uint32_t id) const noexcept {
        return TagDictionaryText{tag_texts_.data(), true}(id);
    }

    // By entry index; `search_text` of entry i is `search_texts().substr(keys[i].offset, ...)`.
    [[nodiscard]] std::span<const SearchKey> search_keys() const noexcept { return keys_; }
    [[nodiscard]] std::string_view search_texts() const noexcept { return search_arena_.view(); }
    // By entry index.
    [[nodiscard]] std::span<const ScoreKey> score_keys() const noexcept { return score_keys_; }

    // The bytes of every text the entries view.
    [[nodiscard]] std::size_t text_bytes() const noexcept {
        return arena_.size() + search_arena_.size() + tag_arena_.size();
    }
    // The bytes of the search index beside the texts: tag ids, views and the id index.
    [[nodiscard]] std::size_t index_bytes() const noexcept;
    // The bytes of `text_bytes` that no entry views any more: the old texts of entries a patch
    // replaced. A full build has none.
    [[nodiscard]] std::size_t dead_bytes() const noexcept { return dead_bytes_; }

  private:
    friend class EntryListBuilder;
    friend class EntryListPatch;

    // Fills `keys_` from the entries, whose search texts lie in `search_arena_`.
    void fill_search_keys();
    // Sets the flags of `score_keys_`, which hold the entries' text keys in list order, from
    // the entries' fields.
    void fill_score_keys();

    vault::SecretString arena_;
    vault::SecretString search_arena_;
    // Each distinct tag and its folded form, one after the other.
    vault::SecretString tag_arena_;
    std::vector<ListEntry> entries_;
    std::vector<SearchKey> keys_;
    // Wiped with the list: the keys hold the starts of user names.
    std::vector<ScoreKey> score_keys_;
    std::vector<std::string_view> views_;
    std::vector<std::uint32_t> tag_ids_;
    // By tag id: the tag at twice the id, its folded form after it.
    std::vector<std::string_view> tag_texts_;
    IdIndex index_;
    std::size_t dead_bytes_ = 0;
};

// The texts of one entry as the reload reads them from its item; the builder copies and folds
// them. Views only: the caller's buffers may go once `add` returns.
struct EntryTexts {
    std::string_view title;
    // Not searched when the entry's `detail_concealed` is set.
    std::string_view detail;
    std::string_view username;
    std::string_view card_digits;
    std::span<const std::string_view> urls;
    std::span<const std::string_view> passkey_sites;
    std::span<const std::string_view> tags;
    std::optional<std::string_view> sign_in_provider;
    std::optional<std::string_view> site_key;
    // The title lower-cased; absent to compute it here.
    std::optional<std::string_view> sort_key;
};

// The score key of an entry with these texts; the flags of its fields are set by the list.
[[nodiscard]] ScoreKey score_key_of(const EntryTexts& texts);

// Appends the search text of an entry with these texts to `out`: its folded title, then each
// of its other searched texts folded after a space. The result is the folded title's size.
std::size_t append_search_text(const EntryTexts& texts, bool detail_concealed,
                               vault::SecretString& out);

class EntryListBuilder {
  public:
    EntryListBuilder();
    ~EntryListBuilder();
    EntryListBuilder(const EntryListBuilder&) = delete;
    EntryListBuilder& operator=(const EntryListBuilder&) = delete;

    // Room for `entries`, `text_bytes` of shown texts and `search_bytes` of search texts.
    void reserve(std::size_t entries, std::size_t text_bytes, std::size_t search_bytes = 0);
    // Adds an entry: every field but the texts from `fields`, the texts from `texts`, folded
    // once here. The result is the entry's fields, which the caller may still change until the
    // next `add` or `add_copy` (the texts are set by `finish`).
    ListEntry& add(const ListEntry& fields, const EntryTexts& texts);
    // As `add`, with what it works out from the texts alone worked out ahead (on another
    // thread): `key` their `score_key_of`, `search_text` their `append_search_text` and
    // `folded_title_size` its result.
    ListEntry& add(const ListEntry& fields, const EntryTexts& texts, const ScoreKey& key,
                   std::string_view search_text, std::size_t folded_title_size);
    // Adds an entry whose texts, folded keys, score keys and site key are copied from entry
    // `index` of `previous` (another list, which must stay alive until this returns); the other
    // fields from `fields`. Nothing is folded again. With `sorted`, `previous` is a sorted list
    // and a sorting `finish` starts from its order.
    // The result is as for `add`.
    ListEntry& add_copy(const ListEntry& fields, const EntryList& previous, std::uint32_t index,
                        bool sorted = false);

    // The list, in the order added or, with `sort`, stably by each entry's sort key. TooLarge
    // when the texts passed `max_entry_text_bytes` (nothing is returned). With `positions`, the
    // list index of each entry in the order added is written there. The builder is empty
    // afterwards.
    [[nodiscard]] std::expected<std::shared_ptr<const EntryList>, EntryListError> finish(
        bool sort, std::vector<std::uint32_t>* positions = nullptr);

  private:
    struct Pending;
    // Where a text was put: the list's shown or search texts, or the tags this builder keeps
    // until the tag dictionary is made.
    enum class Store : std::uint8_t { Shown, Search, Tags };
    struct Ref {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        Store store = Store::Shown;
    };
    struct Range {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    Ref put(std::string_view text, Store store = Store::Shown);
    // The pending entry with all but its search text.
    Pending& add_shown(const ListEntry& fields, const EntryTexts& texts, const ScoreKey& key);
    template <typename Texts>
    Range put_list(const Texts& texts, Store store);
    template <typename View>
    static void sort_order(const std::vector<Pending>& pending, const View& view,
                           std::vector<std::uint32_t>& order);

    std::shared_ptr<EntryList> list_;
    std::vector<Pending> pending_;
    // Each pending entry's score key, kept apart so that its growth wipes what it leaves.
    std::vector<ScoreKey> pending_keys_;
    std::vector<Ref> view_refs_;
    vault::SecretString tag_scratch_;
    bool too_large_ = false;
};

// A list made from another one, in the same order and with the same ids: every entry keeps its
// texts, folded keys and tag ids unless replaced, and its other fields may change. It copies the
// previous list's storage in a few runs instead of adding each entry again, so it pays when few
// entries changed. The texts a replacement drops stay in the copied arena (`dead_bytes`) until
// the next full build.
class EntryListPatch {
  public:
    // `previous` must stay alive until `finish` returns.
    explicit EntryListPatch(const EntryList& previous);
    ~EntryListPatch();
    EntryListPatch(const EntryListPatch&) = delete;
    EntryListPatch& operator=(const EntryListPatch&) = delete;

    // Entry `index`'s fields, which the caller may change until `finish`; its texts, folded keys
    // and tag ids are not the caller's to change.
    [[nodiscard]] ListEntry& fields(std::size_t index) { return entries_[index]; }
    // Gives entry `index` the fields of `fields` and new texts, folded here. False, with nothing
    // changed, when the entry was replaced already or when its sort key or its tags would differ
    // from the present ones: its place in the order or the tag dictionary would change.
    [[nodiscard]] bool replace(std::size_t index, const ListEntry& fields, const EntryTexts& texts);

    // The list. TooLarge when the texts passed `max_entry_text_bytes` (nothing is returned).
    // The patch is spent afterwards.
    [[nodiscard]] std::expected<std::shared_ptr<const EntryList>, EntryListError> finish();

  private:
    struct Replacement {
        std::uint32_t index = 0;
        // A list of the one entry, whose storage `finish` copies in.
        std::shared_ptr<const EntryList> texts;
    };
    const EntryList* previous_;
    std::vector<ListEntry> entries_;
    std::vector<bool> replaced_;
    std::vector<Replacement> replacements_;
};

}  // namespace vorlamen::command
