#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vorlamen {

// What a start asks of the program; a later copy sends it to the running one as one byte.
// Fixed numbers: never renumber.
enum class InstanceRequest : std::uint8_t {
    Show = 0,    // "s", no flag
    Toggle = 1,  // "t", "--toggle"
    Hidden = 2,  // "h", "--start-hidden"
};

// The byte for a request, and the request of a byte (none for any other byte).
[[nodiscard]] char request_byte(InstanceRequest request) noexcept;
[[nodiscard]] std::optional<InstanceRequest> request_from_byte(std::uint8_t byte) noexcept;

// Further attempts at the single-instance lock with "--takes-over", 100 ms apart.
inline constexpr unsigned take_over_attempts = 100;

struct CommandLine {
    InstanceRequest request = InstanceRequest::Show;
    unsigned take_over_budget = 0;  // 0, or `take_over_attempts` with "--takes-over"

    bool operator==(const CommandLine&) const = default;
};

// Reads the arguments (the program's path first). Only whole, case-sensitive flags count, anywhere
// on the line: "--toggle" wins over "--start-hidden"; "--takes-over" sets the budget. Anything
// else is ignored.
[[nodiscard]] CommandLine parse_command_line(std::span<const std::string_view> arguments) noexcept;
[[nodiscard]] CommandLine parse_command_line(int argc, char** argv) noexcept;

}  // namespace vorlamen
