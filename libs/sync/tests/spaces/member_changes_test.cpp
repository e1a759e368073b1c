/*
 * Changes a space's members from device A and checks both sides of it: the request bodies that
 * carry new keys, and what the devices can open after syncing. C is the person being raised,
 * lowered, grouped or removed, while B opens keys made out to A's account and so shows that
 * remaining holders keep access. A device's key ring reflects a change only after its own round,
 * so sync_round comes before a ring is read. The fixture's request log and scripted answers are
 * shared state, cleared or queued right before the call under test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/account/account_operations.h"
#include "sync/keys/key_ring.h"
#include "sync/spaces/space_calls.h"
#include "sync/spaces/space_invites.h"
#include "sync/testing/space_changes_fixture.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/statements.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

using Json = nlohmann::json;

// Adds what these tests need on top of the space fixture: a password proof for A, a look into a
// device's group keys, and views of the request log as short lists that can be compared whole.
class MemberChangesTest : public SpaceChangesTest {
  protected:
    // Unlocks with A's real password and waits for the result. On failure it records the error and
    // returns null, so a caller that keeps the proof asserts on it first.
    SharedProof proof() {
        auto made = with_unlocked_account(a_.local->accounts, a_.local->vault,
                                          vault::SecretString(std::string(password)))
                        .wait();
        EXPECT_TRUE(made) << made.error().debug();
        return made ? *made : nullptr;
    }

    // The epoch of the group key `device`'s ring opens, or none.
    static std::optional<std::uint64_t> group_epoch(LocalDevice& device,
                                                    const vault::IdBytes& group_id) {
        auto guard = device.vault->lock();
        EXPECT_TRUE(guard);
        auto ring = unlock_circle_keys(*guard);
        EXPECT_TRUE(ring) << ring.error().debug();
        // The pointer leads into the ring, and null means this device has no key for the group.
        const vault::EpochKey* key = ring->group_key(group_id);
        std::optional<std::uint64_t> epoch;
        if (key != nullptr) {
            // The epoch is copied out because the key must not be read once the ring is dropped
            // below.
            epoch = key->epoch;
        }
        ring->drop();
        return epoch;
    }

    // For each request whose "METHOD path" starts with one of `watched`, oldest first, that
    // prefix.
    std::vector<std::string> sequence_of(const std::vector<std::string>& watched) {
        std::vector<std::string> seen;
        for (const Json& request : server_->requests()) {
            const std::string line =
                request["method"].get<std::string>() + " " + request["path"].get<std::string>();
            // The first matching prefix wins, so a specific one must stand before a general one.
            // With "PUT /v1/groups/" listed first, the full member path would never be reported.
            for (const std::string& prefix : watched) {
                if (line.rfind(prefix, 0) == 0) {
                    seen.push_back(prefix);
                    // Ends the search so that a request adds at most one entry, even when it
                    // matches several prefixes.
                    break;
                }
            }
        }
        return seen;
    }

    // Keeps the order of the list, so comparing the result checks order and count as well as the
    // ids.
    static std::vector<std::string> ids_of(const Json& list, const char* key) {
        std::vector<std::string> ids;
        for (const Json& entry : list) {
            ids.push_back(entry[key].get<std::string>());
        }
        return ids;
    }

    // The path names C in whichever space is given, as C is the member these tests change.
    std::string member_path(const vault::IdBytes& space_id) const {
        return "/v1/spaces/" + uuid_text(space_id) + "/members/" + uuid_text(c_id());
    }
};

// Takes C from member to admin, back to member, to admin, to owner and to member again, then tries
// admin without a proof. Admins and owners hold the space key and plain members do not, so only a
// step across that line has to move a key.
TEST_F(MemberChangesTest, ARoleAcrossTheKeyLineMovesTheSpaceKey) {
    const vault::IdBytes id = make_space();
    join(c_, id);
    // One proof is made here and used for the later raises too, so it has to outlast a single
    // call.
    const SharedProof checked = proof();
    ASSERT_TRUE(checked);
    const std::string a_text = uuid_text(a_.signed_in->account.id);

    // Member to admin: re-authenticated, then the key at the current epoch. An expired session
    // on the PUT repeats both with the same proof.
    server_->clear_requests();
    // Only the first PUT gets the 401. The call then starts over with the re-authentication, which
    // gives two of those and two PUTs.
    server_->script("PUT", member_path(id),
                    Json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    auto raised = run(*a_.local, [&] {
        return set_member_role(on(*a_.local), id, c_id(), vault::SpaceRole::Admin, checked);
    });
    ASSERT_TRUE(raised) << raised.error().debug();
    EXPECT_EQ(requests_to("POST", "/v1/auth/reauth").size(), 2u);
    auto puts = requests_to("PUT", member_path(id));
    ASSERT_EQ(puts.size(), 2u);
    // The second PUT is the one the server accepted, so its body is the one that took effect.
    Json body = body_of(puts[1]);
    EXPECT_EQ(body["role"], "admin");
    EXPECT_EQ(body["key"]["keyEpoch"], 1);
    // Role and key are the only entries. Adding a holder hands over the current key and needs no
    // rotation.
    EXPECT_EQ(body.size(), 2u);
    // C's ring has the key only after this round has fetched the new grant.
    sync_round(*c_.local);
    const auto c_key = ring_space_key(*c_.local, id);
    const auto a_key = ring_space_key(*a_.local, id);
    ASSERT_TRUE(c_key && a_key);
    // Compares all 32 bytes: C must have the very key A uses, not just one with the same epoch.
    EXPECT_EQ(std::vector<std::uint8_t>(c_key->key.data(), c_key->key.data() + 32),
              std::vector<std::uint8_t>(a_key->key.data(), a_key->key.data() + 32));

    // Back to member: the space's next key for the other holders, none for C.
    server_->clear_requests();
    // No proof is passed, and the empty re-authentication list below shows that lowering a role
    // does not ask for one.
    auto lowered = run(*a_.local, [&] {
        return set_member_role(on(*a_.local), id, c_id(), vault::SpaceRole::Member);
    });
    ASSERT_TRUE(lowered) << lowered.error().debug();
    EXPECT_TRUE(requests_to("POST", "/v1/auth/reauth").empty());
    puts = requests_to("PUT", member_path(id));
    ASSERT_EQ(puts.size(), 1u);
    body = body_of(puts[0]);
    EXPECT_EQ(body["role"], "member");
    // The key was at epoch 1, so its replacement is 2. C still knows the old key, and only a new
    // one shuts C out of what comes later.
    EXPECT_EQ(body["rotation"]["keyEpoch"], 2);
    // A is the only admin left to receive the new key, and C must not be in this list.
    EXPECT_EQ(ids_of(body["rotation"]["admins"], "userId"), std::vector<std::string>{a_text});
    sync_round(*c_.local);
    EXPECT_FALSE(ring_space_key(*c_.local, id));
    // The rotation names A's account alone, yet B has to open epoch 2 as well, since it works from
    // the same account.
    sync_round(*b_);
    const auto b_key = ring_space_key(*b_, id);
    ASSERT_TRUE(b_key);
    EXPECT_EQ(b_key->epoch, 2u);

    // Admin to owner carries no key: both hold it already.
    ASSERT_TRUE(run(*a_.local, [&] {
        // Puts C back above the key line, so that the next change, admin to owner, stays on one
        // side of it.
        return set_member_role(on(*a_.local), id, c_id(), vault::SpaceRole::Admin, checked);
    }));
    server_->clear_requests();
    auto owner = run(*a_.local, [&] {
        return set_member_role(on(*a_.local), id, c_id(), vault::SpaceRole::Owner, checked);
    });
    ASSERT_TRUE(owner) << owner.error().debug();
    puts = requests_to("PUT", member_path(id));
    ASSERT_EQ(puts.size(), 1u);
    // The whole body is compared, so a key or a rotation sent along by mistake would fail here.
    EXPECT_EQ(puts[0]["body"], R"({"role":"owner"})");

    // Making an admin without the password is refused once the last re-authentication is old.
    ASSERT_TRUE(run(*a_.local, [&] {
        // C must be a plain member again, or the last raise would not cross the key line and would
        // not test the refusal.
        return set_member_role(on(*a_.local), id, c_id(), vault::SpaceRole::Member);
    }));
    // Moves the server's clock, so the re-authentication from the earlier raises no longer counts.
    // Without this the raise below could still pass on it.
    server_->advance_clock(3600);
    auto unproved = run(*a_.local, [&] {
        return set_member_role(on(*a_.local), id, c_id(), vault::SpaceRole::Admin);
    });
    EXPECT_EQ(unproved.error(), AccountErrorKind(AccountErrorKind::Server{"reauth_required"}));
    EXPECT_EQ(activity(id).back(), "member.role_changed");
}

// The password is checked on the device: the call fails with WrongPassword and the log stays
// completely empty, so no guess reaches the server.
TEST_F(MemberChangesTest, AWrongPasswordSendsNothing) {
    server_->clear_requests();
    auto wrong = with_unlocked_account(a_.local->accounts, a_.local->vault,
                                       vault::SecretString(std::string("not the password")))
                     .wait();
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), AccountErrorKind(AccountErrorKind::WrongPassword{}));
    EXPECT_TRUE(server_->requests().empty()) << server_->requests().dump();
}

TEST_F(MemberChangesTest, APersonTakenOutOfAGroupLacksItsNextKey) {
    const vault::IdBytes id = make_space();
    join(c_, id);
    server_->clear_requests();
    auto made = run(*a_.local, [&] {
        // C is named at creation but added by a request of its own, once the group exists.
        return new_group(on(*a_.local), id, "Design", std::optional<vault::IdBytes>(c_id()));
    });
    ASSERT_TRUE(made) << made.error().debug();
    const std::string groups = "POST /v1/spaces/" + uuid_text(id) + "/groups";
    // This exact path is listed before the general "PUT /v1/groups/" below, so adding C to some
    // other group would show up as the general prefix.
    const std::string put =
        "PUT /v1/groups/" + uuid_text(made->id) + "/members/" + uuid_text(c_id());
    // The creation, its round, the round before the adding, then the adding of the same group.
    EXPECT_EQ(sequence_of({groups, "GET /v1/sync?", put, "PUT /v1/groups/"}),
              (std::vector<std::string>{groups, "GET /v1/sync?", "GET /v1/sync?", put}));
    sync_round(*c_.local);
    // A new group starts at epoch 1, and C can open that key as a member.
    EXPECT_EQ(group_epoch(*c_.local, made->id), 1u);

    // A round that fails first sends no removal.
    server_->clear_requests();
    // The 503 hits the round that remove_from_group runs first. The new key must be wrapped for
    // the current members, so without a fresh view the call gives up before its DELETE.
    server_->script("GET", "/v1/sync",
                    Json::array({{{"status", 503}, {"body", {{"error", "unavailable"}}}}}));
    auto failed =
        run(*a_.local, [&] { return remove_from_group(on(*a_.local), made->id, c_id()); });
    ASSERT_FALSE(failed);
    EXPECT_TRUE(requests_to("DELETE", "/v1/groups/").empty());

    server_->clear_requests();
    auto removed =
        run(*a_.local, [&] { return remove_from_group(on(*a_.local), made->id, c_id()); });
    ASSERT_TRUE(removed) << removed.error().debug();
    const auto deletes = requests_to("DELETE", "/v1/groups/" + uuid_text(made->id) + "/members/");
    ASSERT_EQ(deletes.size(), 1u);
    const Json body = body_of(deletes[0]);
    // The removal carries the group's next key, 1 to 2, in the same request.
    EXPECT_EQ(body["keyEpoch"], 2);
    // Only A is left to receive it. Had C been listed, the removal would have handed C the new
    // key.
    EXPECT_EQ(ids_of(body["members"], "userId"),
              std::vector<std::string>{uuid_text(a_.signed_in->account.id)});
    // B reaches epoch 2 through A's account, while C, after its own round, has no key for the
    // group at all.
    sync_round(*b_);
    EXPECT_EQ(group_epoch(*b_, made->id), 2u);
    sync_round(*c_.local);
    EXPECT_FALSE(group_epoch(*c_.local, made->id));
    EXPECT_EQ(activity(id).back(), "group.member_removed");

    // Someone not in the group: nothing is sent.
    server_->clear_requests();
    auto again = run(*a_.local, [&] { return remove_from_group(on(*a_.local), made->id, c_id()); });
    // C has already left, so the call is refused on the device and no second rotation begins.
    EXPECT_EQ(again.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
    EXPECT_TRUE(requests_to("DELETE", "/v1/groups/").empty());
}

// As an admin in a group, C holds three keys: the space's, the Design group's and the everyone
// group's. A single DELETE has to replace them together.
TEST_F(MemberChangesTest, RemovingAnAdminReplacesEveryKeyTheyHeld) {
    const vault::IdBytes id = make_space();
    join(c_, id);
    ASSERT_TRUE(run(*a_.local, [&] {
        return set_member_role(on(*a_.local), id, c_id(), vault::SpaceRole::Admin, proof());
    }));
    auto design = run(*a_.local, [&] {
        return new_group(on(*a_.local), id, "Design", std::optional<vault::IdBytes>(c_id()));
    });
    ASSERT_TRUE(design) << design.error().debug();
    // The everyone group comes with the space and was not created by this test, so its id has to
    // be asked for.
    const auto detail = run(*a_.local, [&] { return fetch_space_call(on(*a_.local), id); });
    ASSERT_TRUE(detail && detail->everyone);
    const vault::IdBytes everyone = detail->everyone->id;
    sync_round(*c_.local);
    // Shows that C really holds these keys before the removal. Otherwise their absence afterwards
    // would prove nothing.
    ASSERT_TRUE(ring_space_key(*c_.local, id));
    ASSERT_EQ(group_epoch(*c_.local, everyone), 1u);

    server_->clear_requests();
    auto removed = run(*a_.local, [&] { return remove_person(on(*a_.local), id, c_id(), true); });
    ASSERT_TRUE(removed) << removed.error().debug();
    EXPECT_EQ(*removed, (RemovedPerson{false, 0, false}));
    // With true as the last argument, the removal does not ask the server for C's items.
    EXPECT_TRUE(requests_to("GET", member_path(id) + "/items").empty());
    const auto deletes = requests_to("DELETE", member_path(id));
    ASSERT_EQ(deletes.size(), 1u);
    const Json body = body_of(deletes[0]);
    // nlohmann's default object keeps its keys sorted, so the collected names can be compared with
    // a fixed list, which also rules out extra entries.
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"groupRotations", "spaceRotation"}));
    // Both groups must be there, Design first and everyone second, because the comparison includes
    // the order.
    EXPECT_EQ(ids_of(body["groupRotations"], "groupId"),
              (std::vector<std::string>{uuid_text(design->id), uuid_text(everyone)}));
    // In both groups the key goes from epoch 1 to 2 and is wrapped for A alone, as C was the only
    // other member.
    for (const Json& rotation : body["groupRotations"]) {
        EXPECT_EQ(rotation["keyEpoch"], 2);
        EXPECT_EQ(ids_of(rotation["members"], "userId"),
                  std::vector<std::string>{uuid_text(a_.signed_in->account.id)});
    }
    // C was an admin, so the space key moves from 1 to 2 as well. A plain member's removal, in the
    // next test, leaves it out.
    EXPECT_EQ(body["spaceRotation"]["keyEpoch"], 2);
    EXPECT_EQ(ids_of(body["spaceRotation"]["admins"], "userId"),
              std::vector<std::string>{uuid_text(a_.signed_in->account.id)});
    EXPECT_TRUE(body["spaceRotation"]["groups"].empty()) << "both groups carry their own grant";

    sync_round(*c_.local);
    // After this round C has neither the entry for the space nor any of the keys checked here.
    EXPECT_FALSE(entry_of(*c_.local, id));
    EXPECT_FALSE(ring_space_key(*c_.local, id));
    EXPECT_FALSE(group_epoch(*c_.local, design->id));
    sync_round(*b_);
    const auto b_key = ring_space_key(*b_, id);
    ASSERT_TRUE(b_key);
    // B must open the new epoch of all three keys, which shows that the rotations reached A's
    // account intact.
    EXPECT_EQ(b_key->epoch, 2u);
    EXPECT_EQ(group_epoch(*b_, design->id), 2u);
    EXPECT_EQ(group_epoch(*b_, everyone), 2u);
    EXPECT_EQ(activity(id).back(), "member.removed");
}

TEST_F(MemberChangesTest, RemovingAPlainMemberOfNoGroupSendsNoRotation) {
    const vault::IdBytes id = make_space();
    // With confirmation asked, C joins without the everyone key.
    ASSERT_TRUE(run(*a_.local, [&] {
        return update_space_rules(on(*a_.local), id, PoliciesJson{true, false, false});
    }));
    // The rule has to be set before C joins. In the test above, where it is not set, C does open
    // the everyone key at epoch 1.
    join(c_, id);

    // Someone who is not a member: read, then refused with nothing sent.
    server_->clear_requests();
    // A freshly made id belongs to nobody in the space, so the membership check fails before any
    // DELETE is built.
    auto stranger = run(
        *a_.local, [&] { return remove_member(on(*a_.local), id, vault::new_item_id().bytes()); });
    EXPECT_EQ(stranger.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
    EXPECT_TRUE(requests_to("DELETE", "/v1/spaces/").empty());

    server_->clear_requests();
    auto removed = run(*a_.local, [&] { return remove_person(on(*a_.local), id, c_id(), false); });
    ASSERT_TRUE(removed) << removed.error().debug();
    EXPECT_EQ(*removed, (RemovedPerson{true, 0, false}));
    const auto deletes = requests_to("DELETE", member_path(id));
    ASSERT_EQ(deletes.size(), 1u);
    // C held neither a group key nor the space key, so the list of group rotations is empty and
    // "spaceRotation" is missing altogether.
    EXPECT_EQ(deletes[0]["body"], R"({"groupRotations":[]})");
    sync_round(*c_.local);
    EXPECT_FALSE(entry_of(*c_.local, id));
}

// C saves an item into the space, then leaves it or is removed: C's device keeps neither the
// item nor its server copy with the wrapped key, while A's device still opens it.
TEST_F(MemberChangesTest, LeavingOrRemovalTakesTheSpaceItemsOffTheDevice) {
    for (const bool removal : {false, true}) {
        SCOPED_TRACE(removal ? "removed by A" : "left");
        // Each pass makes its own space, because C is no longer in the previous one when the
        // second pass begins.
        const vault::IdBytes id = make_space();
        join(c_, id);
        const vault::Item item = vault::testing::note_item("in the space");
        {
            // The block releases C's vault before the rounds below need it.
            auto guard = hold(*c_.local);
            ASSERT_TRUE(vault::save_new_item_to_space(guard.store(), {item}, id));
        }
        // C goes first because its round uploads the item. In the other order A would find nothing
        // to fetch.
        sync_round(*c_.local);
        sync_round(*a_.local);
        // Both devices open the item at this point, so the later difference between them comes
        // from C's departure.
        ASSERT_TRUE(opened_level(*c_.local, item.id));
        ASSERT_TRUE(opened_level(*a_.local, item.id));

        if (removal) {
            auto removed =
                run(*a_.local, [&] { return remove_person(on(*a_.local), id, c_id(), false); });
            ASSERT_TRUE(removed) << removed.error().debug();
            // A made the change, so C learns of it only through a round. After leaving by itself,
            // C must already be clean without another round here.
            sync_round(*c_.local);
        } else {
            auto left = run(*c_.local, [&] { return leave_space(on(*c_.local), id); });
            ASSERT_TRUE(left) << left.error().debug();
        }
        {
            auto guard = hold(*c_.local);
            // The item itself can no longer be read, while the server row below is a successful
            // read that finds nothing. That tells a removed row from a broken store.
            EXPECT_FALSE(vault::read_item(guard.store(), item.id));
            auto row = vault::read_server_item(guard.store(), item.id);
            ASSERT_TRUE(row);
            EXPECT_FALSE(row->has_value());
        }
        EXPECT_FALSE(entry_of(*c_.local, id));
        // A syncs again first, so a deletion spread by C's cleanup would show up here as an item A
        // can no longer open.
        sync_round(*a_.local);
        EXPECT_TRUE(opened_level(*a_.local, item.id));
    }
}

// C never joins this space and reaches one item only through a direct grant, so there is no
// membership to end, only the grant.
TEST_F(MemberChangesTest, AnOutsidePersonLosesTheSpaceItemsGivenToThem) {
    const vault::IdBytes id = make_space();
    // An item of the space given straight to C, who is no member.
    const vault::ItemId item_id = vault::new_item_id();
    const vault::Bytes ciphertext(40, 1);
    const vault::IdBytes a_id = a_.signed_in->account.id;
    // Signs the same ciphertext, item id, author and owner that go into the row below. The owner
    // is of kind Org in the signed statement and has the type "space" in the JSON.
    const vault::Signature version_signature = vault::sign_item_version(
        {ciphertext, item_id, 1, 1, a_id, {vault::OwnerRef::Kind::Org, id}},
        a_.signed_in->keyset.signing_key);
    // Puts the row straight on the server, without passing through a device. The grant names C as
    // a user, which makes C an outside person of the space.
    server_->place_item(
        {{"item",
          {{"id", item_id.to_string()},
           {"owner", {{"type", "space"}, {"id", uuid_text(id)}}},
           {"version", 1},
           {"keyEpoch", 1},
           {"ciphertext", vault::encode_base64url(ciphertext)},
           {"authorId", uuid_text(a_id)},
           {"signature", vault::encode_base64url(version_signature)},
           {"updatedAt", "2026-01-01T00:00:00Z"}}},
         {"grants", Json::array({{{"granteeType", "user"},
                                  {"granteeId", uuid_text(c_id())},
                                  {"permission", "view"},
                                  {"itemKeyEpoch", 1},
                                  {"granteeKeyEpoch", 1},
                                  {"wrappedKey", vault::encode_base64url(vault::Bytes(80, 3))},
                                  {"grantedBy", uuid_text(a_id)},
                                  {"signature", vault::encode_base64url(vault::Bytes(64, 4))}}})},
         {"versions", Json::array()}});
    auto outside = run(*a_.local, [&] { return fetch_outside_people(on(*a_.local), id); });
    ASSERT_TRUE(outside) << outside.error().debug();
    // A itself is the author and a member, so the list must hold C alone.
    ASSERT_EQ(outside->size(), 1u);
    EXPECT_EQ(outside->front().user_id, c_id());

    auto removed = run(*a_.local, [&] { return remove_outside_person(on(*a_.local), id, c_id()); });
    ASSERT_TRUE(removed) << removed.error().debug();
    // Asks the server again instead of trusting the call's own result, so the empty list shows
    // that the grant is really gone there.
    outside = run(*a_.local, [&] { return fetch_outside_people(on(*a_.local), id); });
    ASSERT_TRUE(outside);
    EXPECT_TRUE(outside->empty());
    EXPECT_EQ(activity(id).back(), "outside.removed");
}

}  // namespace
}  // namespace vorlamen::sync::testing
