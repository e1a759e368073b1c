/*
 * Reads the user's spaces, avatars, devices and own account from the server and turns the received
 * records into the program's own types. Each request runs inside authorized, which supplies client
 * and session and gives errors as AccountErrorKind. A space with an unknown role or an avatar over
 * the size cap fails its read. read_person is more lenient about the picture: it reads the account
 * first, then calls fetch_avatar if there is a version, and goes on without a picture if that
 * fails.
 */
#include "sync/spaces/account_reads.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/log.h"
#include "space_specs.h"
#include "sync/account/devices.h"
#include "sync/client/answer.h"
#include "sync/records/account.h"
#include "vault/draft/draft_dates.h"

namespace vorlamen::sync {
namespace {

constexpr std::array<std::uint8_t, 8> png_signature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<std::uint8_t, 2> jpeg_signature{0xFF, 0xD8};

template <std::size_t N>
bool starts_with(vault::ByteView bytes, const std::array<std::uint8_t, N>& prefix) {
    // The size is compared first because std::equal gets no end for bytes and would read N of them
    // regardless. A body of one byte is thus refused before it is compared with the two-byte JPEG
    // signature.
    return bytes.size() >= N && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

// One role that cannot be parsed fails the whole list: of three spaces with a bad second one, none
// is returned. A caller therefore never takes a shortened list for the complete one.
std::expected<std::vector<Space>, ClientError> spaces_from_list(const SpaceListJson& list) {
    std::vector<Space> spaces;
    spaces.reserve(list.spaces.size());
    for (const SpaceSummaryJson& summary : list.spaces) {
        const std::optional<vault::SpaceRole> role = vault::parse_space_role(summary.role);
        if (!role) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        // The last value is true only for exactly "family"; any other plan, or another spelling,
        // gives false.
        spaces.push_back(Space{summary.id, summary.name, summary.members, summary.owner, *role,
                               summary.plan == "family"});
    }
    return spaces;
}

std::expected<std::vector<Space>, AccountErrorKind> fetch_space_list(AccountService& service) {
    return authorized(
        service,
        [](ApiClient client,
           const ServerSession& session) -> std::expected<std::vector<Space>, ClientError> {
            auto request =
                client.authorized_request(Method::Get, "v1/spaces", session.token.view());
            if (!request) {
                return std::unexpected(std::move(request.error()));
            }
            auto list = detail::send_for_record<SpaceListJson>(client, *request,
                                                               detail::space_list_json_spec, {});
            if (!list) {
                return std::unexpected(std::move(list.error()));
            }
            return spaces_from_list(*list);
        });
}

// The version is part of the address, so a new avatar version gives a new path: version 7 ends in
// "/avatar?v=7", version 8 in "/avatar?v=8".
std::string avatar_path(const vault::IdBytes& user_id, std::uint64_t version) {
    return "v1/users/" + uuid_text(user_id) + "/avatar?v=" + std::to_string(version);
}

std::expected<vault::Bytes, AccountErrorKind> fetch_avatar(AccountService& service,
                                                           const vault::IdBytes& user_id,
                                                           std::uint64_t version) {
    return authorized(
        service,
        [&](ApiClient client,
            const ServerSession& session) -> std::expected<vault::Bytes, ClientError> {
            auto request = client.authorized_request(Method::Get, avatar_path(user_id, version),
                                                     session.token.view());
            if (!request) {
                return std::unexpected(std::move(request.error()));
            }
            auto answer = detail::exchange(client, *request, {});
            if (!answer) {
                return std::unexpected(std::move(answer.error()));
            }
            // A body over the cap does not come back as an error from exchange, only as this flag,
            // so it must be checked before the bytes are used.
            if (answer->over_cap) {
                return std::unexpected(ClientError::InvalidResponse{});
            }
            const std::uint8_t* bytes = answer->body.data();
            return vault::Bytes(bytes, bytes + answer->body.size());
        });
}

// Looks at the leading bytes only, so true does not promise that the rest can be decoded. Empty
// input gives false.
bool looks_like_picture(vault::ByteView bytes) noexcept {
    return starts_with(bytes, png_signature) || starts_with(bytes, jpeg_signature);
}

std::expected<std::vector<Device>, AccountErrorKind> read_devices(AccountService& service,
                                                                  std::string_view locale) {
    auto listed = authorized(service, [&](ApiClient client, const ServerSession& session) {
        return fetch_devices(client, session.token.view(), locale);
    });
    if (!listed) {
        platform::log_failure("could not read the devices", listed.error().debug());
        return std::unexpected(std::move(listed.error()));
    }
    std::vector<Device> devices;
    devices.reserve(listed->devices.size());
    for (DeviceInfo& info : listed->devices) {
        // Stays empty when the server sent no time, so a device that has none is still listed.
        std::optional<std::int64_t> last_seen;
        if (info.last_seen_at) {
            last_seen = vault::parse_timestamp(*info.last_seen_at);
        }
        // The values are matched by position and must follow the order of the members of Device.
        // The texts are moved out of listed, which is not read again.
        devices.push_back(Device{info.id, std::move(info.name), std::move(info.platform),
                                 std::move(info.os_version), std::move(info.last_ip),
                                 std::move(info.last_location), info.current, last_seen});
    }
    return devices;
}

std::expected<Person, AccountErrorKind> read_person(AccountService& service) {
    auto account =
        authorized(service,
                   [](ApiClient client,
                      const ServerSession& session) -> std::expected<ServerAccount, ClientError> {
                       auto read = fetch_account(client, session.token.view());
                       if (!read) {
                           return std::unexpected(std::move(read.error()));
                       }
                       return check_account(std::move(*read));
                   });
    if (!account) {
        platform::log_failure("could not read the account", account.error().debug());
        return std::unexpected(std::move(account.error()));
    }
    // Only name and email are moved out; the id and the avatar version are still needed below.
    Person person{std::move(account->name), std::move(account->email), account->id, std::nullopt};
    if (account->avatar_version) {
        auto picture = fetch_avatar(service, account->id, *account->avatar_version);
        // The picture is optional: if the fetch fails or the bytes do not start like a PNG or
        // JPEG, the person is returned without one and nothing is logged.
        if (picture && looks_like_picture(*picture)) {
            person.picture = std::move(*picture);
        }
    }
    return person;
}

}  // namespace vorlamen::sync
