#pragma once

// What the feedback window sends through: the operating system's text, read once at start-up
// off the main thread, and the sender over the account service. Tests install their own.

#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "framework/app_context.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"

namespace vorlamen::feedback {

// The operating system's text (`platform::os_text`), or none; pending until its read ended.
struct OsVersionText {
    std::shared_future<std::optional<std::string>> text;
};

// Sends one feedback with its description, application version and operating-system text, in
// that order. Runs on a pool thread and blocks until the server answered.
using SendFeedback = std::function<std::expected<void, sync::AccountErrorKind>(
    std::string description, std::string app_version, std::string os)>;

struct FeedbackSender {
    std::shared_ptr<const SendFeedback> send;
};

using OsTextReader = std::function<std::optional<std::string>()>;

// The system's reader: os-release, else the kernel release (no process is run).
[[nodiscard]] std::optional<std::string> read_system_os_text();

// Installs `OsVersionText` and starts `read` on the background pool to fill it. Main thread.
void start_os_version_read(framework::AppContext& context, OsTextReader read);

// Waits for the text of `os`, on the calling thread; none when it was never started or its read
// ended without a value.
[[nodiscard]] std::optional<std::string> wait_for_os_text(const OsVersionText& os);

// Installs a `FeedbackSender` that calls `sync::send_feedback` on `service`.
void install_feedback_sender(framework::AppContext& context,
                             std::shared_ptr<sync::AccountService> service);

// Start-up's share: the system's text read on the pool and, when the `Accounts` global holds a
// service, its sender.
void install_feedback(framework::AppContext& context);

}  // namespace vorlamen::feedback
