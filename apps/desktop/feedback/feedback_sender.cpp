/*
 * Puts two things into the app's globals: a future for the operating system's text, filled on the
 * pool, and a function that sends feedback through the account service. The reader waits on the
 * future only when a send needs the text, so start-up is not held up.
 */
#include "feedback/feedback_sender.h"

#include <utility>

#include "account/accounts.h"
#include "platform/os_info.h"
#include "platform/os_release.h"
#include "sync/spaces/account_calls.h"

namespace vorlamen::feedback {

std::optional<std::string> read_system_os_text() {
    return platform::os_text(platform::system_os_release(), platform::os_version_text());
}

void start_os_version_read(framework::AppContext& context, OsTextReader read) {
    // Shared because a promise can't be copied, and the pool's task must keep it alive after this
    // function returns.
    auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
    context.globals().set(OsVersionText{promise->get_future().share()});
    // Nobody awaits the pool's future: the promise carries the text.
    (void)context.pool().run([promise, read = std::move(read)] {
        // A reader that throws leaves no text; the send still goes.
        try {
            promise->set_value(read());
        } catch (...) {
            // When read() throws, set_value has not run yet, so the promise is still empty and can
            // take this value.
            promise->set_value(std::nullopt);
        }
    });
}

std::optional<std::string> wait_for_os_text(const OsVersionText& os) {
    // A default-made future has no state to wait on, so it must not reach get().
    if (!os.text.valid()) {
        return std::nullopt;
    }
    try {
        return os.text.get();
    } catch (const std::future_error&) {
        return std::nullopt;  // the read was dropped before it ran
    }
}

void install_feedback_sender(framework::AppContext& context,
                             std::shared_ptr<sync::AccountService> service) {
    context.globals().set(FeedbackSender{std::make_shared<const SendFeedback>(
        [service = std::move(service)](std::string description, std::string app_version,
                                       std::string os) {
            return sync::send_feedback(*service, std::move(description), std::move(app_version),
                                       std::move(os));
        })});
}

void install_feedback(framework::AppContext& context) {
    start_os_version_read(context, &read_system_os_text);
    if (auto service = account_service(context.globals())) {
        install_feedback_sender(context, std::move(service));
    }
}

}  // namespace vorlamen::feedback
