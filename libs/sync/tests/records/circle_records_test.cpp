// Space, group, grant and group-detail records: reading, the stored form against Python's
// json.dumps bytes (the circle fixture), and the group details handed on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/records/circle_records.h"
#include "sync/records/sync_records.h"
#include "sync/testing/circle_fixture.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;
using testing::circle_fixture;

// Starts from a valid space, grant or group held as ordered JSON, changes one thing in it, and
// checks what the reader makes of the dumped text. The ordered type keeps keys in insertion order,
// so text can be spliced at known places. The writers are held to the fixture's recorded bytes and
// to the rule that reading their output gives the same record back. Group details take one more
// step, through group_from_json, which turns the record as read into the form the rest of the
// library uses and drops members whose role it does not know.
const char* const space_text = R"({
    "id": "0f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b",
    "name": "Casa",
    "role": "owner",
    "keyEpoch": 4,
    "publicKey": "AQID",
    "publicKeySignature": "BAUG",
    "signedBy": "1f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b"
})";

Json space_value() {
    return Json::parse(space_text);
}

// A key already in the space is replaced where it stands and a new one goes to the end. The value
// is parsed anew on each call, so one row's change never reaches another.
std::string space_with(const char* key, Json value) {
    Json space = space_value();
    space[key] = std::move(value);
    return space.dump();
}

Json grant_value() {
    return Json::parse(R"({"keyEpoch": 4, "granteeKeyEpoch": 1, "wrappedKey": "AA",
                           "wrappedBy": "2f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b",
                           "signature": "BA"})");
}

