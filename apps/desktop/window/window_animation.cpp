#include "window/window_animation.h"

#include <QPointer>

#include <memory>

#include "platform/desktop_settings.h"
#include "window/frameless_window.h"
#include "window/geometry/easing.h"
#include "window/geometry/sizing.h"

namespace vorlamen::window {

namespace {

// Lets the shadow show again when the animation ends in any way, dropped midway included.
class ShadowRelease {
  public:
    explicit ShadowRelease(QWidget& window) : window_(&window) {
        if (WindowChrome* chrome = WindowChrome::of(&window)) {
            chrome->set_shadow_suppressed(true);
        }
    }
    ShadowRelease(const ShadowRelease&) = delete;
    ShadowRelease& operator=(const ShadowRelease&) = delete;
    ~ShadowRelease() { release(); }

    void release() {
        if (WindowChrome* chrome = WindowChrome::of(window_.data())) {
            chrome->set_shadow_suppressed(false);
            chrome->draw_shadow();
        }
        window_.clear();
    }

  private:
    QPointer<QWidget> window_;
};

struct Animation {
    QPointer<QWidget> window;
    double start_width = 0;
    double start_height = 0;
    // Client geometry at the start: every frame keeps its horizontal centre and top edge.
    QRect from;
    double target_width = 0;
    double target_height = 0;
    framework::Scheduler::Clock::time_point start;
    std::chrono::nanoseconds duration{0};
    std::unique_ptr<ShadowRelease> shadow;
    // Owns the frame timer; deleting it ends the task, so the caller's handle turns inactive.
    QPointer<QObject> owner;
    bool done = false;
};

}  // namespace

bool client_area_animations_on(framework::AppContext& context) {
    if (const auto* setting = context.globals().find<AnimationSetting>();
        setting != nullptr && setting->on) {
        return setting->on();
    }
    return platform::client_area_animations_on();
}

bool wait_for_composition_frame() noexcept {
    return false;
}

std::optional<framework::ForegroundTask> animate_window(QWidget& window,
                                                        framework::AppContext& context,
                                                        double width, double height,
                                                        std::chrono::nanoseconds duration) {
    if (!client_area_animations_on(context) || !window.isVisible() || window.isMinimized()) {
        set_window_size(&window, width, height);
        return std::nullopt;
    }
    auto animation = std::make_shared<Animation>();
    const QSize start = content_size(window);
    animation->window = &window;
    animation->start_width = start.width();
    animation->start_height = start.height();
    animation->from = window.geometry();
    animation->target_width = clamp_extent_dips(width);
    animation->target_height = clamp_extent_dips(height);
    framework::Scheduler& scheduler = context.scheduler();
    animation->start = scheduler.now();
    animation->duration = duration;
    animation->shadow = std::make_unique<ShadowRelease>(window);

    // One step per frame; frames are not paced by the compositor on X11, so a 16 ms timer.
    // Returns whether the animation is over.
    auto frame = [animation, &scheduler] {
        Animation& a = *animation;
        QWidget* target = a.window.data();
        if (target == nullptr) {
            return true;
        }
        const double p = animation_progress(scheduler.now() - a.start, a.duration);
        if (p >= 1) {
            set_window_size_from(target, a.from, a.target_width, a.target_height);
            a.shadow->release();
            return true;
        }
        const double e = ease_out_cubic(p);
        if (!set_window_size_from(target, a.from, interpolate(a.start_width, a.target_width, e),
                                  interpolate(a.start_height, a.target_height, e))) {
            a.shadow->release();
            return true;
        }
        return false;
    };
    if (frame()) {
        return std::nullopt;
    }
    animation->owner = new QObject(&window);
    return scheduler.every(animation_frame, animation->owner.data(), [animation, frame] {
        if (animation->done || !frame()) {
            return;
        }
        animation->done = true;
        // Ends the task; nothing of this step is touched afterwards.
        delete animation->owner.data();
    });
}

}  // namespace vorlamen::window
