#include "framework/app_context.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "framework/main_thread_target.h"
#include "platform/termination_signals.h"

namespace vorlamen::framework {

AppContext::AppContext(Application& app) : AppContext(app, nullptr) {}

AppContext::AppContext(Application& app, Scheduler& scheduler) : AppContext(app, &scheduler) {}

AppContext::AppContext(Application& app, Scheduler* scheduler)
    : app_(app),
      own_scheduler_(scheduler == nullptr ? std::make_unique<QtScheduler>() : nullptr),
      scheduler_(scheduler == nullptr ? *own_scheduler_ : *scheduler),
      root_(std::make_unique<QObject>()),
      posts_(std::make_unique<detail::MainThreadTarget>()),
      keys_(keymap_) {
    check_main_thread();
    app_.set_key_dispatcher(&keys_);
}

AppContext::~AppContext() {
    app_.set_key_dispatcher(nullptr);
    // The members go in reverse order: the pool first (it waits for running work), the globals
    // last.
}

std::expected<void, std::error_code> quit_on_termination_signals(AppContext& context) {
    const auto fd = platform::termination_signal_fd();
    if (!fd) {
        return std::unexpected(fd.error());
    }
    auto* notifier = new QSocketNotifier(*fd, QSocketNotifier::Read, context.root());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = *fd] {
        if (platform::drain_termination_signals(fd)) {
            QCoreApplication::quit();
        }
    });
    return {};
}

}  // namespace vorlamen::framework
