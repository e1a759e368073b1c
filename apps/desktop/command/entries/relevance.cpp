#include "command/entries/relevance.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "command/entries/reload.h"
#include "command/entries/search_text.h"
#include "command/list_math/letter_pairs.h"
#include "command/list_math/short_search.h"
#include "command/list_math/site_scores.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"
#include "vault/web/site_match.h"

namespace vorlamen::command {

namespace {

// Whether `text` may hold `needle` (lower-case ASCII) once parsed: false only for plain ASCII
// text (no "%", tab or line break, which the URL parser would decode or drop) that does not hold
// it ignoring ASCII case, so that most sites are passed over without parsing them.
bool parses_as_written(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || c == '%' || c == '\t' || c == '\n' ||
               c == '\r';
    });
}

// A needle of digits alone might be in an IPv4 host the parser rewrote from hex or octal.
bool only_digits(std::string_view needle) {
    return std::all_of(needle.begin(), needle.end(),
                       [](char c) { return vault::is_ascii_digit(c) || c == '.'; });
}

// Each byte as the prefilters read it: 0 for one the URL parser may rewrite (non-ASCII, "%",
// tab, line breaks; NUL too, which only costs a parse), else its ASCII lower case; with
// `letters`, 1 for any other byte than a letter or digit.
constexpr std::array<char, 256> byte_table(bool letters) {
    std::array<char, 256> table{};
    for (int b = 1; b < 0x80; ++b) {
        const char c = static_cast<char>(b);
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        const bool alphanumeric = vault::is_ascii_alpha(c) || vault::is_ascii_digit(c);
        table[static_cast<std::size_t>(b)] =
            letters && !alphanumeric ? char{1} : vault::ascii_lower(c);
    }
    return table;
}
constexpr std::array<char, 256> lowered_bytes = byte_table(false);
constexpr std::array<char, 256> letter_bytes = byte_table(true);

// `text` lower-cased into `lowered` in one pass; false when it does not parse as written or
// does not fit.
bool lower_plain_ascii(std::string_view text, std::array<char, 256>& lowered) {
    if (text.size() > lowered.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = lowered_bytes[static_cast<unsigned char>(text[i])];
        if (c == 0) {
            return false;
        }
        lowered[i] = c;
    }
    return true;
}

bool may_hold(std::string_view text, std::string_view needle) {
    if (needle.empty() || only_digits(needle)) {
        return true;
    }
    std::array<char, 256> lowered;
    if (lower_plain_ascii(text, lowered)) {
        return holds_text(std::string_view(lowered.data(), text.size()), needle);
    }
    if (!parses_as_written(text)) {
        return true;
    }
    const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return vault::ascii_lower(a) == b; });
    return it != text.end();
}

// The same for a needle of letters and digits only, compared with the text's letters and digits
// (as `alnum_lower` compares a host).
bool may_hold_alphanumerics(std::string_view text, std::string_view key, std::string& scratch) {
    if (key.empty() || only_digits(key)) {
        return true;
    }
    std::array<char, 256> kept;
    char* const begin = text.size() <= kept.size() ? kept.data() : nullptr;
    if (begin == nullptr) {
        scratch.clear();
    }
    std::size_t size = 0;
    for (const char byte : text) {
        const char c = letter_bytes[static_cast<unsigned char>(byte)];
        if (c == 0) {
            return true;
        }
        if (c == 1) {
            continue;
        }
        if (begin != nullptr) {
            begin[size++] = c;
        } else {
            scratch.push_back(c);
        }
    }
    const std::string_view letters = begin != nullptr ? std::string_view(begin, size) : scratch;
    return holds_text(letters, key);
}

// A site matches only with the page's registrable domain in its host; without one (an IP or a
// single label) every site is parsed.
bool matches_page(const ListEntry& entry, const vault::Url& page, std::string_view domain) {
    return std::any_of(entry.urls.begin(), entry.urls.end(), [&](std::string_view site) {
        return may_hold(site, domain) && vault::site_match(site, page) != vault::SiteMatch::NoMatch;
    });
}

