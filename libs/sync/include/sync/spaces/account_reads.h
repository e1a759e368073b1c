#pragma once

// The account's reads for its windows: its spaces, its devices, the signed-in person and any
// user's picture. Each is one `authorized` call; run them on the API run time.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/spaces/space_records.h"
#include "vault/base/bytes.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::sync {

// A space as the account's lists show it.
struct Space {
    vault::IdBytes id{};
    std::string name;
    std::uint32_t members = 0;
    std::optional<SpaceOwner> owner;  // id, e-mail, name and picture version
    vault::SpaceRole role = vault::SpaceRole::Member;
    bool family = false;  // "plan" is exactly "family"; any other plan or none is a business space
    friend bool operator==(const Space&, const Space&) = default;
};

// A device of the account; "createdAt" is not kept.
struct Device {
    vault::IdBytes id{};
    std::string name;
    std::string platform;
    std::optional<std::string> os_version;
    std::optional<std::string> last_ip;
    std::optional<std::string> last_location;
    bool current = false;
    std::optional<std::int64_t> last_seen;  // ms since 1970; none when absent or unreadable
    friend bool operator==(const Device&, const Device&) = default;
};

// The signed-in person.
struct Person {
    std::optional<std::string> name;
    std::string email;
    vault::IdBytes user_id{};
    // The picture's bytes, kept only when they start with the PNG or the JPEG signature.
    std::optional<vault::Bytes> picture;
    friend bool operator==(const Person&, const Person&) = default;
};

// The summaries of a space list as `Space`s, in order; a role other than exactly "member",
// "admin" or "owner" refuses the whole list with `InvalidResponse`.
[[nodiscard]] std::expected<std::vector<Space>, ClientError> spaces_from_list(
    const SpaceListJson& list);

// GET "v1/spaces" as `Space`s. 204, an unreadable answer or an unknown role is
// Server("invalid_response"), logged by `client_error_code`; nothing else is logged.
[[nodiscard]] std::expected<std::vector<Space>, AccountErrorKind> fetch_space_list(
    AccountService& service);

// "v1/users/<id>/avatar?v=<version>", the id as 36 lower-case characters.
[[nodiscard]] std::string avatar_path(const vault::IdBytes& user_id, std::uint64_t version);

// GET the avatar path: the body's bytes of any 2xx answer, an empty one included (within the
// transport's body cap). Failures as `client_error_code` maps them.
[[nodiscard]] std::expected<vault::Bytes, AccountErrorKind> fetch_avatar(
    AccountService& service, const vault::IdBytes& user_id, std::uint64_t version);

// True for bytes that start with the PNG signature or the JPEG one.
[[nodiscard]] bool looks_like_picture(vault::ByteView bytes) noexcept;

// The account's devices for `locale`, in order; a failure is logged as
// "vorlamen: could not read the devices: <debug form>".
[[nodiscard]] std::expected<std::vector<Device>, AccountErrorKind> read_devices(
    AccountService& service, std::string_view locale);

// GET "v1/account", checked; a failure is logged as "vorlamen: could not read the account:
// <debug form>". With an avatar version, the picture is read too: a failed read or bytes that are
// no picture leave the person without one, logging nothing.
[[nodiscard]] std::expected<Person, AccountErrorKind> read_person(AccountService& service);

}  // namespace vorlamen::sync
