/*
 * Reads a shared space, its outside people, the space list, a person and the devices from the dev
 * server, and checks which parts of an answer are kept, dropped or refused. `SetUp` builds a space
 * signed by C, `seed` puts it on the server with the members a test wants, and `as_a` runs a read
 * with A's session and waits for it. Roles and permissions are seeded as raw text, so a test can
 * send a value the client does not know. Some tests replace an answer with `script` instead, to
 * give statuses or bodies of their own choosing. Contacts remembered in A's vault are the second
 * result to watch beside the returned value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/account_reads.h"
#include "sync/spaces.h"
#include "two_device_fixture.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/statements.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync::testing {
namespace {

using Json = nlohmann::json;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The id is wrapped in an `ordered_json` because the reader is given that type, while the server
// helpers return plain `Json`, which is a different type.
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
        // A fatal failure in the base `SetUp` only returns from that function. Without this check
        // the lines below would go on to use C's sign-in even if it never happened.
        if (HasFatalFailure()) {
            return;
        }
        space_key_.fill(9);
        // The signature covers the space id, the epoch and the public key. The epoch 2 here and
        // the `keyEpoch` below must change together, and the signer must be the person named in
        // `signedBy`.
        const vault::Signature signature =
            vault::sign_statement(c_.signed_in->keyset.signing_key,
                                  vault::org_public_key_transcript(space_id_, 2, space_key_));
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

    // The role is not checked here, so "admin" and "Admin" both reach the server as written.
    static Json member(const vault::IdBytes& id, std::string_view role, bool confirmed = true) {
        return {{"id", uuid_text(id)}, {"role", role}, {"confirmed", confirmed}};
    }

    // `update` replaces whole top-level keys, so an `extra` with "members" would displace the list
    // passed first. Seeding again in the same test changes the same space, since `space_id_`
    // stays.
    void seed(Json members, Json extra = Json::object()) {
        Json body = {{"space", space_}, {"members", std::move(members)}};
        body.update(extra);
        server_->seed_space(body);
    }

    // `call(client, token)` on A's run time through `authorized`.
    template <class Call>
    auto as_a(Call call) {
        // The lambdas capture `call` by reference, which holds only because `wait` blocks until
        // the work is done. The token is a view into the session, so `call` must not keep it after
        // it returns.
        return run_on_api_runtime(a_.local->accounts,
                                  [&] {
                                      return authorized(
                                          a(), [&](ApiClient client, const ServerSession& session) {
                                              return call(client, session.token.view());
                                          });
                                  })
            .wait();
    }

    std::expected<SpaceDetail, AccountErrorKind> fetch() {
        return as_a([&](const ApiClient& client, std::string_view token) {
            return fetch_space(client, token, *a_.local->vault, space_id_);
        });
    }

    // A missing contact gives false, while a vault that cannot be locked or read fails the test.
    // The guard is released on return, so this can be called between fetches.
    bool has_contact(const vault::IdBytes& id) {
        auto guard = a_.local->vault->lock();
        EXPECT_TRUE(guard);
        auto contact = vault::read_contact(guard->store(), id);
        EXPECT_TRUE(contact);
        return contact->has_value();
    }

    // Each test gets a new fixture object and so a new id. The addresses built from it differ
    // between tests too.
    vault::IdBytes space_id_ = vault::new_item_id().bytes();
    // Any fixed bytes will do as the space's public key, as long as the seeded key and the signed
    // one are the same.
    vault::PublicKey space_key_{};
    Json space_;
};

TEST_F(SpacesTest, FetchLeavesOutForgedMembersAndMarksChangedOnes) {
    const Json forged = server_->make_person("forged-" + uuid_text(space_id_) + "@example.test");
    const Json changing =
        server_->make_person("changing-" + uuid_text(space_id_) + "@example.test");
    const vault::IdBytes group_id = vault::new_item_id().bytes();
    // Holds one unknown role of each kind, "Manager" in the group and "Admin" on an invitation.
    // Role names are case sensitive, and here an unknown one drops its own entry and leaves the
    // rest of the answer in place.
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
    // The forged person sits at index 2 of four. Once it is dropped three members remain and the
    // changing person moves from index 3 to index 2, which is where the checks below look.
    seed(Json::array({member(c_id(), "owner"), member(a_id(), "admin"),
                      member(id_of(forged), "member", false), member(id_of(changing), "member")}),
         extra);
    server_->forge_identity(forged["id"].get<std::string>(), true);

    // This fetch is also the one that remembers the members' keys. It has to come before the key
    // change, or there would be nothing to compare the new keys with.
    auto first = fetch();
    ASSERT_TRUE(first) << first.error().debug();
    EXPECT_EQ(first->space.role, vault::SpaceRole::Admin);
    EXPECT_TRUE(first->space.family);
    EXPECT_EQ(first->space.key_epoch, 2u);
    ASSERT_EQ(first->members.size(), 3u);
    EXPECT_EQ(first->members[0].user_id, c_id());
    EXPECT_EQ(first->members[0].role, vault::SpaceRole::Owner);
    EXPECT_EQ(first->members[1].user_id, a_id());
    EXPECT_FALSE(first->members[1].identity_changed);
    EXPECT_EQ(first->members[2].user_id, id_of(changing));
    EXPECT_FALSE(first->members[2].identity_changed);
    // A's own account is listed as a member but is not stored as a contact.
    EXPECT_FALSE(has_contact(a_id()));
    ASSERT_EQ(first->groups.size(), 1u);
    EXPECT_EQ(first->groups[0].members.size(), 1u);
    EXPECT_FALSE(first->everyone);
    ASSERT_EQ(first->invitations.size(), 1u);
    EXPECT_EQ(first->invitations[0].email, "y@example.test");

    // New keys after A first trusted them: marked on this and every later fetch.
    (void)server_->change_person(changing["id"].get<std::string>(), {{"keys", "new"}});
    // The second pass shows that a fetch does not take over the new keys: if the first one did,
    // the mark would be gone by now.
    for (int fetch_number = 0; fetch_number < 2; ++fetch_number) {
        auto again = fetch();
        ASSERT_TRUE(again) << again.error().debug();
        ASSERT_EQ(again->members.size(), 3u);
        EXPECT_TRUE(again->members[2].identity_changed);
        EXPECT_FALSE(again->members[1].identity_changed);
    }
}

// Unlike in groups and invitations, an unknown role in the member list refuses the whole answer.
// The people are remembered before that happens, even the one whose own role is the unknown
// "Admin", so a contact can exist after a fetch that failed.
TEST_F(SpacesTest, AnUnknownMemberRoleFailsTheFetchButKeepsWhoWasRemembered) {
    const Json before = server_->make_person("before-" + uuid_text(space_id_) + "@example.test");
    seed(Json::array(
        {member(c_id(), "owner"), member(a_id(), "admin"), member(id_of(before), "Admin")}));
    auto fetched = fetch();
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
    EXPECT_TRUE(has_contact(c_id()));
    EXPECT_TRUE(has_contact(id_of(before)));
}

TEST_F(SpacesTest, FailedAnswersPassThrough) {
    seed(Json::array({member(c_id(), "owner"), member(a_id(), "admin")}));
    const std::string path = "/" + space_path(space_id_);
    // The answers are used in order. The first fetch gets a 204 without a body, which is an
    // invalid response, and the second a 500 whose empty text carries no error code, which becomes
    // "unknown".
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
    // Success and failure are swapped: the client error is returned as the value, so `authorized`
    // hands it back unmapped. A read that succeeds is turned into an error, which makes the
    // assertion below fail.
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
    // Places an item owned by the space and written by C. The grants come as an array, so one item
    // can have several holders.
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
    // Only the "id" of `person` is used, which is why A can be passed below as an object with that
    // single key. The permission is raw text, like the roles.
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
    // Of these three grants one survives. The forged person is dropped, and A is a member of the
    // space and so not an outside person.
    place(filled, Json::array({grant(holder, "fill"), grant(forged, "view"),
                               grant({{"id", uuid_text(a_id())}}, "manage")}));
    // "Edit" is not a known permission, so this item must not appear under the holder at all. Its
    // id is not kept because no check needs it.
    place(vault::new_item_id().bytes(), Json::array({grant(holder, "Edit")}));
    server_->forge_identity(forged["id"].get<std::string>(), true);

    auto people = as_a([&](const ApiClient& client, std::string_view token) {
        return fetch_outside_people(client, token, *a_.local->vault, space_id_);
    });
    ASSERT_TRUE(people) << people.error().debug();
    ASSERT_EQ(people->size(), 1u);
    // The holder's "fill" grant is listed as `View`, and the one remaining item is `filled`.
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
    auto listed =
        run_on_api_runtime(a_.local->accounts, [&] { return fetch_space_list(a()); }).wait();
    ASSERT_TRUE(listed) << listed.error().debug();
    ASSERT_EQ(listed->size(), 1u);
    // The email is that of C, the owner, and the role is that of A, who asks. The last field is
    // true because the plan is "family".
    EXPECT_EQ(listed->front(),
              (Space{space_id_, "Family", 2, c_.account->email, vault::SpaceRole::Admin, true}));

    // One space with an unknown role refuses the whole list instead of leaving that space out.
    seed(Json::array({member(c_id(), "owner"), member(a_id(), "Admin")}));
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
    // Without a picture the client must not even ask for one, so no request up to this point may
    // have gone to an avatar path.
    for (const auto& request : server_->requests()) {
        EXPECT_EQ(request["path"].get<std::string>().find("/avatar"), std::string::npos);
    }

    // Two pictures, so that the stored one is version 2.
    const vault::Bytes png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 7};
    for (int upload = 0; upload < 2; ++upload) {
        auto put = as_a([&](const ApiClient& client,
                            std::string_view token) -> std::expected<bool, ClientError> {
            // The body of the answer is of no use here, so success becomes a plain true and only
            // the error is passed on.
            auto sent = send_json(client, Method::Put, "v1/account/avatar", token,
                                  nlohmann::ordered_json{{"image", vault::encode_base64url(png)}});
            if (!sent) {
                return std::unexpected(sent.error());
            }
            return true;
        });
        ASSERT_TRUE(put) << put.error().debug();
    }
    // Drops the uploads from the record, so that the last request checked below belongs to the
    // read.
    server_->clear_requests();
    auto pictured = run_on_api_runtime(a_.local->accounts, [&] { return read_person(a()); }).wait();
    ASSERT_TRUE(pictured) << pictured.error().debug();
    EXPECT_EQ(pictured->picture, png);
    EXPECT_EQ(server_->requests().back()["path"], "/" + avatar_path(a_id(), 2));

    // A successful status with a body that is no picture. The read still gives the person, without
    // a picture and without a line on stderr.
    server_->script("GET", "/v1/users/" + uuid_text(a_id()) + "/avatar",
                    Json::array({{{"status", 200}, {"text", "not a picture"}}}));
    CaptureStderr();
    auto unpictured =
        run_on_api_runtime(a_.local->accounts, [&] { return read_person(a()); }).wait();
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_TRUE(unpictured);
    EXPECT_FALSE(unpictured->picture);
}

TEST_F(SpacesTest, ADeviceWithAnUnreadableLastSeenTimeHasNone) {
    const std::string device = uuid_text(vault::new_item_id().bytes());
    // Takes the time as `Json` so that null can be sent as well as text. The three entries share
    // one id and still count as three devices, and "x" as `createdAt` does not fail the read.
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
    // Milliseconds since 1970: 2030-01-01T00:00:01Z is 1'893'456'001 seconds, times 1000. The
    // entries around it lose only their time and keep their place in the list.
    EXPECT_EQ(devices->at(1).last_seen, 1'893'456'001'000);
    EXPECT_EQ(devices->at(2).last_seen, std::nullopt);
}

}  // namespace
}  // namespace vorlamen::sync::testing