// The bit of `use_bits_` an id picks at `shift`, from all its bytes: ids made in sequence
// differ only at one end.
std::uint64_t use_bit(std::span<const std::uint8_t, vault::item_id_bytes> id, unsigned shift) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::memcpy(&head, id.data(), sizeof head);
    std::memcpy(&tail, id.data() + sizeof head, sizeof tail);
    return ((head ^ (tail * 0xC2B2'AE3D'27D4'EB4FULL)) * 0x9E37'79B9'7F4A'7C15ULL) >> shift;
}

// Whether two texts hold the same bytes. The texts compared once per scored login are short:
// up to 16 bytes compare as two overlapping words each, without a call or a loop.
[[gnu::always_inline]] inline bool same_bytes(std::string_view a, std::string_view b) noexcept {
    const std::size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    const auto differ = [&](std::size_t at, auto word) {
        decltype(word) left = 0;
        decltype(word) right = 0;
        std::memcpy(&left, a.data() + at, sizeof word);
        std::memcpy(&right, b.data() + at, sizeof word);
        return left != right;
    };
    if (size >= 8 && size <= 16) {
        return !differ(0, std::uint64_t{}) && !differ(size - 8, std::uint64_t{});
    }
    if (size >= 4 && size < 8) {
        return !differ(0, std::uint32_t{}) && !differ(size - 4, std::uint32_t{});
    }
    return a == b;
}

// `vault::trim`, answered at once for text that begins and ends with a visible ASCII
// character, which is never white space.
std::string_view trimmed(std::string_view text) noexcept {
    const auto visible = [](char c) { return c > ' ' && c < '\x7F'; };
    if (!text.empty() && visible(text.front()) && visible(text.back())) {
        return text;
    }
    return vault::trim(text);
}

}  // namespace

