/*
 * Checks how arguments become an instance request with a budget, and how a request is carried as a
 * single byte. Parsing runs over a table of argument lists; the bytes are tried in both
 * directions, from request to byte and back.
 */
#include "shell/entry/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorlamen {
namespace {

TEST(CommandLine, WholeCaseSensitiveFlagsAnywhere) {
    struct Row {
        std::vector<std::string_view> arguments;
        InstanceRequest request;
        unsigned budget;
    };
    // --toggle wins over --start-hidden in either order, and --takes-over changes only the budget,
    // from 0 to 100. A flag must match whole and in case, so --toggle=1 is ignored and leaves
    // Show. The first argument isn't skipped as a program name: --toggle alone gives Toggle.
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
        EXPECT_EQ(parse_command_line(row.arguments), (CommandLine{row.request, row.budget}));
    }
}

TEST(CommandLine, RequestBytes) {
    for (const auto request :
         {InstanceRequest::Show, InstanceRequest::Toggle, InstanceRequest::Hidden}) {
        EXPECT_EQ(request_from_byte(static_cast<std::uint8_t>(request_byte(request))), request);
    }
    EXPECT_EQ(request_byte(InstanceRequest::Show), 's');
    EXPECT_EQ(request_byte(InstanceRequest::Toggle), 't');
    EXPECT_EQ(request_byte(InstanceRequest::Hidden), 'h');
    // A byte that stands for no request gives nullopt instead of falling back to Show; a capital S
    // isn't taken for s.
    for (const int other : {0, int('S'), int('x'), int('{'), 0xff}) {
        EXPECT_EQ(request_from_byte(static_cast<std::uint8_t>(other)), std::nullopt);
    }
}

}  // namespace
}  // namespace vorlamen
