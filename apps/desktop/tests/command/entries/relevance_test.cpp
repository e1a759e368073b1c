/*
 * Checks how entries are weighed against a web page, a passkey or code request, and a waiting code
 * link. Each test builds plain entries, turns them into an entry list, moves a RelevanceInput into
 * a SiteRelevance and asks it for scores or ranked indices. In suggestion scores a lower number is
 * better: 0 for a site that matches the page, 1 for a text holding the site's name and 2 for
 * neither. In code link scores a higher number is better and 0 means no match. Several tests
 * compare a quick path with a plain calculation of the same answer.
 */
#include "command/entries/relevance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <tuple>

#include "command/entries/reload.h"
#include "command/entries/testing/plain_entries.h"
#include "command/list_math/letter_pairs.h"
#include "command/list_math/site_scores.h"

namespace vorlamen::command {
namespace {

// Times here are in milliseconds: 24 * 60 * 60 * 1000 is one day.
constexpr std::int64_t day = 86'400'000;
constexpr std::int64_t now = 1'750'000'000'000;

vault::Url url(std::string_view text) {
    return vault::parse_url(text).value();
}

// The usage map is keyed by the raw bytes of an id, while an entry carries an ItemId, so the bytes
// are copied across.
vault::IdBytes id_bytes(const vault::ItemId& id) {
    vault::IdBytes bytes{};
    std::copy(id.bytes().begin(), id.bytes().end(), bytes.begin());
    return bytes;
}

// Turns ranked indices back into titles in the same order, so that a failed ranking prints
// readable names.
std::vector<std::string> titles(const EntryList& list, const std::vector<std::uint32_t>& at) {
    std::vector<std::string> out;
    for (const std::uint32_t i : at) {
        out.emplace_back(list[i].title);
    }
    return out;
}

TEST(SiteRelevance, SuggestsByPageThenUse) {
    std::vector<testing::PlainEntry> plain;
    // The returned pointer lasts only until a push_back that moves the vector's storage. Each
    // caller uses it within its own statement, before the next add.
    const auto add = [&](std::string title, std::vector<std::string> urls) {
        plain.push_back(testing::plain_entry(std::move(title)));
        plain.back().urls = std::move(urls);
        plain.back().fields.updated_at = now - day;
        return &plain.back();
    };
    plain.reserve(10);
    add("Shop login", {"http://shop.co.uk/"});
    add("Shop rewards", {"https://rewards.example/"});
    add("Secure shop", {"https://www.shop.co.uk/"});
    add("Used thrice", {});
    add("Used once", {});
    add("Favourite", {})->fields.favorite = true;
    add("Account", {})->fields.kind = 5;
    add("Archived", {"http://shop.co.uk/"})->fields.archived = true;
    add("Newer", {})->fields.updated_at = now;
    const auto list = testing::entry_list_of(plain);
    RelevanceInput input;
    // The page is http on a subdomain. "Shop login" has an http site under the same domain and
    // scores 0, "Shop rewards" only has the name "shop" in its title and scores 1.
    input.foreground_page = url("http://mail.shop.co.uk/");
    input.now = now;
    // Three uses, two to six days old, add up to 210, while a single use one second old gives 100.
    // Frequent use can therefore outrank a more recent one.
    input.usage[id_bytes((*list)[3].id)] = {now - 2 * day, now - 4 * day, now - 6 * day};
    input.usage[id_bytes((*list)[4].id)] = {now - 1000};
    const SiteRelevance relevance(std::move(input));
    EXPECT_EQ(relevance.suggestion_score((*list)[0]), 0);
    EXPECT_EQ(relevance.suggestion_score((*list)[1]), 1);
    // An https site never matches an http page; its host still holds the name.
    EXPECT_EQ(relevance.suggestion_score((*list)[2]), 1);
    EXPECT_EQ(relevance.use_of((*list)[3].id), 210u);
    EXPECT_EQ(relevance.use_of((*list)[4].id), 100u);
    std::vector<std::uint32_t> out;
    // Score decides first: one entry at 0, two at 1, then those at 2, where the use of 210 goes
    // before the use of 100.
    relevance.suggestions(*list, 5, out);
    // Equal scores, uses and times keep the entries' order.
    EXPECT_EQ(titles(*list, out),
              (std::vector<std::string>{"Shop login", "Shop rewards", "Secure shop", "Used thrice",
                                        "Used once"}));
    out.clear();
    // Room for seven still yields six, because the favourite, the entry of kind 5 and the archived
    // one are left out of the nine. "Newer" has the latest change but no uses, so it comes after
    // both used entries.
    relevance.suggestions(*list, 7, out);
    EXPECT_EQ(titles(*list, out).back(), "Newer") << "no favourite, account or archived item";
    EXPECT_EQ(out.size(), 6u);
}

TEST(SiteRelevance, AShortSiteNameWeighsNothing) {
    std::vector<testing::PlainEntry> plain{testing::plain_entry("ab portal")};
    const auto list = testing::entry_list_of(plain);
    RelevanceInput input;
    // The site's name is "ab", which the title does contain, yet the entry keeps the score 2 of an
    // unrelated one. Names this short would turn up in too many texts.
    input.foreground_page = url("https://ab.com/");
    const SiteRelevance relevance(std::move(input));
    EXPECT_EQ(relevance.suggestion_score((*list)[0]), 2);
}

TEST(SiteRelevance, PageRequestsKeepToExactPasskeysAndCodes) {
    std::vector<testing::PlainEntry> plain;
    for (const char* title : {"exact", "sub", "coded", "note"}) {
        plain.push_back(testing::plain_entry(title));
    }
    // A passkey request compares the whole rp_id: "example.com" fits the first entry, and
    // "login.example.com" does not count as the same site.
    plain[0].passkey_sites = {"example.com"};
    plain[1].passkey_sites = {"login.example.com"};
    plain[2].urls = {"https://example.com/"};
    plain[2].fields.time_based_code = true;
    plain[3].fields.kind = 1;
    plain[3].urls = {"https://example.com/"};
    const auto list = testing::entry_list_of(plain);
    // No foreground page is given, so the answers below rest on the PageContext passed to each
    // call.
    const SiteRelevance relevance(RelevanceInput{});
    PageContext passkey;
    passkey.rp_id = "example.com";
    EXPECT_TRUE(relevance.for_site((*list)[0], passkey));
    EXPECT_FALSE(relevance.for_site((*list)[1], passkey));
    EXPECT_EQ(relevance.site_label(passkey), "example.com");
    PageContext code;
    code.page = url("https://example.com/login");
    code.code = true;
    // The first entry has a passkey for this very site but neither an address nor a time based
    // code, so a code request passes it over.
    EXPECT_FALSE(relevance.for_site((*list)[0], code));
    EXPECT_TRUE(relevance.for_site((*list)[2], code));
    EXPECT_FALSE(relevance.for_site((*list)[3], code)) << "logins only";
    EXPECT_EQ(relevance.site_label(code), "example.com");
    // With neither an rp_id nor a page there is nothing to name, and the label is empty.
    EXPECT_EQ(relevance.site_label(PageContext{}), "");
}

TEST(SiteRelevance, CodeLinksWeighEditableLogins) {
    std::vector<testing::PlainEntry> plain;
    const auto add = [&](std::string title, std::string user, std::vector<std::string> urls) {
        plain.push_back(testing::plain_entry(std::move(title)));
        plain.back().username = std::move(user);
        plain.back().urls = std::move(urls);
        return &plain.back();
    };
    plain.reserve(6);
    add("Login", "ana", {"https://login.acme.com/"});
    add("Acme portal", "", {});
    add("Other", "bob", {"https://example.org/"});
    add("Read only", "ana", {"https://login.acme.com/"})->fields.can_edit = false;
    add("Note", "ana", {"https://login.acme.com/"})->fields.kind = 1;
    const auto list = testing::entry_list_of(plain);
    const SiteRelevance relevance(RelevanceInput{});
    const CodeLinkWaiting link{vault::SecretString("Acme"), vault::SecretString("ana@example.com")};
    const std::uint64_t expected[] = {4, 1, 0, 0, 0};
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(plain[i].title);
        EXPECT_EQ(relevance.code_link_score((*list)[i], link), expected[i]);
    }
    // This account has nothing before its "@" and the entry has no user name. Two empty names must
    // not count as equal, so only the title's 1 remains.
    const CodeLinkWaiting at_acme{vault::SecretString("Acme"), vault::SecretString("@acme")};
    EXPECT_EQ(relevance.code_link_score((*list)[1], at_acme), 1u) << "the title, not the names";
}

// Sites are passed over unparsed only when their text cannot hold the name: these forms hold it
// only once parsed or once their letters are taken alone.
TEST(SiteRelevance, SitesWrittenOtherwiseStillMatch) {
    std::vector<testing::PlainEntry> plain;
    // In turn: capitals in the scheme and host, "%6F" standing for the letter o, a tab that URL
    // parsing drops, and a hyphen between the two words of a name.
    for (const char* site : {"HTTP://Login.SHOP.co.uk/", "https://sh%6Fp.co.uk/",
                             "https://sh\top.co.uk/", "https://acme-corp.example/"}) {
        plain.push_back(testing::plain_entry("x"));
        plain.back().urls = {site};
    }
    const auto list = testing::entry_list_of(plain);
    RelevanceInput input;
    input.foreground_page = url("https://mail.shop.co.uk/");
    const SiteRelevance relevance(std::move(input));
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(plain[i].urls[0]);
        // The first address is http and the page https, and they match. The opposite pairing, an
        // https site on an http page, does not match in SuggestsByPageThenUse.
        EXPECT_EQ(relevance.suggestion_score((*list)[i]), 0);
        PageContext page;
        page.page = url("https://www.shop.co.uk/");
        EXPECT_TRUE(relevance.for_site((*list)[i], page));
    }
    // The issuer "Acme Corp" becomes "acmecorp" once only its letters and digits are kept, and so
    // does "acme-corp" in the host. With an empty account the site alone gives 2.
    const CodeLinkWaiting link{vault::SecretString("Acme Corp"), vault::SecretString("")};
    EXPECT_EQ(relevance.code_link_score((*list)[3], link), 2u);
    EXPECT_EQ(relevance.code_link_score((*list)[0], link), 0u);
}

