#pragma once

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

#include "framework/app_context.h"
#include "framework/foreground_task.h"

namespace vorlamen::window {

// Where the animation setting comes from: the `AnimationSetting` global when installed (tests
// put a stand-in there), else the desktop's own setting (platform/desktop_settings.h).
struct AnimationSetting {
    std::function<bool()> on;
};

// Whether windows may animate their content now.
[[nodiscard]] bool client_area_animations_on(framework::AppContext& context);

// Whether the compositor paced a frame. An X11 client has no frame wait, so always false: the
// animations run on their 16 ms timer.
[[nodiscard]] bool wait_for_composition_frame() noexcept;

// Resizes the content of `window` to `width` × `height` logical pixels over `duration`, eased
// out, keeping its top edge and horizontal centre, with its shadow hidden until the end. With
// animations off, or a window that is not shown, it takes the size at once and there is no
// task. The caller holds the task while the animation should go on; dropping it stops the
// window where it is, and the shadow shows again at the next paint. A duration of 0 or less
// ends at the first frame. A window that goes ends the animation.
[[nodiscard]] std::optional<framework::ForegroundTask> animate_window(
    QWidget& window, framework::AppContext& context, double width, double height,
    std::chrono::nanoseconds duration);

}  // namespace vorlamen::window
