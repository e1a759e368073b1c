#include "local_files.h"

#include <cstdint>
#include <span>

#include "platform/files.h"

namespace vorlamen::sync::detail {

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > max_local_file_bytes) {
        return std::nullopt;
    }
    // One byte more than the file had, so a file that grew in between is seen and refused.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    auto read = platform::read_file_start(
        path, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    if (!read || *read > size) {
        return std::nullopt;
    }
    text.resize(*read);
    return text;
}

std::expected<void, std::error_code> remove_if_present(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return std::unexpected(error);
    }
    return {};
}

}  // namespace vorlamen::sync::detail
