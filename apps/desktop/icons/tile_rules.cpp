/*
 * Recognises and checks icon bytes, and turns decoded pixels into square tiles. The byte checks
 * read just headers and chunk lengths, so a file can be judged before it is decoded. For pixels
 * the path is prepare_pixels, which trims transparent borders, then compose_tile, which asks
 * tile_placement for the geometry and lanczos_resize for the scaling. Resizing works row by row on
 * premultiplied floats, with weights computed once per direction and source rows kept in a small
 * ring. The functions share no mutable state, so separate calls do not affect each other.
 */
#include "icons/tile_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::icons {
namespace {

// Half the width of the kernel, in source pixels when enlarging and in target pixels when
// shrinking.
constexpr double lanczos_support = 3.0;

double sinc(double x) {
    // The formula below would be 0 / 0 here; 1 is its limit.
    if (x == 0.0) {
        return 1.0;
    }
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// Is 1 at 0 and, but for rounding, 0 at the other whole numbers, with negative lobes between.
// Those lobes sharpen edges and also push sums outside the valid range, which is why clamp_pixels
// exists.
double lanczos(double x) {
    x = std::abs(x);
    return x < lanczos_support ? sinc(x) * sinc(x / lanczos_support) : 0.0;
}

// Each output pixel's weights over a span of input pixels, normalised to sum 1: output pixel i
// takes `count[i]` input pixels from `first[i]`, with the weights from `weights[offset[i]]`.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    // Windows differ in length, so the weights of all outputs lie end to end in one array and this
    // tells where each run begins.
    std::vector<std::size_t> offset;
    std::vector<float> weights;
    // The largest entry of `count`; lanczos_resize sizes its row ring and its list of row pointers
    // by it.
    int widest = 0;
};

Taps taps_for(int source, int target) {
    Taps taps;
    const auto outputs = static_cast<std::size_t>(target);
    taps.first.resize(outputs);
    taps.count.resize(outputs);
    taps.offset.resize(outputs);
    const double factor = static_cast<double>(source) / target;
    // When shrinking, the kernel widens with the factor so that no source pixel is skipped, which
    // would cause aliasing. When enlarging, it keeps its natural width.
    const double stretch = std::max(1.0, factor);
    const double support = lanczos_support * stretch;
    std::vector<double> weights;
    for (int i = 0; i < target; ++i) {
        const double centre = (i + 0.5) * factor;
        int first = std::max(0, static_cast<int>(centre - support + 0.5));
        const int last = std::min(source, static_cast<int>(centre + support + 0.5));
        weights.clear();
        double sum = 0;
        for (int j = first; j < last; ++j) {
            // Pixel j has its centre at j + 0.5, so this is the distance between centres, measured
            // in units of the stretched kernel.
            const double weight = lanczos((j - centre + 0.5) / stretch);
            weights.push_back(weight);
            sum += weight;
        }
        if (weights.empty()) {
            // A target far larger than the source: the nearest pixel.
            first = std::clamp(static_cast<int>(centre), 0, source - 1);
            weights.push_back(1.0);
            sum = 1.0;
        }
        const auto at = static_cast<std::size_t>(i);
        taps.first[at] = first;
        taps.count[at] = static_cast<int>(weights.size());
        taps.offset[at] = taps.weights.size();
        for (const double weight : weights) {
            // Dividing by the sum keeps a flat colour flat, also at the borders, where part of the
            // kernel is cut off.
            taps.weights.push_back(static_cast<float>(weight / sum));
        }
        taps.widest = std::max(taps.widest, taps.count[at]);
    }
    return taps;
}

// Rounds half away from zero, as lround does: a float plus 0.5 is exact in double.
std::uint8_t to_byte(float value) {
    // The clamp comes first because converting a float outside the byte's range is undefined. The
    // cast then drops the fraction: 127.5 becomes 128, and 255 stays 255.
    return static_cast<std::uint8_t>(static_cast<double>(std::clamp(value, 0.0f, 255.0f)) + 0.5);
}

std::size_t index_of(int x, int y, int width) {
    // Widened before multiplying, so a large image cannot overflow int. The result is the byte
    // offset of the red channel; alpha is 3 further on.
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
           4;
}

// Four floats that the compiler keeps in one vector register: one premultiplied pixel, or four
// channels of a row.
using Lanes = float __attribute__((vector_size(16)));

Lanes load(const float* from) {
    Lanes lanes;
    // A memcpy lets `from` have any alignment, where a cast to a vector pointer would demand 16
    // bytes.
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

void store(const Lanes& lanes, float* to) {
    std::memcpy(to, &lanes, sizeof lanes);
}

Lanes splat(float value) {
    return Lanes{value, value, value, value};
}

// Holds alpha to 0..255 and each colour to 0..alpha: straight colours within 0..255, so the
// ringing of one pass does not feed the next. The straight colour is kept when alpha is held, as
// in a pass on straight colours.
void clamp_pixels(float* pixel, std::size_t count) {
    // With alpha 300 and a colour of 150 the factor is 0.85, giving alpha 255 and colour 127.5,
    // still half of alpha. With alpha 200 and a colour of 210 the factor is 1 and the colour is
    // cut to 200.
    for (std::size_t i = 0; i < count; ++i, pixel += 4) {
        const float raw = pixel[3];
        const float alpha = std::min(std::max(raw, 0.0f), 255.0f);
        // An alpha at or below 0 clamps the colours to 0 whatever the factor.
        const Lanes kept = load(pixel) * splat(raw > 255.0f ? 255.0f / raw : 1.0f);
        // Comparisons and choices on these vectors work lane by lane, so each channel is held on
        // its own.
        const Lanes floor = kept < 0.0f ? splat(0.0f) : kept;
        Lanes held = alpha < floor ? splat(alpha) : floor;
        // Alpha is set from the scalar, so it is exactly the clamped value and not the product
        // rounded above.
        held[3] = alpha;
        store(held, pixel);
    }
}

// One row of premultiplied pixels resampled across to `taps`' outputs, then clamped.
void resample_across(const float* row, const Taps& taps, float* to) {
    const std::size_t outputs = taps.first.size();
    for (std::size_t x = 0; x < outputs; ++x) {
        const float* from = row + static_cast<std::size_t>(taps.first[x]) * 4;
        const float* weight = &taps.weights[taps.offset[x]];
        Lanes sum = {};
        for (int k = 0; k < taps.count[x]; ++k, from += 4) {
            sum += splat(weight[k]) * load(from);
        }
        store(sum, to + x * 4);
    }
    clamp_pixels(to, outputs);
}

// to[at + 0..16) = the sum over the rows k of weight k times rows[k][at + 0..16): four sums held
// in registers, in chains that do not wait on each other.
void weighted_sum_16(const float* const* rows, const float* weights, int count, std::size_t at,
                     float* to) {
    // Sixteen floats are four pixels. The caller makes sure that `at` + 16 does not pass the end
    // of a row.
    Lanes a = {}, b = {}, c = {}, d = {};
    for (int k = 0; k < count; ++k) {
        const float* from = rows[k] + at;
        const Lanes weight = splat(weights[k]);
        a += weight * load(from);
        b += weight * load(from + 4);
        c += weight * load(from + 8);
        d += weight * load(from + 12);
    }
    store(a, to + at);
    store(b, to + at + 4);
    store(c, to + at + 8);
    store(d, to + at + 12);
}

// The same for to[at + 0..4).
void weighted_sum_4(const float* const* rows, const float* weights, int count, std::size_t at,
                    float* to) {
    Lanes sum = {};
    for (int k = 0; k < count; ++k) {
        sum += splat(weights[k]) * load(rows[k] + at);
    }
    store(sum, to + at);
}

// alpha / 255 for every alpha: the factor that premultiplies a pixel's colours.
constexpr std::array<float, 256> alpha_scales = [] {
    std::array<float, 256> scales{};
    for (std::size_t alpha = 0; alpha < scales.size(); ++alpha) {
        // Entry 255 is exactly 1, so opaque pixels go through premultiplying unchanged.
        scales[alpha] = static_cast<float>(alpha) / 255.0f;
    }
    return scales;
}();

// The input rows a downward pass reads, as premultiplied floats (resampled across first when
// `across` is given). Each is made once, when a window of taps first reaches it, and kept in a
// ring as long as a window may: windows only move down and hold at most `capacity` rows.
class RowRing {
  public:
    // Keeps references to `image` and `across`, so both must outlive the ring. line_ and capacity_
    // are declared before values_ and held_, whose sizes are computed from them; members are
    // initialised in that order.
    RowRing(const RgbaImage& image, const Taps* across, int capacity)
        : image_(image),
          across_(across),
          line_((across ? across->first.size() : static_cast<std::size_t>(image.width)) * 4),
          capacity_(static_cast<std::size_t>(capacity)),
          values_(line_ * capacity_),
          held_(capacity_, -1),
          scratch_(across ? static_cast<std::size_t>(image.width) * 4 : 0) {}

    std::size_t line() const noexcept { return line_; }

    // The pointer stays good until a row `capacity` further down is asked for. With a capacity of
    // 20, row 120 sits in slot 0 until row 140 replaces it, and no window of at most 20 rows holds
    // both.
    const float* row(int y) {
        const std::size_t slot = static_cast<std::size_t>(y) % capacity_;
        float* to = &values_[line_ * slot];
        if (held_[slot] != y) {
            held_[slot] = y;
            if (across_ != nullptr) {
                premultiply(y, scratch_.data());
                resample_across(scratch_.data(), *across_, to);
            } else {
                premultiply(y, to);
            }
        }
        return to;
    }

  private:
    // Colours are weighted by alpha so that the hidden colour of transparent pixels does not bleed
    // into their neighbours. A colour of 200 at alpha 128 becomes about 100.4.
    void premultiply(int y, float* to) const {
        const std::uint8_t* from = &image_.pixels[index_of(0, y, image_.width)];
        for (int x = 0; x < image_.width; ++x, from += 4, to += 4) {
            Lanes pixel = Lanes{static_cast<float>(from[0]), static_cast<float>(from[1]),
                                static_cast<float>(from[2]), 0.0f} *
                          splat(alpha_scales[from[3]]);
            // Alpha stays on its 0 to 255 scale; the product above left 0 in this lane.
            pixel[3] = from[3];
            store(pixel, to);
        }
    }

    const RgbaImage& image_;
    const Taps* across_;
    std::size_t line_;
    std::size_t capacity_;
    std::vector<float> values_;
    // The source row in each slot. It starts at -1, which no row number equals, so the first use
    // of a slot fills it.
    std::vector<int> held_;
    std::vector<float> scratch_;
};

// Straight 8-bit pixels of a row of clamped premultiplied ones.
void store_row(const float* from, std::size_t count, std::uint8_t* to) {
    for (std::size_t i = 0; i < count; ++i, from += 4, to += 4) {
        const float alpha = from[3];
        to[3] = to_byte(alpha);
        // Tests the rounded alpha, so 0.4 counts as transparent as well. It also keeps a zero
        // alpha from reaching the division below.
        if (to[3] == 0) {
            std::fill(to, to + 3, std::uint8_t{0});  // fully transparent pixels keep no colour
            continue;
        }
        // Undoes the premultiplying: about 100.4 at alpha 128, times 255 / 128, is 200 again.
        const float scale = 255.0f / alpha;
        for (std::size_t c = 0; c < 3; ++c) {
            to[c] = to_byte(from[c] * scale);
        }
    }
}

}  // namespace

bool RgbaImage::valid() const noexcept {
    // Positive sides are required first, which also keeps negative values out of the unsigned
    // product.
    return width > 0 && height > 0 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

RgbaImage transparent_image(int width, int height) {
    // Sides below 1 are raised to 1, so the result always has at least one pixel.
    width = std::max(1, width);
    height = std::max(1, height);
    return {width, height,
            std::vector<std::uint8_t>(
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0)};
}

std::size_t svg_head_offset(std::span<const std::uint8_t> bytes) {
    const std::size_t length = std::min(bytes.size(), svg_sniff_bytes);
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), length);
    std::size_t i = 0;
    // Byte order marks are skipped first, even several in a row, and white space after them.
    while (i < raw.size()) {
        const vault::CodePoint point = vault::code_point_at(raw, i);
        if (point.value != 0xFEFF) {
            break;
        }
        i += point.length;
    }
    while (i < raw.size()) {
        const vault::CodePoint point = vault::code_point_at(raw, i);
        if (!vault::is_white_space(point.value)) {
            break;
        }
        i += point.length;
    }
    // Held to the window, so that is_svg_bytes can pass the result to substr, which throws for a
    // start beyond the end.
    return std::min(i, raw.size());
}

