#pragma once

// Which entries matter to what the user is doing outside the window: the home list's
// suggestions for the page in front (by site and use), the entries of a page request and the
// logins that may take a waiting code link, by their scores.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "command/entries/filter.h"
#include "command/entries/sections.h"
#include "sync/account/usage_counters.h"
#include "vault/store/vault_store.h"
#include "vault/web/url.h"

namespace vorlamen::command {

// What a rebuild weighs entries against, taken once per rebuild.
struct RelevanceInput {
    // The page that was in front when the window was called up.
    std::optional<vault::Url> foreground_page;
    // The item-use history (a copy of the account's counters); empty without an account.
    sync::UsageCounters usage;
    // Now, in ms since 1970 (0 before).
    std::int64_t now = 0;
    // The window's scope, which page requests and code links keep to.
    ListScope scope = ListScope::All;
    vault::IdBytes scope_space{};
};

class SiteRelevance final : public EntryRelevance {
  public:
    explicit SiteRelevance(RelevanceInput input);

    // The best `limit` by score (0 the page's site, 1 its name in the title or a host, 2 other),
    // then use, then the latest change; favourites that score 2 are left to their own section.
    // Never account items, archived or trashed entries.
    void suggestions(const EntryList& list, std::size_t limit,
                     std::vector<std::uint32_t>& out) const override;
    // A login in the scope, with a one-time code when the request asks for one, holding a
    // passkey for exactly the request's relying party, else a site matching its page.
    [[nodiscard]] bool for_site(const ListEntry& entry, const PageContext& page) const override;
    // 0 to 4 for a login in the scope that may be edited (`code_link_score`).
    [[nodiscard]] std::uint64_t code_link_score(const ListEntry& entry,
                                                const CodeLinkWaiting& link) const override;
    [[nodiscard]] std::uint64_t code_link_score_at(const EntryList& list, std::uint32_t index,
                                                   const CodeLinkWaiting& link) const override;
    // The relying party, else the page's host, else "".
    [[nodiscard]] std::string site_label(const PageContext& page) const override;

    // An entry's suggestion score, 0 to 2, from its texts alone.
    [[nodiscard]] std::uint8_t suggestion_score(const ListEntry& entry) const;
    // The same for entry `index` of `list`, whose keys spare most searches.
    [[nodiscard]] std::uint8_t suggestion_score(const EntryList& list, std::uint32_t index) const;
    // The use weight of an item at the input's time.
    [[nodiscard]] std::uint64_t use_of(const vault::ItemId& id) const;

  private:
    RelevanceInput input_;
    std::unordered_map<vault::ItemId, std::uint64_t, vault::RandomlyKeyedHash> uses_;
    // One bit per item of the history, picked by the id's first bytes: an item whose bit is clear
    // has none, known without the keyed hash. Ids chosen to share bits only send more lookups on
    // to the keyed map.
    std::vector<std::uint64_t> use_bits_;
    unsigned use_shift_ = 63;
    // The page's registrable domain, "" without one.
    std::string page_domain_;
    // The page's site name when it has 3 characters or more.
    std::optional<std::string> site_name_;
    // Whether every address may hold the domain, or the site name, without a look at its text
    // (an empty needle, or only digits and dots, which the parser may have rewritten).
    bool page_domain_any_ = true;
    bool name_any_ = true;
    // Whether the site name is part of the page's domain text.
    bool name_in_domain_ = false;
    // The folded site name, compared with folded titles.
    std::string folded_site_name_;
    // The letter pairs an entry's addresses must hold to hold the page's domain or its site name,
    // and its title to hold the folded site name.
    std::uint64_t domain_pairs_ = 0;
    std::uint64_t name_pairs_ = 0;
    std::uint32_t folded_name_pairs_ = 0;
    // The last code link's issuer, its alphanumeric key and the pairs a host needs to hold it (0
    // when the pairs cannot tell).
    mutable std::string issuer_;
    mutable std::string issuer_key_;
    mutable std::uint64_t issuer_pairs_ = 0;
    mutable std::uint32_t issuer_title_pairs_ = 0;
    // The last code link's account name, where it lies trimmed, the size of its part before
    // the at sign, and the `name_key`s of both (0 for none), which a user name's key must equal
    // to match; and the trimmed name and its part before the at sign as score keys hold user
    // names.
    mutable vault::SecretString account_;
    mutable vault::SecretString account_names_;
    mutable std::size_t account_at_ = 0;
    mutable std::size_t account_size_ = 0;
    mutable std::size_t local_size_ = 0;
    mutable std::uint32_t account_key_ = 0;
    mutable std::uint32_t local_key_ = 0;
    mutable std::string scratch_;

    // An entry's suggestion score when its letter pairs settle it, else none; `folded_title()`
    // gives its folded title, read only where the pairs leave the title to look at.
    template <typename FoldedTitle>
    [[nodiscard]] std::optional<std::uint8_t> score_by_pairs(const ScoreKey& key,
                                                             const FoldedTitle& folded_title) const;
    // `suggestion_score` with the entry's keys.
    [[nodiscard]] std::uint8_t score_suggestion(const ListEntry& entry, const ScoreKey& key) const;
    // Takes the link's issuer and account name unless they are the last link's.
    [[gnu::always_inline]] inline void take_link(const CodeLinkWaiting& link) const;
    // The same, taking whichever of them changed.
    void retake_link(const CodeLinkWaiting& link) const;
    // The code-link score of a login in the scope that may be edited, after `take_link`, from
    // its texts.
    [[nodiscard]] std::uint64_t score_texts(const ListEntry& entry,
                                            const CodeLinkWaiting& link) const;
    // `code_link_names_match` of the taken account and `username`.
    [[nodiscard]] bool names_match(std::string_view username) const;
    // The same, when a score key's user name settles it, else none.
    [[nodiscard]] std::optional<bool> names_match(const ScoreKey& key) const;
};

}  // namespace vorlamen::command
