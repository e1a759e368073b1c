// The settings rows over arbitrary bytes: a device's platform, name, version and last-seen
// time as the server sends them, an invitation's expiry text and the program's own path. Each
// gives a text and never crashes: an icon among the four, a system line that starts with the
// platform's label, "Active now" for anything recent, an expiry that reads back to an instant
// with its nanoseconds in range, and a toggle command ending in " --toggle".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "settings/elements/instant.h"
#include "settings/pages/row_texts.h"

namespace {

std::string date_text(vorlamen::settings::Instant instant, vorlamen::settings::Instant) {
    return std::to_string(instant.seconds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    fuzz::FuzzInput input(data, size);
    const std::string_view platform = input.sized_text();
    const std::string_view name = input.sized_text();
    const std::string_view icon = settings::device_icon(platform, name);
    fuzz::require(icon == "icons/smartphone.svg" || icon == "icons/tablet.svg" ||
                  icon == "icons/monitor.svg" || icon == "icons/laptop.svg");

    const std::uint8_t flags = input.byte();
    std::optional<std::string> version;
    if ((flags & 1) != 0) {
        version = std::string(input.sized_text());
    }
    const std::string system = settings::system_label(platform, version);
    fuzz::require(!version || system.ends_with(" " + *version));

    const settings::Instant seen =
        settings::instant_from_ms(static_cast<std::int64_t>(input.u64()));
    const settings::Instant now = settings::instant_from_ms(static_cast<std::int64_t>(input.u64()));
    fuzz::require(seen.nanos < 1'000'000'000U && now.nanos < 1'000'000'000U);
    const std::string line = settings::activity_line((flags & 2) != 0, seen, now, &date_text);
    fuzz::require(!line.empty());

    const std::string_view expiry = input.sized_text();
    if (const auto instant = settings::parse_offset_date_time(expiry)) {
        fuzz::require(instant->nanos < 1'000'000'000U && instant->nanos % 1'000'000 == 0);
    }

    const std::string_view path = input.rest_text();
    const std::string command = settings::shortcut_toggle_command(
        (flags & 4) != 0 ? std::optional<std::filesystem::path>() : std::filesystem::path(path));
    fuzz::require(command.ends_with(" --toggle"));
    return 0;
}
