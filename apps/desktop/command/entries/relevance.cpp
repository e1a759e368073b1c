#include "command/entries/relevance.h"

#include <algorithm>

#include "command/entries/reload.h"
#include "command/entries/search_text.h"
#include "command/list_math/site_scores.h"
#include "vault/web/site_match.h"

namespace vorlamen::command {

namespace {

vault::IdBytes id_bytes(const vault::ItemId& id) {
    vault::IdBytes bytes{};
    std::copy(id.bytes().begin(), id.bytes().end(), bytes.begin());
    return bytes;
}

bool matches_page(const ListEntry& entry, const vault::Url& page) {
    return std::any_of(entry.urls.begin(), entry.urls.end(), [&page](std::string_view site) {
        return vault::site_match(site, page) != vault::SiteMatch::NoMatch;
    });
}

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

SiteRelevance::SiteRelevance(RelevanceInput input) : input_(std::move(input)) {
    if (input_.foreground_page) {
        site_name_ = site_name(*input_.foreground_page);
        if (site_name_ && site_name_->size() < 3) {
            site_name_.reset();
        }
        if (site_name_) {
            vault::SecretString folded;
            append_folded(folded, *site_name_);
            folded_site_name_ = std::string(folded.view());
        }
    }
}

std::uint64_t SiteRelevance::use_of(const vault::ItemId& id) const {
    const auto found = input_.usage.find(id_bytes(id));
    return found == input_.usage.end() ? 0 : usage_score(found->second, input_.now);
}

std::uint8_t SiteRelevance::suggestion_score(const ListEntry& entry) const {
    if (input_.foreground_page && matches_page(entry, *input_.foreground_page)) {
        return 0;
    }
    if (site_name_) {
        if (entry.folded_title.find(folded_site_name_) != std::string_view::npos) {
            return 1;
        }
        for (const std::string_view site : entry.urls) {
            if (lower_ascii(site_host(site)).find(*site_name_) != std::string::npos) {
                return 1;
            }
        }
    }
    return 2;
}

void SiteRelevance::suggestions(const EntryList& list, std::size_t limit,
                                std::vector<std::uint32_t>& out) const {
    struct Candidate {
        std::uint8_t score;
        std::uint64_t use;
        std::int64_t updated_at;
        std::uint32_t index;
    };
    std::vector<Candidate> candidates;
    for (std::uint32_t index = 0; index < list.size(); ++index) {
        const ListEntry& entry = list[index];
        if (entry.kind == 5 || entry.archived || entry.trashed) {
            continue;
        }
        const std::uint8_t score = suggestion_score(entry);
        if (entry.favorite && score == 2) {
            continue;
        }
        candidates.push_back({score, use_of(entry.id), entry.updated_at, index});
    }
    const auto better = [](const Candidate& a, const Candidate& b) {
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
                      candidates.end(), better);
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
    return page.page && matches_page(entry, *page.page);
}

std::uint64_t SiteRelevance::code_link_score(const ListEntry& entry,
                                             const CodeLinkWaiting& link) const {
    if (entry.kind != 0 || !entry.can_edit ||
        !scope_admits(entry, input_.scope, input_.scope_space)) {
        return 0;
    }
    if (issuer_ != link.issuer.view() || issuer_key_.empty()) {
        issuer_ = std::string(link.issuer.view());
        issuer_key_ = alnum_lower(issuer_);
    }
    return command::code_link_score({issuer_key_, link.account.view()},
                                    {entry.username, entry.title, entry.urls});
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
