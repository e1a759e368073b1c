// The people calls against the dev server: the bounded fetch of unknown people, the look-up by
// address, backup invitations and the space invitations waiting for the account.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "sync/records/identities.h"
#include "sync/records/invitations.h"
#include "sync/records/people.h"
#include "sync/testing/signed_in_fixture.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/statements.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::json;
using testing::SignedInTest;

vault::IdBytes id_of(const Json& person) {
    auto id = read_uuid_value(nlohmann::ordered_json(person["id"].get<std::string>()));
    EXPECT_TRUE(id);
    return *id;
}

// The contacts' ids in the order they were inserted.
std::vector<vault::IdBytes> contacts_in_insertion_order(vault::VaultStore& store) {
    std::vector<vault::IdBytes> ids;
    // SQLite normally gives a new row a rowid above the largest in the table, so this order shows
    // when each contact was written. Sorting by id would hide it.
    auto statement = store.conn().prepare("SELECT id FROM contacts ORDER BY rowid");
    EXPECT_TRUE(statement);
    while (true) {
        auto row = statement->step();
        EXPECT_TRUE(row);
        if (!row || !*row) {
            break;
        }
        auto blob = statement->blob(0);
        vault::IdBytes id{};
        std::copy_n(blob->begin(), id.size(), id.begin());
        ids.push_back(id);
    }
    return ids;
}

// Adds to the signed-in fixture what the tests compare: people made on the server, the contacts a
// call leaves in the vault, and the requests that reached the server.
class PeopleCallsTest : public SignedInTest {
  protected:
    // `count` new people of the server, in ascending id order.
    std::vector<Json> make_people(int count) {
        std::vector<Json> people;
        for (int i = 0; i < count; ++i) {
            people.push_back(server_->make_person("p" + std::to_string(++made_) + "@example.test"));
        }
        // The order of creation need not be the order of ids. Once sorted, people[i] is also the
        // i-th id in the set from ids_of, so a test can tell by index which person comes before
        // which.
        std::sort(people.begin(), people.end(),
                  [](const Json& a, const Json& b) { return id_of(a) < id_of(b); });
        return people;
    }

    static std::set<vault::IdBytes> ids_of(const std::vector<Json>& people) {
        std::set<vault::IdBytes> ids;
        for (const Json& person : people) {
            ids.insert(id_of(person));
        }
        return ids;
    }

    // The temporary from held() lives until the end of this expression, so the store is read while
    // it is held and let go before the caller sees the ids.
    std::vector<vault::IdBytes> contacts() { return contacts_in_insertion_order(held().store()); }

    std::vector<Json> user_requests() {
        std::vector<Json> found;
        for (const Json& request : server_->requests()) {
            if (request["path"].get<std::string>().starts_with("/v1/users/")) {
                found.push_back(request);
            }
        }
        return found;
    }

    // GoogleTest builds a new fixture object for every test, so the counter is static: the
    // numbering goes on from test to test and the numbered addresses do not repeat within a
    // process.
    static inline int made_ = 0;
};

TEST_F(PeopleCallsTest, TenUnknownPeopleAtMostSixAtOnceRecordedInIdOrder) {
    const std::vector<Json> people = make_people(10);
    Json seconds = Json::object();
    // 0.05 * (10 - i) gives 0.5 for person 0 and 0.05 for person 9, so requests sent together tend
    // to be answered in reverse. Contacts that still stand in id order show that writing follows
    // the ids, not the arrival of answers.
    for (std::size_t i = 0; i < people.size(); ++i) {
        // The later an id, the sooner its answer.
        seconds[people[i]["id"].get<std::string>()] = 0.05 * static_cast<double>(10 - i);
    }
    server_->hold("/v1/users/", seconds);
    server_->clear_requests();
    auto fetched = fetch_unknown_people(*vault_, *api_, token(), ids_of(people));
    // Lifts the delays before the assertion, because a failed ASSERT returns from the test at once
    // and would leave them set on the server.
    server_->hold("/v1/users/", Json::object());
    ASSERT_TRUE(fetched) << fetched.error().debug();

    const int highest = server_->highest_in_flight("/v1/users/");
    // Six is the limit under test. The lower bound rules out fetching one by one, which would give
    // 1 and pass the first check; it stays at 2 because the number of overlapping requests depends
    // on timing.
    EXPECT_LE(highest, 6);
    EXPECT_GE(highest, 2);
    std::vector<vault::IdBytes> expected;
    for (const Json& person : people) {
        expected.push_back(id_of(person));
    }
    EXPECT_EQ(contacts(), expected);
    auto guard = held();
    auto contact = vault::read_contact(guard.store(), expected[3]);
    ASSERT_TRUE(contact && *contact);
    EXPECT_EQ(vault::encode_base64url((*contact)->signing_public_key),
              people[3]["signingPublicKey"].get<std::string>());
    EXPECT_FALSE((*contact)->verified);
    auto pending = vault::list_pending(guard.store());
    ASSERT_TRUE(pending);
    // Ten new contacts leave one pending change for the contacts record as a whole, not one per
    // person.
    ASSERT_EQ(pending->size(), 1u);
    EXPECT_EQ(pending->front().change, vault::PendingChange::for_record("contacts"));
}

