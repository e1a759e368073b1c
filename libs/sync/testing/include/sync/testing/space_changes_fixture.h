/*
 * Gives tests that change spaces short ways to act as one device and to look at the result from
 * three sides: the keys and entries in a device's vault, the server's request log and the server's
 * activity list. Changes go through the API run time of the device that makes them, with a call
 * context that has no sync hooks. Account A makes the spaces and sends the invitations, and other
 * members join through `join`.
 */
#pragma once

// The two-device fixture with the helpers of the space-changing tests: calls on the API run
// time, rounds, the keys a device's ring opens, and the request log filtered.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/engine/sync_round.h"
#include "sync/keys/key_ring.h"
#include "sync/spaces/space_calls.h"
#include "sync/spaces/space_invites.h"
#include "sync/testing/space_call_context.h"
#include "sync/testing/two_device_fixture.h"

namespace vorlamen::sync::testing {

class SpaceChangesTest : public TwoDeviceTest {
  protected:
    using Json = nlohmann::json;

    // The space key `device`'s ring opens, or none.
    static std::optional<vault::EpochKey> ring_space_key(LocalDevice& device,
                                                         const vault::IdBytes& space_id) {
        // The guard lives to the end of the function, so the vault stays locked while the ring is
        // in use.
        auto guard = device.vault->lock();
        EXPECT_TRUE(guard);
        auto ring = unlock_circle_keys(*guard);
        EXPECT_TRUE(ring) << ring.error().debug();
        const vault::EpochKey* key = ring->space_key(space_id);
        std::optional<vault::EpochKey> copy;
        if (key != nullptr) {
            // `key` points into the ring, so its bytes and epoch are copied out before `drop()`
            // below.
            copy.emplace(vault::EpochKey{vault::SecretBytes(std::vector<std::uint8_t>(
                                             key->key.data(), key->key.data() + key->key.size())),
                                         key->epoch});
        }
        ring->drop();
        return copy;
    }

    // Returns a copy that stays valid after the vault is unlocked, and none when the lookup gives
    // no entry.
    static std::optional<SpaceEntry> entry_of(LocalDevice& device, const vault::IdBytes& space_id) {
        auto guard = device.vault->lock();
        EXPECT_TRUE(guard);
        auto entry = find_space_entry(guard->store(), space_id);
        if (!entry) {
            return std::nullopt;
        }
        return *entry;
    }

    // The requests of `method` whose path starts with `prefix`, oldest first.
    std::vector<Json> requests_to(std::string_view method, std::string_view prefix) {
        std::vector<Json> found;
        for (const Json& request : server_->requests()) {
            // `rfind` from position 0 tests only the start, so the prefix "/v1/spaces" also finds
            // "/v1/spaces/x". The log is the server's, so requests of every device are in it; the
            // base set-up empties it last.
            if (request["method"] == method &&
                request["path"].get<std::string>().rfind(prefix, 0) == 0) {
                found.push_back(request);
            }
        }
        return found;
    }

    // The log keeps a body as a string that holds JSON, hence the second parse. It throws when the
    // body is not JSON, for example when it is empty.
    static Json body_of(const Json& request) {
        return Json::parse(request["body"].get<std::string>());
    }

    // Made by A's first device. A failure is recorded and gives a zero id while the test runs on;
    // success also expects that no sync was left pending.
    vault::IdBytes make_space(std::string_view name = "Team", bool family = false) {
        auto made = run(*a_.local, [&] { return create_space(on(*a_.local), name, family); });
        EXPECT_TRUE(made) << made.error().debug();
        if (!made) {
            return {};
        }
        EXPECT_FALSE(made->sync_pending);
        return made->id;
    }

    // `who` accepts an invitation of A's into `space_id` as a member.
    void join(Member& who, const vault::IdBytes& space_id) {
        // The three steps depend on each other: A invites by email address, `who` fetches the
        // list, then `who` accepts by the invitation id found there. A failed assertion leaves
        // only this helper, so the calling test continues unless it checks `HasFatalFailure()`.
        ASSERT_TRUE(run(*a_.local, [&] {
            return send_invitations(on(*a_.local), space_id, who.account->email,
                                    vault::SpaceRole::Member);
        }));
        auto listed = run(*who.local, [&] {
            return authorized(who.local->service(),
                              [&](ApiClient client, const ServerSession& session) {
                                  return list_invitations(client, session, *who.local->vault);
                              });
        });
        // Exactly one invitation may be waiting; with two, `front()` could be one for another
        // space.
        ASSERT_TRUE(listed && listed->size() == 1u);
        ASSERT_TRUE(run(*who.local, [&] {
            return answer_invitation(on(*who.local), listed->front().invitation_id, true);
        }));
    }

    std::vector<std::string> activity(const vault::IdBytes& space_id) {
        std::vector<std::string> actions;
        const Json log = server_->space_activity(uuid_text(space_id));
        for (const Json& action : log["actions"]) {
            actions.push_back(action.get<std::string>());
        }
        return actions;
    }

    const vault::IdBytes& c_id() const { return c_.signed_in->account.id; }
};

}  // namespace vorlamen::sync::testing
