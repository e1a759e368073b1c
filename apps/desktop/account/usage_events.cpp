/*
 * Turns a feature use into a JSON object and hands it to a process-wide sink that posts it in the
 * background. At start-up install_usage_events fetches or creates the installation id, sets the
 * switch from the settings and installs the sink; until then record_usage does nothing. Each
 * recorded event then passes the switch and the sink, is built into an object with the current
 * locale, and goes to the account service's run time, where the request is made and its outcome
 * ignored.
 */
#include "account/usage_events.h"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "account/accounts.h"
#include "base/entry/data_folder.h"
#include "base/i18n/translate.h"
#include "base/prefs/prefs.h"
#include "platform/log.h"

namespace vorlamen {
namespace {

// Indexed by the numeric value of UsageEventKind, so the order must match the enum: Imported is 8
// and entry 8 is "imported". A new kind needs its name at the same position.
constexpr std::array<std::string_view, 14> event_names = {
    "app_opened",        "signed_up",           "signed_in",
    "account_recovered", "onboarding_finished", "unlocked",
    "item_created",      "password_generated",  "imported",
    "exported",          "extension_paired",    "extension_filled",
    "backup_invited",    "update_installed",
};
constexpr std::array<std::string_view, 7> item_kinds = {
    "login", "secure_note", "credit_card", "identity", "api_key", "account", "wifi"};
constexpr std::array<std::string_view, 4> import_sources = {"1password", "bitwarden", "csv",
                                                            "vorlamen"};

// Keeps an out-of-range byte from reading past the table: detail 9 with the seven item kinds gives
// "login".
template <std::size_t N>
std::string_view entry_of(const std::array<std::string_view, N>& table, std::uint8_t detail) {
    return detail < N ? table[detail] : table[0];
}

// Set once before the first event and only read afterwards, all on the main thread.
struct SinkSlot {
    std::once_flag once;
    std::optional<UsageSink> sink;
};

SinkSlot& sink_slot() {
    // Never destroyed: a post still on its way at exit must not find it gone.
    static SinkSlot* const slot = new SinkSlot;
    return *slot;
}

// Starts off, so nothing is sent before the setting has been read. Relaxed order is enough because
// the flag publishes no other data.
std::atomic<bool> enabled{false};

}  // namespace

// Upper bounds are inclusive: 10 gives "1-10", 11 gives "11-100", 1000 gives "101-1000" and 1001
// gives "1000+". The event object carries this range and not the exact count.
std::string_view usage_items_bucket(std::uint64_t count) noexcept {
    if (count == 0) {
        return "0";
    }
    if (count <= 10) {
        return "1-10";
    }
    if (count <= 100) {
        return "11-100";
    }
    if (count <= 1000) {
        return "101-1000";
    }
    return "1000+";
}

nlohmann::ordered_json usage_event_object(const UsageEvent& event, std::string_view install_id,
                                          std::string_view locale) {
    // An ordered_json keeps insertion order, so the fields added in the switch follow these five.
    nlohmann::ordered_json properties = {
        {"app_version", usage_app_version},
        {"channel", usage_channel},
        {"os", usage_os},
        {"arch", usage_arch},
        {"locale", locale},
    };
    switch (event.kind) {
        case UsageEventKind::Unlocked:
            properties["method"] = event.detail != 0 ? "biometric" : "password";
            break;
        case UsageEventKind::ItemCreated:
        case UsageEventKind::ExtensionFilled:
            properties["kind"] = entry_of(item_kinds, event.detail);
            break;
        case UsageEventKind::Imported:
            properties["from"] = entry_of(import_sources, event.detail);
            properties["items"] = usage_items_bucket(event.count);
            break;
        case UsageEventKind::Exported:
            properties["format"] = event.detail != 0 ? "csv" : "encrypted";
            break;
        default:
            break;
    }
    // A kind outside the enum's range is named "app_opened" instead of indexing past the table.
    const auto index = static_cast<std::size_t>(event.kind);
    return nlohmann::ordered_json{
        {"install_id", install_id},
        {"event", index < event_names.size() ? event_names[index] : event_names[0]},
        {"properties", std::move(properties)},
    };
}

bool install_usage_sink(UsageSink sink) {
    bool installed = false;
    // On a second call the lambda does not run, so installed stays false and the first sink is
    // left untouched.
    std::call_once(sink_slot().once, [&] {
        sink_slot().sink.emplace(std::move(sink));
        installed = true;
    });
    return installed;
}

void set_usage_events_enabled(bool on) noexcept {
    enabled.store(on, std::memory_order_relaxed);
}

bool usage_events_enabled() noexcept {
    return enabled.load(std::memory_order_relaxed);
}

void record_usage(const UsageEvent& event) {
    if (!usage_events_enabled()) {
        return;
    }
    std::optional<UsageSink>& sink = sink_slot().sink;
    // A sink can be installed with an empty send, which is what usage_sender returns when it
    // cannot build its client; calling that would be an error.
    if (!sink || !sink->send) {
        return;
    }
    sink->send(usage_event_object(event, sink->install_id, i18n::current_locale()));
}

std::expected<std::string, std::error_code> usage_install_id(
    const std::filesystem::path& settings_path) {
    Prefs prefs = load_prefs(settings_path);
    if (prefs.install_id) {
        return prefs.install_id->to_string();
    }
    // A version 4 UUID; a failing random source stops the program inside `new_item_id`.
    prefs.install_id = vault::new_item_id();
    // An id that could not be saved is not handed out: the next run would not find it and would
    // make a different one.
    if (auto saved = save_prefs(prefs, settings_path); !saved) {
        return std::unexpected(saved.error());
    }
    return prefs.install_id->to_string();
}

void send_usage_event(const sync::ApiClient& client, const nlohmann::ordered_json& event) {
    auto request = client.request(sync::Method::Post, "v1/events");
    if (!request) {
        return;
    }
    request->json_body(event);
    // The answer says nothing we act on: success, refusal and failure are all dropped unread.
    (void)sync::send_for_nothing(client, std::move(*request));
}

std::move_only_function<void(nlohmann::ordered_json)> usage_sender(
    const vault::Url& base, const std::shared_ptr<sync::AccountService>& accounts) {
    sync::TransportSettings transport;
    transport.total_timeout = std::chrono::seconds(10);
    auto client = sync::ApiClient::create(base, std::nullopt, transport);
    // Builds one request as a trial and discards it, so an address that does not join is found
    // here and not at every event.
    if (!client || !client->request(sync::Method::Post, "v1/events")) {
        return {};
    }
    // The sink lives in a slot that is never destroyed, so a shared pointer here would keep the
    // account service alive until the process ends.
    return [client = std::move(*client),
            service = std::weak_ptr<sync::AccountService>(accounts)](nlohmann::ordered_json event) {
        const std::shared_ptr<sync::AccountService> held = service.lock();
        if (!held) {
            return;
        }
        (void)held->runtime().run_blocking(
            [client, event = std::move(event)] { send_usage_event(client, event); });
    };
}

void install_usage_events(framework::AppContext& context) {
    const std::shared_ptr<sync::AccountService> accounts = account_service(context.globals());
    auto base = api_base_url();
    if (!accounts || !base) {
        return;
    }
    const std::filesystem::path settings = accounts->settings_path();
    auto install_id = usage_install_id(settings);
    if (!install_id) {
        platform::log_failure("could not save the settings", install_id.error().message());
        return;
    }
    // The sink is installed whatever the setting says, so turning the switch on later takes effect
    // without a restart.
    set_usage_events_enabled(load_prefs(settings).usage_analytics);
    (void)install_usage_sink(UsageSink{usage_sender(*base, accounts), std::move(*install_id)});
}

}  // namespace vorlamen