TEST_F(PeopleCallsTest, UnusableAnswersAreSkippedAndTheCallSucceeds) {
    const std::vector<Json> people = make_people(4);
    std::set<vault::IdBytes> ids = ids_of(people);
    const vault::IdBytes unknown = vault::new_item_id().bytes();  // answered 404
    ids.insert(unknown);

    auto answer_for = [&](const Json& person, Json record) {
        server_->script("GET", "/v1/users/" + person["id"].get<std::string>(),
                        Json::array({{{"body", {{"person", std::move(record)}}}}}));
    };
    Json short_key = people[0];
    // 31 bytes still make valid base64url but fall one short of a 32-byte key, so the length is
    // wrong while the text form is not.
    short_key["signingPublicKey"] = vault::encode_base64url(vault::Bytes(31, 1));
    answer_for(people[0], short_key);
    Json bad_signature = people[1];
    vault::Bytes signature =
        *vault::decode_base64url(bad_signature["identitySignature"].get<std::string>());
    // One flipped bit leaves the signature's length and encoding as they were, so it takes a check
    // of the signature itself to refuse the record.
    signature[10] ^= 1;
    bad_signature["identitySignature"] = vault::encode_base64url(signature);
    answer_for(people[1], bad_signature);
    answer_for(people[2], people[3]);  // another person's record

    auto fetched = fetch_unknown_people(*vault_, *api_, token(), ids);
    ASSERT_TRUE(fetched) << fetched.error().debug();
    EXPECT_EQ(contacts(), std::vector<vault::IdBytes>{id_of(people[3])});
    // Four people and the unknown id make five requests: an unusable answer is not asked for
    // again.
    EXPECT_EQ(user_requests().size(), 5u);
}

TEST_F(PeopleCallsTest, ABodyCutShortEndsTheWalkThere) {
    const std::vector<Json> people = make_people(5);
    server_->script("GET", "/v1/users/" + people[2]["id"].get<std::string>(),
                    Json::array({{{"body", {{"person", people[2]}}}, {"cut", 20}}}));
    auto fetched = fetch_unknown_people(*vault_, *api_, token(), ids_of(people));
    ASSERT_FALSE(fetched);
    EXPECT_TRUE(fetched.error().is<ClientError::Network>()) << fetched.error().debug();
    // people[0] and people[1] come before the broken answer in id order and stay stored. people[3]
    // and people[4] were answered too but come after it, so they are not recorded. A cut body is a
    // network failure that ends the walk, unlike an unusable record, which is passed over.
    EXPECT_EQ(contacts(), (std::vector<vault::IdBytes>{id_of(people[0]), id_of(people[1])}));
    EXPECT_EQ(user_requests().size(), 5u);  // every request was still answered
}

TEST_F(PeopleCallsTest, AStopOnTheCallersTokenEndsTheCallWithNetwork) {
    const std::vector<Json> people = make_people(3);
    Json seconds = Json::object();
    for (const Json& person : people) {
        // The answers are held far beyond the 200 ms at which the stop comes, so the call returns
        // because of the token and not because an answer arrived.
        seconds[person["id"].get<std::string>()] = 30;
    }
    server_->hold("/v1/users/", seconds);
    std::stop_source stop;
    // Declared after `stop`, the thread is destroyed and joined first, so the stop source it
    // refers to outlives it.
    std::jthread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    auto fetched = fetch_unknown_people(*vault_, *api_, token(), ids_of(people), stop.get_token());
    server_->hold("/v1/users/", Json::object());
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error(), (ClientError::Network{"the call was cancelled"}));
    EXPECT_TRUE(contacts().empty());
}

