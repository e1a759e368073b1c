#pragma once

// Usage events: one small JSON object per use of a feature, posted at once to "v1/events" while
// the user allows anonymous usage data. Nothing is counted, queued or kept on the device; a
// failed post is lost.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "base/globals/app_version.h"
#include "framework/app_context.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"

namespace vorlamen {

// Never renumber: the numbers are the events' detail bytes' neighbours in every caller.
enum class UsageEventKind : std::uint8_t {
    AppOpened = 0,
    SignedUp = 1,
    SignedIn = 2,
    AccountRecovered = 3,
    OnboardingFinished = 4,
    Unlocked = 5,     // detail: 0 password, else biometric
    ItemCreated = 6,  // detail: the item kind
    PasswordGenerated = 7,
    Imported = 8,  // detail: the source; count: the items imported
    Exported = 9,  // detail: 0 the encrypted backup, else CSV
    ExtensionPaired = 10,
    ExtensionFilled = 11,  // detail: the item kind
    BackupInvited = 12,
    UpdateInstalled = 13,
};

struct UsageEvent {
    UsageEventKind kind = UsageEventKind::AppOpened;
    std::uint8_t detail = 0;
    std::uint64_t count = 0;
};

inline constexpr std::string_view usage_app_version = app_version;
inline constexpr std::string_view usage_channel = "stable";
inline constexpr std::string_view usage_os = app_os;
inline constexpr std::string_view usage_arch = app_arch;

// "0", "1-10", "11-100", "101-1000" or "1000+".
[[nodiscard]] std::string_view usage_items_bucket(std::uint64_t count) noexcept;

// The object posted: "install_id", "event", "properties" {"app_version", "channel", "os",
// "arch", "locale", then the kind's own}, in that order. A detail beyond its table reads as the
// table's first entry.
[[nodiscard]] nlohmann::ordered_json usage_event_object(const UsageEvent& event,
                                                        std::string_view install_id,
                                                        std::string_view locale);

// Where events go, set once per run: the sending call (given each event object) and the
// installation id.
struct UsageSink {
    std::move_only_function<void(nlohmann::ordered_json)> send;
    std::string install_id;
};

// Installs the process-wide sink; false, with `sink` dropped, when one is installed already.
bool install_usage_sink(UsageSink sink);

// The `usageAnalytics` switch, read by `record_usage`; main thread.
void set_usage_events_enabled(bool on) noexcept;
[[nodiscard]] bool usage_events_enabled() noexcept;

// Hands the event to the sink while the switch is on and a sink is installed; otherwise does
// nothing. Never fails, never waits on the network. Main thread.
void record_usage(const UsageEvent& event);

// The installation id of `settings_path`'s `installId`, making, saving and returning a new
// random one when there is none; the save's error when that fails.
[[nodiscard]] std::expected<std::string, std::error_code> usage_install_id(
    const std::filesystem::path& settings_path);

// A sending call that posts each event object to "v1/events" of `base` on `accounts`' run time,
// without credentials, through a client of its own (10 s per request), dropping the answer
// unread. The run time is reached weakly: once the service is gone events are dropped. None when
// the address does not join or the client cannot be built.
[[nodiscard]] std::move_only_function<void(nlohmann::ordered_json)> usage_sender(
    const vault::Url& base, const std::shared_ptr<sync::AccountService>& accounts);

// At start-up, after `open_account_service`: takes the installation id (logging "vorlamen: could
// not save the settings: " and installing nothing when a new one cannot be saved), sets the
// switch from `usageAnalytics` and installs the sink. Nothing without `Accounts` or a valid
// server address.
void install_usage_events(framework::AppContext& context);

// `usage_sender`'s body for one event: the post, its answer dropped.
void send_usage_event(const sync::ApiClient& client, const nlohmann::ordered_json& event);

}  // namespace vorlamen
