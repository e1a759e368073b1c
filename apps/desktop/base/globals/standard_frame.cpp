/*
 * Keeps two lists of windows per thread, those with the standard frame and the noted ones, as
 * `QPointer` entries that turn null when their widget is destroyed. Registering a window in the
 * first also notes it in the second. Null entries are erased only when a list is next added to, so
 * the readers have to allow for them. A call from another thread sees that thread's own lists.
 */
#include "base/globals/standard_frame.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vorlamen {

namespace {

std::vector<QPointer<QWidget>>& standard_frame_windows() {
    thread_local std::vector<QPointer<QWidget>> windows;
    return windows;
}

std::vector<QPointer<QWidget>>& app_window_list() {
    thread_local std::vector<QPointer<QWidget>> windows;
    return windows;
}

}  // namespace

void register_standard_frame_window(QWidget* window) {
    auto& windows = standard_frame_windows();
    std::erase_if(windows, [](const QPointer<QWidget>& entry) { return entry.isNull(); });
    if (window == nullptr) {
        return;
    }
    if (std::ranges::none_of(windows,
                             [&](const QPointer<QWidget>& entry) { return entry == window; })) {
        windows.emplace_back(window);
    }
    note_app_window(window);
}

bool is_standard_frame_window(const QWidget* window) {
    // Without this test a null `window` would match an entry whose widget is gone, as its `data()`
    // is null too.
    if (window == nullptr) {
        return false;
    }
    return std::ranges::any_of(standard_frame_windows(), [&](const QPointer<QWidget>& entry) {
        return entry.data() == window;
    });
}

void note_app_window(QWidget* window) {
    auto& windows = app_window_list();
    std::erase_if(windows, [](const QPointer<QWidget>& entry) { return entry.isNull(); });
    if (window != nullptr && std::ranges::none_of(windows, [&](const QPointer<QWidget>& entry) {
            return entry == window;
        })) {
        windows.emplace_back(window);
    }
}

bool hides_with_app(const QWidget& window) {
    return !window.windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

std::vector<QWidget*> noted_app_windows() {
    std::vector<QWidget*> alive;
    for (const QPointer<QWidget>& entry : app_window_list()) {
        if (!entry.isNull()) {
            alive.push_back(entry.data());
        }
    }
    return alive;
}

}  // namespace vorlamen
