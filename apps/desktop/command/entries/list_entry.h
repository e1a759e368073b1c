#pragma once

// One item of the command window's list, as the reload builds it. Every text views the wiping
// arena of the `EntryList` that holds the entry, so an entry lives exactly as long as its list
// and is never edited in place.

#include <cstdint>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>

#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"

namespace vorlamen::command {

// The list scope, kept in the window's `scope`. Never renumber: menus store it.
enum class ListScope : std::uint8_t {
    All = 0,
    Mine = 1,
    SharedWithMe = 2,
    SharedByMe = 3,
    OneSpace = 4,
    Archived = 5,
    Trash = 6,
};

// The item details' field codes an entry's main action copies.
inline constexpr std::uint8_t field_username = 0;
inline constexpr std::uint8_t field_password = 1;
inline constexpr std::uint8_t field_card_number = 5;
inline constexpr std::uint8_t field_full_name = 9;
inline constexpr std::uint8_t field_api_secret = 21;
inline constexpr std::uint8_t field_account_code = 25;
inline constexpr std::uint8_t field_network_name = 26;
inline constexpr std::uint8_t field_note = 34;

// No kind: the kind filter's "none chosen" and a card of no known brand.
inline constexpr std::uint8_t no_kind = 255;
inline constexpr std::uint8_t no_card_brand = 255;

// A site icon's image, decoded only where a row draws it. Shared across reloads while its site,
// fetch time, format and bytes stay, so the drawing side keeps its decoded copy.
struct IconImage {
    enum class Format : std::uint8_t { Png, Jpeg, Webp, Svg };
    Format format = Format::Png;
    vault::Bytes bytes;
};

// The tags of an entry, read through the list's tag dictionary by their ids.
struct TagDictionaryText {
    // Each tag's text at twice its id; `folded` reads the folded text beside it.
    const std::string_view* dictionary = nullptr;
    bool folded = false;
    [[nodiscard]] std::string_view operator()(std::uint32_t id) const noexcept {
        return dictionary[2 * static_cast<std::size_t>(id) + (folded ? 1 : 0)];
    }
};
using TagTexts = std::ranges::transform_view<std::span<const std::uint32_t>, TagDictionaryText>;

class EntryListBuilder;
class EntryListPatch;

// The fields are laid out to leave little padding between them. The texts only the list builder
// sets are private and read through the accessors below.
struct ListEntry {
    vault::ItemId id{};
    std::optional<std::int64_t> trashed_at{};
    std::int64_t updated_at = 0;
    vault::IdBytes space_id{};
    // A login that holds a time-based one-time code.
    bool time_based_code = false;
    // Owned by the account itself, or never synced.
    bool mine = false;
    bool in_space = false;
    // Owned by another person and granted to the account personally.
    bool shared_with_me = false;
    // Not owned by a space, and its access count is above 1.
    bool shared = false;
    bool archived = false;
    bool trashed = false;
    bool owner_deleted = false;
    bool can_manage = false;
    bool can_edit = false;
    bool favorite = false;
    bool detail_monospace = false;
    // The detail is a mask of the value (a person's tax id): kept out of search and highlights.
    bool detail_concealed = false;
    std::uint8_t kind = 0;
    std::uint8_t card_brand = no_card_brand;
    std::uint8_t main_field = field_username;

  private:
    friend class EntryListBuilder;
    friend class EntryListPatch;
    bool has_site_key_ = false;
    bool has_sign_in_provider_ = false;
    std::uint32_t folded_title_size_ = 0;

  public:
    std::string_view username{};

    std::string_view title{};
    // The row's second line. A person's tax id shows as dots, which no search reaches.
    std::string_view detail{};
    std::string_view card_digits{};
    std::span<const std::string_view> urls{};
    std::span<const std::string_view> passkey_sites{};
    // The folded title, detail (unless concealed), card digits, tags and addresses, joined by
    // single spaces.
    std::string_view search_text{};
    // The title lower-cased with full Unicode rules: the list's order.
    std::string_view sort_key{};
    std::shared_ptr<const IconImage> icon{};

    // The folded title; the prefix of `search_text`.
    [[nodiscard]] std::string_view folded_title() const noexcept {
        return search_text.substr(0, folded_title_size_);
    }
    // The first non-blank address's https origin key, parsed once at the reload.
    [[nodiscard]] std::optional<std::string_view> site_key() const noexcept {
        return has_site_key_ ? std::optional<std::string_view>(site_key_) : std::nullopt;
    }
    // The display name of the provider a login signs in through, possibly empty; none when it
    // records no such sign-in.
    [[nodiscard]] std::optional<std::string_view> sign_in_provider() const noexcept {
        return has_sign_in_provider_ ? std::optional<std::string_view>(sign_in_provider_)
                                     : std::nullopt;
    }
    // Each tag's id in the list's tag dictionary.
    [[nodiscard]] std::span<const std::uint32_t> tag_ids() const noexcept {
        return {tag_ids_, tag_count_};
    }
    // The tags, and each one folded, in the order of `tag_ids`.
    [[nodiscard]] TagTexts tags() const noexcept {
        return TagTexts(tag_ids(), TagDictionaryText{tag_texts_, false});
    }
    [[nodiscard]] TagTexts folded_tags() const noexcept {
        return TagTexts(tag_ids(), TagDictionaryText{tag_texts_, true});
    }

  private:
    std::string_view site_key_{};
    std::string_view sign_in_provider_{};
    // The list's tag dictionary and this entry's tag ids in it.
    const std::string_view* tag_texts_ = nullptr;
    const std::uint32_t* tag_ids_ = nullptr;
    std::uint32_t tag_count_ = 0;
};

// A space the account can use, as the scope menu and the section titles name it.
struct SpaceRef {
    std::string name;
    vault::IdBytes id{};
    friend bool operator==(const SpaceRef&, const SpaceRef&) = default;
};

// An item another person shared with the account that was not announced yet.
struct ReceivedNotice {
    std::string sharer_email;
    vault::SecretString title;
    vault::ItemId item_id;
    // 0 view, 1 edit, 2 manage.
    std::uint8_t level = 0;
    friend bool operator==(const ReceivedNotice&, const ReceivedNotice&) = default;
};

}  // namespace vorlamen::command
