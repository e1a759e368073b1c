/*
 * Makes one chosen rename or removal fail and passes the others on to system_file_moves.
 */
#include "updates/testing/failing_moves.h"

#include <cerrno>

namespace vorlamen::updates::testing {

std::error_code FailingMoves::rename(const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
    // fails_now also counts the call, so it must run exactly once per move, before the file system
    // is touched.
    if (fails_now()) {
        return std::make_error_code(std::errc::io_error);
    }
    return system_file_moves().rename(from, to);
}

std::error_code FailingMoves::remove(const std::filesystem::path& path) {
    if (fails_now()) {
        return std::make_error_code(std::errc::io_error);
    }
    return system_file_moves().remove(path);
}

}  // namespace vorlamen::updates::testing
