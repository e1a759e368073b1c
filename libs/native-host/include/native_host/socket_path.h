#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vorlamen::native_host {

// Longest socket path kept as it is: a longer one leaves too little room in an AF_UNIX address
// (107 bytes) for the peer's names.
inline constexpr std::size_t max_joined_socket_path_bytes = 103;

// The bridge's folder under the local folder, and its socket's file name.
inline constexpr std::string_view bridge_socket_folder_name = "com.dunmorvel.vorlamen";
inline constexpr std::string_view bridge_socket_file_name = "bridge.sock";

// The folder under the local folder that holds sockets whose joined path is too long.
inline constexpr std::string_view socket_fallback_folder_name = "com.dunmorvel.vorlamen.sockets";

// FNV-1a, 64 bits (offset basis 0xcbf29ce484222325, prime 0x100000001b3).
[[nodiscard]] constexpr std::uint64_t fnv1a_64(std::string_view bytes) noexcept {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Where the socket `file_name` of `directory` lives: `directory` / `file_name` when that path has
// at most `max_joined_socket_path_bytes` bytes or no `local_folder` is known; otherwise, in
// `local_folder` / `socket_fallback_folder_name`, the FNV-1a hash of the directory's bytes
// (without a trailing "/") as 16 lower-case hex digits, then ".sock" for "bridge.sock" or "."
// and the file name for any other. Both ends of a socket must use this rule.
[[nodiscard]] std::filesystem::path bridge_socket_path(
    const std::optional<std::filesystem::path>& local_folder,
    const std::filesystem::path& directory, std::string_view file_name);

// Where the application listens and the native host connects: `bridge_socket_path` of the
// bridge's folder under `local_folder` (`platform::local_folder()` in both programs).
[[nodiscard]] inline std::filesystem::path application_socket_path(
    const std::filesystem::path& local_folder) {
    return bridge_socket_path(local_folder, local_folder / bridge_socket_folder_name,
                              bridge_socket_file_name);
}

}  // namespace vorlamen::native_host
