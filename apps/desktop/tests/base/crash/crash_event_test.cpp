/*
 * Checks the parts of crash reporting that need neither a network nor a crash: an endpoint text
 * becomes an envelope address and an auth header, the facts of a failure become one JSON event,
 * and that event is framed as the text to send. Times are passed in as numbers or text, so results
 * don't depend on the clock. Contexts, frames and images are compared as whole objects, so a field
 * added to them fails here.
 */
#include "base/crash/crash_event.h"

#include <gtest/gtest.h>

namespace vorlamen::crash {
namespace {

using nlohmann::json;

TEST(CrashEndpoint, HttpsOrTheLoopbackOnly) {
    // `url` is the envelope address that `text` must lead to; none means that the text must be
    // refused.
    struct Row {
        const char* text;
        std::optional<std::string> url;
    };
    const Row rows[] = {
        {"https://abc123@reports.example.test/42", "https://reports.example.test/api/42/envelope/"},
        {"https://abc@reports.example.test:8443/7",
         "https://reports.example.test:8443/api/7/envelope/"},
        {"http://abc@127.0.0.1:9000/1", "http://127.0.0.1:9000/api/1/envelope/"},
        {"http://abc@127.9.9.9/1", "http://127.9.9.9/api/1/envelope/"},
        {"http://abc@[::1]:9000/1", "http://[::1]:9000/api/1/envelope/"},
        {"http://abc@reports.example.test/1", std::nullopt},
        {"http://abc@localhost/1", std::nullopt},
        {"https://reports.example.test/1", std::nullopt},
        {"https://a:b@reports.example.test/1", std::nullopt},
        {"https://abc@reports.example.test/", std::nullopt},
        {"https://abc@reports.example.test/1/2", std::nullopt},
        {"https://abc@reports.example.test/1?x", std::nullopt},
        {"ftp://abc@reports.example.test/1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto endpoint = parse_crash_endpoint(row.text);
        EXPECT_EQ(endpoint ? std::optional(endpoint->envelope_url()) : std::nullopt, row.url);
    }
    // The key from before the @ has to come back here, since envelope_url() leaves it out of the
    // address.
    EXPECT_EQ(parse_crash_endpoint("https://k3y@r.example.test/5")->auth_header(),
              "Sentry sentry_version=7, sentry_key=k3y, sentry_client=vorlamen/0.9.0");
}

TEST(CrashEvent, CarriesTheProgramsFactsAndNothingOfTheHost) {
    CrashEventInput input;
    input.fatal = true;
    input.message = "fatal error";
    input.panic_location = "a.cpp:7";
    input.signal = 11;
    // Innermost frame first, and the second one has no name. The event must turn the order round
    // and leave "function" out instead of sending an empty one.
    input.frames = {{0x1000, "inner"}, {0x2000, ""}};
    input.modules = {{"/opt/v/vorlamen", 0x400000, 0x1000, "ab01"}};
    const json event =
        crash_event_object(input, CrashReportConfig{}, "debian 12", "ff00", 1'700'000'000.5);
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["release"], "0.9.0");
    EXPECT_EQ(event["environment"], "stable");
    EXPECT_EQ(event["contexts"], (json{{"os", {{"name", "Linux"}, {"version", "debian 12"}}},
                                       {"device", {{"arch", "x86_64"}}}}));
    EXPECT_EQ(event["tags"]["panic.location"], "a.cpp:7");
    const json& frames = event["exception"]["values"][0]["stacktrace"]["frames"];
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (json{{"instruction_addr", "0x2000"}})) << "outermost first";
    EXPECT_EQ(frames[1], (json{{"instruction_addr", "0x1000"}, {"function", "inner"}}));
    // Addresses travel as hexadecimal strings, while the size stays a JSON number.
    EXPECT_EQ(event["debug_meta"]["images"][0], (json{{"type", "elf"},
                                                      {"code_file", "/opt/v/vorlamen"},
                                                      {"image_addr", "0x400000"},
                                                      {"image_size", 0x1000},
                                                      {"code_id", "ab01"}}));
    // `event` is const, and indexing a const json object with a key it lacks is undefined, so
    // absence has to be asked through contains().
    for (const char* absent : {"server_name", "user", "request", "extra", "breadcrumbs"}) {
        EXPECT_FALSE(event.contains(absent)) << absent;
    }
    EXPECT_EQ(new_event_id().size(), 32u);
}

TEST(CrashEnvelope, ThreeLinesWithTheEventsLength) {
    // "é" is one character but two bytes in UTF-8, so a length counted in characters would come
    // out one short of body.size().
    const json event = {{"event_id", "ab"}, {"message", {{"formatted", "é"}}}};
    const std::string envelope = crash_envelope(event, "2026-12-28T18:40:00Z");
    const std::string body = event.dump();
    EXPECT_EQ(envelope, R"({"event_id":"ab","sent_at":"2026-12-28T18:40:00Z"})"
                        "\n"
                        R"({"length":)" +
                            std::to_string(body.size()) + R"(,"type":"event"})" + "\n" + body +
                            "\n");
    EXPECT_EQ(rfc3339_text(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(rfc3339_text(1'798'483'200), "2026-12-28T18:40:00Z");
    // 2000 is a leap year although 100 divides it, because 400 does too: 951'782'400 / 86'400 is
    // day 11016, which is 59 days after 1 January 2000.
    EXPECT_EQ(rfc3339_text(951'782'400), "2000-02-29T00:00:00Z");
}

}  // namespace
}  // namespace vorlamen::crash
