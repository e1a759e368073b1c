/*
 * Checks how personal details leave a crash event before it is sent on. scrub_text replaces the
 * home folder, web addresses and email addresses in one text; filter_crash_event drops whole
 * fields, empties others and shows the same replacements in the texts it keeps. The filter also
 * obeys crash_reports_allowed and gives no event while that is off. The switch is shared by the
 * whole process, so a test that turns it off has to turn it on again.
 */
#include "base/crash/crash_filter.h"

#include <gtest/gtest.h>

#include "base/entry/crash_reports.h"

namespace vorlamen::crash {
namespace {

using nlohmann::json;

TEST(ScrubText, HomeUrlsAndAddresses) {
    const std::optional<std::string> home = "/home/ana";
    struct Row {
        std::string text;
        std::string scrubbed;
    };
    const Row rows[] = {
        {"/home/ana/x.so", "~/x.so"},
        {"open /home/ana/a and /home/ana/b", "open ~/a and ~/b"},
        {"/HOME/ANA/x.so", "/HOME/ANA/x.so"},
        {"fetch https://shop.example.test/a failed", "fetch [url] failed"},
        {"shop.example.test stays", "shop.example.test stays"},
        {"to ana@example.test now", "to [email] now"},
        {"@ana", "@ana"},
        {"ana@localhost", "ana@localhost"},
        {"..@example.test", "..@example.test"},
        {"ação@exemplo.test", "[email]"},
        {"two  spaces", "two  spaces"},
        {" lead and trail ", " lead and trail "},
        {"line\nhttps://x.test", "[url]"},
        {"tab\tana@example.test", "[email]"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(scrub_text(row.text, home), row.scrubbed);
    }
    // With no home folder known there is nothing to shorten, so the path comes back as it was.
    EXPECT_EQ(scrub_text("/home/ana/x", std::nullopt), "/home/ana/x");
}

TEST(FilterCrashEvent, KeepsOnlyWhatNamesNobody) {
    // Personal details sit both in fields of their own, such as "user", and inside texts that are
    // otherwise worth keeping, such as the exception's value. The first kind must go and the
    // second must be rewritten.
    const json event = json::parse(R"({
        "event_id": "0123456789abcdef0123456789abcdef",
        "level": "error",
        "release": "0.9.0",
        "server_name": "ana-laptop",
        "user": {"id": "ana"},
        "request": {"url": "https://x.test"},
        "breadcrumbs": [{"message": "clicked"}],
        "extra": {"detail": "opening /home/ana/vault for ana@example.test", "secret": "x"},
        "tags": {"panic.location": "a.cpp:1"},
        "contexts": {"app": {"app_name": "vorlamen"},
                     "device": {"name": "ana-laptop", "model": "X1", "arch": "x86_64"},
                     "os": {"name": "Linux", "version": "debian 12"}},
        "message": {"formatted": "see https://shop.example.test/a", "params": ["ana"]},
        "logentry": {"message": "user ana@example.test", "params": ["x"]},
        "exception": {"values": [{"type": "signal", "value": "in /home/ana/lib.so",
            "stacktrace": {"frames": [{"function": "main", "abs_path": "/home/ana/src/a.cpp",
                                       "vars": {"password": "hunter2"}}]}}]},
        "debug_meta": {"images": [{"type": "elf", "code_file": "/home/ana/x.so"}]}
    })");
    // The lists "breadcrumbs" and "params" and the object "vars" stay in place but empty, while
    // "server_name", "user" and "request" vanish with their keys. "extra" keeps just "detail",
    // "contexts" loses "app", and the device loses its name but keeps model and arch.
    const json expected = json::parse(R"({
        "event_id": "0123456789abcdef0123456789abcdef",
        "level": "error",
        "release": "0.9.0",
        "breadcrumbs": [],
        "extra": {"detail": "opening ~/vault for [email]"},
        "tags": {"panic.location": "a.cpp:1"},
        "contexts": {"device": {"model": "X1", "arch": "x86_64"},
                     "os": {"name": "Linux", "version": "debian 12"}},
        "message": {"formatted": "see [url]", "params": []},
        "logentry": {"message": "user [email]", "params": []},
        "exception": {"values": [{"type": "signal", "value": "in ~/lib.so",
            "stacktrace": {"frames": [{"function": "main", "abs_path": "~/src/a.cpp",
                                       "vars": {}}]}}]},
        "debug_meta": {"images": [{"type": "elf", "code_file": "~/x.so"}]}
    })");
    EXPECT_EQ(filter_crash_event(event, "/home/ana"), expected);
}

TEST(FilterCrashEvent, FollowsTheSwitchAndPassesOtherShapes) {
    crash_reports_allowed.store(false);
    EXPECT_EQ(filter_crash_event(json{{"message", "x"}}, std::nullopt), std::nullopt);
    // Besides testing the way back, this restores the switch for later tests in the same process.
    crash_reports_allowed.store(true);
    EXPECT_EQ(filter_crash_event(json{{"message", "x"}}, std::nullopt), (json{{"message", "x"}}));
    // Puts a number, a string or a list of plain values where the filter expects objects. It has
    // to cope with these without throwing.
    const json odd = {{"extra", 3},
                      {"exception", "x"},
                      {"contexts", {{"device", "d"}}},
                      {"debug_meta", {{"images", {1, "a"}}}}};
    // "extra" is the one that changes: a number has no "detail" to pick out, so an empty object
    // takes its place.
    EXPECT_EQ(filter_crash_event(odd, std::nullopt),
              (json{{"extra", json::object()},
                    {"exception", "x"},
                    {"contexts", {{"device", "d"}}},
                    {"debug_meta", {{"images", {1, "a"}}}}}));
    // An event that isn't an object has no fields to look up and is handed back unchanged.
    EXPECT_EQ(filter_crash_event(json::array({1}), std::nullopt), json::array({1}));
}

}  // namespace
}  // namespace vorlamen::crash
