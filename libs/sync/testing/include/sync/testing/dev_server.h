#pragma once

// A dev server process for one test fixture: started with --test on a free loopback port, its
// base URL read from its first line, stopped when the object goes. Its controls are reached with
// cpp-httplib, apart from the client under test.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vault/web/url.h"

namespace vorlamen::sync::testing {

class DevServer {
  public:
    // Nothing when the server could not be started (the reason goes to standard error).
    // `extra_args` go to the server after the usual ones ("--cert", path, "--key", path for
    // https, whose base URL then starts with "https://").
    [[nodiscard]] static std::unique_ptr<DevServer> start(
        const std::vector<std::string>& extra_args = {});
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    const std::string& base_url() const noexcept { return base_url_; }
    int port() const noexcept { return port_; }
    // The base URL with `path` ("base/") as its path.
    [[nodiscard]] vault::Url url(std::string_view path = "") const;

    // Queues the next answers of `method` and `path` ("/v1/account"); see the server's README.
    void script(std::string_view method, std::string_view path, nlohmann::json answers);
    // The API requests the server received, oldest first.
    [[nodiscard]] nlohmann::json requests();
    void clear_requests();
    [[nodiscard]] int connections();
    [[nodiscard]] std::string email_code(std::string_view email);
    void advance_clock(double seconds);

    // An account with a fresh identity made by the server (its "name" when given); gives its
    // PersonJson as the server writes it.
    [[nodiscard]] nlohmann::json make_person(std::string_view email,
                                             std::optional<std::string_view> name = {});
    // Changes a made person: {"keys": "new" | "same" | "epoch", "epoch": n, "email", "deleted"};
    // gives its PersonJson afterwards.
    nlohmann::json change_person(std::string_view id, const nlohmann::json& change);
    // Places an item with its grants, history and circles (the README says the members).
    void place_item(const nlohmann::json& placed);
    // Marks an item (hyphenated id) for re-keying.
    void mark_rekey_pending(std::string_view item_id);
    // Places a space, {"space": its circle record, "members": [{"id"}]}, for item pushes.
    void place_space(const nlohmann::json& placed);
    // Sets what the devices list says of the device `device_id` (hyphenated): any of
    // "lastSeenAt" (seconds), "platform", "name", "osVersion".
    void set_device(std::string_view device_id, const nlohmann::json& fields);
    // The item's stored history as {"versions": [...]}.
    [[nodiscard]] nlohmann::json item_history(std::string_view item_id);
    // Appends space invitations (the README says the members).
    void place_invitations(const nlohmann::json& invitations);
    // Replaces a space with its members, groups and sent invitations (the README says the
    // members).
    void seed_space(const nlohmann::json& space);
    // A member's stored space key grant, as {"key": KeyWrapJson or null, "needsSpaceKey"}.
    [[nodiscard]] nlohmann::json space_grant(std::string_view space_id, std::string_view user_id);
    // A member's stored grant of a seeded group's key, as {"key": KeyWrapJson or null}.
    [[nodiscard]] nlohmann::json group_grant(std::string_view group_id, std::string_view user_id);
    // Serves a signature that does not verify in the space answers' records of a person.
    void forge_identity(std::string_view user_id, bool on);
    // Holds the answers of `prefix` + each key of `seconds` back for its value in seconds; an
    // empty map removes the holds of `prefix`.
    void hold(std::string_view prefix, const nlohmann::json& seconds);
    // The most requests under `prefix` in flight at one moment since the log was last cleared.
    [[nodiscard]] int highest_in_flight(std::string_view prefix);
    // The named records the server keeps for an account (hyphenated id), as {"records": [...]}.
    [[nodiscard]] nlohmann::json stored_records(std::string_view account_id);
    // The next `count` requests of `method` and `path` are applied, then their connection is
    // closed unanswered.
    void drop_answer(std::string_view method, std::string_view path, int count = 1);
    // What the server keeps of the account of `email`: {"keysetVersion", "salt", "locale",
    // "deleted", "devices"}.
    [[nodiscard]] nlohmann::json stored_account(std::string_view email);
    // A pending recovery of the account of `email`, available `seconds` from now.
    void place_recovery(std::string_view email, double seconds);
    // Every feedback stored, as {"feedback": [{"description", "appVersion", "os"}, ...]}.
    [[nodiscard]] nlohmann::json stored_feedback();
    // Writes the records of answers under `prefix` in their array form, or again as objects.
    void array_form(std::string_view prefix, bool on);
    // The change log's controls: {"gone": n} (the next n pulls answer 410), {"pageSize": n},
    // {"prune": true}; gives the log's last number.
    std::uint64_t sync_control(const nlohmann::json& controls);
    // The actions of a space's activity log, oldest first, as {"actions": [...]}.
    [[nodiscard]] nlohmann::json space_activity(std::string_view space_id);
    // Appends events to a space's log as given, any time and details:
    // [{actorId?, action, targetType?, targetId?, createdAt, details?}].
    void add_space_activity(std::string_view space_id, const nlohmann::json& events);
    // The activity log's page size.
    void audit_page_size(int size);
    // Flips a bit of an item's stored "ciphertext" or "signature" (hyphenated id).
    void tamper_item(std::string_view item_id, std::string_view part);

  private:
    DevServer(pid_t pid, std::string base_url, int port)
        : pid_(pid), base_url_(std::move(base_url)), port_(port) {}
    nlohmann::json control(std::string_view method, const std::string& path,
                           const nlohmann::json* body);

    pid_t pid_;
    std::string base_url_;
    int port_;
};

}  // namespace vorlamen::sync::testing