bool png_chunks_within(std::span<const std::uint8_t> bytes) noexcept {
    constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Bytes that are not a PNG pass, as this check has nothing to say about them.
    if (bytes.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        return true;
    }
    std::size_t at = signature.size();
    while (at < bytes.size()) {
        // Length and type, then the data and its CRC.
        if (bytes.size() - at < 8) {
            return false;
        }
        const std::size_t length = (std::size_t{bytes[at]} << 24) |
                                   (std::size_t{bytes[at + 1]} << 16) |
                                   (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        // Written as subtractions from what is left, so a huge length cannot wrap a sum. The test
        // above has ensured 8 bytes, and the 4 at the end are the CRC, which is not verified.
        if (length > bytes.size() - at - 8 || bytes.size() - at - 8 - length < 4) {
            return false;
        }
        // The walk ends at IEND, so bytes after it do not matter.
        if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), "IEND")) {
            return true;
        }
        // Length, type and CRC make 12 bytes. IHDR has 13 bytes of data, so the chunk after it
        // starts at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return true;
}

bool ico_pngs_within(std::span<const std::uint8_t> bytes, int max_side,
                     std::int64_t max_bytes) noexcept {
    const auto little = [&](std::size_t at, std::size_t count) {
        std::uint32_t value = 0;
        // Runs from the last byte down, as the last is the most significant: 0x40 0x01 gives
        // 0x0140, or 320. Callers check the range first.
        for (std::size_t i = count; i-- > 0;) {
            value = (value << 8) | bytes[at + i];
        }
        return value;
    };
    const auto big = [](std::span<const std::uint8_t> from, std::size_t at) {
        return (std::uint32_t{from[at]} << 24) | (std::uint32_t{from[at + 1]} << 16) |
               (std::uint32_t{from[at + 2]} << 8) | from[at + 3];
    };
    // Qt reads icons (type 1) and cursors (type 2) alike.
    if (bytes.size() < 6 || little(0, 2) != 0 || (little(2, 2) != 1 && little(2, 2) != 2)) {
        return true;
    }
    constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::size_t count = little(4, 2);
    // The directory has a 6-byte head and 16 bytes per entry. Only entries that lie wholly inside
    // the file are read, whatever number the head claims.
    for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= bytes.size(); ++i) {
        // The last four bytes of an entry give the position of its image; for the first entry they
        // start at 18.
        const std::size_t offset = little(6 + 16 * i + 12, 4);
        if (offset >= bytes.size() || bytes.size() - offset < signature.size()) {
            continue;
        }
        const auto entry = bytes.subspan(offset);
        // Entries in another format, such as a bitmap, are passed over and not measured.
        if (!std::equal(signature.begin(), signature.end(), entry.begin())) {
            continue;
        }
        if (!png_chunks_within(entry)) {
            return false;
        }
        // Without IHDR first libpng stops before it allocates a row.
        if (entry.size() < 33 || big(entry, 8) != 13 ||
            !std::equal(entry.begin() + 12, entry.begin() + 16, "IHDR")) {
            continue;
        }
        // IHDR data starts at 16, after the signature, the length and the type: width at 16,
        // height at 20, bit depth at 24.
        const std::uint32_t width = big(entry, 16);
        const std::uint32_t height = big(entry, 20);
        // Counts four channels whatever the colour type, with two bytes each at a depth of 16.
        const std::int64_t pixel_bytes = entry[24] == 16 ? 8 : 4;
        const auto side = static_cast<std::uint32_t>(max_side);
        // The sides are tested first, so max_side also bounds the product. A 1024 by 1024 image at
        // 8 bits counts as 4194304 bytes.
        if (width > side || height > side ||
            std::int64_t{width} * height * pixel_bytes > max_bytes) {
            return false;
        }
    }
    return true;
}

