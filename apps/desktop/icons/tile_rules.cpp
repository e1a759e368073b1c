#include "icons/tile_rules.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>

#include "vault/base/unicode.h"

namespace vorlamen::icons {
namespace {

constexpr double lanczos_support = 3.0;

double sinc(double x) {
    if (x == 0.0) {
        return 1.0;
    }
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos(double x) {
    x = std::abs(x);
    return x < lanczos_support ? sinc(x) * sinc(x / lanczos_support) : 0.0;
}

// Each output pixel's weights over a span of input pixels, normalised to sum 1.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Taps> taps_for(int source, int target) {
    std::vector<Taps> all(static_cast<std::size_t>(target));
    const double factor = static_cast<double>(source) / target;
    const double stretch = std::max(1.0, factor);
    const double support = lanczos_support * stretch;
    for (int i = 0; i < target; ++i) {
        const double centre = (i + 0.5) * factor;
        const int first = std::max(0, static_cast<int>(centre - support + 0.5));
        const int last = std::min(source, static_cast<int>(centre + support + 0.5));
        Taps& taps = all[static_cast<std::size_t>(i)];
        taps.first = first;
        std::vector<double> weights;
        double sum = 0;
        for (int j = first; j < last; ++j) {
            const double weight = lanczos((j - centre + 0.5) / stretch);
            weights.push_back(weight);
            sum += weight;
        }
        if (weights.empty()) {
            // A target far larger than the source: the nearest pixel.
            taps.first = std::clamp(static_cast<int>(centre), 0, source - 1);
            weights.push_back(1.0);
            sum = 1.0;
        }
        for (const double weight : weights) {
            taps.weights.push_back(static_cast<float>(weight / sum));
        }
    }
    return all;
}

// Rounds half away from zero, as lround does: a float plus 0.5 is exact in double.
std::uint8_t to_byte(float value) {
    return static_cast<std::uint8_t>(static_cast<double>(std::clamp(value, 0.0f, 255.0f)) + 0.5);
}

std::size_t index_of(int x, int y, int width) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
           4;
}

// Premultiplied RGBA values in floating point, kept between the two passes. Every pass writes
// all of its values, so they are not zeroed first.
struct Plane {
    Plane() = default;
    Plane(int plane_width, int plane_height)
        : width(plane_width),
          height(plane_height),
          values(std::make_unique_for_overwrite<float[]>(
              static_cast<std::size_t>(plane_width) * static_cast<std::size_t>(plane_height) * 4)) {
    }
    int width = 0;
    int height = 0;
    std::unique_ptr<float[]> values;
};

// Holds alpha to 0..255 and each colour to 0..alpha: straight colours within 0..255, so the
// ringing of one pass does not feed the next. The straight colour is kept when alpha is held, as
// in a pass on straight colours. Without branches, so that a row's pixels are clamped together.
void clamp_pixels(float* pixel, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, pixel += 4) {
        const float raw = pixel[3];
        const float alpha = std::min(std::max(raw, 0.0f), 255.0f);
        // An alpha at or below 0 clamps the colours to 0 whatever the factor.
        const float keep = raw > 255.0f ? 255.0f / raw : 1.0f;
        pixel[3] = alpha;
        for (int c = 0; c < 3; ++c) {
            pixel[c] = std::min(std::max(pixel[c] * keep, 0.0f), alpha);
        }
    }
}

Plane resample_rows(const Plane& in, int width) {
    const std::vector<Taps> taps = taps_for(in.width, width);
    Plane out(width, in.height);
    for (int y = 0; y < in.height; ++y) {
        const float* row = &in.values[index_of(0, y, in.width)];
        float* to = &out.values[index_of(0, y, width)];
        for (int x = 0; x < width; ++x, to += 4) {
            const Taps& tap = taps[static_cast<std::size_t>(x)];
            const float* from = row + static_cast<std::size_t>(tap.first) * 4;
            float sum[4] = {0, 0, 0, 0};
            for (const float weight : tap.weights) {
                for (int c = 0; c < 4; ++c) {
                    sum[c] += weight * from[c];
                }
                from += 4;
            }
            std::copy(sum, sum + 4, to);
        }
        clamp_pixels(&out.values[index_of(0, y, width)], static_cast<std::size_t>(width));
    }
    return out;
}

// to[0..N) = the sum over the weights of weight k times from[k * stride + 0..N).
template <std::size_t N>
void weighted_sum(const float* from, std::size_t stride, const std::vector<float>& weights,
                  float* to) {
    float sum[N] = {};
    for (const float weight : weights) {
        for (std::size_t c = 0; c < N; ++c) {
            sum[c] += weight * from[c];
        }
        from += stride;
    }
    std::copy(sum, sum + N, to);
}

