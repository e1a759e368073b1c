/*
 * Checks how account A reads invitations that others placed for it on the test server. An Offer is
 * written into server JSON by placed, with a signature by C over values that may differ from the
 * listed ones, and list then reads the result through A's signed-in session. An entry that fails
 * its checks is dropped by itself, while an answer that cannot be read fails the whole list. The
 * last test runs the same read through refresh_invites, which reports back through hooks.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/spaces/space_invites.h"
#include "sync/spaces/sync_task.h"
#include "sync/testing/recording_sync_hooks.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync::testing {
namespace {

using Json = nlohmann::json;

// An invitation of C's into one of C's spaces, addressed to A.
struct Offer {
    // Each Offer draws new ids, so two of them name different invitations and spaces unless one is
    // copied from the other.
    vault::IdBytes id = vault::new_item_id().bytes();
    vault::IdBytes space_id = vault::new_item_id().bytes();
    std::string name = "Family";
    std::uint64_t key_epoch = 3;
    vault::Bytes space_key = vault::Bytes(32, 7);
    std::string email;
    std::string role = "admin";
};

class ListInvitationsTest : public TwoDeviceTest {
  protected:
    // `offer` as the server lists it, signed by C over `signed_as`.
    Json placed(const Offer& offer, const Offer& signed_as) {
        // The buffer starts as zeros and the copy is capped at 32 bytes, so a 31-byte key can
        // still be signed, with a zero as its last byte.
        vault::PublicKey key{};
        std::copy_n(signed_as.space_key.begin(),
                    std::min<std::size_t>(32, signed_as.space_key.size()), key.begin());
        // "Admin" does not parse as a role, so it is signed as "admin"; the listing then differs
        // from the signed role only in its spelling.
        const vault::Signature signature = vault::sign_statement(
            c_.signed_in->keyset.signing_key,
            vault::org_invitation_transcript(
                signed_as.id, signed_as.space_id, signed_as.key_epoch, key, signed_as.email,
                *vault::parse_space_role(signed_as.role == "Admin" ? "admin" : signed_as.role),
                c_.signed_in->account.id));
        // The expiry lies in the past, yet the first test expects such entries to be kept with
        // this text unchanged: reading the list does not filter by date.
        return {{"id", uuid_text(offer.id)},
                {"email", offer.email},
                {"role", offer.role},
                {"space",
                 {{"id", uuid_text(offer.space_id)},
                  {"name", offer.name},
                  {"keyEpoch", offer.key_epoch},
                  {"publicKey", vault::encode_base64url(offer.space_key)}}},
                {"invitedBy", uuid_text(c_.signed_in->account.id)},
                {"signature", vault::encode_base64url(signature)},
                {"expiresAt", "2001-01-01T00:00:00Z"}};
    }

    Offer offer() {
        Offer made;
        made.email = a_.account->email;
        return made;
    }

    std::expected<std::vector<SpaceInvitation>, AccountErrorKind> list() {
        auto vault = a_.local->vault;
        // wait blocks until the call has finished, which keeps the references captured by these
        // lambdas valid.
        return run_on_api_runtime(a_.local->accounts,
                                  [&] {
                                      return authorized(
                                          a(), [&](ApiClient client, const ServerSession& session) {
                                              return list_invitations(client, session, *vault);
                                          });
                                  })
            .wait();
    }
};

TEST_F(ListInvitationsTest, OnlyInvitationsTheInviterSignedAsListedAreKept) {
    const Offer good = offer();
    Json placed_list = Json::array({placed(good, good)});
    // Each of these lists other values than the ones C signed.
    for (int changed = 0; changed < 5; ++changed) {
        const Offer listed = offer();
        // Starting from a copy means that exactly one signed value differs in each pass, for
        // instance epoch 4 signed against epoch 3 listed.
        Offer as_signed = listed;
        switch (changed) {
            case 0:
                as_signed.email = "someone@example.test";
                break;
            case 1:
                as_signed.role = "member";
                break;
            case 2:
                as_signed.key_epoch = 4;
                break;
            case 3:
                as_signed.space_key = vault::Bytes(32, 8);
                break;
            default:
                as_signed.space_id = vault::new_item_id().bytes();
                break;
        }
        placed_list.push_back(placed(listed, as_signed));
    }
    // Here the signature fits the role, so only the capital letter in the listed text can cause
    // the refusal.
    Offer capital = offer();
    capital.role = "Admin";
    placed_list.push_back(placed(capital, capital));
    // The signature is made over the key padded to 32 bytes, but the listed key has 31 and the
    // entry is dropped.
    Offer short_key = offer();
    short_key.space_key = vault::Bytes(31, 7);
    placed_list.push_back(placed(short_key, short_key));
    Offer second = offer();
    second.role = "member";
    second.name = "Work";
    placed_list.push_back(placed(second, second));
    server_->place_invitations(placed_list);

    auto listed = list();
    ASSERT_TRUE(listed) << listed.error().debug();
    // Nine entries were placed: two good ones, five with a changed value, one with a capital role
    // and one with a short key. The two good ones keep their order.
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ(listed->at(0), (SpaceInvitation{"Family", c_.account->email, "2001-01-01T00:00:00Z",
                                              good.id, good.space_id, vault::SpaceRole::Admin}));
    EXPECT_EQ(listed->at(1).space_name, "Work");
    EXPECT_EQ(listed->at(1).role, vault::SpaceRole::Member);
}

TEST_F(ListInvitationsTest, AnInviterWhoseKeysChangedIsLeftOut) {
    const Json inviter = server_->make_person("inviter@example.test");
    const auto place = [&](const std::string& name) {
        server_->place_invitations(
            Json::array({{{"id", uuid_text(vault::new_item_id().bytes())},
                          {"email", a_.account->email},
                          {"role", "member"},
                          {"space",
                           {{"id", uuid_text(vault::new_item_id().bytes())},
                            {"name", name},
                            {"keyEpoch", 1},
                            {"publicKey", vault::encode_base64url(vault::Bytes(32, 1))}}},
                          {"invitedBy", inviter["id"]},
                          {"expiresAt", "2030-01-01T00:00:00Z"}}}));
    };
    place("First");
    // This first read has to come before the key change, since it is what makes A remember the
    // inviter's present keys.
    auto first = list();
    ASSERT_TRUE(first) << first.error().debug();
    ASSERT_EQ(first->size(), 1u);

    // New keys at the next epoch: both invitations are now signed with keys A never trusted.
    (void)server_->change_person(inviter["id"].get<std::string>(), {{"keys", "new"}});
    place("Second");
    auto second = list();
    ASSERT_TRUE(second) << second.error().debug();
    EXPECT_TRUE(second->empty());
}

TEST_F(ListInvitationsTest, AnUnreadableListFailsWhole) {
    // The scripted answers are used up in order, one for each read: a repeated key, an answer
    // without a body, and a refusal whose own error code is passed on.
    server_->script(
        "GET", "/v1/invitations",
        Json::array({{{"status", 200}, {"text", R"({"invitations":[],"invitations":[]})"}},
                     {{"status", 204}},
                     {{"status", 403}, {"body", {{"error", "forbidden"}}}}}));
    for (const char* expected : {"invalid_response", "invalid_response", "forbidden"}) {
        auto listed = list();
        ASSERT_FALSE(listed);
        EXPECT_EQ(listed.error(), AccountErrorKind(AccountErrorKind::Server{expected}));
    }
}

TEST_F(ListInvitationsTest, ARefreshFillsTheShownList) {
    const Offer good = offer();
    server_->place_invitations(Json::array({placed(good, good)}));
    auto hooks = std::make_shared<RecordingSyncHooks>();
    hooks->invites_list.emplace();
    hooks->vault = a_.local->vault;
    std::promise<void> changed;
    // A promise can be set only once and throws on a second call, so this hook may fire just once,
    // even across the second refresh below.
    hooks->on_invites_changed = [&] { changed.set_value(); };
    refresh_invites(a_.local->accounts, hooks);
    changed.get_future().wait();
    const Invites& invites = *hooks->invites_list;
    EXPECT_TRUE(invites.loaded);
    EXPECT_FALSE(invites.refreshing);
    ASSERT_EQ(invites.invitations.size(), 1u);
    EXPECT_EQ(invites.invitations.front().invitation_id, good.id);

    // Without an open vault nothing is read.
    hooks->vault = nullptr;
    // The earlier refresh did send requests, so the record is emptied before checking that this
    // one sends none.
    server_->clear_requests();
    refresh_invites(a_.local->accounts, hooks);
    EXPECT_FALSE(hooks->invites_list->refreshing);
    EXPECT_TRUE(server_->requests().empty());
}

}  // namespace
}  // namespace vorlamen::sync::testing
