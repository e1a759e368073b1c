#include "base/globals/system_lock.h"

#include <atomic>
#include <utility>

#include "platform/named_thread.h"

namespace vorlamen {
namespace {

struct Slot {
    std::atomic<bool> set{false};
    std::function<void()> callback;  // written once, before the thread that reads it starts
};

Slot& slot() {
    // Never destroyed: the detached thread may still report while the process exits.
    static Slot* const instance = new Slot;
    return *instance;
}

}  // namespace

std::expected<void, std::error_code> start_system_lock_watch(
    framework::Sender<SystemLockEvent> sender, SystemLockWatch watch) {
    Slot& process_slot = slot();
    if (process_slot.set.exchange(true)) {
        return {};  // `sender` and `watch` go here
    }
    process_slot.callback = [sender = std::move(sender)]() mutable {
        sender.send(SystemLockEvent{});
    };
    return platform::start_named_thread("system-lock", [watch = std::move(watch)]() mutable {
        const std::function<void()> report = [] { slot().callback(); };
        watch(report);
    });
}

}  // namespace vorlamen