// Only the scores that can reach the first places have their uses looked up: every cut must give
// what ranking all entries by score, use, time and order gives.
TEST(SiteRelevance, SuggestionsAtEveryLimitRankAsAFullSort) {
    struct Row {
        const char* name;
        int count;
        bool sites;
        std::vector<std::size_t> used;
    };
    const Row rows[] = {
        {"short", 12, true, {2, 6, 11}},
        // More entries left to their texts than are fetched ahead of their scoring.
        {"long", 64, true, {2, 6, 11}},
        // Titles alone, settled in the pass itself, and the best entry of score 2 after the
        // last better one.
        {"titles only", 12, false, {11}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<testing::PlainEntry> plain;
        // With sites, i % 4 == 0 gives score 0, i % 4 == 1 gives score 1 through the title, and
        // the rest get 2. For twelve entries that is 0, 4, 8, then 1, 5, 9, then the other six.
        // Change times repeat every three entries, so ties occur within each score.
        for (int i = 0; i < row.count; ++i) {
            plain.push_back(testing::plain_entry(i % 4 == 1 ? "Shop " + std::to_string(i)
                                                            : "Other " + std::to_string(i)));
            if (row.sites) {
                plain.back().urls = {i % 4 == 0 ? "http://shop.co.uk/" : "https://other.example/"};
            }
            plain.back().fields.updated_at = now - (i % 3) * day;
        }
        const auto list = testing::entry_list_of(plain);
        RelevanceInput input;
        input.foreground_page = url("http://mail.shop.co.uk/");
        input.now = now;
        for (const std::size_t i : row.used) {
            // Entry i was last used i days ago, so the used entries differ in how fresh their use
            // is.
            input.usage[id_bytes((*list)[i].id)] = {now - static_cast<std::int64_t>(i) * day};
        }
        const SiteRelevance relevance(std::move(input));
        std::vector<std::uint32_t> ranked(list->size());
        std::iota(ranked.begin(), ranked.end(), 0U);
        // The tuple sorts ascending, so use is inverted with ~ and the time negated to put larger
        // values first. The index comes last and makes each key unique, which leaves std::sort,
        // not a stable sort, just one possible order.
        const auto key = [&](std::uint32_t i) {
            const ListEntry& entry = (*list)[i];
            return std::tuple(relevance.suggestion_score(entry), ~relevance.use_of(entry.id),
                              -entry.updated_at, i);
        };
        std::sort(ranked.begin(), ranked.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        // Limits run from 0, which must give an empty list, to one more than the number of
        // entries, which must give them all and no more.
        for (std::size_t limit = 0; limit <= list->size() + 1; ++limit) {
            SCOPED_TRACE(limit);
            std::vector<std::uint32_t> out;
            relevance.suggestions(*list, limit, out);
            const std::size_t kept = std::min(limit, ranked.size());
            EXPECT_EQ(out, std::vector<std::uint32_t>(ranked.begin(), ranked.begin() + kept));
        }
    }
}

// Addresses are lowered in a buffer of 256 bytes and remembered for 64 of them; longer ones, and
// those past the 64th, are still weighed.
TEST(SiteRelevance, LongAndManyAddressesStillWeigh) {
    std::vector<testing::PlainEntry> plain;
    plain.push_back(testing::plain_entry("x"));
    // The path alone is longer than the buffer, yet the host still decides: this one lies under
    // the page's domain and scores 0, the next only holds "shop" inside "shopper" and scores 1.
    plain.back().urls = {"https://login.shop.co.uk/" + std::string(300, 'a')};
    plain.push_back(testing::plain_entry("x"));
    plain.back().urls = {"https://www.shopper.example/" + std::string(300, 'a')};
    plain.push_back(testing::plain_entry("x"));
    // Seventy addresses that do not match come before the one that does, so the match is the 71st.
    // Stopping at the remembered ones would give 2 instead of 1.
    plain.back().urls.assign(70, "https://other.example/");
    plain.back().urls.push_back("https://shopping.example/");
    // The domain is looked for only in texts holding the name that it starts with.
    for (const char* site : {"https://shopfront.example/", "https://shop.co.uk.other.example/",
                             "https://other.example/", "https://Www.Shop.Co.Uk/"}) {
        plain.push_back(testing::plain_entry("x"));
        plain.back().urls = {site};
    }
    const auto list = testing::entry_list_of(plain);
    RelevanceInput input;
    input.foreground_page = url("https://mail.shop.co.uk/");
    const SiteRelevance relevance(std::move(input));
    const std::uint8_t expected[] = {0, 1, 1, 1, 1, 2, 0};
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(relevance.suggestion_score((*list)[i]), expected[i]);
    }
}

}  // namespace
}  // namespace vorlamen::command

