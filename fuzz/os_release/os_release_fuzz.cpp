// An os-release text, on any bytes: the two values kept are 1 to 32 bytes of [A-Za-z0-9._-],
// they are the values a second, plain reading of the text finds, and the system's text made
// from them is their join.

#include <cstdint>
#include <optional>
#include <string>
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

// The values as a second, plain reading of the text finds them: lines cut at LF with one CR
// before it dropped, the last "ID=" and "VERSION_ID=" line of each winning, one pair of matching
// quotes taken off, a value that breaks the bounds read as none.
void model(std::string_view text, std::optional<std::string>& id,
           std::optional<std::string>& version_id) {
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line(text.substr(from, end - from));
        from = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::optional<std::string>* slot = nullptr;
        std::string value;
        if (line.rfind("ID=", 0) == 0) {
            slot = &id;
            value = line.substr(3);
        } else if (line.rfind("VERSION_ID=", 0) == 0) {
            slot = &version_id;
            value = line.substr(11);
        } else {
            continue;
        }
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
            value.back() == value[0]) {
            value = value.substr(1, value.size() - 2);
        }
        *slot = value;
        if (!bounded(*slot) || slot->value().empty()) {
            slot->reset();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::platform;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const OsRelease release = read_os_release(text);
    require(bounded(release.id) && bounded(release.version_id));
    std::optional<std::string> id;
    std::optional<std::string> version_id;
    model(text, id, version_id);
    require(release.id == id && release.version_id == version_id);
    const auto joined = os_text(release, text);
    if (release.id) {
        require(joined ==
                (release.version_id ? *release.id + " " + *release.version_id : *release.id));
    } else if (joined) {
        require(joined->find_first_not_of("0123456789.") == std::string::npos);
    }
    return 0;
}