SiteRelevance::SiteRelevance(RelevanceInput input) : input_(std::move(input)) {
    // Each item's weight once, looked up by id for every entry afterwards.
    uses_.reserve(input_.usage.size());
    for (const auto& [id, times] : input_.usage) {
        uses_.emplace(vault::ItemId(std::span<const std::uint8_t, vault::item_id_bytes>(id)),
                      usage_score(times, input_.now));
    }
    if (!input_.usage.empty()) {
        // About 16 bits per item, so few ids without a history find their bit set.
        unsigned bits_log = 6;
        while ((std::size_t{1} << bits_log) < input_.usage.size() * 16 && bits_log < 30) {
            ++bits_log;
        }
        use_shift_ = 64 - bits_log;
        use_bits_.assign((std::size_t{1} << bits_log) / 64, 0);
        for (const auto& [id, times] : input_.usage) {
            const std::uint64_t bit = use_bit(id, use_shift_);
            use_bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
    }
    if (input_.foreground_page) {
        const vault::Url& page = *input_.foreground_page;
        if (page.host && page.host->kind == vault::HostKind::Domain) {
            page_domain_ = vault::registrable_domain(page.host->name).value_or("");
        }
        site_name_ = site_name(page);
        if (site_name_ && site_name_->size() < 3) {
            site_name_.reset();
        }
        page_domain_any_ = page_domain_.empty() || only_digits(page_domain_);
        name_any_ = !site_name_ || only_digits(*site_name_);
        name_in_domain_ = !name_any_ && holds_text(page_domain_, *site_name_);
        if (site_name_) {
            vault::SecretString folded;
            append_folded(folded, *site_name_);
            folded_site_name_ = std::string(folded.view());
            name_pairs_ = needle_pairs(*site_name_);
            folded_name_pairs_ = fold_pairs(needle_pairs(folded_site_name_));
        }
        domain_pairs_ = needle_pairs(page_domain_);
    }
}

std::uint64_t SiteRelevance::use_of(const vault::ItemId& id) const {
    if (uses_.empty()) {
        return 0;
    }
    const std::uint64_t bit = use_bit(id.bytes(), use_shift_);
    if ((use_bits_[bit / 64] >> (bit % 64) & 1U) == 0) {
        return 0;
    }
    const auto found = uses_.find(id);
    return found == uses_.end() ? 0 : found->second;
}

template <typename FoldedTitle>
std::optional<std::uint8_t> SiteRelevance::score_by_pairs(const ScoreKey& key,
                                                          const FoldedTitle& folded_title) const {
    if (!input_.foreground_page) {
        return 2;
    }
    // Most entries' addresses lack both the domain and the name, as their letter pairs show:
    // only the title is left to look at.
    const bool domain_may = page_domain_any_ || may_hold_pairs(key.site_pairs, domain_pairs_);
    const bool name_may = site_name_ && (name_any_ || may_hold_pairs(key.site_pairs, name_pairs_));
    if (domain_may || name_may) {
        return std::nullopt;
    }
    return site_name_ && may_hold_pairs(key.title_pairs, folded_name_pairs_) &&
                   holds_text(folded_title(), folded_site_name_)
               ? 1
               : 2;
}

std::uint8_t SiteRelevance::suggestion_score(const ListEntry& entry) const {
    return score_suggestion(entry, ScoreKey{});
}

std::uint8_t SiteRelevance::suggestion_score(const EntryList& list, std::uint32_t index) const {
    return score_suggestion(list[index], list.score_keys()[index]);
}

std::uint8_t SiteRelevance::score_suggestion(const ListEntry& entry, const ScoreKey& key) const {
    if (const auto settled = score_by_pairs(key, [&entry] { return entry.folded_title(); })) {
        return *settled;
    }
    const bool plain_lower = (key.flags & ScoreKey::PlainLowerUrls) != 0;
    const vault::Url& page = *input_.foreground_page;
    const std::string_view name = site_name_ ? std::string_view(*site_name_) : std::string_view();
    // Each address is lowered once for both the page's domain and its site name; which ones may
    // hold the name is kept for the first 64.
    std::uint64_t may_hold_name = 0;
    constexpr std::size_t remembered = 64;
    std::array<char, 256> lowered;
    for (std::size_t i = 0; i < entry.urls.size(); ++i) {
        const std::string_view site = entry.urls[i];
        bool domain_hit = true;
        bool name_hit = true;
        if (plain_lower || lower_plain_ascii(site, lowered)) {
            const std::string_view text =
                plain_lower ? site : std::string_view(lowered.data(), site.size());
            name_hit = name_any_ || holds_text(text, name);
            // A text without the name cannot hold the domain that the name is part of.
            domain_hit = page_domain_any_ ||
                         ((name_hit || !name_in_domain_) && holds_text(text, page_domain_));
        } else if (site.size() > lowered.size()) {
            domain_hit = may_hold(site, page_domain_);
            name_hit = may_hold(site, name);
        }
        if (domain_hit && vault::site_match(site, page) != vault::SiteMatch::NoMatch) {
            return 0;
        }
        if (name_hit && i < remembered) {
            may_hold_name |= std::uint64_t{1} << i;
        }
    }
    if (site_name_) {
        if (holds_text(entry.folded_title(), folded_site_name_)) {
            return 1;
        }
        for (std::size_t i = 0; i < entry.urls.size(); ++i) {
            const std::string_view site = entry.urls[i];
            const bool may =
                i < remembered ? ((may_hold_name >> i) & 1U) != 0 : may_hold(site, name);
            if (!may) {
                continue;
            }
            // Most addresses are plain enough to read their host without parsing them.
            const std::optional<std::string_view> plain =
                plain_lower ? plain_url_host(site) : std::nullopt;
            if (plain ? holds_text(*plain, name)
                      : vault::ascii_lowered(site_host(site)).find(name) != std::string::npos) {
                return 1;
            }
        }
    }
    return 2;
}

void SiteRelevance::suggestions(const EntryList& list, std::size_t limit,
                                std::vector<std::uint32_t>& out) const {
    // Scores first, then the use weights (a keyed hash each) only of the entries whose score
    // can still reach the first `limit`: a worse score always ranks below them. The entries of
    // score 2 are kept only while fewer than `limit` better ones are known; afterwards none of
    // them can reach the first `limit`.
    std::array<std::vector<std::uint32_t>, 3> by_score;
    std::size_t better = 0;
    const auto keep = [&](std::uint32_t index, std::uint8_t score, const ScoreKey& key) {
        if (score < 2) {
            by_score[score].push_back(index);
            ++better;
        } else if ((key.flags & ScoreKey::Favorite) == 0 && better < limit) {
            by_score[2].push_back(index);
        }
    };
    // The list's keys settle most scores without a look at the entries themselves; the rest are
    // scored after the pass.
    const auto size = static_cast<std::uint32_t>(list.size());
    const std::span<const ScoreKey> score_keys = list.score_keys();
    const std::span<const SearchKey> search_keys = list.search_keys();
    const std::string_view texts = list.search_texts();
    std::vector<std::uint32_t> open;
    // The titles left to read lie far apart in the search texts: each is fetched some entries
    // ahead when its pairs may hold the site name.
    constexpr std::uint32_t title_ahead = 16;
    for (std::uint32_t index = 0; index < size; ++index) {
        if (site_name_ && index + title_ahead < size &&
            may_hold_pairs(score_keys[index + title_ahead].title_pairs, folded_name_pairs_)) {
            __builtin_prefetch(texts.data() + search_keys[index + title_ahead].offset);
        }
        const ScoreKey& key = score_keys[index];
        if ((key.flags & (ScoreKey::AccountItem | ScoreKey::Archived | ScoreKey::Trashed)) != 0) {
            continue;
        }
        const std::optional<std::uint8_t> settled = score_by_pairs(key, [&] {
            const SearchKey& search = search_keys[index];
            return texts.substr(search.offset, search.title_size);
        });
        if (settled) {
            keep(index, *settled, key);
        } else {
            open.push_back(index);
        }
    }
    // The open entries lie far apart and reach their addresses through the entry: each entry is
    // fetched some entries ahead of its scoring, then its list of addresses and its title, then
    // its first address.
    constexpr std::size_t entry_ahead = 12;
    constexpr std::size_t list_ahead = 8;
    constexpr std::size_t address_ahead = 4;
    for (std::size_t i = 0; i < open.size(); ++i) {
        if (i + entry_ahead < open.size()) {
            const ListEntry& next = list[open[i + entry_ahead]];
            __builtin_prefetch(&next.urls);
            __builtin_prefetch(&next.search_text);
        }
        if (i + list_ahead < open.size()) {
            const ListEntry& next = list[open[i + list_ahead]];
            __builtin_prefetch(next.urls.data());
            __builtin_prefetch(next.search_text.data());
        }
        if (i + address_ahead < open.size()) {
            const ListEntry& next = list[open[i + address_ahead]];
            if (!next.urls.empty()) {
                __builtin_prefetch(next.urls.front().data());
            }
        }
        const std::uint32_t index = open[i];
        keep(index, score_suggestion(list[index], score_keys[index]), score_keys[index]);
    }
    std::uint8_t worst = 0;
    for (std::size_t better_count = by_score[0].size(); better_count < limit && worst < 2;) {
        ++worst;
        better_count += by_score[worst].size();
    }
    struct Candidate {
        std::uint8_t score;
        std::uint64_t use;
        std::int64_t updated_at;
        std::uint32_t index;
    };
    // Gathered by score rather than in list order: the ranking breaks every tie by index.
    std::vector<Candidate> candidates;
    candidates.reserve(by_score[0].size() + (worst >= 1 ? by_score[1].size() : 0) +
                       (worst >= 2 ? by_score[2].size() : 0));
    for (std::uint8_t score = 0; score <= worst; ++score) {
        // The picked entries lie far apart: each one's id and time are fetched a few entries
        // ahead of their use.
        constexpr std::size_t ahead = 8;
        const std::vector<std::uint32_t>& picked = by_score[score];
        for (std::size_t i = 0; i < picked.size(); ++i) {
            if (i + ahead < picked.size()) {
                const ListEntry& next = list[picked[i + ahead]];
                __builtin_prefetch(&next.id);
                __builtin_prefetch(&next.updated_at);
            }
            const ListEntry& entry = list[picked[i]];
            candidates.push_back({score, use_of(entry.id), entry.updated_at, picked[i]});
        }
    }
    const auto better_candidate = [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) {
            return a.score < b.score;
        }
        if (a.use != b.use) {
            return a.use > b.use;
        }
        if (a.updated_at != b.updated_at) {
            return a.updated_at > b.updated_at;
        }
        return a.index < b.index;
    };
    const std::size_t kept = std::min(limit, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept),
                      candidates.end(), better_candidate);
    for (std::size_t i = 0; i < kept; ++i) {
        out.push_back(candidates[i].index);
    }
}

