#include "framework/main_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <mutex>

#include "framework/main_thread_target.h"

namespace vorlamen::framework {
namespace {

const QEvent::Type call_event_type = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent final : public QEvent {
  public:
    explicit CallEvent(std::move_only_function<void()> call)
        : QEvent(call_event_type), call_(std::move(call)) {}
    std::move_only_function<void()>& call() { return call_; }

  private:
    std::move_only_function<void()> call_;
};

std::mutex target_mutex;
QObject* target = nullptr;  // guarded by target_mutex

}  // namespace

bool on_main_thread() noexcept {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

#ifndef NDEBUG
void check_main_thread() noexcept {
    if (!on_main_thread()) {
        platform::fatal("main-thread state was touched", "from another thread");
    }
}
#endif

void post_to_main(std::move_only_function<void()> call) {
    std::lock_guard lock(target_mutex);
    if (target != nullptr) {
        // Under the lock: the target cannot go away between the check and the post.
        QCoreApplication::postEvent(target, new CallEvent(std::move(call)));
    }
}

namespace detail {

MainThreadTarget::MainThreadTarget() {
    std::lock_guard lock(target_mutex);
    target = this;
}

MainThreadTarget::~MainThreadTarget() {
    std::lock_guard lock(target_mutex);
    if (target == this) {
        target = nullptr;
    }
    // Calls still queued are destroyed unrun with this object's posted events.
}

void MainThreadTarget::customEvent(QEvent* event) {
    if (event->type() == call_event_type) {
        run_callback(static_cast<CallEvent*>(event)->call());
    }
}

}  // namespace detail
}  // namespace vorlamen::framework
