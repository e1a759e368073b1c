// Prints what the window geometry computes, for the Python reference check:
//   geometry_dump shadow WIDTH HEIGHT SCALE   "WIDTH HEIGHT X Y", then one alpha byte per pixel
//   geometry_dump bezier X1 Y1 X2 Y2 STEPS    one "x y" line for each x = i / STEPS
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "window/geometry/easing.h"
#include "window/geometry/shadow.h"

int main(int argc, char** argv) {
    using namespace vorlamen::window;
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "shadow" && argc == 5) {
        const ShadowRaster raster =
            render_shadow(std::atoi(argv[2]), std::atoi(argv[3]), std::strtod(argv[4], nullptr));
        std::printf("%d %d %d %d\n", raster.width, raster.height, raster.x, raster.y);
        std::fwrite(raster.alpha.data(), 1, raster.alpha.size(), stdout);
        return 0;
    }
    if (mode == "bezier" && argc == 7) {
        const CubicBezier curve{std::strtod(argv[2], nullptr), std::strtod(argv[3], nullptr),
                                std::strtod(argv[4], nullptr), std::strtod(argv[5], nullptr)};
        const int steps = std::atoi(argv[6]);
        for (int i = 0; i <= steps; ++i) {
            const double x = static_cast<double>(i) / steps;
            std::printf("%.17g %.17g\n", x, curve.solve(x));
        }
        return 0;
    }
    std::fputs("usage: geometry_dump shadow W H SCALE | bezier X1 Y1 X2 Y2 STEPS\n", stderr);
    return 2;
}