bool SiteRelevance::for_site(const ListEntry& entry, const PageContext& page) const {
    if (entry.kind != 0 || !scope_admits(entry, input_.scope, input_.scope_space)) {
        return false;
    }
    if (page.code && !entry.time_based_code) {
        return false;
    }
    if (page.rp_id) {
        return std::find(entry.passkey_sites.begin(), entry.passkey_sites.end(), *page.rp_id) !=
               entry.passkey_sites.end();
    }
    if (!page.page) {
        return false;
    }
    const std::optional<std::string> domain =
        page.page->host && page.page->host->kind == vault::HostKind::Domain
            ? vault::registrable_domain(page.page->host->name)
            : std::nullopt;
    return matches_page(entry, *page.page, domain.value_or(""));
}

std::uint64_t SiteRelevance::code_link_score(const ListEntry& entry,
                                             const CodeLinkWaiting& link) const {
    if (entry.kind != 0 || !entry.can_edit ||
        !scope_admits(entry, input_.scope, input_.scope_space)) {
        return 0;
    }
    take_link(link);
    return score_texts(entry, link);
}

std::uint64_t SiteRelevance::code_link_score_at(const EntryList& list, std::uint32_t index,
                                                const CodeLinkWaiting& link) const {
    // The list's score keys settle most logins without a look at the entry, whose fields lie
    // far apart in memory.
    const std::span<const ScoreKey> keys = list.score_keys();
    const ScoreKey& key = keys[index];
    take_link(link);
    // Callers mostly score logins in list order: a login a little ahead whose keys leave its
    // entry to read is fetched now.
    constexpr std::uint32_t ahead = 8;
    if (index + ahead < keys.size()) {
        const ScoreKey& next = keys[index + ahead];
        if ((next.flags & ScoreKey::EditableLogin) != 0 &&
            (issuer_pairs_ == 0 || may_hold_pairs(next.site_pairs, issuer_pairs_) ||
             may_hold_pairs(next.title_pairs, issuer_title_pairs_))) {
            const ListEntry& entry = list[index + ahead];
            __builtin_prefetch(&entry.username);
            __builtin_prefetch(&entry.urls);
        }
    }
    if ((key.flags & ScoreKey::EditableLogin) == 0 ||
        !scope_admits_flags(static_cast<std::uint8_t>(key.flags), input_.scope) ||
        (input_.scope == ListScope::OneSpace && list[index].space_id != input_.scope_space)) {
        return 0;
    }
    // A login whose addresses cannot hold the issuer, as their letter pairs show, scores by the
    // names and the title alone.
    if (issuer_pairs_ == 0 || may_hold_pairs(key.site_pairs, issuer_pairs_)) {
        return score_texts(list[index], link);
    }
    const std::optional<bool> names = names_match(key);
    if (names ? *names : names_match(list[index].username)) {
        return 3;
    }
    if (!may_hold_pairs(key.title_pairs, issuer_title_pairs_)) {
        return 0;
    }
    const ListEntry& entry = list[index];
    return command::code_link_score({issuer_key_, link.account.view()},
                                    {entry.username, entry.title, {}});
}