TEST(SpaceJson, ReadsDefaultsAndOptionalValues) {
    // has_key tells whether the record must end up with a grant, which is not the same as the text
    // having a "key": a null key reads as no grant.
    struct Row {
        const char* name;
        std::string text;
        bool has_key;
        PoliciesJson policies;
    };
    // A null grantee epoch is a legal grant, unlike an empty key object, which the malformed rows
    // below refuse.
    Json with_null_grant_epoch = grant_value();
    with_null_grant_epoch["granteeKeyEpoch"] = nullptr;
    // In the "one policy" row only memberExport is given, so the expected policies are false,
    // true, false: a policy left out is false, and so is each policy of an empty or absent object.
    const Row rows[] = {
        {"bare", space_value().dump(), false, {}},
        {"key null", space_with("key", nullptr), false, {}},
        {"key present", space_with("key", grant_value()), true, {}},
        {"grantee epoch null", space_with("key", with_null_grant_epoch), true, {}},
        {"policies empty", space_with("policies", Json::object()), false, {}},
        {"one policy",
         space_with("policies", {{"memberExport", true}}),
         false,
         {false, true, false}},
        {"extra keys", space_with("kind", {{"a", Json::array({1, nullptr})}}), false, {}},
        {"spaceKey ignored", space_with("spaceKey", "x"), false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto space = read_space_json(row.text);
        ASSERT_TRUE(space.has_value()) << space.error().debug();
        EXPECT_EQ(space->name, "Casa");
        EXPECT_EQ(space->key_epoch, 4u);
        EXPECT_EQ(space->public_key, (vault::Bytes{1, 2, 3}));
        EXPECT_EQ(space->key.has_value(), row.has_key);
        EXPECT_EQ(space->policies, row.policies);
        // No row sets these three, so they show the defaults for absent keys: both flags false and
        // no plan.
        EXPECT_FALSE(space->rotation_pending);
        EXPECT_FALSE(space->everyone_pending);
        EXPECT_FALSE(space->plan.has_value());
    }
    // The table checks only that a grant is there. This second read looks inside it: the null
    // epoch must come out as absent, not as 0.
    auto space = read_space_json(space_with("key", with_null_grant_epoch));
    ASSERT_TRUE(space.has_value());
    EXPECT_FALSE(space->key->grantee_key_epoch.has_value());
    // 2^64 - 1 is the largest epoch the field holds, and it must arrive exactly, without a detour
    // through a floating-point number. One more is out of range.
    space = read_space_json(space_with("keyEpoch", Json(18446744073709551615ULL)));
    ASSERT_TRUE(space.has_value());
    EXPECT_EQ(space->key_epoch, 18446744073709551615ULL);
    // Role texts are the server's; the key ring judges them.
    space = read_space_json(space_with("role", "Admin"));
    ASSERT_TRUE(space.has_value());
    EXPECT_EQ(space->role, "Admin");
}

TEST(SpaceJson, RefusesMalformed) {
    // The compact text without its opening brace, so that a row can put a key in front of it.
    // R"({"name":"Casa",)" + body makes an object with two equal names, which a Json value could
    // not hold since it keeps one value per key.
    const std::string body = space_value().dump().substr(1);
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"policies null", space_with("policies", nullptr)},
        {"rotationPending null", space_with("rotationPending", nullptr)},
        {"keyEpoch 1.0", R"({"keyEpoch":1.0,)" + body.substr(body.find("\"publicKey\""))},
        {"keyEpoch -1", space_with("keyEpoch", -1)},
        {"keyEpoch 1e3", R"({"keyEpoch":1e3,)" + body.substr(body.find("\"publicKey\""))},
        {"keyEpoch 2^64",
         R"({"keyEpoch":18446744073709551616,)" + body.substr(body.find("\"publicKey\""))},
        {"key twice, first null", R"({"key":null,"key":null,)" + body},
        {"name twice, equal", R"({"name":"Casa",)" + body},
        {"an unknown key twice", R"({"x":1,"x":1,)" + body},
        {"key empty object", space_with("key", Json::object())},
        {"granteeKeyEpoch -1", space_with("key", Json::parse(R"({"keyEpoch": 4,
            "granteeKeyEpoch": -1, "wrappedKey": "AA", "wrappedBy":
            "2f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b", "signature": "BA"})"))},
        {"padded bytes", space_with("publicKey", "AA==")},
        {"standard alphabet", space_with("publicKey", "+/AA")},
        {"no uuid", space_with("id", "not-a-uuid")},
        {"array form", "[]"},
        {"null", "null"},
        {"text after", space_value().dump() + "x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(read_space_json(row.text).has_value()) << row.text;
    }
    // These seven are the required keys: each is taken out alone and the rest left valid, so a
    // refusal can only come from the one that is absent. The remaining keys that the writer puts
    // out, such as plan, policies and key, may be absent.
    for (const char* key :
         {"id", "name", "role", "keyEpoch", "publicKey", "publicKeySignature", "signedBy"}) {
        SCOPED_TRACE(key);
        Json space = space_value();
        space.erase(key);
        EXPECT_FALSE(read_space_json(space.dump()).has_value());
    }
}

TEST(CircleRecordWriters, WriteWhatJsonDumpsWrites) {
    const testing::CircleFixture& fixture = circle_fixture();
    // The loops below index records and texts with the same i, so the lengths must agree before
    // either list is walked.
    ASSERT_EQ(fixture.spaces.size(), fixture.space_texts.size());
    ASSERT_EQ(fixture.groups.size(), fixture.group_texts.size());
    for (std::size_t i = 0; i < fixture.spaces.size(); ++i) {
        SCOPED_TRACE(fixture.space_texts[i]);
        EXPECT_EQ(write_space_json(fixture.spaces[i]), fixture.space_texts[i]);
        // The reader returns an expected, and comparing it with a plain record is false when it
        // holds an error, so no separate has_value() check is needed.
        EXPECT_EQ(read_space_json(fixture.space_texts[i]), fixture.spaces[i]);
    }
    for (std::size_t i = 0; i < fixture.groups.size(); ++i) {
        SCOPED_TRACE(fixture.group_texts[i]);
        EXPECT_EQ(write_group_json(fixture.groups[i]), fixture.group_texts[i]);
        EXPECT_EQ(read_group_json(fixture.group_texts[i]), fixture.groups[i]);
    }
    // The first space's name holds quotes, a backslash, controls, DEL and non-ASCII.
    EXPECT_NE(fixture.space_texts[0].find(R"(\"Q\" \\ \t\n\b\f\r\u0001\u001f)"
                                          "\x7f"),
              std::string::npos);
}

TEST(CircleRecordWriters, WriteEveryFieldAndLowerCaseIds) {
    // Each pair holds one spelling of an id and the spelling the writer must give it. The reader
    // takes them all; the writer has just one form.
    for (const auto& [form, written] : circle_fixture().id_forms) {
        SCOPED_TRACE(form);
        auto space = read_space_json(space_with("id", form));
        ASSERT_TRUE(space.has_value()) << space.error().debug();
        const std::string text = write_space_json(*space);
        const std::string expected = R"({"id":")" + written + R"(","name":"Casa")";
        // The id and name come first in the written text, so comparing the prefix is enough here;
        // the full text is checked below.
        EXPECT_EQ(text.substr(0, expected.size()), expected);
    }
    auto space = read_space_json(space_value().dump());
    ASSERT_TRUE(space.has_value());
    // The input has seven keys and the output twelve. The writer leaves nothing out: absent values
    // are written as false, null or a full policies object, in this fixed order, and a change of
    // order would change the bytes.
    EXPECT_EQ(write_space_json(*space),
              R"({"id":"0f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b","name":"Casa","role":"owner",)"
              R"("keyEpoch":4,"publicKey":"AQID","publicKeySignature":"BAUG",)"
              R"("signedBy":"1f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b","rotationPending":false,)"
              R"("plan":null,"policies":{"confirmMembers":false,"memberExport":false,)"
              R"("defaultToSpace":false},"key":null,"everyonePending":false})");
    // Sets the grant by hand to reach the writer's edge cases: the absent grantee epoch is written
    // as null rather than dropped, the single zero byte becomes "AA" without padding, and empty
    // bytes become an empty string.
    space->key = KeyWrapJson{7, std::nullopt, {0}, {}, {}};
    EXPECT_NE(write_space_json(*space).find(
                  R"("key":{"keyEpoch":7,"granteeKeyEpoch":null,"wrappedKey":"AA",)"
                  R"("wrappedBy":"00000000-0000-0000-0000-000000000000","signature":""})"),
              std::string::npos);
    // Reading back proves that the null epoch and the empty signature written above are also
    // accepted by the reader.
    EXPECT_EQ(read_space_json(write_space_json(*space)), *space);
}

// Three members, of which the conversion keeps two: the role "Manager" differs from the known
// "manager" by its capital letter. The third member is not current and has an extra key, neither
// of which may cost it its place.
Json group_detail_value() {
    return Json::parse(R"({
        "id": "3f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b",
        "name": "Cozinha",
        "keyEpoch": 18446744073709551615,
        "rotationPending": true,
        "members": [
            {"userId": "4f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b", "role": "member", "current": true},
            {"userId": "5f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b", "role": "Manager", "current": true},
            {"userId": "6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b", "role": "manager", "current": false,
             "since": [1]}
        ],
        "color": "red"
    })");
}

