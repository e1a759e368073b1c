// A crash record from disk and an event handed to the report filter, on any bytes. A record
// that reads keeps its bounds, encodes back to the same record and makes an event the filter
// passes; the bytes read as a JSON event lose, through the filter, every field it removes and
// keep only a scrubbed "detail" in extra.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/crash/crash_event.h"
#include "base/crash/crash_filter.h"
#include "fuzz_check.h"
#include "platform/crash_capture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    using nlohmann::json;
    const std::optional<std::string> home = "/home/ana";

    if (const auto crash = platform::read_pending_crash(std::span(data, size))) {
        require(crash->frames.size() <= platform::max_crash_frames);
        require(crash->modules.size() <= platform::max_crash_modules);
        require(platform::read_pending_crash(platform::encode_pending_crash(*crash)) == crash);
        crash::CrashEventInput input;
        input.signal = crash->signal;
        for (const std::uintptr_t address : crash->frames) {
            input.frames.push_back(crash::CrashFrame{address, {}});
        }
        for (const auto& module : crash->modules) {
            input.modules.push_back(
                crash::CrashModule{module.path, module.base, module.size, module.build_id});
        }
        const json event =
            crash::crash_event_object(input, CrashReportConfig{}, std::nullopt, "00", 0);
        require(crash::filter_crash_event(event, home).has_value());
    }

    const json event =
        json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (event.is_discarded()) {
        return 0;
    }
    const auto filtered = crash::filter_crash_event(event, home);
    require(filtered.has_value());
    if (filtered->is_object()) {
        for (const char* removed : {"server_name", "user", "request"}) {
            require(!filtered->contains(removed));
        }
        if (const auto extra = filtered->find("extra"); extra != filtered->end()) {
            require(extra->is_object() && extra->size() <= 1);
            if (const auto detail = extra->find("detail"); detail != extra->end()) {
                const std::string& text = detail->get_ref<const std::string&>();
                require(text.find("/home/ana") == std::string::npos);
                require(text.find("://") == std::string::npos);
            }
        }
        if (const auto breadcrumbs = filtered->find("breadcrumbs");
            breadcrumbs != filtered->end()) {
            require(breadcrumbs->empty());
        }
    }
    return 0;
}
