#include "icons/tile_rules.h"

#include <algorithm>
#include <cmath>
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
    std::vector<double> weights;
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
        double sum = 0;
        for (int j = first; j < last; ++j) {
            const double weight = lanczos((j - centre + 0.5) / stretch);
            taps.weights.push_back(weight);
            sum += weight;
        }
        if (taps.weights.empty()) {
            // A target far larger than the source: the nearest pixel.
            taps.first = std::clamp(static_cast<int>(centre), 0, source - 1);
            taps.weights.push_back(1.0);
            sum = 1.0;
        }
        for (double& weight : taps.weights) {
            weight /= sum;
        }
    }
    return all;
}

std::uint8_t to_byte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

std::size_t index_of(int x, int y, int width) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
           4;
}

// Straight RGBA values in floating point, kept between the two passes.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> values;
};

// One pass along rows (`across`) or columns to `length` pixels. Colours are weighted by their
// alpha, so transparent pixels lend none, and every value is held to 0..255 after the pass,
// which keeps the ringing of one pass from feeding the next.
Plane resample(const Plane& in, int length, bool across) {
    const int source = across ? in.width : in.height;
    const std::vector<Taps> taps = taps_for(source, length);
    Plane out{across ? length : in.width, across ? in.height : length, {}};
    out.values.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) *
                      4);
    const int lines = across ? in.height : in.width;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            const Taps& tap = taps[static_cast<std::size_t>(i)];
            double colour[3] = {0, 0, 0};
            double alpha = 0;
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const int at = tap.first + static_cast<int>(k);
                const std::size_t from =
                    across ? index_of(at, line, in.width) : index_of(line, at, in.width);
                const double weight = tap.weights[k];
                const double weighted_alpha = weight * in.values[from + 3];
                for (std::size_t c = 0; c < 3; ++c) {
                    colour[c] += weighted_alpha * in.values[from + c];
                }
                alpha += weighted_alpha;
            }
            const std::size_t to =
                across ? index_of(i, line, out.width) : index_of(line, i, out.width);
            const double unweight = std::abs(alpha) > 1e-9 ? 1.0 / alpha : 0.0;
            for (std::size_t c = 0; c < 3; ++c) {
                out.values[to + c] =
                    static_cast<float>(std::clamp(colour[c] * unweight, 0.0, 255.0));
            }
            out.values[to + 3] = static_cast<float>(std::clamp(alpha, 0.0, 255.0));
        }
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
    Plane plane{image.width, image.height,
                std::vector<float>(image.pixels.begin(), image.pixels.end())};
    // The direction that grows more (or shrinks less) goes first, as ImageMagick orders them.
    const double x_factor = static_cast<double>(width) / image.width;
    const double y_factor = static_cast<double>(height) / image.height;
    if (x_factor > y_factor) {
        plane = resample(plane, width, true);
        plane = resample(plane, height, false);
    } else {
        plane = resample(plane, height, false);
        plane = resample(plane, width, true);
    }
    RgbaImage out = transparent_image(width, height);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        out.pixels[i + 3] = to_byte(plane.values[i + 3]);
        if (out.pixels[i + 3] == 0) {
            continue;  // fully transparent pixels keep no colour
        }
        for (std::size_t c = 0; c < 3; ++c) {
            out.pixels[i + c] = to_byte(plane.values[i + c]);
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
