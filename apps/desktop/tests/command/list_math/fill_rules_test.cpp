/*
 * Checks the fill rules with tables: text to a site address, an entry in its situation to one
 * action, and an action to the key of its label. Addresses are compared as text, with "none" for a
 * missing one, so a row can hold plain strings. The decision table is the core: each row pairs an
 * entry with a code link, a page request, an open page and an extension flag, then names the kind,
 * addresses and request expected. Rows often fill in more of the situation than the winning rule
 * uses, and that is what pins down which rule comes first.
 */
#include "command/list_math/fill_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlamen::command {
namespace {

// Builds the pages for the table. A text that does not parse fails the test and yields an empty
// address, because ASSERT cannot be used in a function that returns a value.
vault::Url url(std::string_view text) {
    auto parsed = vault::parse_url(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : vault::Url{};
}

// No parsed address has the text "none", so a missing result cannot be mistaken for a real one.
std::string href_or_none(const std::optional<vault::Url>& address) {
    return address ? address->href() : "none";
}

TEST(ParseSiteUrl, TakesHttpAddressesAndRetriesWithHttps) {
    struct Row {
        const char* text;
        const char* href;
    };
    const Row rows[] = {
        {"example.com", "https://example.com/"},
        {"  http://a.example/x  ", "http://a.example/x"},
        {"https://example.com", "https://example.com/"},
        {"intranet:8080", "https://intranet:8080/"},
        {"", "none"},
        {" \t ", "none"},
        {"ftp://x.example/", "none"},
        {"mailto:x@y", "https://mailto:x@y/"},
        {"https://", "https://https//"},
        // As the matcher reads it: the text with "https://" in front.
        {"http://exa mple.com", "https://http//exa%20mple.com"},
        {"\xff\xfe", "none"},
    };
    for (const Row& row : rows) {
        // Names the input in a failure message, since the expected address alone does not tell
        // which row it was.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(href_or_none(parse_site_url(row.text)), row.href);
    }
}

// One host label of 100,000 letters, far past what a name server would accept. The parser sets no
// limit of its own, so the answer is the whole text with the prefix and a closing slash.
TEST(ParseSiteUrl, ALongTextGivesAnAnswer) {
    const std::string long_text(100'000, 'a');
    EXPECT_EQ(href_or_none(parse_site_url(long_text)), "https://" + long_text + "/");
}

// The decision table: each row names the case it stands for.
TEST(DecideFill, FollowsTheCasesInOrder) {
    const vault::Url login_page = url("https://www.example.com/login");
    const vault::Url http_login_page = url("http://www.example.com/login");
    // With the next page this splits plain http in two: a card is copied on a public host but
    // filled on localhost.
    const vault::Url shop_http = url("http://shop.example.com/");
    const vault::Url localhost = url("http://localhost:8080/");
    const vault::Url other_page = url("https://other.example.org/");
    const vault::Url file_page = url("file:///tmp/x.html");
    // These lists, pages and requests are named because the rows refer to them by span or by
    // address. Temporaries would be gone before the loop reads them.
    const std::vector<std::string_view> example = {"example.com"};
    const std::vector<std::string_view> https_example = {"https://example.com"};
    const std::vector<std::string_view> blank_then_site = {"  ", "ftp://x", "b.example"};
    // Neither site matches the page it is used with, so the first one is opened.
    const std::vector<std::string_view> two_sites = {"b.example", "c.example"};
    // One matching site is enough, wherever it stands in the list. The action then carries the
    // page's address and not the site's.
    const std::vector<std::string_view> second_matches = {"b.example", "example.com"};
    // A list with an entry but no usable site, which must end the same way as an empty list: the
    // main field is copied.
    const std::vector<std::string_view> blank = {" "};
    const std::vector<std::string_view> none;
    const FillRequest fill_request{login_page, false, false};
    const FillRequest sign_in_request{login_page, true, false};
    // Both flags are set and the expected request is FillCode, so the second flag outranks the
    // first.
    const FillRequest code_request{login_page, true, true};
    const FillRequest file_request{file_page, false, false};

    // In the entry, the number is the item type (0 login, 1 note, 2 card, 3 identity, as the row
    // names show), followed by the sites, whether it has a code and whether it signs in through a
    // provider. In the situation come the code link, the page request, the open page and whether
    // the extension is there.
    struct Row {
        const char* name;
        FillEntry entry;
        FillSituation situation;
        FillKind kind;
        const char* url;
        // Filled in for the OpenAndFill rows alone, where it equals url: the page to open is also
        // the one to fill.
        const char* open;
        // Rows that leave this out also check that the request stays at Fill when nothing else was
        // asked for.
        PageRequestKind request = PageRequestKind::Fill;
    };
    // A code link comes first, then a page request, then the open page, then no page. The first
    // row has all of them set and still adds the code. A request beats the open page even when it
    // cannot be served: the unrelated login is copied, though by the page rule it would have
    // opened its own site. A file page counts as no page at all, in a request too. Without a page,
    // the extension decides between signing in in a new tab and a plain visit.
    const Row rows[] = {
        {"code link, login without a code",
         {0, example, false, false},
         {true, &fill_request, &login_page, true},
         FillKind::AddCode,
         "none",
         "none"},
        {"code link, login with a code",
         {0, example, true, false},
         {true, nullptr, nullptr, false},
         FillKind::ReplaceCode,
         "none",
         "none"},
        {"code link, a card copies",
         {2, none, false, false},
         {true, nullptr, &login_page, true},
         FillKind::CopyMainField,
         "none",
         "none"},
        {"request, matching login fills",
         {0, example, false, false},
         {false, &fill_request, &other_page, true},
         FillKind::AnswerPageRequest,
         "https://www.example.com/login",
         "none"},
        {"request for a passkey signs in",
         {0, example, false, false},
         {false, &sign_in_request, nullptr, true},
         FillKind::AnswerPageRequest,
         "https://www.example.com/login",
         "none",
         PageRequestKind::SignIn},
        {"request for a code",
         {0, example, false, false},
         {false, &code_request, nullptr, true},
         FillKind::AnswerPageRequest,
         "https://www.example.com/login",
         "none",
         PageRequestKind::FillCode},
        {"request, unrelated login copies",
         {0, {&blank_then_site[2], 1}, false, false},
         {false, &fill_request, &login_page, true},
         FillKind::CopyMainField,
         "none",
         "none"},
        {"request for a file page counts as none",
         {0, example, false, false},
         {false, &file_request, nullptr, true},
         FillKind::CopyMainField,
         "none",
         "none"},
        {"request, a card copies",
         {2, none, false, false},
         {false, &fill_request, &login_page, true},
         FillKind::CopyMainField,
         "none",
         "none"},
        {"page, matching login signs in",
         {0, example, false, false},
         {false, nullptr, &login_page, true},
         FillKind::SignInOnPage,
         "https://www.example.com/login",
         "none"},
        {"page, matching login with a provider",
         {0, example, false, true},
         {false, nullptr, &login_page, false},
         FillKind::ProviderSignInOnPage,
         "https://www.example.com/login",
         "none"},
        {"http page, https site opens its own site",
         {0, https_example, false, false},
         {false, nullptr, &http_login_page, true},
         FillKind::OpenAndFill,
         "https://example.com/",
         "https://example.com/"},
        {"page, unrelated login opens its first site",
         {0, blank_then_site, false, false},
         {false, nullptr, &login_page, false},
         FillKind::OpenAndFill,
         "https://b.example/",
         "https://b.example/"},
        {"page, the second site matches",
         {0, second_matches, false, false},
         {false, nullptr, &login_page, true},
         FillKind::SignInOnPage,
         "https://www.example.com/login",
         "none"},
        {"page, unrelated login of two sites opens the first",
         {0, two_sites, false, false},
         {false, nullptr, &other_page, true},
         FillKind::OpenAndFill,
         "https://b.example/",
         "https://b.example/"},
        {"page, unrelated provider login of two sites",
         {0, two_sites, false, true},
         {false, nullptr, &other_page, true},
         FillKind::ProviderSignInInNewTab,
         "https://b.example/",
         "none"},
        {"page, unrelated provider login, extension",
         {0, example, false, true},
         {false, nullptr, &other_page, true},
         FillKind::ProviderSignInInNewTab,
         "https://example.com/",
         "none"},
        {"page, unrelated provider login, no extension",
         {0, example, false, true},
         {false, nullptr, &other_page, false},
         FillKind::VisitSite,
         "https://example.com/",
         "none"},
        {"page, login without sites copies",
         {0, blank, false, false},
         {false, nullptr, &login_page, true},
         FillKind::CopyMainField,
         "none",
         "none"},
        {"card on a public http page copies",
         {2, none, false, false},
         {false, nullptr, &shop_http, true},
         FillKind::CopyMainField,
         "none",
         "none"},
        {"card on localhost fills",
         {2, none, false, false},
         {false, nullptr, &localhost, true},
         FillKind::FillOnPage,
         "http://localhost:8080/",
         "none"},
        {"identity on https fills",
         {3, none, false, false},
         {false, nullptr, &login_page, false},
         FillKind::FillOnPage,
         "https://www.example.com/login",
         "none"},
        {"page, a note copies",
         {1, none, false, false},
         {false, nullptr, &login_page, true},
         FillKind::CopyMainField,
         "none",
         "none"},
        {"file page counts as none",
         {0, example, false, false},
         {false, nullptr, &file_page, true},
         FillKind::SignInInNewTab,
         "https://example.com/",
         "none"},
        {"no page, extension",
         {0, example, false, false},
         {false, nullptr, nullptr, true},
         FillKind::SignInInNewTab,
         "https://example.com/",
         "none"},
        {"no page, provider, extension",
         {0, example, false, true},
         {false, nullptr, nullptr, true},
         FillKind::ProviderSignInInNewTab,
         "https://example.com/",
         "none"},
        {"no page, no extension",
         {0, example, false, false},
         {false, nullptr, nullptr, false},
         FillKind::VisitSite,
         "https://example.com/",
         "none"},
        {"no page, no site",
         {0, none, false, false},
         {false, nullptr, nullptr, true},
         FillKind::CopyMainField,
         "none",
         "none"},
        {"no page, a card copies",
         {2, none, false, false},
         {false, nullptr, nullptr, true},
         FillKind::CopyMainField,
         "none",
         "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FillAction action = decide_fill(row.entry, row.situation);
        EXPECT_EQ(action.kind, row.kind);
        // Kinds that act on a page expect the page's address, or the request's when there is one.
        // Kinds that go elsewhere expect the entry's first usable site.
        EXPECT_EQ(href_or_none(action.url), row.url);
        EXPECT_EQ(href_or_none(action.open), row.open);
        EXPECT_EQ(action.request, row.request);
    }
}

// The kind alone picks the key, except for AnswerPageRequest, where the request does: the same
// kind gives "command.fill", "command.signIn" or "command.fillCode".
TEST(FillLabelKey, NamesEachOffer) {
    struct Row {
        // With no action at all the label falls back to the general "command.fill".
        std::optional<FillAction> action;
        std::string_view key;
    };
    const Row rows[] = {
        {std::nullopt, "command.fill"},
        {FillAction{FillKind::SignInOnPage, {}, {}, {}}, "command.signIn"},
        {FillAction{FillKind::OpenAndFill, {}, {}, {}}, "command.openAndFill"},
        {FillAction{FillKind::ProviderSignInInNewTab, {}, {}, {}}, "command.signIn"},
        {FillAction{FillKind::VisitSite, {}, {}, {}}, "command.openSite"},
        {FillAction{FillKind::FillOnPage, {}, {}, {}}, "command.fill"},
        {FillAction{FillKind::AnswerPageRequest, {}, {}, PageRequestKind::Fill}, "command.fill"},
        {FillAction{FillKind::AnswerPageRequest, {}, {}, PageRequestKind::SignIn},
         "command.signIn"},
        {FillAction{FillKind::AnswerPageRequest, {}, {}, PageRequestKind::FillCode},
         "command.fillCode"},
        {FillAction{FillKind::AddCode, {}, {}, {}}, "codeLink.add"},
        {FillAction{FillKind::ReplaceCode, {}, {}, {}}, "codeLink.replace"},
        {FillAction{FillKind::CopyMainField, {}, {}, {}}, "details.copy"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fill_label_key(row.action), row.key);
    }
}

}  // namespace
}  // namespace vorlamen::command
