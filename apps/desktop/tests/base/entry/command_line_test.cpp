/*
 * Tests how the program's arguments become a CommandLine, made of one request, a number for taking
 * over and a list of links, and how a request is turned into a single byte and back. Arguments
 * that match neither a flag nor an accepted link are passed over without an error, which is why
 * the tables hold many near misses. Reading a byte is stricter: an unknown one gives no request.
 */
#include "base/entry/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorlamen {
namespace {

TEST(CommandLine, WholeCaseSensitiveFlagsAnywhere) {
    // `budget` is 0 unless --takes-over is given, and then 100.
    struct Row {
        std::vector<std::string_view> arguments;
        InstanceRequest request;
        unsigned budget;
    };
    // --toggle beats --start-hidden in either order. A flag must equal the argument exactly, so
    // another case, a single dash or "=1" makes it count for nothing. The first argument isn't
    // skipped as a program name: "--toggle" on its own works, and an empty list gives Show.
    const Row rows[] = {
        {{"vorlamen"}, InstanceRequest::Show, 0},
        {{}, InstanceRequest::Show, 0},
        {{"vorlamen", "--start-hidden"}, InstanceRequest::Hidden, 0},
        {{"vorlamen", "--toggle"}, InstanceRequest::Toggle, 0},
        {{"vorlamen", "--start-hidden", "--toggle"}, InstanceRequest::Toggle, 0},
        {{"vorlamen", "--toggle", "--start-hidden"}, InstanceRequest::Toggle, 0},
        {{"vorlamen", "--toggle", "--takes-over"}, InstanceRequest::Toggle, 100},
        {{"vorlamen", "--takes-over", "--start-hidden"}, InstanceRequest::Hidden, 100},
        {{"vorlamen", "--Toggle"}, InstanceRequest::Show, 0},
        {{"vorlamen", "-toggle"}, InstanceRequest::Show, 0},
        {{"vorlamen", "--toggle=1"}, InstanceRequest::Show, 0},
        {{"vorlamen", "--start-hidden=yes", "--takes-over=1", "--TAKES-OVER"},
         InstanceRequest::Show,
         0},
        {{"--toggle"}, InstanceRequest::Toggle, 0},
    };
    for (const Row& row : rows) {
        std::string joined;
        for (auto argument : row.arguments) {
            joined += std::string(argument) + " ";
        }
        SCOPED_TRACE(joined);
        // The whole result is compared, so these rows must yield no links either.
        EXPECT_EQ(parse_command_line(row.arguments), (CommandLine{row.request, row.budget, {}}));
    }
}

TEST(CommandLine, RequestBytes) {
    for (const auto request : {InstanceRequest::Show, InstanceRequest::Toggle,
                               InstanceRequest::Hidden, InstanceRequest::OpenLinks}) {
        EXPECT_EQ(request_from_byte(static_cast<std::uint8_t>(request_byte(request))), request);
    }
    // The loop above would still pass if both directions changed together; these lines fix the
    // values themselves.
    EXPECT_EQ(request_byte(InstanceRequest::Show), 's');
    EXPECT_EQ(request_byte(InstanceRequest::Toggle), 't');
    EXPECT_EQ(request_byte(InstanceRequest::Hidden), 'h');
    EXPECT_EQ(request_byte(InstanceRequest::OpenLinks), 'l');
    // Zero and 0xff are the ends of the byte range, and 'S' shows that case matters.
    for (const int other : {0, int('S'), int('x'), int('{'), 0xff}) {
        EXPECT_EQ(request_from_byte(static_cast<std::uint8_t>(other)), std::nullopt);
    }
}

TEST(CommandLine, LinksAreOurSchemeAndCodeLinksInOrderWithinBounds) {
    // The prefix is 16 bytes, so `long_link` is 16 over the limit. `longest_link` is cut to
    // exactly the limit and must still be taken.
    const std::string long_link = "vorlamen://open/" + std::string(max_link_bytes, 'a');
    const std::string longest_link = long_link.substr(0, max_link_bytes);
    const std::vector<std::string_view> arguments = {
        "vorlamen",
        "--toggle",
        "vorlamen://settings/devices",
        "https://example.test",
        "VORLAMEN://open",
        "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV",
        "otpauth-migration://offline?data=AA",
        "vorlamen",
        "mailto:ana@example.test",
        "vorlamen://\xff",
        long_link,
        longest_link,
    };
    const CommandLine line = parse_command_line(arguments);
    EXPECT_EQ(line.request, InstanceRequest::Toggle);
    EXPECT_EQ(line.links, (OpenedLinks{"vorlamen://settings/devices", "VORLAMEN://open",
                                       "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV",
                                       "otpauth-migration://offline?data=AA", longest_link}));

    // \xc3 opens a two-byte UTF-8 character whose second byte never comes.
    const std::string bad_utf8 = "vorlamen://open/\xc3";
    EXPECT_TRUE(parse_command_line(std::vector<std::string_view>{bad_utf8}).links.empty());

    std::vector<std::string> many(max_opened_links + 5);
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i] = "vorlamen://open/" + std::to_string(i);
    }
    const std::vector<std::string_view> views(many.begin(), many.end());
    const OpenedLinks taken = parse_command_line(views).links;
    ASSERT_EQ(taken.size(), max_opened_links);
    // The surplus is dropped from the end: the first max_opened_links links are kept, and the last
    // five go.
    EXPECT_EQ(taken.back(), many[max_opened_links - 1]);
}

}  // namespace
}  // namespace vorlamen
