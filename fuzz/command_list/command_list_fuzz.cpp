// The list's arithmetic over arbitrary values: site names of any address, use scores of any
// times, code-link scores of any names, the last-word cut and the code halves of any bytes, the
// trash countdown and ring of any int64, and the layout of random sections, blocks, rem sizes and
// offsets. Properties: scores 0 to 4, fraction in [0, 1], days never negative, cuts on character
// boundaries, the band and the painted rows inside [0, rows), row tops rising, the height the
// sum of its parts; a plain host is part of its address, and letter pairs never rule out a piece
// of their own text.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "command/list_math/letter_pairs.h"
#include "command/list_math/list_layout.h"
#include "command/list_math/list_values.h"
#include "command/list_math/site_scores.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using vorlamen::fuzz::require;

double any_double(fuzz::FuzzInput& in) {
    return std::bit_cast<double>(in.u64());
}

// A boundary of `text`: 0, its end, or where a decoded character starts.
bool on_boundary(std::string_view text, std::size_t at) {
    for (std::size_t i = 0; i < text.size();) {
        if (i == at) {
            return true;
        }
        i += vault::code_point_at(text, i).length;
    }
    return at == text.size();
}

void texts(fuzz::FuzzInput& in) {
    const std::string_view a = in.sized_text();
    const std::string_view b = in.sized_text();
    const std::string_view c = in.sized_text();
    const std::string_view site = in.sized_text();
    if (const auto url = vault::parse_url(a)) {
        if (const auto name = command::site_name(*url)) {
            require(!name->empty());
        }
    }
    const std::string key = command::alnum_lower(a);
    const std::vector<std::string_view> urls{site, b};
    const std::uint8_t score = command::code_link_score({key, b}, {c, a, urls});
    require(score <= 4);
    const std::string cut = command::cut_last_word(c);
    require(cut.empty() || cut.back() == ' ');
    require(cut.size() <= c.size() + 1);
    require(on_boundary(c, cut.empty() ? 0 : cut.size() - 1));
    if (const auto host = command::plain_url_host(site)) {
        require(!host->empty() && host->data() >= site.data() &&
                host->data() + host->size() <= site.data() + site.size());
    }
    // Any piece of a text, in either case, passes the text's pairs, folded or not.
    const std::size_t from = a.empty() ? 0 : in.byte() % a.size();
    std::string piece(a.substr(from, in.byte()));
    for (char& ch : piece) {
        ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    const std::uint64_t pairs = command::letter_pairs(a);
    const std::uint64_t needle = command::needle_pairs(piece);
    require(command::may_hold_pairs(pairs, needle));
    require(command::may_hold_pairs(command::fold_pairs(pairs), command::fold_pairs(needle)));
    require(command::name_key(a) != 0);
    vault::SecretString spaced;
    command::spaced_code(b, spaced);
    require(spaced.size() == b.size() || spaced.size() == b.size() + 1);
}

void values(fuzz::FuzzInput& in) {
    const auto t = static_cast<std::int64_t>(in.u64());
    const auto now = static_cast<std::int64_t>(in.u64());
    require(command::trash_days(t, now) >= 0);
    const double fraction = command::countdown_fraction(static_cast<std::int64_t>(in.u64()),
                                                        static_cast<std::uint32_t>(in.u64()));
    require(fraction >= 0.0 && fraction <= 1.0);
    const command::RingArc arc = command::countdown_arc(any_double(in));
    require(!arc.present || (arc.sweep_deg < 0 && arc.sweep_deg >= -360));
    std::vector<std::int64_t> times(in.byte() % 16);
    for (auto& time : times) {
        time = static_cast<std::int64_t>(in.u64());
    }
    const std::uint64_t use = command::usage_score(times, now);
    require(use >= 10 * times.size() && use <= 100 * times.size());
}

void layout(fuzz::FuzzInput& in) {
    std::vector<std::uint32_t> rows(in.byte() % 8);
    for (auto& n : rows) {
        n = static_cast<std::uint32_t>(in.u64() % 200'001);
    }
    command::LayoutInput input;
    input.rem_px = in.byte() % 4 == 0 ? any_double(in) : 8 + in.byte() % 24;
    input.notice_block_px = in.byte() % 2 == 0 ? any_double(in) : in.byte();
    input.nothing_shared = (in.byte() & 1) != 0;
    input.section_rows = rows;
    input.first_pull = static_cast<command::FirstPullBlock>(in.byte() % 3);
    input.bottom_notices = (in.byte() & 1) != 0;
    command::ListLayout layout;
    layout.lay_out(input);
    const double rem = layout.rem();
    require(std::isfinite(rem) && rem > 0);
    // The height is the sum of its parts.
    double sum = layout.notice_top() + layout.notice_height() + layout.nothing_shared_height();
    std::size_t total = 0;
    for (const auto& place : layout.sections()) {
        sum += place.header_height + static_cast<double>(place.row_count) * layout.row_height();
        total += place.row_count;
    }
    sum += layout.first_pull_header_height() +
           static_cast<double>(layout.first_pull_row_count()) * layout.row_height() +
           layout.bottom_padding();
    require(std::abs(sum - layout.content_height()) <= 1e-6 * std::max(1.0, sum));
    require(total == layout.row_count());
    const double offset = any_double(in);
    const double viewport = in.byte() % 2 == 0 ? any_double(in) : in.u64() % 4000;
    const command::VisibleRange band = layout.band(offset, viewport);
    const command::VisibleRange shown = layout.visible(offset, viewport);
    require(band.empty() || band.end <= layout.row_count());
    require(shown.empty() || (shown.first >= band.first && shown.end <= band.end));
    const double clamped = layout.clamp_offset(offset, viewport);
    require(clamped >= 0 && clamped <= layout.max_offset(viewport));
    if (layout.row_count() > 0) {
        const std::size_t row = in.u64() % layout.row_count();
        const double next = layout.scroll_to_row(row, offset, viewport);
        require(next >= 0 && next <= layout.max_offset(viewport));
        if (row + 1 < layout.row_count()) {
            require(*layout.row_top(row) < *layout.row_top(row + 1));
        }
        require(layout.row_at(*layout.row_top(row) + layout.row_height() / 2) == row);
    }
    require(layout.page_rows(viewport) >= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    switch (in.byte() % 3) {
        case 0:
            texts(in);
            break;
        case 1:
            values(in);
            break;
        default:
            layout(in);
            break;
    }
    return 0;
}
