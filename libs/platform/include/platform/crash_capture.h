#pragma once

// What the program knows of itself when it fails: its stack, the modules mapped into it, and a
// record a crash signal leaves behind for the next start to report.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace vorlamen::platform {

inline constexpr std::size_t max_crash_frames = 64;
inline constexpr std::size_t max_crash_modules = 128;
// The longest module path a record keeps, and the longest build id (bytes).
inline constexpr std::size_t max_crash_module_path = 255;
inline constexpr std::size_t max_crash_build_id = 32;

struct ModuleSnapshot {
    std::string path;
    std::uintptr_t base = 0;
    std::uint64_t size = 0;  // from the lowest to the highest loaded segment's end
    std::string build_id;    // lower-case hex of the GNU build id; empty without one
    bool operator==(const ModuleSnapshot&) const = default;
};

struct StackFrame {
    std::uintptr_t address = 0;
    std::string function;  // the symbol's name when the module exports one
};

// The calling thread's stack, innermost first, at most `max_crash_frames` frames.
[[nodiscard]] std::vector<StackFrame> capture_stack();

// The modules mapped now, the program first, at most `max_crash_modules`; paths longer than
// `max_crash_module_path` bytes are cut.
[[nodiscard]] std::vector<ModuleSnapshot> loaded_modules();

// What a crash signal left: the signal, the frame addresses (innermost first) and the modules.
struct PendingCrash {
    int signal = 0;
    std::vector<std::uintptr_t> frames;
    std::vector<ModuleSnapshot> modules;
    bool operator==(const PendingCrash&) const = default;
};

// The bytes of a record, as the signal handler writes them.
[[nodiscard]] std::vector<std::uint8_t> encode_pending_crash(const PendingCrash& crash);
// A record, or none when anything in it is out of bounds or not ours.
[[nodiscard]] std::optional<PendingCrash> read_pending_crash(std::span<const std::uint8_t> bytes);
// The size of every record.
[[nodiscard]] std::size_t pending_crash_bytes() noexcept;

// Opens `pending_path` (0600, close-on-exec; written only on a crash) and installs handlers for
// SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack: once per process a handler
// writes the record there with one write(2), then restores the default action and raises the
// signal again. It allocates, locks and logs nothing. The module table is taken now.
[[nodiscard]] std::expected<void, std::error_code> install_crash_capture(
    const std::filesystem::path& pending_path);

// Takes the module table again (once libraries loaded later are in).
void refresh_crash_modules();

// The process reported its failure itself: a crash signal that follows writes no record.
void mark_crash_reported() noexcept;

}  // namespace vorlamen::platform
