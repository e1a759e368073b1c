#pragma once

// The list of devices signed in to the account.

#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"

namespace vorlamen::sync {

// One device; positional form of exactly nine values in this order. The texts are kept exactly
// as received.
struct DeviceInfo {
    vault::IdBytes id{};
    std::string name;
    std::string platform;
    std::string created_at;
    std::optional<std::string> last_seen_at;
    std::optional<std::string> os_version;
    std::optional<std::string> last_ip;
    std::optional<std::string> last_location;
    bool current = false;  // the device whose session asked
    friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};

// {"devices": [DeviceInfo…]}; positional form of one value. One bad device refuses the whole.
struct DevicesJson {
    std::vector<DeviceInfo> devices;
};

[[nodiscard]] std::expected<DevicesJson, vault::ReadError> read_devices_json(std::string_view body);

// The path "v1/devices?locale=<tag>", the tag in the application/x-www-form-urlencoded form.
[[nodiscard]] std::string devices_path(std::string_view locale);

// GET the devices path with the session token; 204 is `InvalidResponse`.
[[nodiscard]] std::expected<DevicesJson, ClientError> fetch_devices(const ApiClient& client,
                                                                    std::string_view token,
                                                                    std::string_view locale,
                                                                    std::stop_token cancel = {});

}  // namespace vorlamen::sync
