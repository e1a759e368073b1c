// The client core against the dev server's scripted answers: the answer rule, request building,
// the transport's limits and its connection pool.

#include "sync/client/api_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "sync/account/sign_in.h"
#include "sync/records/account.h"
#include "sync/testing/dev_server_fixture.h"
#include "vault/base/encoding.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;
using testing::DevServer;
using testing::DevServerTest;

// A result as one comparable text: "null", "value:<json>", "bytes:<hex>", "ok" or the error's
// debug form.
template <class T>
std::string outcome(const std::expected<T, ClientError>& result) {
    // The error is turned to text first, so one string comparison covers a wrong value, a wrong
    // error and a success where a failure was due.
    if (!result) {
        return result.error().debug();
    }
    // A null value prints without the "value:" prefix, so a 204 and a JSON null in a body look the
    // same here.
    if constexpr (std::is_same_v<T, Json>) {
        return result->is_null() ? "null" : "value:" + result->dump();
    } else if constexpr (std::is_same_v<T, vault::Bytes>) {
        // Hex keeps raw bytes readable in a failure message. An empty array gives "bytes:" with
        // nothing after it, which still differs from an error.
        return "bytes:" + vault::encode_hex(*result);
    } else {
        // Reached for result types whose content isn't compared; only the success counts.
        return "ok";
    }
}

// Makes clients against the fixture's running dev server. Each call to client() gives a new
// client, so a test that is about one shared client has to keep the returned one.
class ApiClientTest : public DevServerTest {
  protected:
    // A failed create is recorded and then aborts, because there is no client to return and
    // gtest's ASSERT macros can't be used in a function that returns a value.
    static ApiClient client_for(const vault::Url& base, TransportSettings settings = {}) {
        auto client = ApiClient::create(base, std::nullopt, settings);
        if (!client) {
            ADD_FAILURE() << client.error().debug();
            std::abort();
        }
        return std::move(*client);
    }
    static ApiClient client(TransportSettings settings = {}) {
        return client_for(server_->url(), settings);
    }
};

// The ways of reading an answer that the table below tells apart: any JSON, a challenge, a
// session, a unit reply and no content at all.
enum class Call { Generic, Challenge, Session, Unit, Nothing };

// Sends one call of the given kind to v1/probe and returns its result as text. The path is fixed,
// so a test scripts "/v1/probe" under the method that method_of gives for the same kind.
std::string run(const ApiClient& api, Call call) {
    const Json body = {{"probe", true}};
    switch (call) {
        case Call::Generic:
            return outcome(send_json(api, Method::Get, "v1/probe", "token", std::nullopt));
        case Call::Challenge:
            return outcome(post_json(api, "v1/probe", body));
        case Call::Session: {
            // A session isn't printed on success, so only "ok" or the error's text can be
            // compared.
            auto signed_in = post_for_session(api, "v1/probe", body);
            return signed_in ? "ok" : signed_in.error().debug();
        }
        case Call::Unit:
            return outcome(post_json_unit(api, "v1/probe", body));
        case Call::Nothing: {
            // Forming the request can fail before anything is sent, and that error is returned in
            // the same text form as a failed call.
            auto request = api.request(Method::Delete, "v1/probe");
            if (!request) {
                return request.error().debug();
            }
            return outcome(send_for_nothing(api, std::move(*request)));
        }
    }
    // Each enumerator returns inside the switch; this line serves only a value outside the enum.
    return "";
}

// Must agree with the method that run sends for the same kind, or the scripted answer would sit
// under a method nobody asks for. The default covers the three kinds that post.
const char* method_of(Call call) {
    switch (call) {
        case Call::Generic:
            return "GET";
        case Call::Nothing:
            return "DELETE";
        default:
            return "POST";
    }
}

