#include "updates/leftovers.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <vector>

#include "platform/utf8.h"

namespace vorlamen {

std::optional<std::string_view> old_copy_base_name(std::string_view name) noexcept {
    const std::size_t at = name.rfind(old_copy_marker);
    if (at == std::string_view::npos || at == 0) {
        return std::nullopt;
    }
    const std::string_view rest = name.substr(at + old_copy_marker.size());
    if (!rest.empty()) {
        if (rest.size() < 2 || rest.front() != '-') {
            return std::nullopt;
        }
        for (const char c : rest.substr(1)) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
        }
    }
    return name.substr(0, at);
}

void remove_update_leftovers(const std::filesystem::path& folder) noexcept {
    namespace fs = std::filesystem;
    try {
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) {
            return;
        }
        // Collect first: removing and renaming while listing may skip or repeat entries.
        std::vector<fs::path> names;
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            if (error) {
                break;
            }
            names.push_back(entries->path().filename());
        }
        if (error) {
            return;  // a listing error part-way ends the walk before anything changes
        }
        // Longer names of one file first, so "a.vorlamen-old.vorlamen-old" is settled against
        // "a.vorlamen-old" before that one is settled against "a"; the outcome does not depend
        // on the listing's order.
        std::sort(names.begin(), names.end(), std::greater<>());
        for (const fs::path& name_path : names) {
            const std::string& name = name_path.native();
            if (!platform::is_utf8(name)) {
                continue;
            }
            const fs::path entry = folder / name_path;
            if (name.starts_with(update_work_prefix)) {
                if (fs::symlink_status(entry, error).type() == fs::file_type::directory) {
                    fs::remove_all(entry, error);
                    continue;
                }
            }
            const auto base = old_copy_base_name(name);
            if (!base) {
                continue;
            }
            const fs::path target = folder / *base;
            const auto target_status = fs::symlink_status(target, error);
            if (target_status.type() == fs::file_type::not_found) {
                fs::rename(entry, target, error);
            } else if (!error) {
                fs::remove(entry, error);
            }
        }
    } catch (...) {
        // Out of memory: the rest stays for the next run.
    }
}

}  // namespace vorlamen