void SiteRelevance::take_link(const CodeLinkWaiting& link) const {
    // The link is most often the last one, compared here without a call.
    if (!same_bytes(issuer_, link.issuer.view()) || issuer_key_.empty() ||
        !same_bytes(account_.view(), link.account.view())) {
        retake_link(link);
    }
}

void SiteRelevance::retake_link(const CodeLinkWaiting& link) const {
    if (!same_bytes(issuer_, link.issuer.view()) || issuer_key_.empty()) {
        issuer_ = std::string(link.issuer.view());
        issuer_key_ = alnum_lower(issuer_);
        issuer_pairs_ = only_digits(issuer_key_) ? 0 : needle_pairs(issuer_key_);
        issuer_title_pairs_ = fold_pairs(issuer_pairs_);
    }
    // `code_link_names_match`, with the account name trimmed once per account.
    if (!same_bytes(account_.view(), link.account.view())) {
        account_ = vault::SecretString(link.account.view());
        const std::string_view whole = vault::trim(account_.view());
        account_at_ =
            whole.empty() ? 0 : static_cast<std::size_t>(whole.data() - account_.view().data());
        account_size_ = whole.size();
        local_size_ = std::min(whole.find('@'), whole.size());
        account_key_ = whole.empty() ? 0 : name_key(whole);
        local_key_ = local_size_ > 0 && local_size_ < whole.size()
                         ? name_key(whole.substr(0, local_size_))
                         : 0;
        // The whole name and its part before the at sign as score keys hold user names, each
        // padded with zeros to their room when it fits.
        constexpr std::size_t room = ScoreKey::name_bytes;
        account_names_.clear();
        account_names_.resize(2 * room);
        const auto put = [this](std::string_view name, std::size_t at) {
            for (std::size_t i = 0; i < name.size(); ++i) {
                account_names_.data()[at + i] = vault::ascii_lower(name[i]);
            }
        };
        if (account_size_ <= room) {
            put(whole, 0);
        }
        if (local_key_ != 0 && local_size_ <= room) {
            put(whole.substr(0, local_size_), room);
        }
    }
}

