// The item, access and history calls against the dev server: its placed items in both record
// forms, grants it verifies with its own statement code, and forged answers it is scripted to give.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/records/item_access.h"
#include "sync/records/item_json.h"
#include "sync/records/item_versions.h"
#include "sync/testing/signed_in_fixture.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::json;
using testing::SignedInTest;

// Runs the item, access-list, share, revoke and history calls against the dev server, checking the
// values read and the requests sent. Each test places one item with three grants and two history
// entries, whose contents the assertions rely on. The server answers from that item unless
// script() sets an answer for a method and path, which is how malformed and failing answers reach
// the client. Its request log shows what was sent. Bea and the group's id are made in SetUp and
// must exist before an item is placed.
vault::IdBytes id_of(const Json& text) {
    auto id = read_uuid_value(nlohmann::ordered_json(text.get<std::string>()));
    EXPECT_TRUE(id);
    return *id;
}

// The wrapped key and signature are repeated filler bytes of plausible length, so these grants
// serve for reading; grant_for_bea() makes one that verifies. The item key epoch is fixed at 2 to
// agree with the placed item, and a group grant passes its group's key epoch, 4, in place of the
// default.
Json grant(const char* type, const std::string& grantee, const char* permission,
           const std::string& granter, std::uint64_t grantee_epoch = 1) {
    return {{"granteeType", type},
            {"granteeId", grantee},
            {"permission", permission},
            {"itemKeyEpoch", 2},
            {"granteeKeyEpoch", grantee_epoch},
            {"wrappedKey", vault::encode_base64url(vault::Bytes(48, 7))},
            {"grantedBy", granter},
            {"signature", vault::encode_base64url(vault::Bytes(64, 1))}};
}

// An item as a forged answer carries it: the required members only.
nlohmann::ordered_json bare_item(const vault::ItemId& item_id, const std::string& owner) {
    // Members with defaults, such as the access count, are left out on purpose. "t" is no date,
    // yet the item is expected to read successfully, so the time is not parsed there.
    return {{"id", item_id.to_string()},
            {"owner", {{"type", "user"}, {"id", owner}}},
            {"version", 3},
            {"keyEpoch", 2},
            {"ciphertext", "AQID"},
            {"authorId", owner},
            {"signature", "AAAA"},
            {"updatedAt", "t"},
            {"access",
             {{"permission", "manage"},
              {"itemKeyEpoch", 2},
              {"granteeKeyEpoch", 1},
              {"wrappedKey", "AAAA"},
              {"grantedBy", owner},
              {"signature", "AAAA"}}}};
}

class ItemCallsTest : public SignedInTest {
  protected:
    // The base must run first, as it provides server_. A fatal assertion inside it merely returns
    // from the base function, so the failure has to be asked for before the server is used.
    void SetUp() override {
        SignedInTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        bea_ = server_->make_person("bea-" + std::to_string(++people_) + "@example.test");
        // Just an id at this point; the server learns of the group when place_item() sends it.
        group_id_ = vault::new_item_id();
    }

    std::string a_text() const { return uuid_text(a_id()); }

