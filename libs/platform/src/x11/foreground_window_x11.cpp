#include "platform/foreground_window.h"

namespace vorlamen::platform {

namespace {

class NoForegroundWindow final : public ForegroundWindow {
  public:
    std::optional<pid_t> foreground_process() override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<ForegroundWindow> open_foreground_window() {
    return std::make_unique<NoForegroundWindow>();
}

}  // namespace vorlamen::platform
