/*
 * Turns the start arguments into a `CommandLine` and maps each request to the byte a later copy
 * sends and the running one reads back. The `argc`/`argv` overload only builds views and hands
 * them to the span overload, which walks the arguments once for links and again for flags.
 * `request_byte` and `request_from_byte` are inverses, so a changed letter has to change in both.
 * Running out of memory costs links or gives a default `CommandLine`, not an exception.
 */
#include "base/entry/command_line.h"

#include <algorithm>
#include <vector>

#include "platform/utf8.h"
#include "vault/base/ascii.h"
#include "vault/totp/totp.h"

namespace vorlamen {

char request_byte(InstanceRequest request) noexcept {
    switch (request) {
        case InstanceRequest::Show:
            return 's';
        case InstanceRequest::Toggle:
            return 't';
        case InstanceRequest::Hidden:
            return 'h';
        case InstanceRequest::OpenLinks:
            return 'l';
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
        case 'l':
            return InstanceRequest::OpenLinks;
        default:
            return std::nullopt;
    }
}

bool is_program_link(std::string_view text) noexcept {
    constexpr std::string_view own = "vorlamen:";
    return (text.size() >= own.size() &&
            vault::equals_ignoring_ascii_case(text.substr(0, own.size()), own)) ||
           vault::is_one_time_code_link(text);
}

CommandLine parse_command_line(std::span<const std::string_view> arguments) noexcept {
    CommandLine line;
    for (const std::string_view argument : arguments) {
        // The count and length tests come first, so an overlong argument is never scanned as
        // UTF-8. A link that fails a test is skipped without ending the loop.
        if (line.links.size() < max_opened_links && argument.size() <= max_link_bytes &&
            is_program_link(argument) && platform::is_utf8(argument)) {
            try {
                line.links.emplace_back(argument);
            } catch (const std::bad_alloc&) {
                // Keeps the links stored so far; the flags are still read below.
                break;
            }
        }
    }
    for (const std::string_view argument : arguments) {
        // "--toggle" ends the search and "--start-hidden" doesn't, so both together give Toggle in
        // either order.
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
        // A negative `argc` would put the end before the start; `max` turns it into an empty
        // range.
        std::vector<std::string_view> arguments(argv, argv + std::max(argc, 0));
        return parse_command_line(arguments);
    } catch (const std::bad_alloc&) {
        return CommandLine{};
    }
}

}  // namespace vorlamen