namespace vorlamen::command {
namespace {

// The letter pairs and name keys only spare searches: every score equals the one worked out
// from the texts alone, for pages and links that match, miss or cannot be told by the pairs,
// in scopes that hold an entry or not.
TEST(SiteRelevance, PairsNeverChangeAScore) {
    std::vector<testing::PlainEntry> plain;
    // The reference points into the vector and is good only until the next add may move its
    // storage, so each one is written through before another entry is added.
    const auto add = [&](std::string title, std::string user,
                         std::vector<std::string> urls) -> ListEntry& {
        plain.push_back(testing::plain_entry(std::move(title)));
        plain.back().username = std::move(user);
        plain.back().urls = std::move(urls);
        return plain.back().fields;
    };
    add("Shop rewards", "ana", {"https://login.shop.co.uk/"});
    add("Site 1", " ANA ", {"http://shop.co.uk/"});
    add("Site 2", "ana@example.com", {"https://shopping.example/", "https://SHOP.co.uk/x"});
    add("Acme portal", "bea", {"https://portal.acme.com/"});
    // The literals are split after the escape because a hex escape takes in every hex digit that
    // follows, and the "c" of "cher" is one.
    add("B\xC3\xBC"
        "cher",
        "",
        {"https://b\xC3\xBC"
         "cher.de/"});
    // "%73" stands for the letter s, but here it sits in the path and not in the host. The second
    // address has no scheme and is a bare IP address.
    add("x", "ana", {"https://a.example/%73hop", "10.0.0.1"});
    add("acme", "@acme", {});
    add("Login", "ana", {"https://login.acme.com/"});
    add("Mail", "Ana@Example.COM", {"https://mail.acme.com/"});
    add("Other", "ana@other.example", {});
    add("Spaced", "  ana  ", {"https://shop.co.uk/"});
    add("Tabbed", "\tana\xC2\xA0", {});
    add("Wide",
        "\xE2\x80\x83"
        "ana@example.com",
        {});
    // User names about the score keys' room of nine bytes.
    add("Ten", "Ana@Ex.com", {"https://acme.com/"});
    add("Nine", "ana@ex.co", {});
    add("Eleven", "ANA.example", {"https://shop.example/"});
    add("Dotted", "ana.examp", {});
    add("Dotted ten", "Ana.exampl", {});
    // Logins that no scope or only some hold, and a card.
    add("Locked", "ana", {"https://acme.com/"}).can_edit = false;
    add("Old", "ana", {"https://acme.com/"}).archived = true;
    add("Binned", "Ana@Ex.com", {"https://shop.co.uk/"}).trashed = true;
    // Two space ids that differ in their first byte, 7 and 8, let the OneSpace scope tell entries
    // of its own space from those of another.
    vault::IdBytes space{};
    space[0] = 7;
    ListEntry& in_space = add("Team", "ana", {"https://acme.com/"});
    in_space.in_space = true;
    in_space.mine = false;
    in_space.space_id = space;
    vault::IdBytes other_space{};
    other_space[0] = 8;
    ListEntry& elsewhere = add("Other team", "ana", {"https://shop.co.uk/"});
    elsewhere.in_space = true;
    elsewhere.mine = false;
    elsewhere.space_id = other_space;
    add("Card", "ana", {"https://acme.com/"}).kind = 1;
    const auto list = testing::entry_list_of(plain);
    const std::vector<std::string> pages = {"https://mail.shop.co.uk/", "http://shop.co.uk/",
                                            "https://10.0.0.1/",
                                            "https://b\xC3\xBC"
                                            "cher.de/",
                                            "https://localhost/"};
    // Each link follows one that differs from it, some only inside texts of the same size.
    const std::vector<std::pair<std::string, std::string>> links = {{"Acme", "ana@example.com"},
                                                                    {"Acme", "ana@example.org"},
                                                                    {"Acme", "Ana@example.com"},
                                                                    {"Acme", "bna@example.com"},
                                                                    {"Shop", "ana"},
                                                                    {"", "@acme"},
                                                                    {"10", " Ana "},
                                                                    {"B\xC3\xBC"
                                                                     "cher",
                                                                     "bea"},
                                                                    {"x", "ana"},
                                                                    {"Acme", "Ana@Ex.com"},
                                                                    {"Acme", "ana@ex.co"},
                                                                    {"Shop", "ANA@ex.com"},
                                                                    {"Shop", "ana.example"},
                                                                    {"Shop", "ana.exampl"},
                                                                    {"Shop", "Ana.Examp"},
                                                                    {"Shop", "ana.examp@x.org"}};
    const ListScope scopes[] = {ListScope::All, ListScope::Mine, ListScope::OneSpace,
                                ListScope::Archived, ListScope::Trash};
    for (std::size_t p = 0; p < pages.size() * std::size(scopes); ++p) {
        const std::string& page = pages[p % pages.size()];
        RelevanceInput input;
        input.foreground_page = url(page);
        input.scope = scopes[p / pages.size()];
        input.scope_space = space;
        // Copied out first, since the input is moved away on the next line and the expected score
        // still needs the scope.
        const ListScope scope = input.scope;
        const SiteRelevance relevance(std::move(input));
        for (std::size_t i = 0; i < list->size(); ++i) {
            const auto index = static_cast<std::uint32_t>(i);
            // The form that takes the list and an index can use what the list has prepared. The
            // form that takes just the entry must come to the same score.
            EXPECT_EQ(relevance.suggestion_score(*list, index),
                      relevance.suggestion_score((*list)[i]))
                << page << " / " << (*list)[i].title;
            // One SiteRelevance answers all links for all entries in turn, so anything it kept
            // from the link before would show up as a wrong score here.
            for (const auto& [issuer, account] : links) {
                const CodeLinkWaiting link{vault::SecretString(issuer),
                                           vault::SecretString(account)};
                const ListEntry& entry = (*list)[i];
                const std::string key = alnum_lower(issuer);
                // The scoring rule itself, over the entry's texts, for a login the scope holds
                // that may be edited.
                const bool scored =
                    entry.kind == 0 && entry.can_edit && scope_admits(entry, scope, space);
                // An entry that is no login, may not be edited or lies outside the scope must get
                // 0 however well its texts fit.
                const std::uint64_t expected =
                    scored ? command::code_link_score({key, account},
                                                      {entry.username, entry.title, entry.urls})
                           : 0;
                EXPECT_EQ(relevance.code_link_score(entry, link), expected)
                    << issuer << " / " << account << " / " << entry.title;
                EXPECT_EQ(relevance.code_link_score_at(*list, index, link), expected)
                    << issuer << " / " << account << " / " << entry.title;
            }
        }
    }
}

}  // namespace
}  // namespace vorlamen::command

