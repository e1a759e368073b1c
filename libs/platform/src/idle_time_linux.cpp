#include "platform/idle_time.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>
#include <string_view>

namespace vorlamen::platform {
namespace {

// Only an X11 session has an X server that sees every program's input; under Wayland an
// Xwayland server sees only its own clients, so its idle time would be wrong.
bool in_x11_session() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type == nullptr || std::string_view(type) == "x11";
}

class X11IdleSource final : public IdleSource {
  public:
    X11IdleSource() = default;
    X11IdleSource(const X11IdleSource&) = delete;
    X11IdleSource& operator=(const X11IdleSource&) = delete;
    ~X11IdleSource() override {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    std::optional<std::chrono::milliseconds> idle_time() override {
        if (!opened_) {
            opened_ = true;
            open();
        }
        if (display_ == nullptr) {
            return std::nullopt;
        }
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        if (info == nullptr) {
            return std::nullopt;
        }
        std::optional<std::chrono::milliseconds> idle;
        if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info) != 0) {
            idle = std::chrono::milliseconds(info->idle);
        }
        XFree(info);
        return idle;
    }

  private:
    void open() {
        if (!in_x11_session() || std::getenv("DISPLAY") == nullptr) {
            return;
        }
        display_ = XOpenDisplay(nullptr);  // a malformed DISPLAY gives null
        if (display_ == nullptr) {
            return;
        }
        int event_base = 0;
        int error_base = 0;
        if (XScreenSaverQueryExtension(display_, &event_base, &error_base) == 0) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }

    bool opened_ = false;
    Display* display_ = nullptr;
};

}  // namespace

std::unique_ptr<IdleSource> system_idle_time() {
    return std::make_unique<X11IdleSource>();
}

}  // namespace vorlamen::platform
