#include "shell/globals/standard_frame.h"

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
}

bool is_standard_frame_window(const QWidget* window) {
    if (window == nullptr) {
        return false;
    }
    return std::ranges::any_of(standard_frame_windows(), [&](const QPointer<QWidget>& entry) {
        return entry.data() == window;
    });
}

}  // namespace vorlamen
