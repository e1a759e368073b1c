#pragma once

// What the date-text benchmarks share: a table of instants spread over a span, and ICU
// formatting each of them with a pattern, the reference those texts are timed beside.

#include <benchmark/benchmark.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::bench {

// `count` instants from `start` over `span` (in any one unit), evenly spaced, the i-th moved
// on by i * `jitter` so that they do not all fall on the same time of day.
inline std::vector<std::int64_t> spread_instants(std::int64_t start, std::int64_t span,
                                                 std::int64_t count, std::int64_t jitter = 0) {
    std::vector<std::int64_t> list;
    list.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        list.push_back(start + i * (span / count) + i * jitter);
    }
    return list;
}

// ICU's date format of `pattern` in `locale` and the zone `zone`, the reference the date texts are
// timed beside.
class IcuDateFormat {
  public:
    IcuDateFormat(const char* locale, std::u16string_view zone, std::u16string_view pattern) {
        UErrorCode status = U_ZERO_ERROR;
        format_ = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, zone.data(),
                            static_cast<int32_t>(zone.size()), pattern.data(),
                            static_cast<int32_t>(pattern.size()), &status);
        if (U_FAILURE(status)) {
            format_ = nullptr;
        }
    }
    ~IcuDateFormat() {
        if (format_ != nullptr) {
            udat_close(format_);
        }
    }
    IcuDateFormat(const IcuDateFormat&) = delete;
    IcuDateFormat& operator=(const IcuDateFormat&) = delete;

    // False when ICU would not open the format.
    bool opened() const { return format_ != nullptr; }

    // Formats every instant of `unix_ms` (Unix milliseconds) as UTF-8 text.
    void format_each(const std::vector<std::int64_t>& unix_ms) const {
        for (const std::int64_t instant : unix_ms) {
            UChar out[64];
            UErrorCode error = U_ZERO_ERROR;
            const int32_t length =
                udat_format(format_, static_cast<double>(instant), out, 64, nullptr, &error);
            char utf8[128];
            int32_t utf8_length = 0;
            u_strToUTF8(utf8, 128, &utf8_length, out, length, &error);
            benchmark::DoNotOptimize(std::string(utf8, static_cast<std::size_t>(utf8_length)));
        }
    }

  private:
    UDateFormat* format_ = nullptr;
};

}  // namespace vorlamen::bench
