#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen {

// What a start asks of the program; a later copy sends it to the running one as one byte.
// Fixed numbers: never renumber.
enum class InstanceRequest : std::uint8_t {
    Show = 0,    // "s", no flag
    Toggle = 1,  // "t", "--toggle"
    Hidden = 2,  // "h", "--start-hidden"
    // "l": the links the copy was started with, in a link message that follows the byte.
    OpenLinks = 3,
};

// A batch of links the system opened with the program.
using OpenedLinks = std::vector<std::string>;

// The most links one start takes, and the longest one; later or longer ones are left out.
inline constexpr std::size_t max_opened_links = 64;
inline constexpr std::size_t max_link_bytes = 8192;

// The byte for a request, and the request of a byte (none for any other byte).
[[nodiscard]] char request_byte(InstanceRequest request) noexcept;
[[nodiscard]] std::optional<InstanceRequest> request_from_byte(std::uint8_t byte) noexcept;

// Further attempts at the single-instance lock with "--takes-over", 100 ms apart.
inline constexpr unsigned take_over_attempts = 100;

struct CommandLine {
    InstanceRequest request = InstanceRequest::Show;
    unsigned take_over_budget = 0;  // 0, or `take_over_attempts` with "--takes-over"
    // The arguments that are our own links ("vorlamen:", any letter case) or one-time-code set-up
    // links, in order: at most `max_opened_links`, each valid UTF-8 of at most `max_link_bytes`.
    OpenedLinks links;

    bool operator==(const CommandLine&) const = default;
};

// Reads the arguments (the program's path first). Only whole, case-sensitive flags count, anywhere
// on the line: "--toggle" wins over "--start-hidden"; "--takes-over" sets the budget. Links are
// collected as `CommandLine::links` says. Anything else is ignored.
[[nodiscard]] CommandLine parse_command_line(std::span<const std::string_view> arguments) noexcept;

// Whether `text` is a link the program takes: scheme "vorlamen" or a one-time-code set-up link.
[[nodiscard]] bool is_program_link(std::string_view text) noexcept;
[[nodiscard]] CommandLine parse_command_line(int argc, char** argv) noexcept;

}  // namespace vorlamen
