// The window shadow raster beside one plain pass over a bitmap of the same size, timed in turns
// inside each iteration ("ratio" = the raster / the pass; target: the raster within 2x of it):
// - ShadowRaster/100 and /150: `render_shadow` for the 800 x 540 command window at scale 1
//   (916 x 656 pixels) and 1.5;
// - its baseline: the same pixel count, each pixel written with std::hypot of a circular
//   rounded-box distance. Costs are reported per pixel of the raster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "paired_timing.h"
#include "window/geometry/shadow.h"

namespace {

using namespace vorlamen;

constexpr int content_width = 800;
constexpr int content_height = 540;

void BM_ShadowRaster(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0)) / 100.0;
    const auto width = static_cast<std::int32_t>(std::lround(content_width * scale));
    const auto height = static_cast<std::int32_t>(std::lround(content_height * scale));
    const int margin = static_cast<int>(std::ceil(58 * scale));
    const int w = static_cast<int>(std::lround(content_width * scale)) + 2 * margin;
    const int h = static_cast<int>(std::lround(content_height * scale)) + 2 * margin;
    const double r = 48 * scale;
    const double hw = w / 2.0 - margin;
    const double hh = h / 2.0 - margin;
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::int64_t pixels = 0;
    bench::time_in_turns(
        state, "shadow_raster",
        [&] {
            const window::ShadowRaster raster = window::render_shadow(width, height, scale);
            if (raster.empty()) {
                state.SkipWithError("no raster");
                return false;
            }
            pixels = static_cast<std::int64_t>(raster.alpha.size());
            benchmark::DoNotOptimize(raster.alpha.data());
            return true;
        },
        "rounded_box_pass",
        [&] {
            std::uint8_t* out = bitmap.data();
            for (int i = 0; i < h; ++i) {
                const double qy = std::abs(i + 0.5 - h / 2.0) + r - hh;
                for (int j = 0; j < w; ++j) {
                    const double qx = std::abs(j + 0.5 - w / 2.0) + r - hw;
                    const double d = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) - r;
                    *out++ = static_cast<std::uint8_t>(std::clamp(d, 0.0, 255.0));
                }
            }
            benchmark::DoNotOptimize(bitmap.data());
        });
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_ShadowRaster)->UseManualTime()->Arg(100)->Arg(150);

}  // namespace