// Each row scripts one answer and states how one kind of call must read it. The same answer can be
// right for one kind and wrong for another: a 204 is null to a generic or unit call but
// InvalidResponse where a challenge or session is due.
TEST_F(ApiClientTest, AnswerRule) {
    struct Row {
        const char* name;
        Call call;
        Json answer;
        std::string expected;
    };
    const std::string invalid = "InvalidResponse";
    // The challenge rows turn on unpadded URL-safe base64. "YWI" is 24, 22, 8, or 011000 010110
    // 001000, which gives 61 62 and leaves two zero bits. "YWJ" ends in 9, or 001001, so its spare
    // bits are 01 and it is refused. "-_8" is 62, 63, 60 and gives fb ff. For error statuses the
    // status is always kept, and the code falls back to "unknown" when the body yields no single
    // text under "error"; an empty text counts as a code.
    const std::vector<Row> rows = {
        {"204 gives null", Call::Generic, {{"status", 204}}, "null"},
        {"204 where a challenge is due", Call::Challenge, {{"status", 204}}, invalid},
        {"204 where a session is due", Call::Session, {{"status", 204}}, invalid},
        {"204 to a unit call", Call::Unit, {{"status", 204}}, "null"},
        {"empty 200 to a unit call", Call::Unit, {{"status", 200}, {"text", ""}}, invalid},
        {"empty 200 generic", Call::Generic, {{"status", 200}, {"text", ""}}, invalid},
        {"a value",
         Call::Generic,
         {{"status", 200}, {"text", " {\"a\":[1,2]}\r\n"}},
         R"(value:{"a":[1,2]})"},
        {"text after the value", Call::Generic, {{"status", 200}, {"text", "{} {}"}}, invalid},
        {"200 null carries nothing", Call::Nothing, {{"status", 200}, {"text", " null "}}, "ok"},
        {"204 carries nothing", Call::Nothing, {{"status", 204}}, "ok"},
        {"200 {} where nothing is due", Call::Nothing, {{"status", 200}, {"text", "{}"}}, invalid},
        {"500 with an empty body",
         Call::Generic,
         {{"status", 500}, {"text", ""}},
         R"(Api { status: 500, code: "unknown" })"},
        {"404 with an extra key",
         Call::Generic,
         {{"status", 404}, {"text", R"({"error":"not_found","x":1})"}},
         R"(Api { status: 404, code: "not_found" })"},
        {"error that is a number",
         Call::Generic,
         {{"status", 400}, {"text", R"({"error":7})"}},
         R"(Api { status: 400, code: "unknown" })"},
        {"error body not JSON",
         Call::Generic,
         {{"status", 400}, {"text", "Bad Request"}},
         R"(Api { status: 400, code: "unknown" })"},
        {"error twice",
         Call::Generic,
         {{"status", 409}, {"text", R"({"error":"a","error":"b"})"}},
         R"(Api { status: 409, code: "unknown" })"},
        {"empty error text",
         Call::Generic,
         {{"status", 400}, {"text", R"({"error":""})"}},
         R"(Api { status: 400, code: "" })"},
        {"error in the array form",
         Call::Challenge,
         {{"status", 429}, {"text", R"(["rate_limited"])"}},
         R"(Api { status: 429, code: "rate_limited" })"},
        {"a status outside 2xx on a unit call",
         Call::Unit,
         {{"status", 400}, {"text", R"({"error":"invalid_code"})"}},
         R"(Api { status: 400, code: "invalid_code" })"},
        {"challenge YWI",
         Call::Challenge,
         {{"status", 200}, {"text", R"({"challenge":"YWI"})"}},
         "bytes:6162"},
        {"challenge -_8",
         Call::Challenge,
         {{"status", 200}, {"text", R"({"challenge":"-_8"})"}},
         "bytes:fbff"},
        {"challenge with a pad",
         Call::Challenge,
         {{"status", 200}, {"text", R"({"challenge":"YWI="})"}},
         invalid},
        {"challenge in standard base64",
         Call::Challenge,
         {{"status", 200}, {"text", R"({"challenge":"+/8"})"}},
         invalid},
        {"challenge with trailing bits",
         Call::Challenge,
         {{"status", 200}, {"text", R"({"challenge":"YWJ"})"}},
         invalid},
        {"challenge twice",
         Call::Challenge,
         {{"status", 200}, {"text", R"({"challenge":"YWI","challenge":"YWI"})"}},
         invalid},
        {"challenge null",
         Call::Challenge,
         {{"status", 200}, {"text", R"({"challenge":null})"}},
         invalid},
        {"challenge with unknown keys",
         Call::Challenge,
         {{"status", 200}, {"text", R"({"x":{"y":[1,{"z":null}]},"challenge":"","w":1})"}},
         "bytes:"},
        {"challenge in the array form",
         Call::Challenge,
         {{"status", 201}, {"text", R"(["YWI"])"}},
         "bytes:6162"},
        {"challenge array of two",
         Call::Challenge,
         {{"status", 200}, {"text", R"(["YWI","YWI"])"}},
         invalid},
    };
    // One client serves all the rows, so an answer that was refused must not spoil the calls after
    // it.
    const ApiClient api = client();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The array is spelled out because a single JSON value in plain braces could be taken as a
        // copy of that value instead of a list holding it.
        server_->script(method_of(row.call), "/v1/probe", Json::array({row.answer}));
        EXPECT_EQ(run(api, row.call), row.expected);
    }
}

