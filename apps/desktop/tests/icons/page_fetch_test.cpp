// The fetch against an HTTPS site on 127.0.0.1 that the test CA vouches for, reached under
// public-looking names through the client's connect-to entries.

#include "icons/page_fetch.h"

#include <gtest/gtest.h>

#include <thread>

#include "icons/icon_discovery.h"
#include "icons/testing/test_site.h"

namespace vorlamen::icons {
namespace {

using testing::TestResponse;
using testing::TestSite;

// The names under which the test site is reached. The last has a port of its own, so that a
// redirect to another port of the same host can be followed.
const std::vector<std::string> hosts = {"shop.example.test", "cdn.example.test", "www.example.test",
                                        "shop.example.test:8443"};

// Each test starts its own site, so routes and the record of requests begin empty. Tests can
// therefore compare the full list of requests.
class PageFetchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        site_ = TestSite::start(VORLAMEN_ICONS_TEST_FOLDER);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use site_
        // without checking it for null.
        ASSERT_TRUE(site_) << "no test certificates or no loopback server";
    }

    // Tests pass their own settings or policy to change one thing and leave the rest as it is. A
    // client that can't be made is recorded as a failure and comes back as null.
    std::shared_ptr<IconClient> client(IconClientSettings settings,
                                       AddressPolicy policy = testing::loopback_addresses_only()) {
        auto made = IconClient::create(std::move(policy), std::move(settings));
        EXPECT_TRUE(made);
        return made ? *made : nullptr;
    }
    std::shared_ptr<IconClient> client() { return client(site_->client_settings(hosts)); }

    // Text that doesn't parse fails the test and gives an empty Url, so the calling expression can
    // still be evaluated.
    static vault::Url url_of(const std::string& text) {
        auto url = vault::parse_url(text);
        EXPECT_TRUE(url) << text;
        return url ? *url : vault::Url{};
    }

    std::unique_ptr<TestSite> site_;
};

// Both ways in, a single URL and a whole site, must stop at the address policy. The page exists
// and the callback accepts anything, so nothing else in the setup would turn the fetch down.
TEST_F(PageFetchTest, TheProductionPolicyOpensNoSocketToLoopback) {
    site_->serve("shop.example.test", "/", {200, "text/html", "<p>hi</p>"});
    auto counts = std::make_shared<testing::PolicyCounts>();
    const auto refusing =
        client(site_->client_settings(hosts), testing::counting(public_addresses_only(), counts));
    EXPECT_FALSE(fetch_url(url_of("https://shop.example.test/"), *refusing, {}));
    EXPECT_FALSE(
        fetch_site("shop.example.test", *refusing, [](auto, const auto&) { return true; }));
    // The server saw nothing, and the counts show that the policy was asked and said no. How often
    // it's asked depends on the addresses tried, so only a minimum of one refusal is required.
    EXPECT_EQ(site_->requests(), 0u);
    EXPECT_EQ(counts->allowed, 0u);
    EXPECT_GE(counts->refused, 1u);

    // The same client with the loopback policy reaches the page, so the policy was the reason.
    const auto page = fetch_url(url_of("https://shop.example.test/"), *client(), {});
    ASSERT_TRUE(page);
    EXPECT_EQ(std::string(page->bytes.begin(), page->bytes.end()), "<p>hi</p>");
    EXPECT_EQ(page->content_type, "text/html");
    EXPECT_TRUE(page->complete);
}