Plane resample_columns(const Plane& in, int height) {
    const std::vector<Taps> taps = taps_for(in.height, height);
    const std::size_t line = static_cast<std::size_t>(in.width) * 4;
    Plane out(in.width, height);
    for (int y = 0; y < height; ++y) {
        const Taps& tap = taps[static_cast<std::size_t>(y)];
        const float* top = &in.values[line * static_cast<std::size_t>(tap.first)];
        float* to = &out.values[line * static_cast<std::size_t>(y)];
        // Four pixels at a time: their sums stay in registers, in chains that do not wait on
        // each other.
        std::size_t i = 0;
        for (; i + 16 <= line; i += 16) {
            weighted_sum<16>(top + i, line, tap.weights, to + i);
        }
        for (; i < line; i += 4) {
            weighted_sum<4>(top + i, line, tap.weights, to + i);
        }
        clamp_pixels(&out.values[line * static_cast<std::size_t>(y)],
                     static_cast<std::size_t>(in.width));
    }
    return out;
}

}  // namespace

bool RgbaImage::valid() const noexcept {
    return width > 0 && height > 0 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

RgbaImage transparent_image(int width, int height) {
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
    return std::min(i, raw.size());
}

bool is_svg_bytes(std::span<const std::uint8_t> bytes,
                  const std::optional<std::string>& content_type) {
    const std::size_t length = std::min(bytes.size(), svg_sniff_bytes);
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), length);
    const std::size_t i = svg_head_offset(bytes);
    // ASCII is all the tests look at, so invalid bytes may stay as they are.
    std::string head(raw.substr(i));
    for (char& c : head) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if ((head.starts_with("<svg") || head.starts_with("<?xml")) &&
        head.find("<svg") != std::string::npos) {
        return true;
    }
    return content_type && content_type->find("svg") != std::string::npos && head.starts_with("<");
}

std::optional<CanvasSize> svg_canvas_size(double width, double height) noexcept {
    const double scale = 128.0 / std::max(width, height);
    if (!std::isfinite(scale) || scale <= 0 || !std::isfinite(width) || !std::isfinite(height) ||
        width < 0 || height < 0) {
        return std::nullopt;
    }
    const auto side = [&](double length) {
        return static_cast<int>(std::clamp(std::round(length * scale), 1.0, 128.0));
    };
    return CanvasSize{side(width), side(height), scale};
}

std::optional<CropBox> visible_box(const RgbaImage& image) {
    if (!image.valid()) {
        return std::nullopt;
    }
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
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
    return CropBox{left, top, right - left + 1, bottom - top + 1};
}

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

std::optional<PreparedPixels> prepare_pixels(const RgbaImage& image) {
    if (!image.valid()) {
        return std::nullopt;
    }
    bool opaque = true;
    for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4) {
        opaque = image.pixels[i] == 255;
    }
    if (opaque) {
        return PreparedPixels{image, true};
    }
    const auto box = visible_box(image);
    if (!box) {
        return std::nullopt;
    }
    return PreparedPixels{crop(image, *box), false};
}

TilePlacement tile_placement(int width, int height, bool opaque, int size) noexcept {
    width = std::max(1, width);
    height = std::max(1, height);
    if (opaque) {
        const double factor =
            std::max(static_cast<double>(size) / width, static_cast<double>(size) / height);
        const int scaled_width = std::max(size, static_cast<int>(std::lround(width * factor)));
        const int scaled_height = std::max(size, static_cast<int>(std::lround(height * factor)));
        return {scaled_width, scaled_height, (scaled_width - size) / 2, (scaled_height - size) / 2};
    }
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
    Plane plane(image.width, image.height);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const float alpha = image.pixels[i + 3];
        const float scale = alpha / 255.0f;
        for (std::size_t c = 0; c < 3; ++c) {
            plane.values[i + c] = image.pixels[i + c] * scale;
        }
        plane.values[i + 3] = alpha;
    }
    // The direction that grows more (or shrinks less) goes first, as ImageMagick orders them.
    const double x_factor = static_cast<double>(width) / image.width;
    const double y_factor = static_cast<double>(height) / image.height;
    if (x_factor > y_factor) {
        plane = resample_columns(resample_rows(plane, width), height);
    } else {
        plane = resample_rows(resample_columns(plane, height), width);
    }
    RgbaImage out = transparent_image(width, height);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        const float alpha = plane.values[i + 3];
        out.pixels[i + 3] = to_byte(alpha);
        if (out.pixels[i + 3] == 0) {
            continue;  // fully transparent pixels keep no colour
        }
        const float scale = 255.0f / alpha;
        for (std::size_t c = 0; c < 3; ++c) {
            out.pixels[i + c] = to_byte(plane.values[i + c] * scale);
        }
    }
    return out;
}

RgbaImage compose_tile(const PreparedPixels& prepared, int size) {
    const RgbaImage& image = prepared.image;
    const TilePlacement place = tile_placement(image.width, image.height, prepared.opaque, size);
    const RgbaImage scaled = lanczos_resize(image, place.scaled_width, place.scaled_height);
    if (prepared.opaque) {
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