// Checks message(), the text for display, where the other tests compare debug(). The empty body
// supplies no code, hence "unknown".
TEST_F(ApiClientTest, DisplaysTheStatusThenTheCode) {
    // The outer braces are the list of answers; inside it, pairs that start with a string make one
    // JSON object.
    server_->script("GET", "/v1/probe", {{{"status", 500}, {"text", ""}}});
    auto answer = send_json(client(), Method::Get, "v1/probe", "t", std::nullopt);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "the server answered 500: unknown");
}

// The body is compared as exact text: no spaces, keys in the order they were inserted, null kept
// and "é" sent as it is, not as an escape.
TEST_F(ApiClientTest, RequestsCarryTheFixedHeadersAndACompactOrderedBody) {
    Json body = Json::object();
    // "zeta" goes in before "alpha", and "b" before "a", so a body with sorted keys would fail the
    // comparison. The ordered_json type is what keeps this order.
    body["zeta"] = 1;
    body["alpha"] = {{"b", nullptr}, {"a", "é"}};
    server_->script("POST", "/v1/probe", {{{"status", 204}}});
    ASSERT_TRUE(post_json_unit(client(), "v1/probe", body));
    const auto log = server_->requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["userAgent"], "Vorlamen/0.0.0");
    EXPECT_EQ(log[0]["accept"], "*/*");
    EXPECT_EQ(log[0]["contentType"], "application/json");
    // This call takes no token, so no authorization may be sent with it.
    EXPECT_EQ(log[0]["authorized"], false);
    EXPECT_EQ(log[0]["body"], R"({"zeta":1,"alpha":{"b":null,"a":"é"}})");
}

TEST_F(ApiClientTest, AnEmptyPostCarriesNoContentType) {
    server_->script("POST", "/v1/probe", {{{"status", 204}}});
    // The client that forms the request is a temporary that is gone after this line, and another
    // one sends it. The request therefore has to hold what it needs by itself.
    auto request = client().request(Method::Post, "v1/probe");
    ASSERT_TRUE(request);
    ASSERT_TRUE(send_for_nothing(client(), std::move(*request)));
    const auto log = server_->requests();
    ASSERT_EQ(log.size(), 1u);
    // The log shows null for a header that was not sent, which is different from one sent empty.
    EXPECT_EQ(log[0]["contentType"], nullptr);
    EXPECT_EQ(log[0]["body"], "");
}

// The path is appended to the base's own path, "base/" and "v1/account" giving "/base/v1/account".
// A space is escaped as %20, while a question mark still starts the query and isn't escaped.
TEST_F(ApiClientTest, PathsJoinTheBasePath) {
    struct Row {
        const char* base;
        const char* path;
        const char* sent;
    };
    const Row rows[] = {
        {"base/", "v1/account", "/base/v1/account"},
        {"", "v1/account", "/v1/account"},
        {"base/", "v1/items/a b", "/base/v1/items/a%20b"},
        {"", "v1/sync?cursor=7", "/v1/sync?cursor=7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sent);
        // The log is emptied for each row, otherwise the count of one below would hold only for
        // the first.
        server_->clear_requests();
        const ApiClient api = client_for(server_->url(row.base));
        auto answer = send_json(api, Method::Get, row.path, "t", std::nullopt);
        // No answer is scripted for these paths, so the call fails; the test looks only at what
        // reached the server.
        ASSERT_FALSE(answer);
        const auto log = server_->requests();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0]["path"], row.sent);
        EXPECT_EQ(log[0]["authorized"], true);
    }
}

