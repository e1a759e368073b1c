/*
 * Follows an update feed from its JSON text to the release on offer, first on plain strings and
 * then over HTTPS from a local server. read_manifest checks the form, offered_release compares the
 * version with the running one and picks the platform's build, read_feed fetches one address and
 * does both, and fetch_release chooses between the stable and beta channels. A FeedOutcome has
 * three states: an error text, nothing newer, or a release. The running version is 0.9.0
 * throughout.
 */
#include "updates/package/release_feed.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/updates/package/update_fixtures.h"

namespace vorlamen::updates {
namespace {

namespace fs = std::filesystem;
using testing::feed_json;
using testing::LoopbackServer;
using testing::read_file;

const fs::path feeds = fs::path(VORLAMEN_UPDATE_DATA) / "feeds";

TEST(ReadManifest, ReadsKnownKeysAndSkipsOthers) {
    auto manifest = read_manifest(read_file(feeds / "good.json"));
    ASSERT_TRUE(manifest) << manifest.error();
    // The version is kept as written here, leading "v" included; offered_release is what strips
    // it.
    EXPECT_EQ(manifest->version, "v1.4.0");
    ASSERT_EQ(manifest->platforms.size(), 1u);
    EXPECT_EQ(manifest->platforms.at("linux-x86_64").url,
              "https://127.0.0.1/Vorlamen_1.4.0_x64.tar");
    EXPECT_EQ(manifest->platforms.at("linux-x86_64").signature, "c2ln");
}

// 126 arrays inside the feed's own object make 127 levels, the deepest that is accepted. One more
// gives the refusal in the "depth 128" row below.
TEST(ReadManifest, NestingUpToTheLimitIsSkipped) {
    const std::string deep =
        "{\"version\": \"1.0.0\", \"platforms\": {}, \"deep\": " + std::string(126, '[') +
        std::string(126, ']') + "}";
    EXPECT_TRUE(read_manifest(deep));
}

TEST(ReadManifest, RefusesMalformedFeeds) {
    struct Row {
        const char* name;
        std::string text;
        const char* reason;
    };
    // Reasons are compared whole, and those about a platform quote its name. The empty strings for
    // "url" and "signature" are accepted as values, so the repeated and missing keys are what
    // these rows are refused for.
    const Row rows[] = {
        {"repeated version", read_file(feeds / "repeated_version.json"),
         "\"version\" is given twice"},
        {"platform not an object", read_file(feeds / "platform_not_object.json"),
         "the platform \"linux-x86_64\" is not an object"},
        {"trailing text", read_file(feeds / "trailing_text.json"), "text after the document"},
        {"depth 128", read_file(feeds / "depth_128.json"), "nested more than 127 levels deep"},
        {"not an object", "[]", "the feed is not an object"},
        {"version missing", R"({"platforms": {}})", "\"version\" is missing"},
        {"platforms missing", R"({"version": "1.0.0"})", "\"platforms\" is missing"},
        {"version a number", R"({"version": 1, "platforms": {}})", "\"version\" is not a string"},
        {"platforms an array", R"({"version": "1.0.0", "platforms": []})",
         "\"platforms\" is not an object"},
        {"url missing", R"({"version": "1.0.0", "platforms": {"p": {"signature": ""}}})",
         "\"url\" of the platform \"p\" is missing"},
        {"signature missing", R"({"version": "1.0.0", "platforms": {"p": {"url": ""}}})",
         "\"signature\" of the platform \"p\" is missing"},
        {"url repeated",
         R"({"version": "1.0.0", "platforms": {"p": {"url": "", "url": "", "signature": ""}}})",
         "\"url\" of the platform \"p\" is given twice"},
        {"url null", R"({"version": "1.0.0", "platforms": {"p": {"url": null, "signature": ""}}})",
         "\"url\" is not a string"},
        {"platform repeated",
         R"({"version": "1.0.0", "platforms": {"p": {"url": "", "signature": ""},)"
         R"( "p": {"url": "", "signature": ""}}})",
         "the platform \"p\" is given twice"},
        {"truncated", R"({"version": "1.0.0", "platforms": {)", "not well-formed JSON"},
        {"empty", "", "not well-formed JSON"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto manifest = read_manifest(row.text);
        ASSERT_FALSE(manifest);
        EXPECT_EQ(manifest.error(), row.reason);
    }
}

TEST(OfferedRelease, JudgesTheVersionBeforeThePlatforms) {
    const auto manifest = [](std::string version, std::string url, bool platform = true) {
        Manifest made{std::move(version), {}};
        if (platform) {
            // Artifact takes the signature first and the address second, while Release takes the
            // address before the signature. Both are strings, so a swap would still compile.
            made.platforms.emplace("linux-x86_64", Artifact{"c2ln", std::move(url)});
        }
        return made;
    };
    struct Row {
        const char* name;
        Manifest manifest;
        FeedOutcome outcome;
    };
    const std::string https = "https://host/Vorlamen_x.tar";
    // Rows with the running version give "nothing newer" even without a platform or with an http
    // address, as those are judged only for a newer version. 0.10.0 counts as newer than 0.9.0, so
    // the parts are compared as numbers. "0.9.0+b" is offered although Semantic Versioning gives
    // build metadata no weight. The scheme is matched in lower case only.
    const Row rows[] = {
        {"same version", manifest("0.9.0", https), std::nullopt},
        {"same version, no platform", manifest("0.9.0", https, false), std::nullopt},
        {"same version, http", manifest("0.9.0", "http://host/p.tar"), std::nullopt},
        {"older pre-release", manifest("0.9.0-beta.1", https), std::nullopt},
        {"leading v", manifest("v0.9.1", https), Release{"0.9.1", https, "c2ln"}},
        {"leading vs", manifest("vv0.10.0", https), Release{"0.10.0", https, "c2ln"}},
        {"build metadata is newer", manifest("0.9.0+b", https), Release{"0.9.0+b", https, "c2ln"}},
        {"no platform", manifest("1.0.0", https, false),
         std::unexpected("the feed has no linux-x86_64 build")},
        {"http", manifest("1.0.0", "http://host/p.tar"),
         std::unexpected("the update isn't served over https")},
        {"upper-case scheme", manifest("1.0.0", "HTTPS://host/p.tar"),
         std::unexpected("the update isn't served over https")},
        {"leading zero", manifest("01.0.0", https),
         std::unexpected("unreadable version in the feed: ")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FeedOutcome outcome = offered_release(row.manifest, "linux-x86_64", "0.9.0");
        // An expected error ending in ": " is only a prefix, since the version parser's reason
        // follows it. The size check makes sure that a reason is really there. The other rows
        // compare the whole outcome.
        if (!row.outcome && row.outcome.error().ends_with(": ")) {
            ASSERT_FALSE(outcome);
            EXPECT_TRUE(outcome.error().starts_with(row.outcome.error())) << outcome.error();
            EXPECT_GT(outcome.error().size(), row.outcome.error().size());
        } else {
            EXPECT_EQ(outcome, row.outcome);
        }
    }
}

class FeedServerTest : public ::testing::Test {
  protected:
    // The server's certificate is signed by a test authority, so fetches succeed only with this
    // file named in the source.
    void SetUp() override {
        source_.feed_base = server_.url("/");
        source_.ca_file = testing::test_certificates().ca;
    }
    void serve_feed(bool beta, const std::string& version) {
        // The version goes into the address as well, which lets a test tell from the url which
        // feed a release came from.
        server_.serve(path(beta), {200, feed_json(version, "https://127.0.0.1/Vorlamen_" + version +
                                                               "_x64.tar")});
    }
    // Spelled out by hand and not built from the program's own constants, so a change to the
    // feeds' paths makes the address test fail.
    static std::string path(bool beta) {
        return std::string("/") + (beta ? "v1/releases/desktop-beta/" : "v1/releases/desktop/") +
               "latest-linux-x86_64.json";
    }

    LoopbackServer server_;
    UpdateSource source_;
};

TEST_F(FeedServerTest, AddressesTheChannelsFeeds) {
    EXPECT_EQ(feed_address(source_, false), server_.url(path(false)));
    EXPECT_EQ(feed_address(source_, true), server_.url(path(true)));
}

TEST_F(FeedServerTest, ReadsOneChannel) {
    serve_feed(false, "v0.9.1");
    const FeedOutcome outcome = fetch_release(source_, false);
    // The first test is for an error, the second for an empty result. The message asks for error()
    // only when there is one.
    ASSERT_TRUE(outcome && *outcome) << (outcome ? "nothing newer" : outcome.error());
    EXPECT_EQ((*outcome)->version, "0.9.1");
    EXPECT_EQ(server_.last_user_agent(), "Vorlamen/0.9.0");
    // The same address now offers the running version, which is a success with no release in it.
    serve_feed(false, "0.9.0");
    EXPECT_EQ(fetch_release(source_, false), FeedOutcome(std::nullopt));
}

TEST_F(FeedServerTest, ChoosesBetweenTheChannels) {
    struct Row {
        const char* stable;
        const char* beta;
        std::optional<std::string> chosen;
    };
    // The newer version wins whichever channel it comes from, and a pre-release ranks below its
    // final version: 1.3.0 beats 1.3.0-beta.1, while 1.2.0 loses to it. A channel that offers only
    // the running 0.9.0 drops out, and when both do, the result is empty.
    const Row rows[] = {
        {"1.2.0", "1.3.0-beta.1", "1.3.0-beta.1"},
        {"1.3.0", "1.3.0-beta.1", "1.3.0"},
        {"1.3.0", "1.3.0", "1.3.0"},
        {"0.9.0", "1.0.0-rc.1", "1.0.0-rc.1"},
        {"1.0.0", "0.9.0", "1.0.0"},
        {"0.9.0", "0.9.0", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.stable) + " / " + row.beta);
        serve_feed(false, row.stable);
        serve_feed(true, row.beta);
        const FeedOutcome outcome = fetch_release(source_, true);
        ASSERT_TRUE(outcome) << outcome.error();
        ASSERT_EQ(outcome->has_value(), row.chosen.has_value());
        if (row.chosen) {
            EXPECT_EQ((*outcome)->version, *row.chosen);
            // Equal versions keep the stable release's address.
            EXPECT_EQ((*outcome)->url,
                      "https://127.0.0.1/Vorlamen_" +
                          std::string(*row.chosen == row.stable ? row.stable : row.beta) +
                          "_x64.tar");
        }
    }
}

TEST_F(FeedServerTest, OneUnreadableChannelIsLoggedAndTheOtherUsed) {
    // Only the stable feed is served, so the beta address answers 404. That failure is logged and
    // does not reach the caller.
    serve_feed(false, "1.2.0");
    ::testing::internal::CaptureStderr();
    const FeedOutcome outcome = fetch_release(source_, true);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ((*outcome)->version, "1.2.0");
    EXPECT_EQ(log, "vorlamen: one update feed couldn't be read: the server answered status 404\n");
}

TEST_F(FeedServerTest, BothUnreadableGiveTheStableError) {
    // The channels fail in different ways, so the text shows whose error is returned. Nothing is
    // logged here, because the failure goes to the caller.
    server_.serve(path(false), {503, "busy"});
    server_.serve(path(true), {200, "{"});
    ::testing::internal::CaptureStderr();
    const FeedOutcome outcome = fetch_release(source_, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "the server answered status 503");
}

TEST_F(FeedServerTest, ReadFailuresGiveTheirTexts) {
    struct Row {
        const char* name;
        testing::Served served;
        const char* error;
    };
    // The oversized bodies are blanks only, which would otherwise be refused as malformed JSON, so
    // the size is judged before the text is parsed. The chunked row announces no length and must
    // be caught by counting. "1.4" fails for lacking a third part.
    const Row rows[] = {
        {"not found", {404, ""}, "the server answered status 404"},
        {"not JSON", {200, "<html>"}, "unreadable feed: not well-formed JSON"},
        {"bad version", {200, feed_json("1.4", "https://h/p")}, "unreadable version in the feed: "},
        {"too large",
         {200, std::string(max_feed_bytes + 1, ' ')},
         "unreadable feed: the feed is too large"},
        {"too large, chunked",
         {200, std::string(max_feed_bytes + 1, ' '), true},
         "unreadable feed: the feed is too large"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_.serve(path(false), row.served);
        const FeedOutcome outcome = read_feed(feed_address(source_, false), source_);
        ASSERT_FALSE(outcome);
        EXPECT_TRUE(outcome.error().starts_with(row.error)) << outcome.error();
    }
    // At the cap, white space after the document is still read.
    const std::string feed = feed_json("0.9.0", "https://h/p");
    // Pads the feed to exactly max_feed_bytes, one byte less than the oversized rows.
    server_.serve(path(false), {200, feed + std::string(max_feed_bytes - feed.size(), ' ')});
    EXPECT_EQ(read_feed(feed_address(source_, false), source_), FeedOutcome(std::nullopt));
}

TEST_F(FeedServerTest, SpeaksOnlyVerifiedHttps) {
    serve_feed(false, "1.0.0");
    UpdateSource untrusted = source_;
    // Without the test authority's file the server's certificate can't be verified, although the
    // same feed is readable with it.
    untrusted.ca_file.reset();
    const FeedOutcome unverified = read_feed(feed_address(untrusted, false), untrusted);
    ASSERT_FALSE(unverified);
    EXPECT_NE(unverified.error().find("certificate"), std::string::npos) << unverified.error();

    // The same port under plain http. Such a request to a TLS port would fail anyway, so the words
    // "not supported" are looked for to show that the scheme itself was refused.
    const std::string http = "http://127.0.0.1:" + std::to_string(server_.port()) + "/" +
                             std::string(stable_feed_path) + std::string(update_feed_file);
    const FeedOutcome plain = read_feed(http, source_);
    ASSERT_FALSE(plain);
    EXPECT_NE(plain.error().find("not supported"), std::string::npos) << plain.error();
}

}  // namespace
}  // namespace vorlamen::updates
