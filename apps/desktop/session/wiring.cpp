/*
 * Installs the session, starts the watches around it, and later applies settings to it or takes
 * its vault out. The session goes in first, then the computer-lock events get a channel from the
 * watching thread to a task on the context, then the idle and keystroke tasks start.
 */
#include "session/wiring.h"

#include <QObject>

#include <utility>

#include "base/globals/globals.h"
#include "base/globals/system_lock.h"
#include "platform/log.h"
#include "session/locking.h"
#include "session/session.h"

namespace vorlamen {
namespace {

// Keeps the idle source alive as long as the tasks that read it: both go with the root.
class IdleSourceHolder final : public QObject {
  public:
    IdleSourceHolder(QObject* parent, std::unique_ptr<platform::IdleSource> source)
        : QObject(parent), source_(std::move(source)) {}
    platform::IdleSource& source() { return *source_; }

  private:
    std::unique_ptr<platform::IdleSource> source_;
};

}  // namespace

void install_session_wiring(framework::AppContext& context,
                            std::unique_ptr<platform::IdleSource> idle) {
    install_session(context);

    auto [sender, receiver] =
        framework::make_channel<SystemLockEvent>(framework::ChannelCapacity::Unbounded);
    // A failed start is only logged: the reader below and the idle check start either way.
    if (auto started = start_system_lock_watch(std::move(sender), system_lock_thread); !started) {
        platform::log_failure("can't tell when the computer locks", started.error().message());
    }
    watch_computer_lock(context, std::move(receiver)).detach();

    auto* holder = new IdleSourceHolder(context.root(), std::move(idle));
    watch_idle(context, holder->source()).detach();
    record_keystroke_activity(context).detach();
}

void apply_session_settings(framework::AppContext& context, const Prefs& prefs) {
    // Without a policy for the saved values the current one stays; the clipboard setting is
    // applied in both cases.
    if (auto policy =
            lock_policy_for(prefs_value_name(prefs.lock_after), prefs.lock_with_computer)) {
        set_lock_policy(context, *policy);
    }
    set_clear_clipboard(context, prefs.clear_clipboard);
}

std::shared_ptr<sync::SharedVault> hand_over_vault(framework::AppContext& context) {
    const Session* current = context.globals().find<Session>();
    if (current == nullptr || !current->vault) {
        return nullptr;
    }
    // The vault leaves a copy before that copy replaces the global, so observers find no vault.
    Session next = *current;
    std::shared_ptr<sync::SharedVault> vault = std::exchange(next.vault, nullptr);
    context.globals().set(std::move(next));
    return vault;
}

}  // namespace vorlamen