    // An item of A with A's manage grant, Bea's view grant and a group's edit grant, and two
    // history entries.
    vault::ItemId place_item() {
        const vault::ItemId item_id = vault::new_item_id();
        // keyEpoch 4 must agree with the group grant's granteeKeyEpoch below. `members` is a plain
        // count, read back as 2.
        const Json group = {{"id", group_id_.to_string()},
                            {"name", "Team"},
                            {"keyEpoch", 4},
                            {"publicKey", vault::encode_base64url(vault::Bytes(32, 3))},
                            {"publicKeySignature", vault::encode_base64url(vault::Bytes(64, 4))},
                            {"signedBy", bea_["id"]},
                            {"members", 2}};
        // The two entries differ in which optional members they carry: the version has an owner
        // and no signer, while the conflict has no owner, Bea as author and A as signer. The
        // reader has to cope with both shapes.
        const Json versions =
            Json::array({{{"id", vault::new_item_id().to_string()},
                          {"kind", "version"},
                          {"version", 2},
                          {"keyEpoch", 2},
                          {"ciphertext", "AQID"},
                          {"authorId", a_text()},
                          {"owner", {{"type", "user"}, {"id", a_text()}}},
                          {"signature", vault::encode_base64url(vault::Bytes(64, 5))},
                          {"createdAt", "2024-02-01T00:00:00Z"}},
                         {{"id", vault::new_item_id().to_string()},
                          {"kind", "conflict"},
                          {"version", 1},
                          {"keyEpoch", 2},
                          {"ciphertext", "BAUG"},
                          {"authorId", bea_["id"]},
                          {"signedBy", a_text()},
                          {"signature", vault::encode_base64url(vault::Bytes(64, 6))},
                          {"createdAt", "2024-01-01T00:00:00Z"}}});
        // The order of the grants matters: assertions find A's at index 0, Bea's at 1 and the
        // group's at 2.
        server_->place_item(
            {{"item",
              {{"id", item_id.to_string()},
               {"owner", {{"type", "user"}, {"id", a_text()}}},
               {"version", 3},
               {"keyEpoch", 2},
               {"ciphertext", vault::encode_base64url(vault::Bytes(40, 9))},
               {"authorId", a_text()},
               {"signature", vault::encode_base64url(vault::Bytes(64, 8))},
               {"updatedAt", "2024-03-01T12:00:00Z"}}},
             {"grants", Json::array({grant("user", a_text(), "manage", a_text()),
                                     grant("user", bea_["id"], "view", a_text()),
                                     grant("group", group_id_.to_string(), "edit", a_text(), 4)})},
             {"versions", versions},
             {"groups", Json::array({group})}});
        return item_id;
    }

    // A's signed grant for Bea, her key wrapped for her published X25519 key.
    ItemGrant grant_for_bea(const vault::ItemId& item_id, vault::ItemPermission permission) {
        const vault::Bytes public_key =
            *vault::decode_base64url(bea_["encryptionPublicKey"].get<std::string>());
        const vault::IdBytes bea_id = id_of(bea_["id"]);
        // Epoch 2 is the placed item's key epoch and the 1 used below is Bea's. Wrapping, grant
        // and signed statement all have to name the same pair.
        const vault::EpochKey item_key = *vault::new_item_key(2);
        // The view points into public_key, which therefore has to stay alive through this call.
        auto wrapped =
            vault::wrap_item_key(item_key, item_id, {vault::OwnerRef::Kind::User, bea_id}, 1,
                                 vault::PublicKeyView(public_key.data(), vault::public_key_bytes));
        EXPECT_TRUE(wrapped);
        ItemGrant made;
        made.grantee_type = GranteeType::User;
        made.grantee_id = bea_id;
        made.permission = permission;
        made.item_key_epoch = 2;
        made.grantee_key_epoch = 1;
        made.wrapped_key = wrapped->to_blob();
        // The statement binds item, granter, both epochs, wrapped key, grantee and permission.
        // Altering one of these in the grant afterwards leaves a signature that no longer fits,
        // which the share test uses for its refusal.
        made.signature = vault::sign_item_access(
            {item_id, a_id(), 2, 1, *wrapped, {vault::OwnerRef::Kind::User, bea_id}, permission},
            a_keyset().signing_key);
        return made;
    }

    // The person as the server returned it; her id and encryption key are read from here rather
    // than kept separately.
    Json bea_;
    vault::ItemId group_id_;
    static inline int people_ = 0;
};