// Input that can't be turned into a request must come back as an error, not as an exception or a
// half-formed request on the wire.
TEST_F(ApiClientTest, RequestsThatCannotBeFormedSendNothing) {
    const ApiClient api = client();
    // The bracket of the IPv6 host is never closed, so the path can't be resolved against the
    // base. This gives InvalidResponse, unlike the bad tokens and texts below, which give Network.
    EXPECT_EQ(outcome(send_json(api, Method::Get, "//[::1", "t", std::nullopt)), "InvalidResponse");
    // Control characters don't belong in a header value; a line feed or carriage return could end
    // the header early and start another.
    for (const char* token : {"a\nb", "a\rb", "a\x7f", "\x01"}) {
        auto answer = fetch_account(api, token);
        ASSERT_FALSE(answer);
        EXPECT_TRUE(answer.error().is<ClientError::Network>()) << answer.error().debug();
        // A token is a credential, so the error text must not repeat it.
        EXPECT_EQ(answer.error().message().find(token), std::string::npos);
    }
    // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte. By default nlohmann's
    // dump throws on such text, and here the caller must get an error value instead.
    Json bad_text = {{"name", std::string("\xC3\x28")}};
    EXPECT_TRUE(post_json_unit(api, "v1/probe", bad_text).error().is<ClientError::Network>());
    // Has to come before the tab case below, which does reach the server and adds to the log.
    EXPECT_TRUE(server_->requests().empty());

    // A tab is allowed in a header value.
    server_->script("GET", "/v1/account", {{{"status", 401}, {"body", {{"error", "x"}}}}});
    EXPECT_EQ(outcome(fetch_account(api, "a\tb")), R"(Api { status: 401, code: "x" })");
}

// A client can be created for a file URL, since client_for would abort otherwise; the scheme is
// refused when a call is made.
TEST_F(ApiClientTest, OnlyHttpAndHttpsAreSpoken) {
    auto base = vault::parse_url("file:///tmp/");
    ASSERT_TRUE(base);
    auto answer = fetch_account(client_for(*base), "t");
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().is<ClientError::Network>()) << answer.error().debug();
}

// The redirect points at a second server whose log would show a request if it were followed, and
// the token might have gone with it. The 307 is treated like any other status outside 2xx, with
// "unknown" for its empty body.
TEST_F(ApiClientTest, RedirectsAreNeverFollowed) {
    auto other = DevServer::start();
    ASSERT_NE(other, nullptr);
    server_->script(
        "GET", "/v1/account",
        {{{"status", 307}, {"location", other->base_url() + "v1/account"}, {"text", ""}}});
    EXPECT_EQ(outcome(fetch_account(client(), "token")), R"(Api { status: 307, code: "unknown" })");
    EXPECT_TRUE(other->requests().empty());
}

TEST_F(ApiClientTest, BodiesAreCapped) {
    // 64 << 20 is 67,108,864 bytes, so this is 64 MiB and one byte, sent to a client with default
    // settings.
    const std::size_t over = (std::size_t{64} << 20) + 1;
    // A chunked body announces no length, so its size shows only while it is being read. Both ways
    // must end in the same error.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with a length");
        server_->script("GET", "/v1/probe",
                        {{{"status", 200}, {"size", over}, {"chunked", chunked}}});
        EXPECT_EQ(run(client(), Call::Generic), "InvalidResponse");
    }

    TransportSettings small;
    // The rows sit right at these limits. {"a":1234} is 10 bytes and passes, {"a":12345} is 11 and
    // doesn't. {"error":"not_found"} is exactly 21 bytes; with ,"x":0 added it is 27, so its code
    // is lost and becomes "unknown", but the status is still reported.
    small.max_body_bytes = 10;
    small.max_error_body_bytes = 21;
    struct Row {
        const char* name;
        Json answer;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"at the cap", {{"status", 200}, {"text", R"({"a":1234})"}}, R"(value:{"a":1234})"},
        {"one over", {{"status", 200}, {"text", R"({"a":12345})"}}, "InvalidResponse"},
        {"one over, chunked",
         {{"status", 200}, {"text", R"({"a":12345})"}, {"chunked", true}},
         "InvalidResponse"},
        {"error body at its cap",
         {{"status", 404}, {"text", R"({"error":"not_found"})"}},
         R"(Api { status: 404, code: "not_found" })"},
        {"error body over its cap",
         {{"status", 404}, {"text", R"({"error":"not_found","x":0})"}},
         R"(Api { status: 404, code: "unknown" })"},
    };
    const ApiClient capped = client(small);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->script("GET", "/v1/probe", Json::array({row.answer}));
        EXPECT_EQ(run(capped, Call::Generic), row.expected);
    }

    // A Content-Length above the cap ends the call before any body arrives: had it waited for
    // the stalled body, the time-out would have given Network.
    small.total_timeout = std::chrono::milliseconds(1000);
    server_->script("GET", "/v1/probe",
                    {{{"status", 200}, {"text", R"({"a":12345})"}, {"stall", 3}}});
    // Settings are handed over when a client is made, so a new one is needed for the shorter
    // time-out to count.
    EXPECT_EQ(run(client(small), Call::Generic), "InvalidResponse");
}