TEST_F(PeopleCallsTest, TheAccountAndKnownContactsCauseNoRequest) {
    const std::vector<Json> people = make_people(1);
    ASSERT_TRUE(fetch_unknown_people(*vault_, *api_, token(), ids_of(people)));
    server_->clear_requests();
    std::set<vault::IdBytes> known = ids_of(people);
    // The account's own id is not among the contacts, yet it must not be fetched as an unknown
    // person.
    known.insert(a_id());
    ASSERT_TRUE(fetch_unknown_people(*vault_, *api_, token(), known));
    ASSERT_TRUE(fetch_unknown_people(*vault_, *api_, token(), {}));
    EXPECT_TRUE(user_requests().empty());

    vault_->close();
    // None of these ids needs a request, yet a closed vault is reported as Closed, so a caller
    // cannot take the result for a fetch with nothing to do.
    auto closed = fetch_unknown_people(*vault_, *api_, token(), known);
    ASSERT_FALSE(closed);
    EXPECT_TRUE(closed.error().is<ClientError::Closed>());
}

Json node_lookups() {
    std::ifstream in(VORLAMEN_SYNC_TEST_DATA_DIR "/node_api_fixture.json");
    std::stringstream text;
    text << in.rdbuf();
    // `false` turns parse exceptions off. If the object has no `lookups`, operator[] yields null,
    // which the test's is_array check catches before its loop could pass over nothing.
    return Json::parse(text.str(), nullptr, false)["lookups"];
}

TEST_F(PeopleCallsTest, LookupSendsTheQueryNodesUrlSearchParamsWrites) {
    const Json lookups = node_lookups();
    ASSERT_TRUE(lookups.is_array() && !lookups.empty());
    for (const Json& row : lookups) {
        const std::string address = row["address"];
        SCOPED_TRACE(address);
        server_->clear_requests();
        auto person = lookup_person(*api_, token(), address);
        ASSERT_FALSE(person);
        EXPECT_EQ(person.error().get_if<ClientError::Api>()->status, 404);
        EXPECT_EQ(server_->requests().back()["path"], "/" + row["path"].get<std::string>());
    }

    const Json bea = server_->make_person("B\u00e9a@Example.test");
    // The letter case differs from the address made above on both sides of the @; the person is
    // still found, and the address comes back as first written.
    auto found = lookup_person(*api_, token(), "b\u00e9a@example.TEST");
    ASSERT_TRUE(found) << found.error().debug();
    EXPECT_EQ(found->id, id_of(bea));
    EXPECT_EQ(found->email, "B\u00e9a@Example.test");

    Json short_key = bea;
    short_key["signingPublicKey"] = vault::encode_base64url(vault::Bytes(31, 1));
    server_->script("GET", "/v1/users/lookup", Json::array({{{"body", {{"person", short_key}}}}}));
    // A look-up has a single answer to give, so an unusable record is an InvalidResponse here,
    // where fetch_unknown_people skips it and succeeds.
    auto refused = lookup_person(*api_, token(), "bea@example.test");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is<ClientError::InvalidResponse>());
    server_->script("GET", "/v1/users/lookup", Json::array({{{"status", 204}}}));
    EXPECT_TRUE(lookup_person(*api_, token(), "x").error().is<ClientError::InvalidResponse>());
}