std::optional<GifScreen> gif_screen(std::span<const std::uint8_t> bytes) noexcept {
    // Ten bytes cover the signature and both sizes. The sizes are returned as stored, so a side
    // can be 0.
    if (bytes.size() < 10 || (!std::equal(bytes.begin(), bytes.begin() + 6, "GIF87a") &&
                              !std::equal(bytes.begin(), bytes.begin() + 6, "GIF89a"))) {
        return std::nullopt;
    }
    return GifScreen{bytes[6] | (bytes[7] << 8), bytes[8] | (bytes[9] << 8)};
}

bool is_svg_bytes(std::span<const std::uint8_t> bytes,
                  const std::optional<std::string>& content_type) {
    const std::size_t length = std::min(bytes.size(), svg_sniff_bytes);
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), length);
    const std::size_t i = svg_head_offset(bytes);
    // ASCII is all the tests look at, so invalid bytes may stay as they are.
    const std::string head = vault::ascii_lowered(raw.substr(i));
    // An XML declaration alone is not enough, since other XML formats begin with it too; "<svg"
    // must follow within the window.
    if ((head.starts_with("<svg") || head.starts_with("<?xml")) &&
        head.find("<svg") != std::string::npos) {
        return true;
    }
    // With a declared type that contains "svg", any leading "<" will do, which covers files that
    // open with a comment or a doctype.
    return content_type && content_type->find("svg") != std::string::npos && head.starts_with("<");
}