// A body that doesn't arrive whole is a transport failure, not a bad answer: the caller must see
// Network and not InvalidResponse.
TEST_F(ApiClientTest, StalledAndCutBodiesAreNetworkFailures) {
    TransportSettings quick;
    quick.total_timeout = std::chrono::milliseconds(400);
    const ApiClient api = client(quick);
    // The first body stalls for longer than the 400 ms allowed; the second ends before its full
    // length.
    const std::vector<Json> answers = {
        {{"status", 200}, {"text", "{}"}, {"stall", 2}},
        {{"status", 200}, {"text", R"({"challenge":"YWI"})"}, {"cut", 5}},
    };
    for (const Json& answer : answers) {
        SCOPED_TRACE(answer.dump());
        server_->script("GET", "/v1/probe", Json::array({answer}));
        const std::string result = run(api, Call::Generic);
        // Only the start is compared, because the detail inside the brackets differs between a
        // time-out and a cut connection.
        EXPECT_TRUE(result.starts_with("Network(")) << result;
    }
}

TEST_F(ApiClientTest, ACancelledCallGivesNetwork) {
    // The stall keeps the call waiting well past the moment when the other thread asks it to stop.
    server_->script("GET", "/v1/probe", {{{"status", 200}, {"text", "{}"}, {"stall", 5}}});
    std::stop_source stop;
    // Declared after the stop source, so it is destroyed and joined first and its reference to the
    // source stays valid. The pause lets the call get under way before the stop is asked for.
    std::jthread canceller([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    auto answer = send_json(client(), Method::Get, "v1/probe", "t", std::nullopt, stop.get_token());
    ASSERT_FALSE(answer);
    // The whole error is compared, since a time-out would be a Network failure as well and only
    // the text tells them apart.
    EXPECT_EQ(answer.error(), ClientError(ClientError::Network{"the call was cancelled"}));
}

// The answers are 401s, so a connection has to go back to the pool after an error answer too, not
// only after a success.
TEST_F(ApiClientTest, SequentialCallsShareOneConnection) {
    const ApiClient api = client();
    // Reading the count opens a connection too, already included in this figure. From n, the calls
    // bring it to n + 1 and the second reading to n + 2.
    const int before = server_->connections();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(outcome(fetch_account(api, "unknown")),
                  R"(Api { status: 401, code: "unauthorized" })");
    }
    // One connection for the 100 calls, one for this reading of the count.
    EXPECT_EQ(server_->connections() - before, 2);
}

// One const client is shared by eight threads making 25 calls each, so 200 right answers are due.
TEST_F(ApiClientTest, CallsFromManyThreadsAllSucceed) {
    const ApiClient api = client();
    std::atomic<int> right{0};
    {
        // The inner block ends the life of the threads: each jthread joins in its destructor, so
        // the counter is final when it is read below.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 25; ++i) {
                    if (outcome(fetch_account(api, "unknown")) ==
                        R"(Api { status: 401, code: "unauthorized" })") {
                        ++right;
                    }
                }
            });
        }
    }
    EXPECT_EQ(right.load(), 200);
}

// Runs its own TLS server, because the certificate has to be one that no trusted authority has
// signed.
TEST(ApiClientTls, AnUntrustedCertificateIsANetworkFailure) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vorlamen-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string cert = (dir / "cert.pem").string();
    const std::string key = (dir / "key.pem").string();
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    httplib::SSLServer tls(cert.c_str(), key.c_str());
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/v1/account", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
    });
    // The port is bound before the thread starts, so its number is known and clients can be
    // pointed at it.
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread serving([&tls] { tls.listen_after_bind(); });

    auto base = vault::parse_url("https://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(base);
    auto api = ApiClient::create(*base, std::nullopt);
    ASSERT_TRUE(api);
    auto answer = fetch_account(*api, "t");
    // The server is stopped, joined and its files removed before the answer is checked. A failing
    // ASSERT returns at once, and destroying a std::thread that is still joinable ends the
    // program.
    tls.stop();
    serving.join();
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(answer);
    ASSERT_TRUE(answer.error().is<ClientError::Network>()) << answer.error().debug();
    // A refused connection would be a Network error as well; the word shows that the certificate
    // was the reason.
    EXPECT_NE(answer.error().message().find("certificate"), std::string::npos)
        << answer.error().message();
}

}  // namespace
}  // namespace vorlamen::sync