TEST_F(PageFetchTest, FollowsAtMostThreeGuardedRedirects) {
    auto redirect = [](const char* to, int status = 302) {
        return TestResponse{status, "text/html", "moved", {{"Location", to}}};
    };
    // From /r3 the chain is /r2, /r1, /end: three redirects and four requests, just within the
    // limit. Entering at /r4 adds one more, so the fourth redirect, from /r1 to /end, isn't
    // followed and that row also ends at four requests.
    site_->serve("shop.example.test", "/r3", redirect("https://cdn.example.test/r2"));
    // This Location has no host, so it must resolve against the host that sent it,
    // cdn.example.test, and not against the one first asked.
    site_->serve("cdn.example.test", "/r2", redirect("/r1", 301));
    site_->serve("cdn.example.test", "/r1", redirect("https://www.example.test/end", 308));
    site_->serve("www.example.test", "/end", {200, "text/html", "end"});
    site_->serve("shop.example.test", "/r4", redirect("/r3", 307));
    site_->serve("shop.example.test", "/to-http", redirect("http://www.example.test/end"));
    site_->serve("shop.example.test", "/to-local", redirect("https://printer.local/end"));
    site_->serve("shop.example.test", "/to-ip", redirect("https://127.0.0.1/end"));
    // A raw byte outside ASCII in the Location. The escape ends at the n, which is no hex digit,
    // so the path is the byte 0x80 followed by "nd".
    site_->serve("shop.example.test", "/bad-byte", redirect("/\x80nd"));
    // A status in the 300s without a Location gives nothing, although the server did answer.
    site_->serve("shop.example.test", "/no-location", {304, "text/html", "", {}});
    site_->serve("shop.example.test", "/gone", {410, "text/html", "gone"});
    site_->serve("shop.example.test", "/port", redirect("https://shop.example.test:8443/end"));
    site_->serve("shop.example.test:8443", "/end", {200, "text/html", "port"});

    struct Row {
        const char* url;
        std::optional<std::string> final_url;
        // How many requests the server must see for the row. A refused target leaves 1, for the
        // answer that named it; the plain http address is refused before any request, hence 0.
        std::size_t requests;
    };
    const Row rows[] = {
        {"https://shop.example.test/r3", "https://www.example.test/end", 4},
        {"https://shop.example.test/r4", std::nullopt, 4},
        {"https://shop.example.test/to-http", std::nullopt, 1},
        {"https://shop.example.test/to-local", std::nullopt, 1},
        {"https://shop.example.test/to-ip", std::nullopt, 1},
        {"https://shop.example.test/bad-byte", std::nullopt, 1},
        {"https://shop.example.test/no-location", std::nullopt, 1},
        {"https://shop.example.test/gone", std::nullopt, 1},
        {"https://shop.example.test/port", "https://shop.example.test:8443/end", 2},
        {"http://shop.example.test/r3", std::nullopt, 0},
    };
    const auto icons = client();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        // The site's count runs on through all rows, so each row is measured as a difference.
        const std::size_t before = site_->requests();
        const auto body = fetch_url(url_of(row.url), *icons, {});
        EXPECT_EQ(site_->requests() - before, row.requests);
        // Fatal, because the block below reads final_url, which holds no value in the rows that
        // expect a refusal.
        ASSERT_EQ(body.has_value(), row.final_url.has_value());
        if (body) {
            EXPECT_EQ(body->final_url.href(), *row.final_url);
            EXPECT_TRUE(body->complete);
        }
    }
}

// A body of exactly the cap is whole. With one byte more the first page_cap_bytes are still handed
// over, but marked as not complete, so a caller can tell a cut page from one that just fits.
TEST_F(PageFetchTest, CutsABodyAtItsCapInsideTheTransfer) {
    site_->serve("shop.example.test", "/exact",
                 {200, "text/html", std::string(page_cap_bytes, 'a')});
    site_->serve("shop.example.test", "/over",
                 {200, "text/html", std::string(page_cap_bytes + 1, 'b')});
    const auto icons = client();
    const BodyRule rule{page_cap_bytes, nullptr};
    const auto exact = fetch_url(url_of("https://shop.example.test/exact"), *icons, rule);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->bytes.size(), page_cap_bytes);
    EXPECT_TRUE(exact->complete);
    const auto over = fetch_url(url_of("https://shop.example.test/over"), *icons, rule);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->bytes.size(), page_cap_bytes);
    EXPECT_FALSE(over->complete);
}

