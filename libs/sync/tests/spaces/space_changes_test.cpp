/*
 * Runs the space operations of an account with two devices, A and B, and of a second account C
 * against the test server: creating, renaming, rules, invitations, groups, confirmation and the
 * activity log. A change is sent with the device's session and, where it alters what the device
 * holds, is followed by a sync round; a failure of that round must not repeat or undo the change.
 * Tests clear the server's request log before an action and then count and read what was sent.
 * Other devices see a change only after a round of their own. The last tests check the query text
 * and the strict JSON readers without a server.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/testing/fake_random.h"
#include "sync/engine/sync_round.h"
#include "sync/keys/key_ring.h"
#include "sync/spaces/space_audit.h"
#include "sync/spaces/space_calls.h"
#include "sync/spaces/space_changes.h"
#include "sync/spaces/space_invites.h"
#include "sync/spaces/sync_task.h"
#include "sync/testing/recording_sync_hooks.h"
#include "sync/testing/space_changes_fixture.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"
#include "vault/store/items.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

using Json = nlohmann::json;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Follows a space from the typed name to the request, to the key in A's ring, and to the same key
// on B after B's round.
TEST_F(SpaceChangesTest, ANewSpaceReachesBothDevicesOfTheAccount) {
    struct Row {
        const char* name;
        const char* typed;
        bool family;
        const char* sent;
        const char* plan;
    };
    // White space is cut at both ends, including the no-break space U+00A0 and the ideographic
    // space U+3000, while the two spaces inside "Our  home" stay.
    const Row rows[] = {
        {"business, trimmed", "  Team \n", false, "Team", "business"},
        {"family, inner spaces kept", "\u00a0Our  home\u3000", true, "Our  home", "family"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->clear_requests();
        const vault::IdBytes id = make_space(row.typed, row.family);
        const auto posts = requests_to("POST", "/v1/spaces");
        // Paths are matched by their beginning, so the list also holds the POST for the everyone
        // group. The creation comes first, which is why front() is read.
        ASSERT_GE(posts.size(), 1u);
        const Json body = body_of(posts.front());
        EXPECT_EQ(body["id"], uuid_text(id));
        EXPECT_EQ(body["name"], row.sent);
        EXPECT_EQ(body["plan"], row.plan);
        std::vector<std::string> keys;
        for (const auto& [key, value] : body.items()) {
            keys.push_back(key);
        }
        // An exact count of the fields, so that a field added to the request by mistake fails
        // here.
        EXPECT_EQ(keys.size(), 6u);
        // The everyone group was set up after the creation, then a round ran.
        EXPECT_EQ(requests_to("POST", "/v1/spaces/" + uuid_text(id) + "/everyone").size(), 1u);

        const auto a_key = ring_space_key(*a_.local, id);
        ASSERT_TRUE(a_key);
        EXPECT_EQ(a_key->epoch, 1u);
        auto public_key = vault::decode_base64url(body["publicKey"].get<std::string>());
        ASSERT_TRUE(public_key);
        // Deriving the public key from the secret in A's ring ties the two together: the key sent
        // to the server belongs to the key A kept.
        const vault::PublicKey derived =
            vault::x25519_public_key(vault::KeyView(a_key->key.data(), vault::key_bytes));
        EXPECT_EQ(vault::Bytes(derived.begin(), derived.end()), *public_key);
        const auto entry = entry_of(*a_.local, id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->role, vault::SpaceRole::Owner);
        EXPECT_EQ(entry->family, row.family);

        sync_round(*b_);
        const auto b_key = ring_space_key(*b_, id);
        ASSERT_TRUE(b_key);
        // The bytes are compared through copies, since the ring's keys are not plain vectors.
        EXPECT_EQ(std::vector<std::uint8_t>(b_key->key.data(), b_key->key.data() + 32),
                  std::vector<std::uint8_t>(a_key->key.data(), a_key->key.data() + 32));
        EXPECT_EQ(activity(id), std::vector<std::string>{"space.created"});
    }
}

// A space made through the API takes new items from its owner and from a member, and the owner's
// other device opens both after its round: the space's key reaches the items' grants.
TEST_F(SpaceChangesTest, NewItemsOfItsOwnerAndOfAMemberReachTheSpace) {
    const vault::IdBytes id = make_space();
    join(c_, id);
    // A failed ASSERT inside join() only leaves join(); without this stop the test would go on
    // with a C that is no member.
    ASSERT_FALSE(HasFatalFailure());
    // Saves one item into the space on the given device and pushes it, checking that it leaves in
    // one PUT that names the space as its owner.
    const auto save_and_push = [&](LocalDevice& device, const vault::Item& item) {
        sync_round(device);  // the space and its keys as the device's ring holds them
        {
            // The guard lives only in this block. The push below works on the same vault and needs
            // the lock to be free.
            auto guard = hold(device);
            ASSERT_TRUE(vault::save_new_item_to_space(guard.store(), {item}, id));
        }
        server_->clear_requests();
        // The engine is called directly and not through sync_round, because the test needs the
        // counts of pushed and pending items.
        auto synced = run(device, [&] {
            return authorized(device.service(),
                              [&](ApiClient client, const ServerSession& session) {
                                  return engine_sync(*device.vault, client, session);
                              });
        });
        ASSERT_TRUE(synced) << synced.error().debug();
        // Taken, nothing left to send. (A plain member's round also counts the owner's item as
        // failed: the space's grant reaches it, but only the space's keepers hold that key.)
        EXPECT_EQ(synced->pushed, 1u);
        EXPECT_EQ(synced->pending, 0u);
        // The path includes the item's id, so requests for other items do not count.
        const auto puts = requests_to("PUT", "/v1/items/" + item.id.to_string());
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(body_of(puts[0])["owner"], (Json{{"type", "space"}, {"id", uuid_text(id)}}));
    };
    const vault::Item owners = vault::testing::note_item("the owner's");
    const vault::Item members = vault::testing::note_item("a member's");
    {
        SCOPED_TRACE("owner");
        save_and_push(*a_.local, owners);
    }
    {
        SCOPED_TRACE("member");
        save_and_push(*c_.local, members);
    }

    sync_round(*b_);
    // B has saved neither item itself, so both rows and the keys that open them came from its
    // single round.
    for (const vault::Item* item : {&owners, &members}) {
        SCOPED_TRACE(item->title.view());
        auto guard = hold(*b_);
        auto row = vault::read_server_item(guard.store(), item->id);
        // Two layers: the read must succeed, and it must have found a row.
        ASSERT_TRUE(row && *row);
        EXPECT_EQ((*row)->owner.kind, vault::ItemOwner::Kind::Space);
        EXPECT_EQ((*row)->owner.id, id);
        auto ring = unlock_circle_keys(guard);
        ASSERT_TRUE(ring) << ring.error().debug();
        auto opened = open_server_item(*ring, **row);
        // The keys are dropped before the assertion, because a failed ASSERT returns at once and
        // would skip a drop placed after it.
        ring->drop();
        ASSERT_TRUE(opened) << opened.error().debug();
        EXPECT_EQ(opened->title, item->title);
    }
}

TEST_F(SpaceChangesTest, AnExpiredSessionAfterTheCreationRepeatsOnlyTheRound) {
    // Set up before the space is made: the creation itself goes through, and the expired session
    // is met by the round that follows it.
    server_->script("GET", "/v1/sync",
                    Json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    const vault::IdBytes id = make_space();
    const auto posts = requests_to("POST", "/v1/spaces");
    // If the whole call were repeated after the renewal, the creation would be sent again and the
    // count would be above two.
    ASSERT_EQ(posts.size(), 2u) << "the space and its everyone group";
    EXPECT_EQ(body_of(posts.front())["id"], uuid_text(id));
    EXPECT_TRUE(ring_space_key(*a_.local, id));
}

// A round that fails after a successful change must not turn the call into an error, or the caller
// might make the change a second time.
TEST_F(SpaceChangesTest, AFailedRoundAfterAChangeLeavesItMadeAndPending) {
    const vault::IdBytes id = make_space();
    struct Row {
        const char* name;
        Json answers;
    };
    // One 401 is mended by renewing the session, as the test above shows, so it takes two in a row
    // to make the round fail. A 503 fails it at once.
    const Row rows[] = {
        {"two expired sessions",
         Json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}},
                      {{"status", 401}, {"body", {{"error", "unauthorized"}}}}})},
        {"unavailable", Json::array({{{"status", 503}, {"body", {{"error", "unavailable"}}}}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->clear_requests();
        server_->script("GET", "/v1/sync", row.answers);
        CaptureStderr();
        // The row's name serves as the new name of the space, so each row makes a real and
        // different change.
        auto renamed = run(*a_.local, [&] { return rename_space(on(*a_.local), id, row.name); });
        const std::string log = GetCapturedStderr();
        ASSERT_TRUE(renamed) << renamed.error().debug();
        EXPECT_TRUE(renamed->sync_pending);
        // The change is sent once, whichever way the round fails.
        EXPECT_EQ(requests_to("PATCH", "/v1/spaces/").size(), 1u);
        EXPECT_NE(log.find("vorlamen: the change was made, but the sync after it failed: "),
                  std::string::npos)
            << log;
    }
}

// Creating a space and inviting people both need random bytes for keys. When the source fails, the
// call must end before its first request.
TEST_F(SpaceChangesTest, AFailingRandomSourceSendsNothing) {
    const vault::IdBytes id = make_space();
    server_->clear_requests();
    platform::testing::FailingRandom failing;
    // Generic over the call because the two operations return different types. A's session is
    // still in place, so authorized() adds no request of its own.
    const auto attempt = [&](auto call) {
        return run(*a_.local, [&] {
            return authorized(a(), [&](ApiClient client, const ServerSession& session) {
                return call(client, session);
            });
        });
    };
    auto space = attempt([&](const ApiClient& client, const ServerSession& session) {
        return create_space(client, session, *a_.local->vault, "Team", false, failing);
    });
    auto invited = attempt([&](const ApiClient& client, const ServerSession& session) {
        return invite_people(client, session, *a_.local->vault, id, "x@example.test",
                             vault::SpaceRole::Member, failing);
    });
    for (const auto* error : {&space.error(), &invited.error()}) {
        EXPECT_EQ(*error, AccountErrorKind(AccountErrorKind::Server{"invalid_response"}))
            << error->debug();
    }
    EXPECT_TRUE(server_->requests().empty()) << server_->requests().dump();
}

TEST_F(SpaceChangesTest, WithoutAnOpenVaultNothingIsSent) {
    const vault::IdBytes id = make_space();
    // With the session gone, a call that looked at the vault too late would first have to sign in,
    // and that request would show in the log.
    a_.local->service().clear_session();
    server_->clear_requests();
    // A context made with null pointers in place of the open vault. Each call must notice this
    // before it uses them.
    const SpaceCallContext closed{a_.local->service(), nullptr, nullptr};
    const AccountErrorKind locked(AccountErrorKind::Server{"invalid_response"});
    EXPECT_EQ(run(*a_.local, [&] { return create_space(closed, "Team", false); }).error(), locked);
    EXPECT_EQ(run(*a_.local, [&] { return rename_space(closed, id, "New"); }).error(), locked);
    EXPECT_EQ(run(*a_.local, [&] { return answer_invitation(closed, id, true); }).error(), locked);
    EXPECT_EQ(run(*a_.local, [&] { return fetch_space_call(closed, id); }).error(), locked);
    // Not even a sign-in for a new session.
    EXPECT_TRUE(server_->requests().empty()) << server_->requests().dump();
}

// Changes the three rules in one request and follows them to A's own vault, to B after a round,
// and to the activity log.
TEST_F(SpaceChangesTest, RulesAreSentWholeAndReachTheOtherDevice) {
    const vault::IdBytes id = make_space();
    sync_round(*b_);
    server_->clear_requests();
    auto changed = run(*a_.local, [&] {
        // Filled by position; the request text below shows the order: confirmMembers,
        // memberExport, defaultToSpace.
        return update_space_rules(on(*a_.local), id, PoliciesJson{true, false, false});
    });
    ASSERT_TRUE(changed) << changed.error().debug();
    EXPECT_FALSE(changed->sync_pending);
    const auto patches = requests_to("PATCH", "/v1/spaces/" + uuid_text(id));
    ASSERT_EQ(patches.size(), 1u);
    // Compared as text and not as parsed JSON, so the order of the keys and the presence of the
    // two false values are checked as well.
    EXPECT_EQ(
        patches[0]["body"],
        R"({"policies":{"confirmMembers":true,"memberExport":false,"defaultToSpace":false}})");
    // A's entry is already up to date, since the round after the change has run and nothing is
    // pending.
    EXPECT_TRUE(entry_of(*a_.local, id)->confirm_members);

    sync_round(*b_);
    const auto entry = entry_of(*b_, id);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->confirm_members);
    EXPECT_FALSE(entry->member_export);
    EXPECT_FALSE(entry->default_to_space);
    // The helper lists the oldest event first, with the creation at the front.
    EXPECT_EQ(activity(id), (std::vector<std::string>{"space.created", "policy.changed"}));
}

TEST_F(SpaceChangesTest, RenamingLeavingAndDeletingShowOnTheOtherDevice) {
    const vault::IdBytes id = make_space();
    auto renamed = run(*a_.local, [&] { return rename_space(on(*a_.local), id, " Crew "); });
    ASSERT_TRUE(renamed) << renamed.error().debug();
    sync_round(*b_);
    ASSERT_TRUE(entry_of(*b_, id));
    // The name arrives without the spaces typed around it.
    EXPECT_EQ(entry_of(*b_, id)->name, "Crew");

    // The only owner cannot leave.
    auto left = run(*a_.local, [&] { return leave_space(on(*a_.local), id); });
    ASSERT_FALSE(left);
    // The refusal comes back as the server's own error code, so the caller can tell it from other
    // failures.
    EXPECT_EQ(left.error(), AccountErrorKind(AccountErrorKind::Server{"last_owner"}));

    // Deleting needs a fresh re-authentication, made from the proof.
    auto proof = with_unlocked_account(a_.local->accounts, a_.local->vault,
                                       vault::SecretString(std::string(password)))
                     .wait();
    ASSERT_TRUE(proof) << proof.error().debug();
    server_->clear_requests();
    auto deleted = run(*a_.local, [&] { return delete_space(on(*a_.local), id, *proof); });
    ASSERT_TRUE(deleted) << deleted.error().debug();
    EXPECT_EQ(requests_to("DELETE", "/v1/spaces/").size(), 1u);
    sync_round(*b_);
    // B drops the space from its vault in its own round; until then it still had the entry.
    EXPECT_FALSE(entry_of(*b_, id));
}

// Covers an invitation from the typed address to a key that C can open, then the same call once
// the space asks for confirmation.
TEST_F(SpaceChangesTest, AnInvitationCarriesTheEveryoneKeyOnlyWhenNoConfirmationIsAsked) {
    const vault::IdBytes id = make_space();
    const std::string c_email = c_.account->email;
    std::string typed = "  " + c_email + " ";
    // The typed address is padded and in capitals, to show that it is trimmed and put in lower
    // case before it is sent. The cast to unsigned char is needed because toupper is undefined for
    // negative values.
    for (char& ch : typed) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }

    // The owner role is refused before anything is sent.
    server_->clear_requests();
    auto owner = run(*a_.local, [&] {
        return send_invitations(on(*a_.local), id, typed, vault::SpaceRole::Owner);
    });
    EXPECT_EQ(owner.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_request"}));
    // The role is checked on the device, so not a single request goes out for it.
    EXPECT_TRUE(server_->requests().empty());

    auto sent = run(*a_.local, [&] {
        return send_invitations(on(*a_.local), id, typed, vault::SpaceRole::Member);
    });
    ASSERT_TRUE(sent) << sent.error().debug();
    const auto posts = requests_to("POST", "/v1/spaces/" + uuid_text(id) + "/invitations");
    ASSERT_EQ(posts.size(), 1u);
    const Json body = body_of(posts[0]);
    EXPECT_EQ(body["email"], c_email);
    EXPECT_EQ(body["role"], "member");
    EXPECT_EQ(body["spaceKeyEpoch"], 1);
    // No confirmation is asked for yet, so the wrapped everyone key travels with the invitation.
    ASSERT_TRUE(body.contains("everyone"));

    // C lists the invitation, accepts it and holds the everyone key.
    auto listed = run(*c_.local, [&] {
        return authorized(c(), [&](ApiClient client, const ServerSession& session) {
            return list_invitations(client, session, *c_.local->vault);
        });
    });
    ASSERT_TRUE(listed) << listed.error().debug();
    ASSERT_EQ(listed->size(), 1u);
    // C answers by the id of the listed invitation, not by the id of the space.
    auto accepted = run(*c_.local, [&] {
        return answer_invitation(on(*c_.local), listed->front().invitation_id, true);
    });
    ASSERT_TRUE(accepted) << accepted.error().debug();
    const auto detail = run(*a_.local, [&] { return fetch_space_call(on(*a_.local), id); });
    ASSERT_TRUE(detail) << detail.error().debug();
    ASSERT_TRUE(detail->everyone);
    // Reads the grant as the server stores it for C in the everyone group, independently of what
    // either device believes.
    const Json stored = server_->group_grant(uuid_text(detail->everyone->id), uuid_text(c_id()));
    ASSERT_FALSE(stored["key"].is_null());
    auto blob = vault::decode_base64url(stored["key"]["wrappedKey"].get<std::string>());
    ASSERT_TRUE(blob);
    auto wrapped = vault::split_wrapped_key(*blob);
    ASSERT_TRUE(wrapped);
    // The unwrapping names the group, its epoch 1, C as holder and the epoch of C's key. Success
    // shows that the key was wrapped for exactly this holder and place.
    auto opened =
        vault::unwrap_team_key(vault::KeyView(c_.signed_in->keyset.encryption_secret.data(), 32),
                               detail->everyone->id, 1, {vault::TeamKeyHolder::Kind::User, c_id()},
                               stored["key"]["granteeKeyEpoch"].get<std::uint64_t>(), *wrapped);
    EXPECT_TRUE(opened);

    // With confirmation asked for, the next invitation carries no key, even for a trusted account.
    auto ruled = run(*a_.local, [&] {
        return update_space_rules(on(*a_.local), id, PoliciesJson{true, false, false});
    });
    ASSERT_TRUE(ruled);
    // A newly made person whom A has not met before; the address differs from C's by its prefix,
    // so the two accounts cannot collide.
    const Json d = server_->make_person("d-" + c_email);
    server_->clear_requests();
    auto second = run(*a_.local, [&] {
        return send_invitations(on(*a_.local), id, d["email"].get<std::string>(),
                                vault::SpaceRole::Admin);
    });
    ASSERT_TRUE(second) << second.error().debug();
    const auto more = requests_to("POST", "/v1/spaces/" + uuid_text(id) + "/invitations");
    ASSERT_EQ(more.size(), 1u);
    EXPECT_FALSE(body_of(more[0]).contains("everyone"));

    // Cancelled, it is gone from the space's list.
    auto after = run(*a_.local, [&] { return fetch_space_call(on(*a_.local), id); });
    ASSERT_TRUE(after);
    // Just the new person's invitation is listed. C's was accepted and no longer counts as open,
    // so index 0 below is the right one.
    ASSERT_EQ(after->invitations.size(), 1u);
    auto cancelled = run(
        *a_.local, [&] { return cancel_invitation(on(*a_.local), id, after->invitations[0].id); });
    ASSERT_TRUE(cancelled) << cancelled.error().debug();
    auto emptied = run(*a_.local, [&] { return fetch_space_call(on(*a_.local), id); });
    ASSERT_TRUE(emptied);
    EXPECT_TRUE(emptied->invitations.empty());
}

// Declining changes nothing that C's device holds, so a round after it would be wasted. Accepting,
// by contrast, is followed by one.
TEST_F(SpaceChangesTest, DecliningRunsNoRound) {
    const vault::IdBytes id = make_space();
    auto sent = run(*a_.local, [&] {
        return send_invitations(on(*a_.local), id, c_.account->email, vault::SpaceRole::Member);
    });
    ASSERT_TRUE(sent);
    auto listed = run(*c_.local, [&] {
        return authorized(c(), [&](ApiClient client, const ServerSession& session) {
            return list_invitations(client, session, *c_.local->vault);
        });
    });
    ASSERT_TRUE(listed && listed->size() == 1u);
    server_->clear_requests();
    auto declined = run(*c_.local, [&] {
        return answer_invitation(on(*c_.local), listed->front().invitation_id, false);
    });
    ASSERT_TRUE(declined) << declined.error().debug();
    // The log was cleared after the listing, so what is left belongs to the answer alone.
    EXPECT_TRUE(requests_to("GET", "/v1/sync").empty());
    EXPECT_EQ(requests_to("POST", "/v1/invitations/").size(), 1u);
}

// Checks the signal between the sync engine and the invitation list: a round that finds C's
// invitations changed asks for them to be read again, once per change.
TEST_F(SpaceChangesTest, TheInviteesNextRoundReadsItsInvitationsAgain) {
    const vault::IdBytes id = make_space();
    auto hooks = std::make_shared<RecordingSyncHooks>();
    // The list is marked as loaded, as if it had been shown before, so the test is about reading
    // it again and not about a first load.
    hooks->invites_list.emplace().loaded = true;
    hooks->vault = c_.local->vault;
    // One round of C's, whatever started it, and its outcome: whether the invitations are read.
    const auto round_reads_invitations = [&] {
        // Cleared first, so a request recorded by an earlier round cannot be taken for one of this
        // round.
        hooks->calls.clear();
        const auto report = run(*c_.local, [&] {
            return authorized(c(), [&](ApiClient client, const ServerSession& session) {
                return engine_sync(*c_.local->vault, client, session);
            });
        });
        EXPECT_TRUE(report) << report.error().debug();
        // The hooks only record that a refresh was asked for; the reading itself is left to
        // read_invitations below.
        apply_sync_result(report, c_.local->vault, {}, *hooks, {});
        return std::ranges::find(hooks->calls, "refresh invites") != hooks->calls.end();
    };
    const auto read_invitations = [&]() -> std::size_t {
        // refresh_invites works in the background, so the promise turns the hook's call into
        // something the test can wait for.
        std::promise<void> changed;
        // Set before the refresh is started, or a quick answer could arrive with no one to notice
        // it.
        hooks->on_invites_changed = [&] { changed.set_value(); };
        refresh_invites(c_.local->accounts, hooks);
        // The limit of 60 seconds turns an answer that never comes into a failed check instead of
        // a test that hangs.
        EXPECT_EQ(changed.get_future().wait_for(std::chrono::seconds(60)),
                  std::future_status::ready);
        // The callback refers to a promise that dies with this lambda, and a second set_value
        // would throw, so it is taken away before returning.
        hooks->on_invites_changed = nullptr;
        return hooks->invites_list->invitations.size();
    };
    EXPECT_FALSE(round_reads_invitations()) << "nothing changed for C yet";

    ASSERT_TRUE(run(*a_.local, [&] {
        return send_invitations(on(*a_.local), id, c_.account->email, vault::SpaceRole::Member);
    }));
    EXPECT_TRUE(round_reads_invitations());
    EXPECT_EQ(read_invitations(), 1u);
    EXPECT_FALSE(round_reads_invitations()) << "read once per change";

    auto detail = run(*a_.local, [&] { return fetch_space_call(on(*a_.local), id); });
    ASSERT_TRUE(detail && detail->invitations.size() == 1u);
    ASSERT_TRUE(run(*a_.local, [&] {
        return cancel_invitation(on(*a_.local), id, detail->invitations[0].id);
    }));
    // A cancelled invitation counts as a change for the invitee too, and the list read after it is
    // empty.
    EXPECT_TRUE(round_reads_invitations());
    EXPECT_EQ(read_invitations(), 0u);
}

TEST_F(SpaceChangesTest, TheActivityLogPagesByItsCursor) {
    const vault::IdBytes id = make_space();
    // Three renames and the creation make four events. With two to a page that is exactly two
    // pages, the second without a cursor.
    for (const char* name : {"One", "Two", "Three"}) {
        ASSERT_TRUE(run(*a_.local, [&] { return rename_space(on(*a_.local), id, name); }));
    }
    server_->audit_page_size(2);
    AuditQuery query;
    query.actor = a_.signed_in->account.id;
    std::vector<std::string> actions;
    std::vector<std::string> paths;
    // Three rounds are one more than needed: a third request would show in paths, and a cursor
    // that never ends cannot keep the loop going.
    for (int page = 0; page < 3; ++page) {
        // Cleared for each page, so index 0 below is the request for this page.
        server_->clear_requests();
        auto events = run(*a_.local, [&] { return fetch_audit_events(on(*a_.local), id, query); });
        ASSERT_TRUE(events) << events.error().debug();
        paths.push_back(requests_to("GET", "/v1/spaces/")[0]["path"]);
        for (const AuditJson& event : events->events) {
            actions.push_back(event.action);
        }
        if (!events->next) {
            break;
        }
        // Only the cursor changes between pages; the actor filter has to be sent again with it, as
        // the second path shows.
        query.cursor = events->next;
    }
    // The log itself comes newest first, so the creation is the last event of the last page.
    EXPECT_EQ(actions, (std::vector<std::string>{"space.renamed", "space.renamed", "space.renamed",
                                                 "space.created"}));
    ASSERT_EQ(paths.size(), 2u);
    const std::string base =
        "/v1/spaces/" + uuid_text(id) + "/audit?actor=" + uuid_text(a_.signed_in->account.id);
    EXPECT_EQ(paths[0], base);
    // rfind with position 0 looks only at the beginning, which makes this a test for the prefix;
    // the cursor's value is left open.
    EXPECT_EQ(paths[1].rfind(base + "&cursor=", 0), 0u) << paths[1];

    // A 204 has no body and so no list of events. It must be reported as an invalid answer and not
    // as an empty page.
    server_->script("GET", "/v1/spaces/" + uuid_text(id) + "/audit",
                    Json::array({{{"status", 204}}}));
    auto empty = run(*a_.local, [&] { return fetch_audit_events(on(*a_.local), id, {}); });
    EXPECT_EQ(empty.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
}

// Creates a group under the same conditions as a space: an expired session in the round after it,
// the key on both devices, and nothing sent when it cannot be made.
TEST_F(SpaceChangesTest, ANewGroupReachesBothDevicesAndIsSentOnce) {
    const vault::IdBytes space_id = make_space();
    sync_round(*b_);
    server_->clear_requests();
    // The first round after the POST meets an expired session: only the round is repeated.
    server_->script("GET", "/v1/sync",
                    Json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    auto made = run(*a_.local, [&] { return create_group(on(*a_.local), space_id, "  Design  "); });
    ASSERT_TRUE(made) << made.error().debug();
    // The renewed session let the repeated round succeed, so the change is not left waiting for a
    // later one.
    EXPECT_FALSE(made->sync_pending);
    const auto posts = requests_to("POST", "/v1/spaces/" + uuid_text(space_id) + "/groups");
    ASSERT_EQ(posts.size(), 1u);
    const Json body = body_of(posts[0]);
    // The id is chosen on the device and sent along, so the result can name the group without
    // reading the answer of a later round.
    EXPECT_EQ(body["id"], uuid_text(made->id));
    EXPECT_EQ(body["name"], "Design");
    EXPECT_EQ(body["spaceKey"]["spaceKeyEpoch"], 1);

    // Returns the group's key as plain bytes, or an empty vector if the ring has none; the size
    // check on A then fails instead of a null pointer being read.
    const auto group_key = [&](LocalDevice& device) {
        auto guard = device.vault->lock();
        EXPECT_TRUE(guard);
        auto ring = unlock_circle_keys(*guard);
        EXPECT_TRUE(ring);
        const vault::EpochKey* key = ring->group_key(made->id);
        std::vector<std::uint8_t> bytes;
        if (key != nullptr) {
            EXPECT_EQ(key->epoch, 1u);
            // Copied out before the ring is dropped, since the pointer leads into the ring.
            bytes.assign(key->key.data(), key->key.data() + key->key.size());
        }
        ring->drop();
        return bytes;
    };
    const auto on_a = group_key(*a_.local);
    ASSERT_EQ(on_a.size(), 32u);
    sync_round(*b_);
    // Empty vectors cannot make this pass, because A's was already required to hold 32 bytes.
    EXPECT_EQ(group_key(*b_), on_a);

    // A second group of the same name is another group.
    auto other = run(*a_.local, [&] { return create_group(on(*a_.local), space_id, "Design"); });
    ASSERT_TRUE(other);
    // Groups are told apart by id alone, and a repeated name is allowed.
    EXPECT_NE(other->id, made->id);

    // A failing source and a space the ring lacks send nothing.
    server_->clear_requests();
    platform::testing::FailingRandom failing;
    auto refused = run(*a_.local, [&] {
        return authorized(a(), [&](ApiClient client, const ServerSession& session) {
            return create_group(client, session, *a_.local->vault, space_id, "X", failing);
        });
    });
    EXPECT_EQ(refused.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
    // A fresh random id stands for a space the device has no key for. The refusal is made on the
    // device, as the empty request log shows.
    auto unknown = run(
        *a_.local, [&] { return create_group(on(*a_.local), vault::new_item_id().bytes(), "X"); });
    EXPECT_EQ(unknown.error(), AccountErrorKind(AccountErrorKind::Server{"forbidden"}));
    EXPECT_TRUE(server_->requests().empty()) << server_->requests().dump();
}

// Confirming means vouching for the keys stored for C, so a known change of those keys has to stop
// it before it marks the contact or tells the server.
TEST_F(SpaceChangesTest, ConfirmingAMemberChecksTheStoredKeysFirst) {
    const vault::IdBytes id = make_space();
    ASSERT_TRUE(run(*a_.local, [&] {
        return send_invitations(on(*a_.local), id, c_.account->email, vault::SpaceRole::Member);
    }));
    auto listed = run(*c_.local, [&] {
        return authorized(c(), [&](ApiClient client, const ServerSession& session) {
            return list_invitations(client, session, *c_.local->vault);
        });
    });
    ASSERT_TRUE(listed && listed->size() == 1u);
    ASSERT_TRUE(run(*c_.local, [&] {
        return answer_invitation(on(*c_.local), listed->front().invitation_id, true);
    }));
    // Reads C's contact row from A's vault anew and returns a copy, so the guard is released
    // before the next call runs.
    const auto contact = [&] {
        auto guard = a_.local->vault->lock();
        EXPECT_TRUE(guard);
        auto row = vault::read_contact(guard->store(), c_id());
        EXPECT_TRUE(row && row->has_value());
        return **row;
    };
    const vault::ContactRow trusted = contact();
    EXPECT_FALSE(trusted.verified);

    // Keys announced as changed: refused before anything is written or sent.
    vault::ContactRow changed = trusted;
    // Only an announced change to the next identity epoch is written; the stored keys stay as they
    // were. The announcement alone must be enough for the refusal.
    changed.changed = vault::ContactChange{trusted.identity_epoch + 1, {}, {}};
    {
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(vault::upsert_contact(guard->store(), changed));
    }
    server_->clear_requests();
    auto refused = run(*a_.local, [&] { return confirm_member(on(*a_.local), id, c_id()); });
    EXPECT_EQ(refused.error(), AccountErrorKind(AccountErrorKind::Server{"keys_changed"}));
    EXPECT_FALSE(contact().verified);
    EXPECT_TRUE(server_->requests().empty());

    {
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard);
        // Puts the earlier row back, without the announced change, so the same call can succeed
        // now.
        ASSERT_TRUE(vault::upsert_contact(guard->store(), trusted));
    }
    auto confirmed = run(*a_.local, [&] { return confirm_member(on(*a_.local), id, c_id()); });
    ASSERT_TRUE(confirmed) << confirmed.error().debug();
    EXPECT_TRUE(contact().verified);
    const auto puts = requests_to("PUT", "/v1/spaces/" + uuid_text(id) + "/members/");
    ASSERT_EQ(puts.size(), 1u);
    // The body names the identity epoch that was confirmed, which ties the confirmation to the
    // keys A has seen and not merely to the person.
    EXPECT_EQ(puts[0]["body"],
              "{\"identityEpoch\":" + std::to_string(trusted.identity_epoch) + "}");
    const auto detail = run(*a_.local, [&] { return fetch_space_call(on(*a_.local), id); });
    ASSERT_TRUE(detail);
    // The members listed include the owner, so A has to count as confirmed too.
    for (const SpaceMember& member : detail->members) {
        EXPECT_TRUE(member.confirmed);
    }

    // Nobody outside the space holds its items.
    auto outside = run(*a_.local, [&] { return remove_outside_person(on(*a_.local), id, c_id()); });
    // C is a member, so there is no outside person under this id to remove.
    EXPECT_EQ(outside.error(), AccountErrorKind(AccountErrorKind::Server{"not_found"}));
    auto items = run(*a_.local, [&] { return member_items(on(*a_.local), id, c_id()); });
    ASSERT_TRUE(items) << items.error().debug();
    // Having no items is a valid, empty answer and not an error.
    EXPECT_TRUE(items->empty());
}

TEST_F(SpaceChangesTest, GroupsAreRenamedAndDeletedButNotTheEveryoneGroup) {
    // A seeded space owned by A with one ordinary group and an everyone group.
    const vault::IdBytes space_id = vault::new_item_id().bytes();
    const vault::IdBytes group_id = vault::new_item_id().bytes();
    const vault::IdBytes everyone_id = vault::new_item_id().bytes();
    vault::PublicKey key{};
    // A made-up public key is enough, as this test opens nothing with it. What counts is that the
    // signature below covers the same id, epoch and key as the seeded space.
    key.fill(7);
    const vault::Signature signature = vault::sign_statement(
        a_.signed_in->keyset.signing_key, vault::org_public_key_transcript(space_id, 1, key));
    const Json group = {{"id", uuid_text(group_id)},
                        {"name", "Design"},
                        {"keyEpoch", 1},
                        {"rotationPending", false},
                        {"members", Json::array()}};
    // Copied from the ordinary group, so the two differ only in id and name; the server tells the
    // everyone group by its place in the seed.
    Json everyone = group;
    everyone["id"] = uuid_text(everyone_id);
    everyone["name"] = "Everyone";
    server_->seed_space({{"space",
                          {{"id", uuid_text(space_id)},
                           {"name", "Seeded"},
                           {"keyEpoch", 1},
                           {"publicKey", vault::encode_base64url(key)},
                           {"publicKeySignature", vault::encode_base64url(signature)},
                           {"signedBy", uuid_text(a_.signed_in->account.id)}}},
                         {"members", Json::array({{{"id", uuid_text(a_.signed_in->account.id)},
                                                   {"role", "owner"}}})},
                         {"groups", Json::array({group})},
                         {"everyone", everyone},
                         {"invitations", Json::array()}});
    server_->clear_requests();
    auto renamed =
        run(*a_.local, [&] { return rename_group(on(*a_.local), group_id, " \u2003 "); });
    ASSERT_TRUE(renamed) << renamed.error().debug();
    const auto patches = requests_to("PATCH", "/v1/groups/");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0]["body"], R"({"name":""})");

    auto kept = run(*a_.local, [&] { return delete_group(on(*a_.local), everyone_id); });
    // The everyone group belongs to the space itself and cannot be deleted, not even by the owner.
    EXPECT_EQ(kept.error(), AccountErrorKind(AccountErrorKind::Server{"forbidden"}));
    auto deleted = run(*a_.local, [&] { return delete_group(on(*a_.local), group_id); });
    ASSERT_TRUE(deleted) << deleted.error().debug();
    auto again = run(*a_.local, [&] { return delete_group(on(*a_.local), group_id); });
    // Deleting is not repeatable without notice: the second call gets not_found, because the group
    // is already gone.
    EXPECT_EQ(again.error(), AccountErrorKind(AccountErrorKind::Server{"not_found"}));
    // The two refused calls leave no entry; only the rename and the one deletion that took effect
    // are logged.
    EXPECT_EQ(activity(space_id), (std::vector<std::string>{"group.renamed", "group.deleted"}));
}

TEST(AuditQueryText, FiltersComeInOrderAndFormEncoded) {
    vault::IdBytes actor{};
    // Sixteen bytes of 0x11 give the id 11111111-1111-1111-1111-111111111111 in the expected text.
    actor.fill(0x11);
    struct Row {
        const char* name;
        AuditQuery query;
        const char* text;
    };
    // An empty string counts like an absent filter and adds nothing. In "a b&c=d" the space
    // becomes +, & becomes %26 and = becomes %3D, so the value cannot split into further
    // parameters.
    const Row rows[] = {
        {"nothing", {}, ""},
        {"an empty cursor adds nothing", {std::nullopt, std::nullopt, "", "", "", ""}, ""},
        {"only a cursor",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "a b&c=d"},
         "cursor=a+b%26c%3Dd"},
        {"the table's order",
         {actor, std::nullopt, "member & group", "2026-01-01", "2026-02-01", "x"},
         "actor=11111111-1111-1111-1111-111111111111&category=member+%26+group&from=2026-01-01&"
         "to=2026-02-01&cursor=x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(audit_query_text(row.query), row.text);
    }
}

TEST(AuditListJsonReader, ReadsPagesAndRefusesBadOnes) {
    // The event is left without its closing brace on purpose, so each case can add its own fields
    // before closing it.
    const std::string event =
        R"({"id":"11111111-1111-4111-8111-111111111111","action":"space.created",)"
        R"("createdAt":"2026-01-01T00:00:00Z")";
    // Two events in one page: the first with details and an unknown field, which is passed over,
    // the second with nulls for its optional fields.
    auto page =
        read_audit_list_json(R"({"events":[)" + event + R"(,"details":{"a":[1,2]},"extra":true},)" +
                             event + R"(,"actorId":null,"details":null}],"next":"n"})");
    ASSERT_TRUE(page) << page.error().text();
    ASSERT_EQ(page->events.size(), 2u);
    // Compared as ordered JSON, so the details must come through with their keys in the order they
    // were sent.
    EXPECT_EQ(page->events[0].details, nlohmann::ordered_json::parse(R"({"a":[1,2]})"));
    // A null and an absent field read the same, as an unset optional.
    EXPECT_FALSE(page->events[1].details);
    EXPECT_EQ(page->next, "n");
    auto empty = read_audit_list_json(R"({"events":[]})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->events.empty());
    EXPECT_FALSE(empty->next);

    std::string deep = "1";
    // Wraps the 1 in 124 arrays. With the page object, the events array and the event object
    // around it that makes 127 levels, which are accepted; the last row adds one more array and is
    // refused at 128.
    for (int level = 0; level < 124; ++level) {
        deep = "[" + deep + "]";
    }
    struct Row {
        const char* name;
        std::string text;
        bool reads;
    };
    // A repeated key is refused at every place tried here, even inside values the reader skips.
    // The same key in two separate objects is no repetition and must pass.
    const Row rows[] = {
        {"no events", R"({"next":null})", false},
        {"no id", R"({"events":[{"action":"a","createdAt":"t"}]})", false},
        {"no createdAt",
         R"({"events":[{"id":"11111111-1111-4111-8111-111111111111","action":"a"}]})", false},
        {"events twice", R"({"events":[],"events":[]})", false},
        {"details twice", R"({"events":[)" + event + R"(,"details":1,"details":2}]})", false},
        {"an unknown key twice", R"({"events":[)" + event + R"(,"x":1,"x":2}]})", false},
        {"an unknown key of the page twice", R"({"events":[],"x":1,"x":2})", false},
        {"an unknown key twice after next", R"({"next":null,"events":[],"x":{},"x":{}})", false},
        {"a key twice inside details",
         R"({"events":[)" + event + R"(,"details":{"a":[{"b":1,"b":1}]}}]})", false},
        {"a key twice in a skipped value", R"({"events":[],"x":{"y":1,"y":2}})", false},
        {"the same key in two objects", R"({"events":[],"x":{"y":1},"z":{"y":1}})", true},
        {"details at the depth limit", R"({"events":[)" + event + R"(,"details":)" + deep + "}]}",
         true},
        {"details past the depth limit",
         R"({"events":[)" + event + R"(,"details":[)" + deep + "]}]}", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_audit_list_json(row.text).has_value(), row.reads);
    }
}

// Three items, of which the middle one has a permission the loader does not know. It is left out
// without spoiling the rest of the list.
TEST(MemberItemsJsonReader, AnUnknownPermissionDropsOnlyItsItem) {
    auto read = read_member_items_json(
        R"({"items":[{"itemId":"11111111-1111-4111-8111-111111111111","permission":"fill",)"
        R"("current":true,"via":{"type":"direct"}},)"
        R"({"itemId":"22222222-2222-4222-8222-222222222222","permission":"own",)"
        R"("current":true,"via":{"type":"direct"}},)"
        R"({"itemId":"33333333-3333-4333-8333-333333333333","permission":"edit",)"
        R"("current":false,"via":{"type":"group","id":"44444444-4444-4444-8444-444444444444"}}]})");
    ASSERT_TRUE(read) << read.error().text();
    // The two steps differ in strictness: the reader accepts "own" as text, and only the loading
    // drops that item.
    const auto items = load_member_items(*read);
    ASSERT_EQ(items.size(), 2u);
    // The permission "fill" becomes View here, so it is not treated as unknown.
    EXPECT_EQ(items[0].permission, vault::ItemPermission::View);
    EXPECT_FALSE(items[0].group_id);
    EXPECT_EQ(items[1].permission, vault::ItemPermission::Edit);
    ASSERT_TRUE(items[1].group_id);
    // The group id is all 0x44, while the item ids start with other digits, so the first byte is
    // enough to show that the right id was taken.
    EXPECT_EQ((*items[1].group_id)[0], 0x44);

    // Damage to the structure is another matter than an unknown permission: an item without via,
    // an item without an id, or a repeated list refuses the whole answer.
    for (const char* bad : {
             R"({"items":[{"itemId":"11111111-1111-4111-8111-111111111111","permission":"view",)"
             R"("current":true}]})",
             R"({"items":[{"permission":"view","current":true,"via":{"type":"direct"}}]})",
             R"({"items":[],"items":[]})",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(read_member_items_json(bad));
    }
}

}  // namespace
}  // namespace vorlamen::sync::testing