TEST_F(ItemCallsTest, TheSameValuesWithTheArrayFormOffAndOn) {
    const vault::ItemId item_id = place_item();
    struct Read {
        ItemJson item;
        AccessListJson access;
        std::vector<VersionJson> versions;
    };
    std::vector<Read> reads;
    for (const bool array_form : {false, true}) {
        SCOPED_TRACE(array_form ? "array form" : "object form");
        // Switches the form of answers for paths under this prefix. The same item is read in both
        // rounds, so a difference between the two reads can come from the form alone.
        server_->array_form("/v1/items/", array_form);
        auto item = fetch_server_item(*api_, token(), item_id);
        ASSERT_TRUE(item) << item.error().debug();
        auto access = fetch_item_access(*api_, token(), item_id);
        ASSERT_TRUE(access) << access.error().debug();
        auto versions = fetch_item_versions(*api_, token(), item_id);
        ASSERT_TRUE(versions) << versions.error().debug();
        reads.push_back({std::move(*item), std::move(*access), std::move(*versions)});
    }
    // A failed assertion in the loop leaves the test, so two reads are present from here on.
    server_->array_form("/v1/items/", false);
    EXPECT_EQ(reads[0].item, reads[1].item);
    EXPECT_EQ(reads[0].access, reads[1].access);
    EXPECT_EQ(reads[0].versions, reads[1].versions);

    // Equal reads could still be equally wrong, so one of them is checked against what was placed.
    const Read& read = reads[0];
    EXPECT_EQ(read.item.id, item_id.bytes());
    EXPECT_EQ(read.item.access_count, 3u);
    EXPECT_EQ(read.item.access.permission, "manage");
    EXPECT_EQ(read.access.item, read.item);
    ASSERT_EQ(read.access.entries.size(), 3u);
    EXPECT_TRUE(read.access.entries[0].owner);
    EXPECT_FALSE(read.access.entries[1].owner);
    EXPECT_EQ(read.access.entries[2].grantee_type, "group");
    // Three grants give two people and one group: the group's grant adds to `groups`, and Bea is
    // listed once although she also signed the group's key.
    ASSERT_EQ(read.access.people.size(), 2u);
    EXPECT_EQ(read.access.people[1].id, id_of(bea_["id"]));
    ASSERT_EQ(read.access.groups.size(), 1u);
    EXPECT_EQ(read.access.groups[0].members, 2u);
    EXPECT_TRUE(read.access.spaces.empty());
    ASSERT_EQ(read.versions.size(), 2u);
    EXPECT_EQ(read.versions[0].kind, "version");
    EXPECT_EQ(read.versions[0].owner->id, a_id());
    EXPECT_FALSE(read.versions[1].owner);
    EXPECT_EQ(read.versions[1].signed_by, a_id());
}

