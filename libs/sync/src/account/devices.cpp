/*
 * Asks the server for the account's device list and reads the JSON answer into DevicesJson. The
 * field tables map JSON names to struct members, and the spec for one device is nested in the spec
 * for the list. Reading a body already at hand and fetching one both go through that same list
 * spec.
 */
#include "sync/account/devices.h"

#include "sync/client/answer.h"
#include "sync/client/record_reader.h"
#include "vault/web/url.h"

namespace vorlamen::sync {
namespace detail {
namespace {

constexpr FieldSpec device_info_fields[] = {
    field<&DeviceInfo::id>("id", required),
    field<&DeviceInfo::name>("name", required),
    field<&DeviceInfo::platform>("platform", required),
    field<&DeviceInfo::created_at>("createdAt", required),
    field<&DeviceInfo::last_seen_at>("lastSeenAt", optional),
    field<&DeviceInfo::os_version>("osVersion", optional),
    field<&DeviceInfo::last_ip>("lastIp", optional),
    field<&DeviceInfo::last_location>("lastLocation", optional),
    field<&DeviceInfo::current>("current", required),
};

}  // namespace

// The list table below refers to this spec by name, so it has to be defined first.
const RecordSpec device_info_spec{"struct DeviceInfo", device_info_fields};

namespace {

constexpr FieldSpec devices_fields[] = {
    list_field<&DevicesJson::devices>("devices", device_info_spec, required),
};

}  // namespace

const RecordSpec devices_spec{"struct DevicesJson", devices_fields};

}  // namespace detail

std::expected<DevicesJson, vault::ReadError> read_devices_json(std::string_view body) {
    return detail::read_record<DevicesJson>(body, detail::devices_spec);
}

// The locale goes through form encoding, so characters special to a query cannot break the path:
// "de-AT" gives "v1/devices?locale=de-AT".
std::string devices_path(std::string_view locale) {
    return "v1/devices?" + vault::serialize_form_urlencoded({{"locale", std::string(locale)}});
}

std::expected<DevicesJson, ClientError> fetch_devices(const ApiClient& client,
                                                      std::string_view token,
                                                      std::string_view locale,
                                                      std::stop_token cancel) {
    // Building the request can fail by itself; then nothing is sent and that error is returned.
    auto request = client.authorized_request(Method::Get, devices_path(locale), token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return detail::send_for_record<DevicesJson>(client, *request, detail::devices_spec,
                                                std::move(cancel));
}

}  // namespace vorlamen::sync
