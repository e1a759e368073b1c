#include "platform/host_name.h"

#include <unistd.h>

#include <array>
#include <cstring>

namespace vorlamen::platform {

std::optional<std::string> host_name() {
    // HOST_NAME_MAX is 64 on Linux; the name may fill the buffer without a terminating zero, so
    // one more byte always stays zero.
    std::array<char, 65> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return std::nullopt;
    }
    return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size() - 1));
}

}  // namespace vorlamen::platform
