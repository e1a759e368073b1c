/*
 * Takes the person's answer to a pairing request to the bridge and reports the outcome as a toast.
 * `install_pairing_answers` puts two globals in place: a plain pointer for the command window and
 * an owner that keeps the object behind it alive. Each answer then runs through `decide_` and on
 * to `show_pairing_outcome`.
 */
#include "bridge/pairing_answers.h"

#include "account/usage_events.h"
#include "base/i18n/translate.h"
#include "shared/forward/forward.h"
#include "window/toast.h"

namespace vorlamen::desktop_bridge {

namespace {

// Owns the installed answerer; `PairingAnswerer` only points at it.
struct PairingAnswersOwner {
    std::shared_ptr<BridgePairingAnswers> answers;
};

void toast(framework::AppContext& context, i18n::TextKey key) {
    static_cast<void>(window::show_toast(QString::fromStdString(i18n::translate(key)), std::nullopt,
                                         shell::alert_window(context.globals()), context));
}

}  // namespace

void BridgePairingAnswers::answer_pairing(std::uint32_t request_id, bool accept) {
    // The clock is read when the person answers, so the decision is judged by that moment and not
    // by when the prompt appeared.
    show_pairing_outcome(context_, decide_(request_id, accept, platform::system_clock().read()));
}

void show_pairing_outcome(framework::AppContext& context, bridge::PairingDecision decision) {
    switch (decision) {
        case bridge::PairingDecision::Paired:
            record_usage(UsageEvent{UsageEventKind::ExtensionPaired});
            toast(context, "pairing.connected");
            return;
        case bridge::PairingDecision::Refused:
            return;
        // Both outcomes share one text, so the person is not told whether storing failed or the
        // request was no longer pending.
        case bridge::PairingDecision::NotStored:
        case bridge::PairingDecision::NotPending:
            toast(context, "pairing.expired");
            return;
    }
}

void install_pairing_answers(framework::AppContext& context,
                             std::shared_ptr<bridge::BridgeShared> shared) {
    // The lambda owns a reference to `shared`, so the bridge state stays valid for as long as the
    // answerer exists.
    auto answers = std::make_shared<BridgePairingAnswers>(
        context, [shared = std::move(shared)](std::uint32_t request_id, bool accept,
                                              platform::RealtimeReading now) {
            return bridge::decide_pairing(*shared, request_id, accept, now);
        });
    // `get()` has to come before the move in the next statement, which empties `answers`; the
    // other way round would install a null pointer.
    context.globals().set(command::PairingAnswerer{answers.get()});
    context.globals().set(PairingAnswersOwner{std::move(answers)});
}

}  // namespace vorlamen::desktop_bridge
