/*
 * Builds the socket's path from the folder and file name, and swaps a path that is too long for a
 * short hashed one under the local folder.
 */
#include "native_host/socket_path.h"

#include <array>
#include <string>

namespace vorlamen::native_host {

std::filesystem::path bridge_socket_path(const std::optional<std::filesystem::path>& local_folder,
                                         const std::filesystem::path& directory,
                                         std::string_view file_name) {
    std::filesystem::path joined = directory / file_name;
    if (!local_folder || joined.native().size() <= max_joined_socket_path_bytes) {
        return joined;
    }
    std::string_view folder = directory.native();
    // "/a//" and "/a" give the same hash, while "/" itself is kept.
    while (folder.size() > 1 && folder.ends_with('/')) {
        folder.remove_suffix(1);
    }
    static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::uint64_t hash = fnv1a_64(folder);
    std::string name(16, '0');
    // Filled from the last digit back, four bits at a time, so a small hash keeps its leading
    // zeros.
    for (std::size_t i = 16; i-- > 0; hash >>= 4) {
        name[i] = hex[hash & 0xf];
    }
    if (file_name == "bridge.sock") {
        name += ".sock";
    } else {
        name += '.';
        name += file_name;
    }
    return *local_folder / socket_fallback_folder_name / name;
}

}  // namespace vorlamen::native_host