TEST_F(PeopleCallsTest, BackupInvitationsAndTheirResend) {
    const vault::ItemId item_id = vault::new_item_id();
    const std::string a_text = uuid_text(a_id());
    // The account owns the item and holds a manage grant on it. That grant is why the later
    // invitation to the account's own address is refused as already shared.
    server_->place_item({{"item",
                          {{"id", item_id.to_string()},
                           {"owner", {{"type", "user"}, {"id", a_text}}},
                           {"version", 1},
                           {"keyEpoch", 1},
                           {"ciphertext", "AQID"},
                           {"authorId", a_text},
                           {"signature", vault::encode_base64url(vault::Bytes(64, 1))},
                           {"updatedAt", "2024-01-01T00:00:00Z"}}},
                         {"grants", Json::array({{{"granteeType", "user"},
                                                  {"granteeId", a_text},
                                                  {"permission", "manage"},
                                                  {"itemKeyEpoch", 1},
                                                  {"granteeKeyEpoch", 1},
                                                  {"wrappedKey", "AAAA"},
                                                  {"grantedBy", a_text},
                                                  {"signature", "AAAA"}}})}});
    auto invite = [&](const std::string& email) {
        const vault::IdBytes invitation_id = vault::new_item_id().bytes();
        // The signature covers the invitation id, the item, the address and the inviter, so the id
        // and address in the body must be the ones signed. The id is returned beside the result so
        // that a resend can name it.
        const vault::Signature signature = vault::sign_statement(
            a_keyset().signing_key,
            vault::backup_invitation_transcript(invitation_id, item_id, email, a_id()));
        return std::pair(
            invitation_id,
            send_backup_invitation(
                *api_, token(), Method::Post, backup_invitations_path(item_id),
                backup_invitation_body(invitation_id, email, signature, BackupPurpose::Backup)));
    };
    auto [invitation_id, invitation] = invite("keeper@example.test");
    ASSERT_TRUE(invitation) << invitation.error().debug();
    EXPECT_EQ(invitation->id, invitation_id);
    EXPECT_EQ(invitation->item_id, item_id.bytes());
    EXPECT_EQ(invitation->purpose, "backup");
    EXPECT_FALSE(invitation->sent_at.empty());
    const std::string body_text = server_->requests().back()["body"];
    // The order of the keys is checked in the raw text, because a parsed nlohmann::json sorts its
    // keys and would lose it.
    EXPECT_LT(body_text.find("\"id\""), body_text.find("\"email\""));
    EXPECT_LT(body_text.find("\"email\""), body_text.find("\"signature\""));
    EXPECT_LT(body_text.find("\"signature\""), body_text.find("\"purpose\""));

    // Moves the server's clock on, so the resend gets a different sending time even when both
    // calls follow each other at once.
    server_->advance_clock(60);
    auto resent =
        send_backup_invitation(*api_, token(), Method::Post,
                               backup_invitation_resend_path(item_id, invitation_id), std::nullopt);
    ASSERT_TRUE(resent) << resent.error().debug();
    EXPECT_NE(resent->sent_at, invitation->sent_at);
    EXPECT_EQ(server_->requests().back()["body"], "");

    // A backup for a person who already holds a grant is refused; one whose address gained an
    // account meanwhile is still sent again.
    auto taken = invite(a_email());
    ASSERT_FALSE(taken.second);
    EXPECT_EQ(taken.second.error(), (ClientError::Api{409, "already_shared"}));
    (void)server_->make_person("keeper@example.test");
    auto gained =
        send_backup_invitation(*api_, token(), Method::Post,
                               backup_invitation_resend_path(item_id, invitation_id), std::nullopt);
    ASSERT_TRUE(gained) << gained.error().debug();
    EXPECT_TRUE(gained->person);
}

TEST_F(PeopleCallsTest, SpaceInvitationsWaitingForTheAccount) {
    auto none = fetch_invitations(*api_, token());
    ASSERT_TRUE(none) << none.error().debug();
    EXPECT_TRUE(none->empty());

    const Json inviter = server_->make_person("owner-" + std::to_string(++made_) + "@example.test");
    const vault::IdBytes invitation_id = vault::new_item_id().bytes();
    const vault::IdBytes space_id = vault::new_item_id().bytes();
    // The row placed holds the inviter's id and no signature. The listing comes back with the
    // inviter's signing key and a signature, which the last check verifies.
    server_->place_invitations(
        Json::array({{{"id", uuid_text(invitation_id)},
                      {"email", a_email()},
                      {"role", "member"},
                      {"space",
                       {{"id", uuid_text(space_id)},
                        {"name", "Home"},
                        {"keyEpoch", 3},
                        {"publicKey", vault::encode_base64url(vault::Bytes(32, 2))}}},
                      {"invitedBy", inviter["id"]},
                      {"expiresAt", "2030-01-01T00:00:00Z"}}}));
    auto listed = fetch_invitations(*api_, token());
    ASSERT_TRUE(listed) << listed.error().debug();
    ASSERT_EQ(listed->size(), 1u);
    const InvitationJson& invitation = listed->front();
    EXPECT_EQ(invitation.id, invitation_id);
    EXPECT_EQ(invitation.space.key_epoch, 3u);
    EXPECT_EQ(invitation.invited_by.id, id_of(inviter));
    const vault::PublicKey space_key = [] {
        vault::PublicKey key{};
        key.fill(2);
        return key;
    }();
    // The transcript is rebuilt from the values placed on the server, with epoch 3 and a key of 32
    // bytes of 2, so a signature over a different id, role or address would fail here.
    EXPECT_TRUE(vault::verify_statement(
        invitation.invited_by.signing_public_key,
        vault::org_invitation_transcript(invitation_id, space_id, 3, space_key, a_email(),
                                         vault::SpaceRole::Member, id_of(inviter)),
        invitation.signature));
}

}  // namespace
}  // namespace vorlamen::sync
