// The settings rows over arbitrary bytes: a device's platform, name, version and last-seen
// time as the server sends them, an invitation's expiry text and the program's own path. Each
// gives a text and never crashes: an icon among the four, a system line that starts with the
// platform's label, "Active now" for anything recent, an expiry that reads back to an instant
// with its nanoseconds in range, and a toggle command ending in " --toggle". Instants of
// milliseconds are floored; the activity line is "Active now" exactly when the device is this one
// or was seen less than 300 s before now (or after it). The same bytes also write an expiry of
// their own (any date of years 0000-9999, a fraction of 0 to 9 digits, "Z" or an offset, some
// suffixes): it must read back to its instant, and the date alone, the text without its offset
// and the text with a space around it must not read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "account/texts/instant.h"
#include "fuzz_calendar.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "settings/pages/row_texts.h"

namespace {

using namespace vorlamen;

std::string date_text(settings::Instant instant, settings::Instant) {
    return "<" + std::to_string(instant.seconds) + ">";
}

std::string padded(std::uint64_t value, int width) {
    std::string text = std::to_string(value);
    while (static_cast<int>(text.size()) < width) {
        text.insert(text.begin(), '0');
    }
    return text;
}

void check_written_expiry(fuzz::FuzzInput& input) {
    const std::int64_t year = static_cast<std::int64_t>(input.u64() % 10000);
    const unsigned month = input.byte() % 12 + 1;
    const unsigned length = fuzz::month_days(year, month);
    const unsigned day = input.byte() % length + 1;
    const unsigned hour = input.byte() % 24;
    const unsigned minute = input.byte() % 60;
    const unsigned second = input.byte() % 60;
    const std::string date =
        padded(static_cast<std::uint64_t>(year), 4) + "-" + padded(month, 2) + "-" + padded(day, 2);
    std::string text =
        date + "T" + padded(hour, 2) + ":" + padded(minute, 2) + ":" + padded(second, 2);
    std::uint32_t millis = 0;
    if (const std::uint8_t digits = input.byte() % 10; digits > 0) {
        text += '.';
        for (std::uint8_t i = 0; i < digits; ++i) {
            const auto digit = static_cast<std::uint32_t>(input.byte() % 10);
            text += static_cast<char>('0' + digit);
            if (i < 3) {
                millis = millis * 10 + digit;
            }
        }
        for (std::uint8_t i = digits; i < 3; ++i) {
            millis *= 10;
        }
    }
    const std::string local = text;
    const std::uint8_t zone = input.byte();
    std::int64_t offset = 0;
    if (zone % 3 == 0) {
        text += 'Z';
    } else {
        const unsigned hours = input.byte() % 24;
        const unsigned minutes = input.byte() % 60;
        offset = (zone % 3 == 1 ? 1 : -1) * static_cast<std::int64_t>(hours * 3600 + minutes * 60);
        text += (zone % 3 == 1 ? "+" : "-") + padded(hours, 2) + ":" + padded(minutes, 2);
    }
    static constexpr std::string_view suffixes[] = {"", "[Europe/Paris]", "[!u-ca=iso8601]",
                                                    "[UTC][u-ca=gregory]"};
    const std::string_view suffix = suffixes[zone / 4 % std::size(suffixes)];
    const auto read = settings::parse_offset_date_time(text + std::string(suffix));
    const std::int64_t seconds =
        fuzz::days_of(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    fuzz::require(read.has_value());
    fuzz::require(read->seconds == seconds && read->nanos == millis * 1'000'000U);
    fuzz::require(!settings::parse_offset_date_time(date));
    fuzz::require(!settings::parse_offset_date_time(local));
    fuzz::require(!settings::parse_offset_date_time(" " + text));
    fuzz::require(!settings::parse_offset_date_time(text + " "));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        fuzz::FuzzInput written(data, size);
        check_written_expiry(written);
    }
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

    const auto seen_ms = static_cast<std::int64_t>(input.u64());
    const auto now_ms = static_cast<std::int64_t>(input.u64());
    const settings::Instant seen = settings::instant_from_ms(seen_ms);
    const settings::Instant now = settings::instant_from_ms(now_ms);
    fuzz::require(seen.nanos < 1'000'000'000U && now.nanos < 1'000'000'000U);
    for (const auto& [ms, instant] : {std::pair(seen_ms, seen), std::pair(now_ms, now)}) {
        const std::int64_t floored = fuzz::floor_divide(ms, 1000);
        fuzz::require(instant.seconds == floored &&
                      instant.nanos ==
                          static_cast<std::uint32_t>(
                              (static_cast<__int128>(ms) - static_cast<__int128>(floored) * 1000) *
                              1'000'000));
    }
    const bool current = (flags & 2) != 0;
    const std::string line = settings::activity_line(current, seen, now, &date_text);
    fuzz::require(!line.empty());
    const __int128 elapsed_ns =
        (static_cast<__int128>(now.seconds) - seen.seconds) * 1'000'000'000 + now.nanos -
        seen.nanos;
    const bool active =
        current || elapsed_ns < static_cast<__int128>(settings::active_now_seconds) * 1'000'000'000;
    const std::string active_line = settings::activity_line(true, std::nullopt, now, &date_text);
    fuzz::require((line == active_line) == active);
    fuzz::require(active || line.find(date_text(seen, now)) != std::string::npos);
    fuzz::require(settings::activity_line(false, std::nullopt, now, &date_text).empty());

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