namespace vorlamen::command {
namespace {

// A host read off a plain address equals the parsed one; addresses the parser may rewrite are
// left to it.
TEST(SiteRelevance, PlainHostsReadAsParsed) {
    struct Row {
        const char* address;
        bool plain;
    };
    // Only the last label decides whether a host is read as an IP address: "1.example" is plain,
    // while "a.1" and "a.0x1f" end in a number and go to the parser. Capitals, a port, a user
    // name, a trailing dot, an "xn--" label or a percent sign also rule an address out.
    const Row rows[] = {
        {"https://login.shop.co.uk/", true},
        {"http://a.example", true},
        {"https://a-b.example?x=1", true},
        {"https://a.example#top", true},
        {"https://-a.example/", true},
        {"https://a1.b2.example/p/q", true},
        {"https://1.example/", true},
        {"https://a.example./", false},
        {"https://a..example/", false},
        {"https://.a.example/", false},
        {"https://a.example:8080/", false},
        {"https://ana@a.example/", false},
        {"https://a.example\\b", false},
        {"https://xn--bcher-kva.de/", false},
        {"https://a.xn--p1ai/", false},
        {"https://10.0.0.1/", false},
        {"https://a.0x1f/", false},
        {"https://a.1/", false},
        {"https://", false},
        {"ftp://a.example/", false},
        {"a.example", false},
        {"https://A.example/", false},
        {"https://a_b.example/", false},
        {"https://a.example%2f/", false},
    };
    for (const Row& row : rows) {
        // No value means that the address is left to the parser, not that it is invalid. Where a
        // host is returned, it has to agree with both functions that parse.
        const std::optional<std::string_view> host = plain_url_host(row.address);
        EXPECT_EQ(host.has_value(), row.plain) << row.address;
        if (host) {
            EXPECT_EQ(*host, site_host(row.address)) << row.address;
            EXPECT_EQ(*host, code_link_host(row.address)) << row.address;
        }
    }
    // Labels up to 63 bytes.
    const std::string longest = "https://" + std::string(63, 'a') + ".example/";
    // One letter more than a label may have: the result is no host at all, not a shortened one.
    const std::string too_long = "https://" + std::string(64, 'a') + ".example/";
    EXPECT_EQ(plain_url_host(longest), std::optional<std::string_view>(site_host(longest)));
    EXPECT_FALSE(plain_url_host(too_long));
}

}  // namespace
}  // namespace vorlamen::command