// With a cap of 8, the first two pieces fill the body, and filling it exactly is no overrun. An
// empty piece still passes on a full body, but the next byte doesn't, and the size stays at 8. In
// the second case a piece of 4 against a cap of 3 keeps its first 3 bytes.
TEST(ReadBodyCapped, StopsAtExactlyTheCap) {
    std::vector<std::uint8_t> body;
    const std::vector<std::uint8_t> four = {1, 2, 3, 4};
    EXPECT_TRUE(read_body_capped(body, four, 8));
    EXPECT_TRUE(read_body_capped(body, four, 8));
    EXPECT_TRUE(read_body_capped(body, {}, 8));
    EXPECT_FALSE(read_body_capped(body, four, 8));
    EXPECT_EQ(body.size(), 8u);
    std::vector<std::uint8_t> cut;
    EXPECT_FALSE(read_body_capped(cut, four, 3));
    EXPECT_EQ(cut, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(PageFetchTest, ATargetThatDoesNotAnswerInTimeGivesNothing) {
    TestResponse slow{200, "text/html", "late"};
    // The server takes the request but keeps the answer back until release() is called, so the
    // outcome doesn't hang on the timing of a sleep.
    slow.held = true;
    site_->serve("shop.example.test", "/slow", slow);
    auto settings = site_->client_settings(hosts);
    settings.fetch_deadline = std::chrono::milliseconds(300);
    const auto hurried = client(settings);
    EXPECT_FALSE(fetch_url(url_of("https://shop.example.test/slow"), *hurried, {}));
    // Confirms that the request did reach the server, so the fetch failed by waiting for an answer
    // and not by failing to connect.
    site_->wait_for_held(1);
    site_->release();
}

// The order is the page, the touch icon fallback, the page's own icons with 180 before 32, and
// /favicon.ico last. The search ends at the first accepted icon, so the first run doesn't reach
// the favicon. The content type is matched despite its capitals and charset, and the spaces in the
// site's name are tidied.
TEST_F(PageFetchTest, TriesTheRankedIconsBetweenTheFallbacks) {
    site_->serve("shop.example.test", "/",
                 {200, "Text/HTML; charset=UTF-8",
                  R"(<link rel=icon sizes=16x16 href=/16.png><link rel=icon sizes=180x180 )"
                  R"(href=/180.png><link rel=icon sizes=32x32 href=/32.png>)"
                  R"(<meta property=og:site_name content=" Example  Shop ">)"});
    site_->serve("shop.example.test", "/32.png", {200, "image/png", "icon-32"});
    std::vector<std::string> offered;
    const auto found = fetch_site("shop.example.test", *client(),
                                  [&](std::span<const std::uint8_t> bytes, const auto&) {
                                      // Records each body before judging it, so the list shows
                                      // exactly what was put to the callback.
                                      offered.emplace_back(bytes.begin(), bytes.end());
                                      return offered.back() == "icon-32";
                                  });
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(found->data.begin(), found->data.end()), "icon-32");
    EXPECT_EQ(found->content_type, "image/png");
    EXPECT_EQ(found->name, "Example Shop");
    EXPECT_EQ(
        site_->requested(),
        (std::vector<std::string>{"shop.example.test/", "shop.example.test/apple-touch-icon.png",
                                  "shop.example.test/180.png", "shop.example.test/32.png"}));
    // The 404 answers never reach the acceptance test.
    EXPECT_EQ(offered, (std::vector<std::string>{"icon-32"}));

    // requested() still holds the first run's four entries, so the second list is taken from this
    // position on.
    const std::size_t before = site_->requests();
    // With everything refused, the search runs to its end. The 16-pixel icon isn't requested even
    // then.
    EXPECT_FALSE(
        fetch_site("shop.example.test", *client(), [](auto, const auto&) { return false; }));
    const auto all = site_->requested();
    EXPECT_EQ(
        std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
        (std::vector<std::string>{"shop.example.test/", "shop.example.test/apple-touch-icon.png",
                                  "shop.example.test/180.png", "shop.example.test/32.png",
                                  "shop.example.test/favicon.ico"}));
}

// The body holds an icon link, but the answer calls itself image/png, so it isn't read as a page.
// /a.png is missing from the requests, and the two fixed paths are still tried.
TEST_F(PageFetchTest, AnImagePageLeavesOnlyTheFallbacks) {
    site_->serve("shop.example.test", "/", {200, "image/png", R"(<link rel=icon href=/a.png>)"});
    EXPECT_FALSE(
        fetch_site("shop.example.test", *client(), [](auto, const auto&) { return false; }));
    EXPECT_EQ(
        site_->requested(),
        (std::vector<std::string>{"shop.example.test/", "shop.example.test/apple-touch-icon.png",
                                  "shop.example.test/favicon.ico"}));
}

// One icon is exactly at the cap and the other a single byte over it. An icon cut short would be a
// broken picture, so the longer one must be dropped whole, unlike a page.
TEST_F(PageFetchTest, AnIconOverTheCapSkipsItsUrl) {
    site_->serve("shop.example.test", "/",
                 {200, "application/xhtml+xml",
                  R"(<link rel=apple-touch-icon href=/exact.png>)"
                  R"(<link rel=icon href=/over.png>)"});
    site_->serve("shop.example.test", "/over.png",
                 {200, "image/png", std::string(icon_cap_bytes + 1, 'o')});
    site_->serve("shop.example.test", "/exact.png",
                 {200, "image/png", std::string(icon_cap_bytes, 'e')});
    std::vector<std::size_t> offered;
    const auto icons = client();
    const auto accept_over = [&](std::span<const std::uint8_t> bytes, const auto&) {
        offered.push_back(bytes.size());
        return bytes.size() > icon_cap_bytes;
    };
    EXPECT_FALSE(fetch_site("shop.example.test", *icons, accept_over));
    // If the oversized icon were cut and offered, a second entry of icon_cap_bytes would show up
    // here.
    EXPECT_EQ(offered, (std::vector<std::size_t>{icon_cap_bytes}));
    const auto found = fetch_site("shop.example.test", *icons, [](auto bytes, const auto&) {
        return bytes.size() == icon_cap_bytes;
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->data.size(), icon_cap_bytes);
}

TEST_F(PageFetchTest, ARedirectedPageResolvesItsLinksOnTheFinalHost) {
    site_->serve("shop.example.test", "/",
                 {301, "text/html", "", {{"Location", "https://www.example.test/home/"}}});
    site_->serve("www.example.test", "/home/", {200, "text/html", R"(<link rel=icon href=i.png>)"});
    EXPECT_FALSE(
        fetch_site("shop.example.test", *client(), [](auto, const auto&) { return false; }));
    EXPECT_EQ(
        site_->requested(),
        (std::vector<std::string>{"shop.example.test/", "www.example.test/home/",
                                  "shop.example.test/apple-touch-icon.png",
                                  "www.example.test/home/i.png", "shop.example.test/favicon.ico"}));
}

// Local names, bare addresses, a name with a space and an empty one are turned down before any
// connection. The callback would accept any bytes, so a request that slipped through would show in
// the result as well as in the count.
TEST_F(PageFetchTest, ARefusedSiteMakesNoRequest) {
    for (const char* site : {"localhost", "printer.local", "127.0.0.1", "a b", "[::1]", ""}) {
        SCOPED_TRACE(site);
        EXPECT_FALSE(fetch_site(site, *client(), [](auto, const auto&) { return true; }));
    }
    EXPECT_EQ(site_->requests(), 0u);
}

// Six threads make five fetches each through the same client, and all 30 must succeed. A transfer
// disturbed by another thread would lower the count.
TEST_F(PageFetchTest, ManyThreadsShareOneClient) {
    site_->serve("shop.example.test", "/", {200, "text/html", "shared"});
    const auto icons = client();
    std::atomic<int> fetched{0};
    {
        // The threads join when this vector is destroyed at the end of the block, so the count is
        // final before it's read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 5; ++i) {
                    if (fetch_url(url_of("https://shop.example.test/"), *icons, {})) {
                        ++fetched;
                    }
                }
            });
        }
    }
    EXPECT_EQ(fetched.load(), 30);
}

}  // namespace
}  // namespace vorlamen::icons