std::optional<CanvasSize> svg_canvas_size(double width, double height) noexcept {
    // Scales the longer side to 128: 48 by 24 gives a scale of about 2.67 and a canvas of 128 by
    // 64.
    const double scale = 128.0 / std::max(width, height);
    // Two zero sides make the scale infinite and an infinite side makes it 0. A NaN height can get
    // past std::max, so both sides are tested as well.
    if (!std::isfinite(scale) || scale <= 0 || !std::isfinite(width) || !std::isfinite(height) ||
        width < 0 || height < 0) {
        return std::nullopt;
    }
    const auto side = [&](double length) {
        // The lower bound keeps a thin drawing visible: 1000 by 2 would round to a height of 0 and
        // gets 1.
        return static_cast<int>(std::clamp(std::round(length * scale), 1.0, 128.0));
    };
    return CanvasSize{side(width), side(height), scale};
}

std::optional<CropBox> visible_box(const RgbaImage& image) {
    if (!image.valid()) {
        return std::nullopt;
    }
    // Starts as an inside-out box that the first visible pixel sets right; `right` stays at -1
    // when there is none.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Any alpha above 0 counts, however faint.
            if (image.pixels[index_of(x, y, image.width) + 3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    // Both edges are inclusive, hence the + 1: columns 3 to 7 give a width of 5.
    return CropBox{left, top, right - left + 1, bottom - top + 1};
}

// `box` must have positive sides and lie inside `image`, as nothing here checks it.
RgbaImage crop(const RgbaImage& image, const CropBox& box) {
    RgbaImage out = transparent_image(box.width, box.height);
    for (int y = 0; y < box.height; ++y) {
        const auto from = image.pixels.begin() +
                          static_cast<std::ptrdiff_t>(index_of(box.x, box.y + y, image.width));
        std::copy(from, from + static_cast<std::ptrdiff_t>(box.width) * 4,
                  out.pixels.begin() + static_cast<std::ptrdiff_t>(index_of(0, y, box.width)));
    }
    return out;
}

std::optional<PreparedPixels> prepare_pixels(RgbaImage image) {
    if (!image.valid()) {
        return std::nullopt;
    }
    bool opaque = true;
    // Stops at the first pixel that is not fully opaque.
    for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4) {
        opaque = image.pixels[i] == 255;
    }
    if (opaque) {
        // An opaque image has no transparent border to trim, so it is moved on whole.
        return PreparedPixels{std::move(image), true};
    }
    const auto box = visible_box(image);
    if (!box) {
        return std::nullopt;
    }
    return PreparedPixels{crop(image, *box), false};
}

// The offsets mean different things in the two cases: for an opaque image, where the tile is cut
// out of the scaled image; otherwise, where the scaled image is put on the tile.
TilePlacement tile_placement(int width, int height, bool opaque, int size) noexcept {
    width = std::max(1, width);
    height = std::max(1, height);
    if (opaque) {
        // The larger ratio makes the image cover the tile. For 200 by 100 and a size of 80 it is
        // 0.8, giving 160 by 80 with 40 columns cut off on the left.
        const double factor =
            std::max(static_cast<double>(size) / width, static_cast<double>(size) / height);
        // The lower bound keeps rounding from leaving the image smaller than the tile, which would
        // send the later crop out of range.
        const int scaled_width = std::max(size, static_cast<int>(std::lround(width * factor)));
        const int scaled_height = std::max(size, static_cast<int>(std::lround(height * factor)));
        return {scaled_width, scaled_height, (scaled_width - size) / 2, (scaled_height - size) / 2};
    }
    // Images with transparency keep a margin. For a size of 80 the inner box is 50, so 200 by 100
    // becomes 50 by 25, placed at 15, 27. Smaller images are enlarged to the box.
    const int inner = std::max(1, static_cast<int>(std::lround(size * 0.625)));
    int scaled_width = inner;
    int scaled_height = inner;
    if (width != inner || height != inner) {
        const double factor =
            std::min(static_cast<double>(inner) / width, static_cast<double>(inner) / height);
        scaled_width = std::max(1, static_cast<int>(std::lround(width * factor)));
        scaled_height = std::max(1, static_cast<int>(std::lround(height * factor)));
    }
    return {scaled_width, scaled_height, (size - scaled_width) / 2, (size - scaled_height) / 2};
}

RgbaImage lanczos_resize(const RgbaImage& image, int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (!image.valid()) {
        return transparent_image(width, height);
    }
    if (width == image.width && height == image.height) {
        return image;
    }
    // The direction that grows more (or shrinks less) goes first, as ImageMagick orders them.
    // Output rows are made one at a time: the rows of the input a window of taps reaches, each
    // resampled across already when that direction goes first, summed down into one row, which
    // is resampled across when that direction goes second.
    const double x_factor = static_cast<double>(width) / image.width;
    const double y_factor = static_cast<double>(height) / image.height;
    // On a tie the downward pass goes first.
    const bool across_first = x_factor > y_factor;
    const Taps across = taps_for(image.width, width);
    // Square icons made into square tiles, the common case, share their taps.
    const bool same_taps = image.width == image.height && width == height;
    // Declared in this scope because `down` may refer to it until the loop ends.
    const Taps down_own = same_taps ? Taps{} : taps_for(image.height, height);
    const Taps& down = same_taps ? across : down_own;
    RowRing ring(image, across_first ? &across : nullptr, down.widest);
    // In floats: four per target column when the rows are already resampled across, four per
    // source column otherwise.
    const std::size_t line = ring.line();
    std::vector<float> summed(line);
    std::vector<float> resampled(across_first ? 0 : static_cast<std::size_t>(width) * 4);
    std::vector<const float*> rows(static_cast<std::size_t>(down.widest));
    RgbaImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const auto at = static_cast<std::size_t>(y);
        const int count = down.count[at];
        for (int k = 0; k < count; ++k) {
            // The pointers gathered for one window stay valid together, because the ring is as
            // long as the widest window.
            rows[static_cast<std::size_t>(k)] = ring.row(down.first[at] + k);
        }
        const float* weights = &down.weights[down.offset[at]];
        // Four pixels at a time, then one.
        std::size_t i = 0;
        // A line of 50 pixels is 200 floats: 12 blocks cover 192, and the loop below does the last
        // 2 pixels.
        for (; i + 16 <= line; i += 16) {
            weighted_sum_16(rows.data(), weights, count, i, summed.data());
        }
        for (; i < line; i += 4) {
            weighted_sum_4(rows.data(), weights, count, i, summed.data());
        }
        // Needed in either order: before the pass across, or before store_row, which expects
        // clamped pixels.
        clamp_pixels(summed.data(), line / 4);
        const float* finished = summed.data();
        if (!across_first) {
            resample_across(summed.data(), across, resampled.data());
            finished = resampled.data();
        }
        store_row(finished, static_cast<std::size_t>(width), &out.pixels[index_of(0, y, width)]);
    }
    return out;
}

