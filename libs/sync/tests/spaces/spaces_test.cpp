/*
 * Runs the space code of account A against a test server: reading members and people outside the
 * space, granting space and group keys, and rotating them. Each test builds space_ and seeds it on
 * the server, calls the code through A's signed-in session, then looks at the result, at the
 * recorded requests and at the grants the server now stores. Key checks open a stored grant with
 * the receiver's own secret and compare the raw bytes. A's vault carries state between calls,
 * above all the identities it has remembered, so the order of fetches and key changes decides many
 * outcomes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/testing/fake_random.h"
#include "sync/engine/sync_round.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/spaces/account_reads.h"
#include "sync/spaces/everyone_group.h"
#include "sync/spaces/space_grants.h"
#include "sync/spaces/space_rotation.h"
#include "sync/spaces/spaces.h"
#include "sync/spaces/sync_task.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync::testing {
namespace {

using Json = nlohmann::json;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The person's id must be a valid UUID. It is wrapped as an ordered_json string because that is
// the type the reader is given, while the test server hands out plain json.
vault::IdBytes id_of(const Json& person) {
    auto id = read_uuid_value(nlohmann::ordered_json(person["id"].get<std::string>()));
    EXPECT_TRUE(id);
    return *id;
}

// Space S, owned by C with A as an admin, seeded on the dev server.
class SpacesTest : public TwoDeviceTest {
  protected:
    void SetUp() override {
        TwoDeviceTest::SetUp();
        // An ASSERT in the base set-up only leaves that function, so this check keeps the code
        // below from using accounts that were never signed in.
        if (HasFatalFailure()) {
            return;
        }
        // This is only a public key made of fixed bytes, with no secret beside it. It does for
        // tests that read S; tests that open or hand on its key call own_space, which puts a real
        // pair in place.
        space_key_.fill(9);
        // The signature is over the space id, epoch 2 and the key, so the record below has to
        // carry these same three values.
        const vault::Signature signature =
            vault::sign_statement(c_.signed_in->keyset.signing_key,
                                  vault::org_public_key_transcript(space_id_, 2, space_key_));
        // The record stays a member so that a test can alter it, for instance its policies, before
        // seeding it.
        space_ = {{"id", uuid_text(space_id_)},
                  {"name", "Family"},
                  {"plan", "family"},
                  {"keyEpoch", 2},
                  {"publicKey", vault::encode_base64url(space_key_)},
                  {"publicKeySignature", vault::encode_base64url(signature)},
                  {"signedBy", uuid_text(c_id())}};
    }

    const vault::IdBytes& a_id() const { return a_.signed_in->account.id; }
    const vault::IdBytes& c_id() const { return c_.signed_in->account.id; }

    static Json member(const vault::IdBytes& id, std::string_view role, bool confirmed = true) {
        return {{"id", uuid_text(id)}, {"role", role}, {"confirmed", confirmed}};
    }

    void seed(Json members, Json extra = Json::object()) {
        Json body = {{"space", space_}, {"members", std::move(members)}};
        // The keys in `extra`, such as "groups" or "everyone", are added at the top level beside
        // the space and its members. The body copies space_ as it is now, so later changes to
        // space_ reach the server only with another seed.
        body.update(extra);
        server_->seed_space(body);
    }

    // A owns S with a real key pair and holds its own grant in the vault's circle cache, with
    // `groups` cached beside it; gives A's member record for the server.
    Json own_space(const std::vector<GroupJson>& groups = {}) {
        // A owns S with a real key pair, and holds its own grant in the vault's circle cache.
        const vault::Keyset& a_keys = a_.signed_in->keyset;
        const std::uint64_t a_epoch = a_.signed_in->account.identity_epoch;
        // The secret is 32 bytes of 0x42 at epoch 2. Tests compare opened grants with these bytes,
        // and the epoch matches the one SetUp wrote into space_.
        vault::EpochKey secret{vault::SecretBytes(std::vector<std::uint8_t>(32, 0x42)), 2};
        const vault::PublicKey public_key =
            vault::x25519_public_key(vault::KeyView(secret.key.data(), 32));
        // A signs the new public key itself, in place of C's signature from SetUp, which covers a
        // different key.
        const vault::Signature key_signature = vault::sign_statement(
            a_keys.signing_key, vault::org_public_key_transcript(space_id_, 2, public_key));
        // A's own grant is the space secret wrapped to A's encryption key. The wrap names the
        // space, the holder and the holder's identity epoch, and the signature that follows covers
        // those values along with the wrap.
        const auto own_wrapped = vault::wrap_org_key(
            secret, space_id_, a_id(), a_epoch,
            vault::x25519_public_key(vault::KeyView(a_keys.encryption_secret.data(), 32)));
        EXPECT_TRUE(own_wrapped);
        const vault::Signature own_signature = vault::sign_statement(
            a_keys.signing_key,
            vault::org_key_grant_transcript(space_id_, 2, a_id(), a_epoch, *own_wrapped, a_id()));
        const KeyWrapJson own_grant{2, a_epoch, own_wrapped->to_blob(), a_id(),
                                    vault::Bytes(own_signature.begin(), own_signature.end())};
        // This is the copy that A's key ring works from. It must agree with the server record on
        // the key, the epoch and the signer.
        SpaceJson cached;
        cached.id = space_id_;
        cached.name = "Family";
        cached.role = "owner";
        cached.key_epoch = 2;
        cached.public_key.assign(public_key.begin(), public_key.end());
        cached.public_key_signature.assign(key_signature.begin(), key_signature.end());
        cached.signed_by = a_id();
        cached.key = own_grant;
        {
            // The guard lives in its own block, so the vault is unlocked again before any later
            // call needs it.
            auto guard = a_.local->vault->lock();
            EXPECT_TRUE(guard);
            EXPECT_TRUE(store_circles(guard->store(), {cached}, groups));
        }
        // The server record is changed to match the cache, which is why own_space has to run
        // before seed.
        space_["publicKey"] = vault::encode_base64url(public_key);
        space_["publicKeySignature"] = vault::encode_base64url(key_signature);
        space_["signedBy"] = uuid_text(a_id());
        // Kept so that a test can sign the same public key for another space id.
        space_public_ = public_key;
        Json a_member = member(a_id(), "owner");
        // The grant goes through text to become the Json type used in this file.
        a_member["key"] = Json::parse(key_wrap_json_value(own_grant).dump());
        return a_member;
    }

    // `call(client, token)` on A's run time through `authorized`.
    template <class Call>
    auto as_a(Call call) {
        // The call returns a ClientError on failure, and authorized turns it into an
        // AccountErrorKind. Waiting for the result here keeps the captured references alive for
        // the whole call.
        return run_on_api_runtime(a_.local->accounts,
                                  [&] {
                                      return authorized(
                                          a(), [&](ApiClient client, const ServerSession& session) {
                                              // The token is lent as a view of the session, so a
                                              // call must not keep it after returning.
                                              return call(client, session.token.view());
                                          });
                                  })
            .wait();
    }

    std::expected<SpaceDetail, AccountErrorKind> fetch() {
        // A fetch also writes to A's vault: it remembers the identities of the members it sees.
        // Some tests call it for that effect alone.
        return as_a([&](const ApiClient& client, std::string_view token) {
            return fetch_space(client, token, *a_.local->vault, space_id_);
        });
    }

    bool has_contact(const vault::IdBytes& id) {
        auto guard = a_.local->vault->lock();
        EXPECT_TRUE(guard);
        // The result holds an optional: an unknown person is a successful read without a value,
        // not an error.
        auto contact = vault::read_contact(guard->store(), id);
        EXPECT_TRUE(contact);
        return contact->has_value();
    }

    // A new id for each test. It is also put into the e-mail addresses of invented people, which
    // keeps the addresses of different tests apart.
    vault::IdBytes space_id_ = vault::new_item_id().bytes();
    vault::PublicKey space_key_{};
    vault::PublicKey space_public_{};
    Json space_;
};

TEST_F(SpacesTest, FetchLeavesOutForgedMembersAndMarksChangedOnes) {
    const Json forged = server_->make_person("forged-" + uuid_text(space_id_) + "@example.test");
    const Json changing =
        server_->make_person("changing-" + uuid_text(space_id_) + "@example.test");
    const vault::IdBytes group_id = vault::new_item_id().bytes();
    // Each list holds one good and one bad entry: C's group role "Manager" and the first
    // invitation's role "Admin" are not exact names, so only A and the invitation to y should be
    // left.
    const Json extra = {
        {"groups",
         Json::array(
             {{{"id", uuid_text(group_id)},
               {"name", "Parents"},
               {"keyEpoch", 7},
               {"rotationPending", false},
               {"members",
                Json::array(
                    {{{"userId", uuid_text(a_id())}, {"role", "manager"}, {"current", true}},
                     {{"userId", uuid_text(c_id())}, {"role", "Manager"}, {"current", true}}})}}})},
        {"invitations", Json::array({{{"id", uuid_text(vault::new_item_id().bytes())},
                                      {"email", "x@example.test"},
                                      {"role", "Admin"},
                                      {"expiresAt", "2030-01-01T00:00:00Z"}},
                                     {{"id", uuid_text(vault::new_item_id().bytes())},
                                      {"email", "y@example.test"},
                                      {"role", "member"},
                                      {"expiresAt", "2030-01-02T00:00:00Z"}}})}};
    seed(Json::array({member(c_id(), "owner"), member(a_id(), "admin"),
                      member(id_of(forged), "member", false), member(id_of(changing), "member")}),
         extra);
    // The forgery comes after seeding, so this person is a listed member whose identity does not
    // verify.
    server_->forge_identity(forged["id"].get<std::string>(), true);

    auto first = fetch();
    ASSERT_TRUE(first) << first.error().debug();
    EXPECT_EQ(first->space.role, vault::SpaceRole::Admin);
    EXPECT_TRUE(first->space.family);
    EXPECT_EQ(first->space.key_epoch, 2u);
    // Of the four seeded members only the forged one is missing, and the others keep their order:
    // C, A, then the one whose keys will change.
    ASSERT_EQ(first->members.size(), 3u);
    EXPECT_EQ(first->members[0].user_id, c_id());
    EXPECT_EQ(first->members[0].role, vault::SpaceRole::Owner);
    EXPECT_EQ(first->members[1].user_id, a_id());
    EXPECT_FALSE(first->members[1].identity_changed);
    EXPECT_EQ(first->members[2].user_id, id_of(changing));
    EXPECT_FALSE(first->members[2].identity_changed);
    // A's own identity is not stored as a contact, although A is in the member list.
    EXPECT_FALSE(has_contact(a_id()));
    ASSERT_EQ(first->groups.size(), 1u);
    EXPECT_EQ(first->groups[0].members.size(), 1u);
    EXPECT_FALSE(first->everyone);
    ASSERT_EQ(first->invitations.size(), 1u);
    EXPECT_EQ(first->invitations[0].email, "y@example.test");

    // New keys after A first trusted them: marked on this and every later fetch.
    (void)server_->change_person(changing["id"].get<std::string>(), {{"keys", "new"}});
    // The second pass matters: if a fetch took over the new keys as trusted, the mark would show
    // once and then be gone.
    for (int fetch_number = 0; fetch_number < 2; ++fetch_number) {
        auto again = fetch();
        ASSERT_TRUE(again) << again.error().debug();
        ASSERT_EQ(again->members.size(), 3u);
        EXPECT_TRUE(again->members[2].identity_changed);
        EXPECT_FALSE(again->members[1].identity_changed);
    }
}

TEST_F(SpacesTest, AnUnknownMemberRoleFailsTheFetchButKeepsWhoWasRemembered) {
    const Json before = server_->make_person("before-" + uuid_text(space_id_) + "@example.test");
    // The member with the unknown role comes last and fails the whole fetch, unlike the forged
    // member in the test above, who is only left out.
    seed(Json::array(
        {member(c_id(), "owner"), member(a_id(), "admin"), member(id_of(before), "Admin")}));
    auto fetched = fetch();
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
    // Both contacts exist although the fetch failed, so identities are remembered before an
    // unknown role ends the read. This includes the person whose role was bad.
    EXPECT_TRUE(has_contact(c_id()));
    EXPECT_TRUE(has_contact(id_of(before)));
}

TEST_F(SpacesTest, FailedAnswersPassThrough) {
    seed(Json::array({member(c_id(), "owner"), member(a_id(), "admin")}));
    const std::string path = "/" + space_path(space_id_);
    // The answers are used in order: the first fetch gets a 204 without a body and the second a
    // 500 with empty text. The empty 500 names no error code, so it is reported as "unknown".
    server_->script("GET", path, Json::array({{{"status", 204}}, {{"status", 500}, {"text", ""}}}));
    auto empty = fetch();
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
    auto failed = as_a([&](const ApiClient& client, std::string_view token) {
        return fetch_space(client, token, *a_.local->vault, space_id_);
    });
    EXPECT_EQ(failed.error(), AccountErrorKind(AccountErrorKind::Server{"unknown"}));

    // The client error itself, before the account layer maps it.
    const vault::IdBytes unknown = vault::new_item_id().bytes();
    // The error is returned as the success value, because authorized would otherwise turn it into
    // the account layer's form and the status 404 could no longer be checked. A fetch that
    // unexpectedly succeeds becomes the failure instead.
    auto missing = as_a([&](const ApiClient& client,
                            std::string_view token) -> std::expected<ClientError, ClientError> {
        auto read = fetch_space(client, token, *a_.local->vault, unknown);
        if (read) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        return read.error();
    });
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, ClientError(ClientError::Api{404, "not_found"}));
}

TEST_F(SpacesTest, OutsidePeopleKeepKnownPermissionsOnly) {
    const Json holder = server_->make_person("holder-" + uuid_text(space_id_) + "@example.test");
    const Json forged =
        server_->make_person("forged-out-" + uuid_text(space_id_) + "@example.test");
    seed(Json::array({member(c_id(), "owner"), member(a_id(), "admin")}));
    // The ciphertext, wrapped keys and signatures of these items are filler bytes; the expected
    // listing rests on the people and permissions alone.
    const auto place = [&](const vault::IdBytes& item_id, const Json& grants) {
        server_->place_item({{"item",
                              {{"id", uuid_text(item_id)},
                               {"owner", {{"type", "space"}, {"id", uuid_text(space_id_)}}},
                               {"version", 1},
                               {"keyEpoch", 1},
                               {"ciphertext", vault::encode_base64url(vault::Bytes(40, 1))},
                               {"authorId", uuid_text(c_id())},
                               {"signature", vault::encode_base64url(vault::Bytes(64, 2))},
                               {"updatedAt", "2030-01-01T00:00:00Z"}}},
                             {"grants", grants}});
    };
    const auto grant = [&](const Json& person, std::string_view permission) {
        return Json{{"granteeType", "user"},
                    {"granteeId", person["id"]},
                    {"permission", permission},
                    {"itemKeyEpoch", 1},
                    {"granteeKeyEpoch", 1},
                    {"wrappedKey", vault::encode_base64url(vault::Bytes(80, 3))},
                    {"grantedBy", uuid_text(c_id())},
                    {"signature", vault::encode_base64url(vault::Bytes(64, 4))}};
    };
    const vault::IdBytes filled = vault::new_item_id().bytes();
    // Three grants on one item: the holder's is kept, the forged person's is dropped, and A is a
    // member of S, so not outside it.
    place(filled, Json::array({grant(holder, "fill"), grant(forged, "view"),
                               grant({{"id", uuid_text(a_id())}}, "manage")}));
    // The same holder has "Edit" on a second item. That unknown permission drops this one grant
    // without failing the read or removing the holder.
    place(vault::new_item_id().bytes(), Json::array({grant(holder, "Edit")}));
    server_->forge_identity(forged["id"].get<std::string>(), true);

    auto people = as_a([&](const ApiClient& client, std::string_view token) {
        return fetch_outside_people(client, token, *a_.local->vault, space_id_);
    });
    ASSERT_TRUE(people) << people.error().debug();
    ASSERT_EQ(people->size(), 1u);
    // Only the first item is listed, and its "fill" is read as View.
    EXPECT_EQ(
        people->front(),
        (OutsidePerson{holder["email"], {{filled, vault::ItemPermission::View}}, id_of(holder)}));
    EXPECT_TRUE(has_contact(id_of(holder)));

    // A plain member may not ask.
    seed(Json::array({member(c_id(), "owner"), member(a_id(), "member")}));
    auto refused = as_a([&](const ApiClient& client, std::string_view token) {
        return fetch_outside_people(client, token, *a_.local->vault, space_id_);
    });
    EXPECT_EQ(refused.error(), AccountErrorKind(AccountErrorKind::Server{"forbidden"}));
}

TEST_F(SpacesTest, TheSpaceListMapsRolesAndRefusesAnUnknownOne) {
    seed(Json::array({member(c_id(), "owner"), member(a_id(), "admin")}));
    // fetch_space_list takes the account service itself, so it is called without the authorized
    // wrapper that the space calls need.
    auto listed =
        run_on_api_runtime(a_.local->accounts, [&] { return fetch_space_list(a()); }).wait();
    ASSERT_TRUE(listed) << listed.error().debug();
    ASSERT_EQ(listed->size(), 1u);
    ASSERT_TRUE(listed->front().owner);
    EXPECT_EQ(listed->front().owner->id, c_id());
    EXPECT_EQ(listed->front().owner->email, c_.account->email);
    // The owner is compared with itself here, since its id and e-mail were already checked
    // separately; the line tests the other fields.
    EXPECT_EQ(listed->front(), (Space{space_id_, "Family", 2, listed->front().owner,
                                      vault::SpaceRole::Admin, true}));

    seed(Json::array({member(c_id(), "owner"), member(a_id(), "Admin")}));
    // The capture has to start before the call and ends when the text is fetched. The exact
    // comparison below also proves that the refusal logs one line and nothing more.
    CaptureStderr();
    auto refused =
        run_on_api_runtime(a_.local->accounts, [&] { return fetch_space_list(a()); }).wait();
    const std::string log = GetCapturedStderr();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
    EXPECT_EQ(log, "vorlamen: server error: the server sent an invalid answer\n");
}

TEST_F(SpacesTest, ThePersonReadKeepsOnlyPictures) {
    auto plain = run_on_api_runtime(a_.local->accounts, [&] { return read_person(a()); }).wait();
    ASSERT_TRUE(plain) << plain.error().debug();
    EXPECT_EQ(plain->user_id, a_id());
    EXPECT_FALSE(plain->picture);
    // With no picture on the account, the reader must not even ask for one.
    for (const auto& request : server_->requests()) {
        EXPECT_EQ(request["path"].get<std::string>().find("/avatar"), std::string::npos);
    }

    // Two pictures, so that the stored one is version 2.
    const vault::Bytes png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 7};
    // The second upload raises the stored version to 2, which the path check below expects, so a
    // reader that always asked for version 1 would be caught.
    for (int upload = 0; upload < 2; ++upload) {
        auto put = as_a([&](const ApiClient& client,
                            std::string_view token) -> std::expected<bool, ClientError> {
            auto sent = send_json(client, Method::Put, "v1/account/avatar", token,
                                  nlohmann::ordered_json{{"image", vault::encode_base64url(png)}});
            if (!sent) {
                return std::unexpected(sent.error());
            }
            return true;
        });
        ASSERT_TRUE(put) << put.error().debug();
    }
    // The uploads are cleared away so that the last recorded request belongs to read_person.
    server_->clear_requests();
    auto pictured = run_on_api_runtime(a_.local->accounts, [&] { return read_person(a()); }).wait();
    ASSERT_TRUE(pictured) << pictured.error().debug();
    EXPECT_EQ(pictured->picture, png);
    EXPECT_EQ(server_->requests().back()["path"], "/" + avatar_path(a_id(), 2));

    server_->script("GET", "/v1/users/" + uuid_text(a_id()) + "/avatar",
                    Json::array({{{"status", 200}, {"text", "not a picture"}}}));
    CaptureStderr();
    // The answer has status 200, but its bytes lack a picture signature. The person is still
    // returned, without a picture and with nothing written to the log.
    auto unpictured =
        run_on_api_runtime(a_.local->accounts, [&] { return read_person(a()); }).wait();
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_TRUE(unpictured);
    EXPECT_FALSE(unpictured->picture);
}

TEST_F(SpacesTest, ADeviceWithAnUnreadableLastSeenTimeHasNone) {
    const std::string device = uuid_text(vault::new_item_id().bytes());
    // The three entries differ only in the last-seen value; the other optional fields are null in
    // each and do not hinder the read.
    const auto entry = [&](const Json& last_seen) {
        return Json{{"id", device},      {"name", "Laptop"},        {"platform", "linux"},
                    {"createdAt", "x"},  {"lastSeenAt", last_seen}, {"osVersion", nullptr},
                    {"lastIp", nullptr}, {"lastLocation", nullptr}, {"current", false}};
    };
    server_->script(
        "GET", "/v1/devices",
        Json::array({{{"status", 200},
                      {"body",
                       {{"devices", Json::array({entry("yesterday"), entry("2030-01-01T00:00:01Z"),
                                                 entry(nullptr)})}}}}}));
    auto devices =
        run_on_api_runtime(a_.local->accounts, [&] { return read_devices(a(), "en"); }).wait();
    ASSERT_TRUE(devices) << devices.error().debug();
    ASSERT_EQ(devices->size(), 3u);
    EXPECT_EQ(devices->at(0).last_seen, std::nullopt);
    // Times are milliseconds since 1970: the start of 2030 is 1,893,456,000 seconds, one more
    // second is added, and the sum is multiplied by 1000. The unreadable and the null time give no
    // value, and neither device is dropped.
    EXPECT_EQ(devices->at(1).last_seen, 1'893'456'001'000);
    EXPECT_EQ(devices->at(2).last_seen, std::nullopt);
}

TEST_F(SpacesTest, AMemberIsGivenTheSpaceKeyItsDeviceOpens) {
    const Json a_member = own_space();
    Json c_member = member(c_id(), "admin");
    // C is a confirmed admin whose record says that the space key is still to be given.
    c_member["needsSpaceKey"] = true;
    seed(Json::array({a_member, c_member}));

    const auto grant = [&](const vault::IdBytes& space, const vault::IdBytes& person) {
        return run_on_api_runtime(a_.local->accounts,
                                  [&] {
                                      return authorized(
                                          a(), [&](ApiClient client, const ServerSession& session) {
                                              return grant_member_space_key(
                                                  client, session, *a_.local->vault, space, person);
                                          });
                                  })
            .wait();
    };
    const auto puts = [&] {
        int count = 0;
        for (const auto& request : server_->requests()) {
            // The comparison gives true or false, which adds 1 or 0 to the count.
            count += request["method"] == "PUT";
        }
        return count;
    };

    // Someone who is not a member, and a space the ring does not hold: nothing is sent.
    auto stranger = grant(space_id_, vault::new_item_id().bytes());
    EXPECT_EQ(stranger.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
    const vault::IdBytes other_space = vault::new_item_id().bytes();
    // The second space uses the same public key under another id. The signature covers the id, so
    // it is made again; otherwise the grant could fail on the signature rather than on the missing
    // key.
    space_["id"] = uuid_text(other_space);
    space_["publicKeySignature"] = vault::encode_base64url(
        vault::sign_statement(a_.signed_in->keyset.signing_key,
                              vault::org_public_key_transcript(other_space, 2, space_public_)));
    seed(Json::array({a_member, c_member}));
    // C is a member of this space too, so the refusal comes from A's ring, which holds a key for S
    // alone.
    auto unheld = grant(other_space, c_id());
    EXPECT_EQ(unheld.error(), AccountErrorKind(AccountErrorKind::Server{"forbidden"}));
    EXPECT_EQ(puts(), 0);

    server_->clear_requests();
    auto given = grant(space_id_, c_id());
    ASSERT_TRUE(given) << given.error().debug();
    ASSERT_EQ(puts(), 1);
    // The member's present role is sent along with the key, and the key carries S's epoch 2.
    const Json body = Json::parse(server_->requests().back()["body"].get<std::string>());
    EXPECT_EQ(body["role"], "admin");
    EXPECT_EQ(body["key"]["keyEpoch"], 2);

    // The server verified and stored it; C's own keys open it to S's key.
    const Json stored = server_->space_grant(uuid_text(space_id_), uuid_text(c_id()));
    EXPECT_FALSE(stored["needsSpaceKey"].get<bool>());
    auto blob = vault::decode_base64url(stored["key"]["wrappedKey"].get<std::string>());
    ASSERT_TRUE(blob);
    auto wrapped = vault::split_wrapped_key(*blob);
    ASSERT_TRUE(wrapped);
    // The space id, the epoch 2 and C's id must be those the wrap was made for, and C's identity
    // epoch is read from the stored grant. The opened bytes are the 0x42 secret from own_space.
    auto opened = vault::unwrap_org_key(
        vault::KeyView(c_.signed_in->keyset.encryption_secret.data(), 32), space_id_, 2, c_id(),
        stored["key"]["granteeKeyEpoch"].get<std::uint64_t>(), *wrapped);
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::vector<std::uint8_t>(opened->key.data(), opened->key.data() + 32),
              std::vector<std::uint8_t>(32, 0x42));
}

TEST_F(SpacesTest, TheEveryoneGroupIsFilledWithTheEligibleMembers) {
    const vault::Keyset& a_keys = a_.signed_in->keyset;
    const std::uint64_t a_epoch = a_.signed_in->account.identity_epoch;
    const vault::IdBytes group_id = vault::new_item_id().bytes();
    // The group secret is 32 bytes of 0x24, unlike the space's 0x42, so the two keys cannot be
    // mistaken for each other when a grant is opened.
    vault::EpochKey group_secret{vault::SecretBytes(std::vector<std::uint8_t>(32, 0x24)), 1};
    const vault::PublicKey group_public =
        vault::x25519_public_key(vault::KeyView(group_secret.key.data(), 32));
    // The holder is a kind together with an id. The same holder goes into the wrap and into the
    // signed statement, and a user's grant has to be opened with the User kind again.
    const vault::TeamKeyHolder a_holder{vault::TeamKeyHolder::Kind::User, a_id()};
    const auto a_wrapped = vault::wrap_team_key(
        group_secret, group_id, a_holder, a_epoch,
        vault::x25519_public_key(vault::KeyView(a_keys.encryption_secret.data(), 32)));
    ASSERT_TRUE(a_wrapped);
    const vault::Signature a_signature = vault::sign_statement(
        a_keys.signing_key,
        vault::team_key_grant_transcript(group_id, 1, a_holder, a_epoch, *a_wrapped, a_id()));
    const vault::Signature public_signature = vault::sign_statement(
        a_keys.signing_key, vault::team_public_key_transcript(group_id, 1, group_public));
    GroupJson everyone;
    everyone.id = group_id;
    everyone.space_id = space_id_;
    everyone.name = "Everyone";
    everyone.key_epoch = 1;
    everyone.public_key.assign(group_public.begin(), group_public.end());
    everyone.public_key_signature.assign(public_signature.begin(), public_signature.end());
    everyone.signed_by = a_id();
    everyone.role = "member";
    everyone.key = KeyWrapJson{1, a_epoch, a_wrapped->to_blob(), a_id(),
                               vault::Bytes(a_signature.begin(), a_signature.end())};
    // This flag marks the group as the space's everyone group. A is a plain member of it and, as
    // the owner of S, still fills it.
    everyone.system = true;
    const Json a_member = own_space({everyone});

    const Json unconfirmed = server_->make_person("d-" + uuid_text(space_id_) + "@example.test");
    const Json changed = server_->make_person("e-" + uuid_text(space_id_) + "@example.test");
    // Under this policy a member who is not confirmed gets no key, which is what shuts out the
    // third person below.
    space_["policies"] = {{"confirmMembers", true}};
    seed(Json::array({a_member, member(c_id(), "member"),
                      member(id_of(unconfirmed), "member", false),
                      member(id_of(changed), "member")}),
         {{"everyone",
           {{"id", uuid_text(group_id)},
            {"name", "Everyone"},
            {"keyEpoch", 1},
            {"rotationPending", false},
            {"members",
             Json::array(
                 {{{"userId", uuid_text(a_id())}, {"role", "member"}, {"current", true}}})}}}});
    // A has to see the fourth person's first keys before they change. Without this fetch the new
    // keys would be the first ones seen, and nothing would count as changed.
    ASSERT_TRUE(fetch());
    (void)server_->change_person(changed["id"].get<std::string>(), {{"keys", "new"}});
    server_->clear_requests();

    // The entry is built by hand instead of by a sync round; everyone_pending is what asks the
    // upkeep to fill the group.
    CircleEntries entries;
    entries.spaces.emplace_back().id = space_id_;
    entries.spaces.back().everyone_pending = true;
    // The upkeep's own result is dropped, and the test judges it by the requests it sent.
    auto walked = run_on_api_runtime(a_.local->accounts, [&] {
                      return authorized(
                          a(),
                          [&](ApiClient client,
                              const ServerSession& session) -> std::expected<bool, ClientError> {
                              (void)run_key_upkeep(client, session, *a_.local->vault, entries);
                              return true;
                          });
                  }).wait();
    ASSERT_TRUE(walked);
    std::vector<std::string> puts;
    for (const auto& request : server_->requests()) {
        if (request["method"] == "PUT") {
            puts.push_back(request["path"]);
        }
    }
    // Of the four members only C is added: A is already in the group, one person is unconfirmed
    // and one has changed keys.
    EXPECT_EQ(puts, std::vector<std::string>{"/v1/groups/" + uuid_text(group_id) + "/members/" +
                                             uuid_text(c_id())});

    // C's own keys open the group key it was given.
    const Json stored = server_->group_grant(uuid_text(group_id), uuid_text(c_id()));
    auto blob = vault::decode_base64url(stored["key"]["wrappedKey"].get<std::string>());
    ASSERT_TRUE(blob);
    auto wrapped = vault::split_wrapped_key(*blob);
    ASSERT_TRUE(wrapped);
    // The epoch 1 is that of the cached group, so adding a member hands on the present key and
    // does not start a new epoch.
    auto opened =
        vault::unwrap_team_key(vault::KeyView(c_.signed_in->keyset.encryption_secret.data(), 32),
                               group_id, 1, {vault::TeamKeyHolder::Kind::User, c_id()},
                               stored["key"]["granteeKeyEpoch"].get<std::uint64_t>(), *wrapped);
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::vector<std::uint8_t>(opened->key.data(), opened->key.data() + 32),
              std::vector<std::uint8_t>(32, 0x24));

    // A group the ring does not hold is refused before any request.
    server_->clear_requests();
    auto refused =
        run_on_api_runtime(a_.local->accounts, [&] {
            return authorized(a(), [&](ApiClient client, const ServerSession& session) {
                return set_group_member(client, session, *a_.local->vault,
                                        vault::new_item_id().bytes(), c_id(), GroupRole::Member);
            });
        }).wait();
    EXPECT_EQ(refused.error(), AccountErrorKind(AccountErrorKind::Server{"forbidden"}));
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(SpacesTest, TheEveryoneGroupIsSetUpWithEveryEligibleMember) {
    Json a_member = own_space();
    // A is unconfirmed here, yet the list checked below still includes it: the confirmation rule
    // does not shut out the account that sets the group up.
    a_member["confirmed"] = false;
    const Json unconfirmed = server_->make_person("d-" + uuid_text(space_id_) + "@example.test");
    const Json changed = server_->make_person("e-" + uuid_text(space_id_) + "@example.test");
    space_["policies"] = {{"confirmMembers", true}};
    seed(Json::array({a_member, member(c_id(), "member"),
                      member(id_of(unconfirmed), "member", false),
                      member(id_of(changed), "member")}));
    ASSERT_TRUE(fetch());
    (void)server_->change_person(changed["id"].get<std::string>(), {{"keys", "new"}});
    // This second fetch comes after the key change, so the detail handed to create_everyone_group
    // marks that member as changed.
    auto space = fetch();
    ASSERT_TRUE(space);
    // The session is taken directly and the calls run on the test's own thread, so their
    // ClientError can be checked before the account layer maps it.
    auto session = a().session();
    ASSERT_TRUE(session);
    const ApiClient client(a().api());
    const std::string path = "/" + space_path(space_id_) + "/everyone";
    server_->clear_requests();

    // A failing random source stops the set-up while the key is being made, and nothing has been
    // sent by then.
    platform::testing::FailingRandom no_random;
    auto unrandom = create_everyone_group(client, *session, *a_.local->vault, *space, no_random);
    ASSERT_FALSE(unrandom);
    EXPECT_EQ(unrandom.error(), ClientError(vault::VaultError(vault::VaultErrorKind::Random)));
    EXPECT_TRUE(server_->requests().empty());

    // Only the first POST is scripted to fail; the next one reaches the server's normal handling.
    server_->script("POST", path, Json::array({{{"status", 500}, {"text", ""}}}));
    auto failed = create_everyone_group(client, *session, *a_.local->vault, *space);
    EXPECT_EQ(failed.error(), ClientError(ClientError::Api{500, "unknown"}));
    auto made = create_everyone_group(client, *session, *a_.local->vault, *space);
    ASSERT_TRUE(made) << made.error().debug();
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 2u);
    const Json first = Json::parse(requests[0]["body"].get<std::string>());
    const Json second = Json::parse(requests[1]["body"].get<std::string>());
    // A second attempt draws a new id and a new key pair instead of reusing those of the failed
    // one, so the two requests differ in both.
    EXPECT_NE(first["id"], second["id"]);
    EXPECT_NE(first["publicKey"], second["publicKey"]);
    EXPECT_EQ(second["id"], uuid_text(*made));
    std::vector<std::string> granted;
    for (const Json& entry : second["members"]) {
        granted.push_back(entry["userId"]);
    }
    // Two of the four members are granted the key, in the order of the member list.
    EXPECT_EQ(granted, (std::vector<std::string>{uuid_text(a_id()), uuid_text(c_id())}));

    // The server took it; A's and C's grants open to one and the same group key.
    std::vector<std::vector<std::uint8_t>> keys;
    for (const auto* device : {&a_, &c_}) {
        const vault::IdBytes& id = device->signed_in->account.id;
        const Json stored = server_->group_grant(uuid_text(*made), uuid_text(id));
        auto blob = vault::decode_base64url(stored["key"]["wrappedKey"].get<std::string>());
        ASSERT_TRUE(blob);
        auto wrapped = vault::split_wrapped_key(*blob);
        ASSERT_TRUE(wrapped);
        // A new group starts at epoch 1, so both grants are opened with that epoch.
        auto opened = vault::unwrap_team_key(
            vault::KeyView(device->signed_in->keyset.encryption_secret.data(), 32), *made, 1,
            {vault::TeamKeyHolder::Kind::User, id},
            stored["key"]["granteeKeyEpoch"].get<std::uint64_t>(), *wrapped);
        ASSERT_TRUE(opened);
        keys.emplace_back(opened->key.data(), opened->key.data() + 32);
    }
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_TRUE(server_->group_grant(uuid_text(*made), unconfirmed["id"].get<std::string>())["key"]
                    .is_null());
}

// Rotations of S, owned by A with a real key pair, with items and a group A's ring holds.
class RotationTest : public SpacesTest {
  protected:
    // A group of S at `epoch` whose key (all bytes `fill`) A holds, cached beside S.
    GroupJson held_group(const vault::IdBytes& group_id, std::uint64_t epoch, std::uint8_t fill,
                         bool system = false) {
        // Does for a group what own_space does for the space: makes a key, wraps it to A and signs
        // both the grant and the public key as A. The result only reaches A's key ring when it is
        // passed to own_space.
        const vault::Keyset& a_keys = a_.signed_in->keyset;
        const std::uint64_t a_epoch = a_.signed_in->account.identity_epoch;
        vault::EpochKey secret{vault::SecretBytes(std::vector<std::uint8_t>(32, fill)), epoch};
        const vault::PublicKey public_key =
            vault::x25519_public_key(vault::KeyView(secret.key.data(), 32));
        const vault::TeamKeyHolder holder{vault::TeamKeyHolder::Kind::User, a_id()};
        const auto wrapped = vault::wrap_team_key(
            secret, group_id, holder, a_epoch,
            vault::x25519_public_key(vault::KeyView(a_keys.encryption_secret.data(), 32)));
        EXPECT_TRUE(wrapped);
        const vault::Signature grant_signature = vault::sign_statement(
            a_keys.signing_key,
            vault::team_key_grant_transcript(group_id, epoch, holder, a_epoch, *wrapped, a_id()));
        const vault::Signature key_signature = vault::sign_statement(
            a_keys.signing_key, vault::team_public_key_transcript(group_id, epoch, public_key));
        // The epoch has to be the same in the group record, the wrap and both signed statements.
        GroupJson group;
        group.id = group_id;
        group.space_id = space_id_;
        group.name = system ? "Everyone" : "Team";
        group.key_epoch = epoch;
        group.public_key.assign(public_key.begin(), public_key.end());
        group.public_key_signature.assign(key_signature.begin(), key_signature.end());
        group.signed_by = a_id();
        group.role = "manager";
        group.key = KeyWrapJson{epoch, a_epoch, wrapped->to_blob(), a_id(),
                                vault::Bytes(grant_signature.begin(), grant_signature.end())};
        group.system = system;
        return group;
    }

    static Json group_detail(const vault::IdBytes& id, std::uint64_t epoch, Json members,
                             bool rotation_pending = false) {
        // This is the server's side of a group, without any key. The tests give it the same id and
        // epoch as the group cached through held_group.
        return {{"id", uuid_text(id)},
                {"name", "Team"},
                {"keyEpoch", epoch},
                {"rotationPending", rotation_pending},
                {"members", std::move(members)}};
    }

    // Places on the server an item of S that A wrote, at version and key epoch `key_epoch`, its
    // key granted to A (by
    // A) and to S, and to `group` at "edit" when given.
    void place_space_item(const vault::ItemId& item_id, std::uint64_t key_epoch,
                          const std::optional<vault::IdBytes>& group = std::nullopt) {
        const vault::Keyset& a_keys = a_.signed_in->keyset;
        const std::uint64_t a_epoch = a_.signed_in->account.identity_epoch;
        // The item key is random, so tests compare item epochs and counts, not key bytes.
        const vault::EpochKey item_key = *vault::new_item_key(key_epoch);
        const vault::Bytes ciphertext(40, static_cast<std::uint8_t>(key_epoch));
        // A's version signature and A's own grant are real, because A's vault takes in and opens
        // this copy. Version and key epoch are both `key_epoch`, so placing the item again with a
        // higher number gives a newer version under a newer key.
        const vault::Signature version_signature =
            vault::sign_item_version({ciphertext,
                                      item_id,
                                      key_epoch,
                                      key_epoch,
                                      a_id(),
                                      {vault::OwnerRef::Kind::Org, space_id_}},
                                     a_keys.signing_key);
        const vault::OwnerRef a_owner{vault::OwnerRef::Kind::User, a_id()};
        const auto wrapped = vault::wrap_item_key(
            item_key, item_id, a_owner, a_epoch,
            vault::x25519_public_key(vault::KeyView(a_keys.encryption_secret.data(), 32)));
        ASSERT_TRUE(wrapped);
        const vault::Signature access_signature = vault::sign_item_access(
            {item_id, a_id(), key_epoch, a_epoch, *wrapped, a_owner, vault::ItemPermission::Manage},
            a_keys.signing_key);
        const auto grant = [&](const char* type, const vault::IdBytes& id, const char* permission,
                               std::uint64_t grantee_epoch, const vault::Bytes& wrapped_key,
                               const vault::Bytes& signature) {
            return Json{{"granteeType", type},
                        {"granteeId", uuid_text(id)},
                        {"permission", permission},
                        {"itemKeyEpoch", key_epoch},
                        {"granteeKeyEpoch", grantee_epoch},
                        {"wrappedKey", vault::encode_base64url(wrapped_key)},
                        {"grantedBy", uuid_text(a_id())},
                        {"signature", vault::encode_base64url(signature)}};
        };
        // The grants to the space and the group hold filler bytes and stand for the old grants
        // that a rotation replaces. Their grantee epochs, 2 and 7, are the epochs at which the
        // tests hold S and the group.
        Json grants = Json::array(
            {grant("user", a_id(), "manage", a_epoch, wrapped->to_blob(),
                   vault::Bytes(access_signature.begin(), access_signature.end())),
             grant("space", space_id_, "manage", 2, vault::Bytes(80, 3), vault::Bytes(64, 4))});
        if (group) {
            grants.push_back(
                grant("group", *group, "edit", 7, vault::Bytes(80, 5), vault::Bytes(64, 6)));
        }
        server_->place_item({{"item",
                              {{"id", item_id.to_string()},
                               {"owner", {{"type", "space"}, {"id", uuid_text(space_id_)}}},
                               {"version", key_epoch},
                               {"keyEpoch", key_epoch},
                               {"ciphertext", vault::encode_base64url(ciphertext)},
                               {"authorId", uuid_text(a_id())},
                               {"signature", vault::encode_base64url(version_signature)},
                               {"updatedAt", "2026-01-01T00:00:00Z"}}},
                             {"grants", std::move(grants)},
                             {"versions", Json::array()}});
    }

    // `run_key_upkeep` over `entries` on A's run time.
    std::expected<void, AccountErrorKind> upkeep(const CircleEntries& entries) {
        // Unlike the everyone test above, this passes on the upkeep's own result, so a test can
        // tell a stopped walk from a finished one.
        return run_on_api_runtime(
                   a_.local->accounts,
                   [&] {
                       return authorized(a(), [&](ApiClient client, const ServerSession& session) {
                           return run_key_upkeep(client, session, *a_.local->vault, entries);
                       });
                   })
            .wait();
    }

    SpaceEntry managed_entry(bool rotation_pending) const {
        // Describes S as A owns it at epoch 2. Passing false leaves the space itself alone, for
        // tests where only a group is due.
        SpaceEntry entry;
        entry.id = space_id_;
        entry.role = vault::SpaceRole::Owner;
        entry.key_epoch = 2;
        entry.can_manage_keys = true;
        entry.rotation_pending = rotation_pending;
        return entry;
    }

    // The paths of the POST requests the server saw, sign-ins left out.
    std::vector<std::string> posts() {
        std::vector<std::string> paths;
        for (const auto& request : server_->requests()) {
            // Sign-in requests may occur along the way and say nothing about rotation, so they are
            // not counted.
            if (request["method"] == "POST" &&
                !request["path"].get<std::string>().starts_with("/v1/auth/")) {
                paths.push_back(request["path"]);
            }
        }
        return paths;
    }

    // The 32-byte key `grant` (a stored KeyWrapJson value) wraps for `holder` with `secret`.
    static std::vector<std::uint8_t> open_team_grant(const Json& grant, vault::KeyView secret,
                                                     const vault::IdBytes& group_id,
                                                     const vault::TeamKeyHolder& holder) {
        auto blob = vault::decode_base64url(grant["wrappedKey"].get<std::string>());
        EXPECT_TRUE(blob);
        auto wrapped = vault::split_wrapped_key(*blob);
        EXPECT_TRUE(wrapped);
        // Both epochs are read from the grant, so the same helper works before and after a
        // rotation; the caller supplies the holder and the secret.
        auto opened =
            vault::unwrap_team_key(secret, group_id, grant["keyEpoch"].get<std::uint64_t>(), holder,
                                   grant["granteeKeyEpoch"].get<std::uint64_t>(), *wrapped);
        EXPECT_TRUE(opened);
        // An empty result makes the caller's comparison fail as well, instead of reading through a
        // value that is not there.
        if (!opened) {
            return {};
        }
        return {opened->key.data(), opened->key.data() + 32};
    }

    // After a full round of `device`, the epoch and key of S in its key ring, or none.
    std::optional<std::pair<std::uint64_t, std::vector<std::uint8_t>>> held_after_round(
        LocalDevice& device) {
        // A full round is needed because the ring is built from what the vault has cached, and the
        // round is what brings in the rotated space.
        auto round = run_on_api_runtime(device.accounts, [&] {
                         return authorized(device.service(),
                                           [&](ApiClient client, const ServerSession& session) {
                                               return engine_sync(*device.vault, client, session);
                                           });
                     }).wait();
        EXPECT_TRUE(round) << round.error().debug();
        auto guard = device.vault->lock();
        EXPECT_TRUE(guard);
        auto ring = unlock_circle_keys(*guard);
        EXPECT_TRUE(ring) << ring.error().debug();
        // A null pointer covers both a ring that would not open and a ring without a key for S.
        const vault::EpochKey* key = ring ? ring->space_key(space_id_) : nullptr;
        if (key == nullptr) {
            return std::nullopt;
        }
        // The key belongs to the ring, which ends with this function, so its bytes are copied out.
        return std::pair{key->epoch,
                         std::vector<std::uint8_t>(key->key.data(), key->key.data() + 32)};
    }

    const vault::IdBytes group_id_ = vault::new_item_id().bytes();
};

TEST_F(RotationTest, ADueSpaceIsRotatedForItsKeepersWithItsGroupsAndItems) {
    // The group is cached with a key of 0x31 bytes at epoch 7. Rotating the space must pass on
    // this very key under the new space key, not make another.
    const Json a_member = own_space({held_group(group_id_, 7, 0x31)});
    const Json plain = server_->make_person("p-" + uuid_text(space_id_) + "@example.test");
    const vault::ItemId first = vault::new_item_id();
    const vault::ItemId second = vault::new_item_id();
    // The items are only placed on the server. Their keys are at epochs 1 and 3, and A's vault has
    // neither copy yet.
    place_space_item(first, 1);
    place_space_item(second, 3);
    seed(Json::array({a_member, member(c_id(), "admin"), member(id_of(plain), "member")}),
         {{"groups", Json::array({group_detail(group_id_, 7,
                                               Json::array({{{"userId", uuid_text(a_id())},
                                                             {"role", "manager"},
                                                             {"current", true}}}))})}});
    server_->clear_requests();

    CircleEntries entries;
    entries.spaces.push_back(managed_entry(true));
    auto kept = upkeep(entries);
    ASSERT_TRUE(kept) << kept.error().debug();
    // Exactly one POST is sent: the new key, the keepers' grants and the items all travel in the
    // same request.
    EXPECT_EQ(posts(), std::vector<std::string>{"/" + space_path(space_id_) + "/rotate"});
    Json body;
    for (const auto& request : server_->requests()) {
        if (request["method"] == "POST") {
            body = Json::parse(request["body"].get<std::string>());
        }
    }
    // The space was at epoch 2, and a rotation moves it on by one.
    EXPECT_EQ(body["keyEpoch"], 3);
    EXPECT_EQ(body.dump().find_first_of("=+/"), std::string::npos);
    std::vector<std::string> admins;
    for (const Json& admin : body["admins"]) {
        admins.push_back(admin["userId"]);
    }
    // Owner and admin receive the new secret; the plain member is left out.
    EXPECT_EQ(admins, (std::vector<std::string>{uuid_text(a_id()), uuid_text(c_id())}));
    ASSERT_EQ(body["items"].size(), 2u);
    // This 3 is the second item's own key epoch, which only happens to equal the space's new one.
    // Rotating the space grants item keys again but leaves their epochs alone.
    EXPECT_EQ(body["items"][1]["itemKeyEpoch"], 3);

    // The items the vault lacked were fetched and stored first.
    {
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard);
        for (const vault::ItemId& id : {first, second}) {
            auto row = vault::read_server_item(guard->store(), id);
            ASSERT_TRUE(row && *row);
        }
    }

    // C opens the new space key with its own keys; it is the key of the new public key, and
    // the group's key is granted to it. The plain member holds no grant.
    const Json stored = server_->space_grant(uuid_text(space_id_), uuid_text(c_id()));
    ASSERT_FALSE(stored["key"].is_null());
    auto blob = vault::decode_base64url(stored["key"]["wrappedKey"].get<std::string>());
    ASSERT_TRUE(blob);
    auto wrapped = vault::split_wrapped_key(*blob);
    ASSERT_TRUE(wrapped);
    auto space_key = vault::unwrap_org_key(
        vault::KeyView(c_.signed_in->keyset.encryption_secret.data(), 32), space_id_, 3, c_id(),
        stored["key"]["granteeKeyEpoch"].get<std::uint64_t>(), *wrapped);
    ASSERT_TRUE(space_key);
    // Deriving the public key from the secret C opened, and comparing it with the one sent, proves
    // that the two belong together.
    const vault::PublicKey new_public =
        vault::x25519_public_key(vault::KeyView(space_key->key.data(), 32));
    EXPECT_EQ(vault::encode_base64url(new_public), body["publicKey"].get<std::string>());
    // The group's grant is now held by the space, so it is opened with the Org kind and the new
    // space secret, and it still gives the old 0x31 bytes.
    EXPECT_EQ(
        open_team_grant(server_->group_grant(uuid_text(group_id_), uuid_text(space_id_))["key"],
                        vault::KeyView(space_key->key.data(), 32), group_id_,
                        {vault::TeamKeyHolder::Kind::Org, space_id_}),
        std::vector<std::uint8_t>(32, 0x31));
    EXPECT_TRUE(server_->space_grant(uuid_text(space_id_), plain["id"].get<std::string>())["key"]
                    .is_null());

    // After their next rounds A, its second device B and C hold S at the new epoch.
    const std::vector<std::uint8_t> new_key(space_key->key.data(), space_key->key.data() + 32);
    // B is signed in to A's account and sent nothing itself, so it can only have learned of the
    // rotation from the server.
    for (LocalDevice* device : {a_.local.get(), b_.get(), c_.local.get()}) {
        const auto held = held_after_round(*device);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->first, 3u);
        EXPECT_EQ(held->second, new_key);
    }
}

TEST_F(RotationTest, AStaleItemOrAChangedKeeperSendsNoRotation) {
    const Json a_member = own_space();
    const vault::ItemId item = vault::new_item_id();
    place_space_item(item, 1);
    const Json keeper = server_->make_person("k-" + uuid_text(space_id_) + "@example.test");
    seed(Json::array({a_member, member(id_of(keeper), "admin")}));
    auto space = fetch();
    ASSERT_TRUE(space);
    std::vector<vault::IdBytes> keepers{a_id(), id_of(keeper)};
    const auto prepare = [&] {
        // Each attempt uses the space detail and keeper list from above, so only the item and the
        // keeper's keys change between them. The token is ignored because the call needs the whole
        // session.
        return as_a([&](const ApiClient& client, std::string_view) {
            auto session = a().session();
            EXPECT_TRUE(session);
            return prepare_space_rotation(client, *session, *a_.local->vault, *space, keepers);
        });
    };
    auto ready = prepare();
    ASSERT_TRUE(ready) << ready.error().debug();
    EXPECT_EQ(ready->key_epoch, 3u);

    // The item was re-keyed on the server while a local edit of it waits: it is fetched but
    // not stored, and the copy at the old epoch cannot be granted.
    place_space_item(item, 2);
    {
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard);
        // A waiting edit of the content keeps the vault from replacing its copy. The listing then
        // says epoch 2 and the stored copy epoch 1, which ends in stale_key.
        ASSERT_TRUE(vault::queue_pending_change(guard->store().conn(),
                                                vault::PendingChange::content(item)));
    }
    auto stale = prepare();
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error(), AccountErrorKind(AccountErrorKind::Server{"stale_key"}));
    server_->clear_requests();
    CircleEntries entries;
    entries.spaces.push_back(managed_entry(true));
    // The same obstacle is met through the whole upkeep: it reports the failure, and no rotation
    // is posted with one item missing.
    auto kept = upkeep(entries);
    EXPECT_FALSE(kept);
    EXPECT_TRUE(posts().empty());

    // Without the local edit the newer copy is stored; then a keeper whose keys changed fails
    // the whole rotation.
    {
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(vault::clear_pending(guard->store(), vault::PendingChange::content(item)));
    }
    // Succeeding here shows that the waiting edit was the only obstacle, and leaves the item in
    // order, so the next failure can only come from the keeper.
    ASSERT_TRUE(prepare());
    (void)server_->change_person(keeper["id"].get<std::string>(), {{"keys", "new"}});
    // A sees the keeper's new keys through this fetch, while prepare still works from the detail
    // fetched at the start.
    ASSERT_TRUE(fetch());
    auto changed = prepare();
    ASSERT_FALSE(changed);
    // The keeper is not simply dropped from the list: one changed keeper refuses the rotation for
    // them all.
    EXPECT_EQ(changed.error(), AccountErrorKind(AccountErrorKind::Server{"keys_changed"}));
}

TEST_F(RotationTest, ADueGroupIsRotatedForEveryMemberAndItsSpace) {
    const Json a_member = own_space({held_group(group_id_, 7, 0x31)});
    const vault::ItemId item = vault::new_item_id();
    place_space_item(item, 1, group_id_);
    // C is in the group but does not hold its current key. The rotation must still include C,
    // since each member gets the new key.
    const Json members =
        Json::array({{{"userId", uuid_text(a_id())}, {"role", "manager"}, {"current", true}},
                     {{"userId", uuid_text(c_id())}, {"role", "member"}, {"current", false}}});
    seed(Json::array({a_member, member(c_id(), "member")}),
         {{"groups", Json::array({group_detail(group_id_, 7, members, true)})}});
    ASSERT_TRUE(fetch());
    server_->clear_requests();

    GroupEntry due;
    due.id = group_id_;
    due.space_id = space_id_;
    due.rotation_pending = true;
    CircleEntries entries;
    // The space is not due itself, but its entry goes along and shows that A may manage its keys.
    entries.spaces.push_back(managed_entry(false));
    // An everyone group that fails is dropped; the walk goes on to the next group.
    GroupEntry lost_everyone = due;
    // A's ring holds no key for this new id, so rotating the group must fail. The system flag
    // decides whether that failure is dropped or stops the walk.
    lost_everyone.id = vault::new_item_id().bytes();
    lost_everyone.system = true;
    // The failing group comes first, since only then does the second one show whether the walk
    // went on.
    entries.groups = {lost_everyone, due};
    auto kept = upkeep(entries);
    ASSERT_TRUE(kept) << kept.error().debug();
    EXPECT_EQ(posts(), std::vector<std::string>{"/v1/groups/" + uuid_text(group_id_) + "/rotate"});
    Json body;
    for (const auto& request : server_->requests()) {
        if (request["method"] == "POST") {
            body = Json::parse(request["body"].get<std::string>());
        }
    }
    // Epoch 7 becomes 8. Both members are in the request, and so is the one item granted to the
    // group.
    EXPECT_EQ(body["keyEpoch"], 8);
    ASSERT_EQ(body["members"].size(), 2u);
    ASSERT_EQ(body["items"].size(), 1u);

    // A and C each open the new key with their own keys; the space's grant opens with S's key.
    std::vector<std::vector<std::uint8_t>> keys;
    for (const auto* device : {&a_, &c_}) {
        const vault::IdBytes& id = device->signed_in->account.id;
        keys.push_back(
            open_team_grant(server_->group_grant(uuid_text(group_id_), uuid_text(id))["key"],
                            vault::KeyView(device->signed_in->keyset.encryption_secret.data(), 32),
                            group_id_, {vault::TeamKeyHolder::Kind::User, id}));
    }
    // Equal bytes in both grants prove that the members share one new key and did not each get
    // their own.
    EXPECT_EQ(keys[0], keys[1]);
    const std::vector<std::uint8_t> space_secret(32, 0x42);
    // The space's key was not rotated, so the 0x42 secret from own_space still opens the space's
    // grant, and it gives the same key that the members hold.
    EXPECT_EQ(
        open_team_grant(server_->group_grant(uuid_text(group_id_), uuid_text(space_id_))["key"],
                        vault::KeyView(space_secret.data(), 32), group_id_,
                        {vault::TeamKeyHolder::Kind::Org, space_id_}),
        keys[0]);

    // An ordinary group that fails stops the upkeep before the next.
    server_->clear_requests();
    // The list is the same but for the system flag, so the different outcome comes from that flag
    // alone.
    GroupEntry lost = lost_everyone;
    lost.system = false;
    entries.groups = {lost, due};
    EXPECT_FALSE(upkeep(entries));
    EXPECT_TRUE(posts().empty());
}

TEST_F(RotationTest, TheSyncTaskRotatesADueSpaceAndOnlyLogsAFailedRotation) {
    const Json a_member = own_space();
    // Here the server says that the rotation is due, and the task has to find it by itself, with
    // no entries built by hand.
    space_["rotationPending"] = true;
    const Json keepers = Json::array({a_member, member(c_id(), "admin")});
    seed(keepers);
    // This goes through sync_task as a whole, so it covers the upkeep together with the round it
    // belongs to.
    const auto task = [&] {
        return run_on_api_runtime(
                   a_.local->accounts,
                   [&] {
                       return authorized(a(), [&](ApiClient client, const ServerSession& session) {
                           return sync_task(client, session, *a_.local->vault, a());
                       });
                   })
            .wait();
    };
    server_->clear_requests();
    ASSERT_TRUE(task());
    EXPECT_EQ(posts(), std::vector<std::string>{"/" + space_path(space_id_) + "/rotate"});
    auto detail = fetch();
    ASSERT_TRUE(detail);
    // Reading S back from the server shows that the rotation was accepted, not merely sent: epoch
    // 2 became 3.
    EXPECT_EQ(detail->space.key_epoch, 3u);

    // A group of S whose key the ring lacks makes the rotation fail: nothing is sent, the
    // failure is logged and the round still succeeds.
    seed(keepers, {{"groups", Json::array({group_detail(group_id_, 1, Json::array())})}});
    server_->clear_requests();
    CaptureStderr();
    auto round = task();
    const std::string logged = GetCapturedStderr();
    // The task succeeds although the rotation failed, so a key problem does not make the round
    // count as failed.
    ASSERT_TRUE(round) << round.error().debug();
    EXPECT_TRUE(posts().empty());
    // Only the start of the message is checked, which leaves the wording of the reason free to
    // change; the log text is shown if the check fails.
    EXPECT_NE(logged.find("vorlamen: rotating keys: "), std::string::npos) << logged;
}

}  // namespace
}  // namespace vorlamen::sync::testing