std::uint64_t SiteRelevance::score_texts(const ListEntry& entry,
                                         const CodeLinkWaiting& link) const {
    // Sites whose text cannot hold the issuer are left out before any of them is parsed; most
    // logins keep none or all of theirs, which need no copy of the views.
    std::size_t first = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < entry.urls.size(); ++i) {
        if (may_hold_alphanumerics(entry.urls[i], issuer_key_, scratch_)) {
            first = count == 0 ? i : first;
            ++count;
        }
    }
    const auto score = [&](std::span<const std::string_view> sites) {
        return command::code_link_score({issuer_key_, link.account.view()},
                                        {entry.username, entry.title, sites});
    };
    if (count == 0) {
        return score({});
    }
    if (count == 1) {
        return score(entry.urls.subspan(first, 1));
    }
    if (count == entry.urls.size() || count > 8) {
        return score(entry.urls);
    }
    std::array<std::string_view, 8> kept;
    std::size_t at = 0;
    for (const std::string_view site : entry.urls) {
        if (may_hold_alphanumerics(site, issuer_key_, scratch_)) {
            kept[at++] = site;
        }
    }
    return score(std::span<const std::string_view>(kept.data(), at));
}

bool SiteRelevance::names_match(std::string_view username) const {
    const std::string_view account = account_.view().substr(account_at_, account_size_);
    const std::string_view user = trimmed(username);
    if (account.empty() || user.empty()) {
        return false;
    }
    if (vault::equals_ignoring_ascii_case(account, user)) {
        return true;
    }
    if (user.find('@') != std::string_view::npos) {
        return false;
    }
    return local_key_ != 0 &&
           vault::equals_ignoring_ascii_case(account.substr(0, local_size_), user);
}

std::optional<bool> SiteRelevance::names_match(const ScoreKey& key) const {
    if (key.name_size == ScoreKey::long_name) {
        std::uint32_t user_key = 0;
        std::memcpy(&user_key, key.name.data(), sizeof user_key);
        if (user_key != account_key_ && (local_key_ == 0 || user_key != local_key_)) {
            return false;
        }
        return std::nullopt;
    }
    // The key's name is trimmed, lowered and padded as `account_names_` are: equal bytes are
    // names equal ignoring ASCII case. A user name equal to the part before the at sign holds
    // none itself.
    constexpr std::size_t room = ScoreKey::name_bytes;
    if (key.name_size == 0) {
        return false;
    }
    const char* const names = account_names_.data();
    if (key.name_size == account_size_ && std::memcmp(key.name.data(), names, room) == 0) {
        return true;
    }
    return local_key_ != 0 && key.name_size == local_size_ &&
           std::memcmp(key.name.data(), names + room, room) == 0;
}

std::string SiteRelevance::site_label(const PageContext& page) const {
    if (page.rp_id) {
        return *page.rp_id;
    }
    if (page.page && page.page->host) {
        return vault::serialize_host(*page.page->host);
    }
    return {};
}

}  // namespace vorlamen::command