TEST(GroupDetailJson, ConvertsKeepingKnownRolesInOrder) {
    auto json = read_group_detail_json(group_detail_value().dump());
    ASSERT_TRUE(json.has_value()) << json.error().debug();
    // Compares two expected values, so a failed second read would not equal the good first one.
    // The extra keys "color" and "since" are gone from the written text without making a
    // difference.
    EXPECT_EQ(read_group_detail_json(write_group_detail_json(*json)), json);
    // The reader has kept the members as they came, unknown role included; the filtering happens
    // in this conversion.
    const GroupDetail detail = group_from_json(*json);
    EXPECT_EQ(detail.id, json->id);
    EXPECT_EQ(detail.name, "Cozinha");
    EXPECT_EQ(detail.key_epoch, 18446744073709551615ULL);
    EXPECT_TRUE(detail.rotation_pending);
    ASSERT_EQ(detail.members.size(), 2u);
    // The detail's members 0 and 1 come from the record's members 0 and 2, which shows that the
    // gap closes and the order stays.
    EXPECT_EQ(detail.members[0], (GroupMember{GroupRole::Member, true, json->members[0].user_id}));
    EXPECT_EQ(detail.members[1],
              (GroupMember{GroupRole::Manager, false, json->members[2].user_id}));

    // An empty member list is valid and converts to no members. A list that is absent or null is
    // refused instead, as the rows of the next test show.
    Json empty = group_detail_value();
    empty["members"] = Json::array();
    json = read_group_detail_json(empty.dump());
    ASSERT_TRUE(json.has_value());
    EXPECT_TRUE(group_from_json(*json).members.empty());
}

TEST(GroupDetailJson, RefusesMalformed) {
    struct Row {
        const char* name;
        std::string text;
    };
    // Applies one change to a fresh group and returns its text, so changes do not pile up from row
    // to row. The parameter is auto because each lambda has its own type.
    const auto changed = [](auto change) {
        Json group = group_detail_value();
        change(group);
        return group.dump();
    };
    // rotationPending is required here, while a space may leave it out. One malformed member
    // refuses the whole group, whereas a member with an unknown role is read and dropped later.
    const Row rows[] = {
        {"no rotationPending", changed([](Json& g) { g.erase("rotationPending"); })},
        {"no members", changed([](Json& g) { g.erase("members"); })},
        {"member without current", changed([](Json& g) { g["members"][0].erase("current"); })},
        {"keyEpoch -1", changed([](Json& g) { g["keyEpoch"] = -1; })},
        {"keyEpoch 1.5", changed([](Json& g) { g["keyEpoch"] = 1.5; })},
        {"userId no uuid", changed([](Json& g) { g["members"][1]["userId"] = "x"; })},
        {"member as array", changed([](Json& g) { g["members"][0] = Json::array(); })},
        {"members null", changed([](Json& g) { g["members"] = nullptr; })},
        {"group as array", "[]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(read_group_detail_json(row.text).has_value());
    }
}

}  // namespace
}  // namespace vorlamen::sync