RgbaImage compose_tile(const PreparedPixels& prepared, int size) {
    RgbaImage middle;
    if (prepared.opaque && prepared.image.valid()) {
        const int width = prepared.image.width;
        const int height = prepared.image.height;
        const std::int64_t ratio = max_cover_ratio;
        // A very long strip is cut to its middle before scaling. Otherwise an image of 10000 by 1
        // would be scaled to 800000 by 80 to cover a tile of 80. The 64-bit ratio keeps the
        // products from overflowing.
        if (width > ratio * height) {
            const int kept = static_cast<int>(ratio * height);
            middle = crop(prepared.image, {(width - kept) / 2, 0, kept, height});
        } else if (height > ratio * width) {
            const int kept = static_cast<int>(ratio * width);
            middle = crop(prepared.image, {0, (height - kept) / 2, width, kept});
        }
    }
    // When nothing was cut, `middle` has no pixels and so is not valid, and the prepared image is
    // used without a copy.
    const RgbaImage& image = middle.valid() ? middle : prepared.image;
    const TilePlacement place = tile_placement(image.width, image.height, prepared.opaque, size);
    const RgbaImage scaled = lanczos_resize(image, place.scaled_width, place.scaled_height);
    if (prepared.opaque) {
        // The scaled image is at least `size` on both sides, so this box lies inside it.
        return crop(scaled, {place.x, place.y, size, size});
    }
    RgbaImage tile = transparent_image(size, size);
    // Source-over onto a fully transparent canvas leaves the source pixels as they are.
    for (int y = 0; y < scaled.height; ++y) {
        const auto from =
            scaled.pixels.begin() + static_cast<std::ptrdiff_t>(index_of(0, y, scaled.width));
        std::copy(from, from + static_cast<std::ptrdiff_t>(scaled.width) * 4,
                  tile.pixels.begin() +
                      static_cast<std::ptrdiff_t>(index_of(place.x, place.y + y, size)));
    }
    return tile;
}

}  // namespace vorlamen::icons
