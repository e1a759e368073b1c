// An os-release text, on any bytes: the two values kept are 1 to 32 bytes of [A-Za-z0-9._-],
// and the system's text made from them is their join.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "platform/os_release.h"

namespace {

bool bounded(const std::optional<std::string>& value) {
    if (!value) {
        return true;
    }
    if (value->empty() || value->size() > 32) {
        return false;
    }
    for (const char c : *value) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-')) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::platform;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const OsRelease release = read_os_release(text);
    require(bounded(release.id) && bounded(release.version_id));
    const auto joined = os_text(release, text);
    if (release.id) {
        require(joined ==
                (release.version_id ? *release.id + " " + *release.version_id : *release.id));
    } else if (joined) {
        require(joined->find_first_not_of("0123456789.") == std::string::npos);
    }
    return 0;
}
