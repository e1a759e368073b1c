#include "shell/entry/command_line.h"

#include <algorithm>
#include <vector>

namespace vorlamen {

char request_byte(InstanceRequest request) noexcept {
    switch (request) {
        case InstanceRequest::Show:
            return 's';
        case InstanceRequest::Toggle:
            return 't';
        case InstanceRequest::Hidden:
            return 'h';
    }
    return 's';
}

std::optional<InstanceRequest> request_from_byte(std::uint8_t byte) noexcept {
    switch (byte) {
        case 's':
            return InstanceRequest::Show;
        case 't':
            return InstanceRequest::Toggle;
        case 'h':
            return InstanceRequest::Hidden;
        default:
            return std::nullopt;
    }
}

CommandLine parse_command_line(std::span<const std::string_view> arguments) noexcept {
    CommandLine line;
    for (const std::string_view argument : arguments) {
        if (argument == "--toggle") {
            line.request = InstanceRequest::Toggle;
            break;
        }
        if (argument == "--start-hidden") {
            line.request = InstanceRequest::Hidden;
        }
    }
    if (std::ranges::find(arguments, std::string_view("--takes-over")) != arguments.end()) {
        line.take_over_budget = take_over_attempts;
    }
    return line;
}

CommandLine parse_command_line(int argc, char** argv) noexcept {
    try {
        std::vector<std::string_view> arguments(argv, argv + std::max(argc, 0));
        return parse_command_line(arguments);
    } catch (const std::bad_alloc&) {
        return CommandLine{};
    }
}

}  // namespace vorlamen
