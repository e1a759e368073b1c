/*
 * Pure calculations behind a list row and the search field: each function works from its arguments
 * alone and keeps no state between calls.
 */
#include "command/list_math/list_values.h"

#include <algorithm>
#include <cmath>

#include "vault/base/unicode.h"

namespace vorlamen::command {

std::int64_t trash_days(std::int64_t trashed_at, std::int64_t now_ms) noexcept {
    const std::int64_t now = std::max<std::int64_t>(now_ms, 0);
    // The cast comes first so that the subtraction already runs in 128 bits. An item trashed 36
    // hours ago has 28.5 days left, which the division cuts to 28.
    const __int128 remaining = static_cast<__int128>(trashed_at) - now + trash_keep_ms;
    const __int128 days = remaining / day_ms;
    // |remaining| < 2^64 + 2^32, so the days fit an int64 once below 0 is cut off.
    return days < 0 ? 0 : static_cast<std::int64_t>(days);
}

double countdown_fraction(std::int64_t remaining_ns, std::uint32_t period_s) noexcept {
    if (remaining_ns <= 0) {
        return 0.0;
    }
    const double period = period_s == 0 ? 1.0 : static_cast<double>(period_s);
    const double fraction = static_cast<double>(remaining_ns) / 1e9 / period;
    return std::clamp(fraction, 0.0, 1.0);
}

RingArc countdown_arc(double fraction) noexcept {
    RingArc arc;
    // Written as a negation so that NaN, which fails every comparison, also leaves the arc absent.
    if (!(fraction > 0.0)) {
        return arc;
    }
    // The cap keeps a full ring's two ends from meeting at the same angle. A fraction of 0.25
    // gives theta 90: start 180, sweep -90, ending at 90, the top.
    const double theta = std::min(fraction, 0.9999) * 360.0;
    arc.present = true;
    arc.start_deg = 90.0 + theta;
    arc.sweep_deg = -theta;
    arc.large = theta > 180.0;
    return arc;
}

void spaced_code(std::string_view code, vault::SecretString& out) {
    out.clear();
    const std::size_t half = code.size() / 2;
    // A byte of the form 10xxxxxx continues a UTF-8 character, so splitting there would break it.
    // The size test keeps an empty code from being indexed.
    const bool boundary =
        half < code.size() && (static_cast<unsigned char>(code[half]) & 0xC0) != 0x80;
    if (code.size() <= 5 || !boundary) {
        out.append(code);
        return;
    }
    out.reserve(code.size() + 1);
    out.append(code.substr(0, half));
    out.push_back(' ');
    out.append(code.substr(half));
}

std::string cut_last_word(std::string_view text) {
    // `kept_end`: where the last non-white character before the current run ends.
    std::size_t kept_end = 0;
    std::size_t nonwhite_end = 0;
    bool in_run = false;
    for (std::size_t at = 0; at < text.size();) {
        const vault::CodePoint point = vault::code_point_at(text, at);
        const bool white = vault::is_white_space(point.value);
        // A new word begins here, while `nonwhite_end` still marks the end of the word before. In
        // "mail #wo" the "#" sets `kept_end` to 4; white space after the last word changes
        // nothing.
        if (!white && !in_run) {
            kept_end = nonwhite_end;
        }
        in_run = !white;
        at += point.length;
        if (!white) {
            nonwhite_end = at;
        }
    }
    std::string out(text.substr(0, kept_end));
    if (!out.empty()) {
        out.push_back(' ');
    }
    return out;
}

}  // namespace vorlamen::command