TEST_F(ItemCallsTest, TheAnswerRuleAndForgedItems) {
    const vault::ItemId item_id = place_item();
    const std::string path = "/v1/items/" + item_id.to_string();
    const auto bare = bare_item(item_id, a_text());
    // Erased from a copy, because `bare` itself is needed intact further down.
    auto without_access = bare;
    without_access.erase("access");
    // `answer` takes a status, with 200 as the default, and either `body`, sent as JSON, or
    // `text`, sent as it stands. Broken JSON and repeated keys need `text`, since a Json value
    // cannot hold them.
    struct Row {
        const char* name;
        Json answer;
        std::string expected;
    };
    // A successful status is not enough: without a complete item the answer is InvalidResponse.
    // Failures become Api errors, with "unknown" as the code when the body is not JSON.
    const std::vector<Row> rows = {
        {"204", {{"status", 204}}, "InvalidResponse"},
        {"404 not_found",
         {{"status", 404}, {"body", {{"error", "not_found"}}}},
         R"(Api { status: 404, code: "not_found" })"},
        {"500 that is not JSON",
         {{"status", 500}, {"text", "oops"}},
         R"(Api { status: 500, code: "unknown" })"},
        {"an item without access", {{"body", {{"item", without_access}}}}, "InvalidResponse"},
        {"an empty body", {{"text", ""}}, "InvalidResponse"},
        {"the item twice",
         {{"text", R"({"item":)" + bare.dump() + R"(,"item":)" + bare.dump() + "}"}},
         "InvalidResponse"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One answer is scripted for the one request that follows, so each row sets its own.
        server_->script("GET", path, Json::array({row.answer}));
        auto item = fetch_server_item(*api_, token(), item_id);
        ASSERT_FALSE(item);
        EXPECT_EQ(item.error().debug(), row.expected);
    }

    // The smallest item that is accepted. A missing access count reads as 1, a missing rekey flag
    // as false, and the other two stay empty.
    server_->script("GET", path, Json::array({{{"body", {{"item", bare}}}}}));
    auto defaults = fetch_server_item(*api_, token(), item_id);
    ASSERT_TRUE(defaults) << defaults.error().debug();
    EXPECT_EQ(defaults->access_count, 1u);
    EXPECT_FALSE(defaults->rekey_pending);
    EXPECT_FALSE(defaults->deleted_at);
    EXPECT_FALSE(defaults->level);

    for (const char* suffix : {"/access", "/versions"}) {
        SCOPED_TRACE(suffix);
        server_->script("GET", path + suffix, Json::array({{{"status", 204}}}));
        // The two calls return different types, so each branch is reduced to a bool before the
        // conditional joins them.
        const bool invalid = std::string(suffix) == "/access"
                                 ? fetch_item_access(*api_, token(), item_id)
                                       .error()
                                       .is<ClientError::InvalidResponse>()
                                 : fetch_item_versions(*api_, token(), item_id)
                                       .error()
                                       .is<ClientError::InvalidResponse>();
        EXPECT_TRUE(invalid);
    }
    // This id is neither placed nor scripted, so the 404 is the server's own answer.
    auto unknown = fetch_item_versions(*api_, token(), vault::new_item_id());
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), (ClientError::Api{404, "not_found"}));
}

TEST_F(ItemCallsTest, ShareItemKeySendsTheFiveMembersAndTheServerVerifiesThem) {
    const vault::ItemId item_id = place_item();
    const ItemGrant made = grant_for_bea(item_id, vault::ItemPermission::Edit);
    auto list = share_item_key(*api_, token(), item_id, made);
    ASSERT_TRUE(list) << list.error().debug();
    // Bea already had a view grant at index 1. Finding edit in that place shows the share replaced
    // it instead of adding an entry.
    const EntryJson& bea_entry = list->entries[1];
    EXPECT_EQ(bea_entry.permission, "edit");
    EXPECT_EQ(bea_entry.wrapped_key, made.wrapped_key);
    EXPECT_EQ(bea_entry.granted_by, a_id());

    // Copied before the next call, after which the last logged request would be another one.
    const Json sent = server_->requests().back();
    EXPECT_EQ(sent["method"], "PUT");
    EXPECT_EQ(sent["path"],
              "/v1/items/" + item_id.to_string() + "/access/user/" + bea_["id"].get<std::string>());
    const std::string signature = vault::encode_base64url(made.signature);
    // 64 bytes are 512 bits; at 6 bits a character that takes 85.33, so 86 characters without
    // padding.
    EXPECT_EQ(signature.size(), 86u);
    // Compared as raw text, which pins the order of the five members and rules out extra ones. The
    // grantee is named by the path instead.
    EXPECT_EQ(sent["body"], R"({"permission":"edit","itemKeyEpoch":2,"granteeKeyEpoch":1,)"
                            R"("wrappedKey":")" +
                                vault::encode_base64url(made.wrapped_key) + R"(","signature":")" +
                                signature + R"("})");

    ItemGrant other_permission = made;
    // The signature was made for edit, so the server's check fails for manage and the answer is
    // 400.
    other_permission.permission = vault::ItemPermission::Manage;
    auto refused = share_item_key(*api_, token(), item_id, other_permission);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (ClientError::Api{400, "invalid_signature"}));

    // Groups and spaces have their own path segment, the circle's id last.
    ItemGrant for_group = made;
    // The signature still names Bea, so a refusal is expected; what counts is the path the request
    // went to.
    for_group.grantee_type = GranteeType::Group;
    for_group.grantee_id = group_id_.bytes();
    EXPECT_FALSE(share_item_key(*api_, token(), item_id, for_group));
    ItemGrant for_space = for_group;
    for_space.grantee_type = GranteeType::Space;
    EXPECT_FALSE(share_item_key(*api_, token(), item_id, for_space));
    const Json log = server_->requests();
    const std::string base = "/v1/items/" + item_id.to_string() + "/access/";
    // The two refused shares are the last requests in the log, group before space.
    EXPECT_EQ(log[log.size() - 2]["path"], base + "group/" + group_id_.to_string());
    EXPECT_EQ(log[log.size() - 1]["path"], base + "space/" + group_id_.to_string());
}

