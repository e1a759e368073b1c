#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

#include "window/window_system.h"

namespace vorlamen::window::testing {

// A window system that offers what a test says and records what the chrome asked of it, per
// window. X11 with a compositor by default.
class FakeWindowSystem final : public WindowSystem {
  public:
    struct Calls {
        // The last task-bar request: true kept the window out, false put it back.
        std::optional<bool> skip_taskbar;
        int frame_extents = 0;
        std::vector<QRect> input_region;
        std::vector<QRect> blur_region;
        int input_region_sets = 0;
        // The windows it was placed beneath, in order.
        std::vector<const QWidget*> placed_below;
        // Each keep-above request, in order: true kept it above, false let it sink.
        std::vector<bool> kept_above;
        // How many moves with the pointer were started.
        int moves = 0;
    };

    bool x11 = true;
    bool compositor = true;
    bool blur = false;

    [[nodiscard]] bool is_x11() const override { return x11; }
    [[nodiscard]] bool compositing() const override { return x11 && compositor; }
    [[nodiscard]] bool supports_blur() const override { return x11 && blur; }
    void set_skip_taskbar(QWidget& window, bool skip) override {
        calls_[&window].skip_taskbar = skip;
    }
    void set_frame_extents(QWidget& window, int margin) override {
        calls_[&window].frame_extents = margin;
    }
    void set_input_region(QWidget& window, const std::vector<QRect>& rects) override {
        calls_[&window].input_region = rects;
        calls_[&window].input_region_sets += 1;
    }
    void set_blur_region(QWidget& window, const std::vector<QRect>& rects) override {
        calls_[&window].blur_region = rects;
    }

    void place_below(QWidget& window, QWidget& above) override {
        calls_[&window].placed_below.push_back(&above);
    }

    void keep_above(QWidget& window, bool above) override {
        calls_[&window].kept_above.push_back(above);
    }

    void start_move(QWidget& window) override { calls_[&window].moves += 1; }

    [[nodiscard]] const Calls& calls(const QWidget* window) { return calls_[window]; }

  private:
    std::map<const QWidget*, Calls> calls_;
};

}  // namespace vorlamen::window::testing