TEST_F(ItemCallsTest, RevokeItemAccessReadsItsAnswerByItsOwnRule) {
    const vault::ItemId item_id = place_item();
    const vault::IdBytes bea_id = id_of(bea_["id"]);
    // Unscripted: the server drops Bea's grant and returns the remaining two of three. The result
    // has two layers, success outside and an optional list inside.
    auto left = revoke_item_access(*api_, token(), item_id, GranteeType::User, bea_id);
    ASSERT_TRUE(left) << left.error().debug();
    ASSERT_TRUE(*left);
    EXPECT_EQ((*left)->entries.size(), 2u);

    const std::string path =
        "/v1/items/" + item_id.to_string() + "/access/user/" + bea_["id"].get<std::string>();
    const std::string item = bare_item(item_id, a_text()).dump();
    struct Row {
        const char* name;
        Json answer;
        std::string expected;  // "none", "list" or the error
    };
    // An answer without a list counts as "none", whatever its JSON shape, but one that carries
    // entries must be complete and valid. For repeated keys the later value wins: the first
    // `people`, [1], would be invalid, yet the row expects a list. fetch_server_item() by contrast
    // refuses a repeated item. An empty 200 fails where a 204 passes.
    const std::vector<Row> rows = {
        {"204", {{"status", 204}}, "none"},
        {"an empty object", {{"body", Json::object()}}, "none"},
        {"an array", {{"body", Json::array({1, 2})}}, "none"},
        {"a string", {{"body", "entries"}}, "none"},
        {"entries with one bad entry",
         {{"text", R"({"item":)" + item + R"(,"entries":[{"granteeType":"user"}],"people":[]})"}},
         "InvalidResponse"},
        {"entries without people",
         {{"text", R"({"item":)" + item + R"(,"entries":[]})"}},
         "InvalidResponse"},
        {"a repeated key keeps the later value",
         {{"text", R"({"item":)" + item + R"(,"entries":[],"people":[1],"people":[]})"}},
         "list"},
        {"an empty 200", {{"text", ""}}, "InvalidResponse"},
        {"403",
         {{"status", 403}, {"body", {{"error", "forbidden"}}}},
         R"(Api { status: 403, code: "forbidden" })"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->script("DELETE", path, Json::array({row.answer}));
        auto revoked = revoke_item_access(*api_, token(), item_id, GranteeType::User, bea_id);
        // The error is tested first, because the inner optional may be looked at only after
        // success.
        const std::string got = !revoked ? revoked.error().debug() : (*revoked ? "list" : "none");
        EXPECT_EQ(got, row.expected);
    }

    // A removing its own grant is answered 204: no list.
    auto own = revoke_item_access(*api_, token(), item_id, GranteeType::User, a_id());
    // The scripted path ends in Bea's id, so this request, ending in A's, is answered by the
    // server itself.
    ASSERT_TRUE(own) << own.error().debug();
    EXPECT_FALSE(*own);
}

}  // namespace
}  // namespace vorlamen::sync
