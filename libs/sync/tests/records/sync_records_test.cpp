// The records of the sync answers: named records, the pending recovery, backup state, groups with
// their key grants, the circle list, and the body of a refused push.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/client/api_records.h"
#include "sync/records/circle_records.h"
#include "sync/records/sync_records.h"
#include "vault/base/encoding.h"

namespace vorlamen::sync {
namespace {

// Records the service sends only inside larger answers, read alone.
std::expected<PendingRecovery, vault::ReadError> read_pending_recovery(std::string_view text) {
    // Reading the record alone means a refusal comes from its own members and not from an answer
    // around it.
    return detail::read_record<PendingRecovery>(text, detail::pending_recovery_spec);
}
std::expected<BackupInvitationJson, vault::ReadError> read_backup_invitation_json(
    std::string_view text) {
    return detail::read_record<BackupInvitationJson>(text, detail::backup_invitation_json_spec);
}

using Json = nlohmann::ordered_json;

const char* const id_a = "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9";
const char* const id_b = "6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b";

Json with(Json record, const char* key, Json value) {
    record[key] = std::move(value);
    return record;
}

Json without(Json record, const char* key) {
    record.erase(key);
    return record;
}

// The keys and signature are far too short to be real. That is enough here, because the readers
// check the encoding and not the length, and nothing in these tests verifies a signature. The
// optional members are left out.
Json person_value() {
    return {{"id", id_b},
            {"email", "bea@example.test"},
            {"identityEpoch", 1},
            {"encryptionPublicKey", "AAAA"},
            {"signingPublicKey", "AAAA"},
            {"identitySignature", "AAAA"}};
}

Json grant_value() {
    return {{"keyEpoch", 2},
            {"granteeKeyEpoch", 1},
            {"wrappedKey", "AAEC"},
            {"wrappedBy", id_b},
            {"signature", "BwgJ"}};
}

// The member order matters: group_array takes the values in this order to build the array form, so
// moving a member changes what the array tests send. "system" must stay last, since the
// eleven-value form is the one without it.
Json group_value() {
    return {{"id", id_a},           {"spaceId", id_b},           {"name", "Team"},
            {"keyEpoch", 3},        {"publicKey", "AAAA"},       {"publicKeySignature", "AAAA"},
            {"signedBy", id_b},     {"rotationPending", true},   {"role", "manager"},
            {"key", grant_value()}, {"spaceKey", grant_value()}, {"system", true}};
}

Json group_array(std::size_t values) {
    const Json source = group_value();
    Json array = Json::array();
    // Takes the leading values and stops at the twelve that group_value has, so the thirteen-value
    // row has to append one itself. The grants inside stay objects.
    for (const auto& [_, value] : source.items()) {
        if (array.size() < values) {
            array.push_back(value);
        }
    }
    return array;
}

TEST(RecordJsonReader, NamedRecordsAndTheirList) {
    // The version is the largest 64-bit unsigned number, which would lose digits if it went
    // through a double. An empty ciphertext is valid, and the unknown member is skipped with its
    // nested value.
    auto record = read_record_json(R"({"name":"contacts","version":18446744073709551615,
                                      "ciphertext":"","extra":{"a":[1]}})");
    ASSERT_TRUE(record) << record.error().text();
    EXPECT_EQ(record->version, 18446744073709551615u);
    EXPECT_TRUE(record->ciphertext.empty());
    // One list may mix the two forms, an array of three values and an object.
    auto list = read_record_json_list(R"([["favorites",1,"AQID"],{"name":"x","version":0,
                                          "ciphertext":"AA"}])");
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ((*list)[0].name, "favorites");
    EXPECT_EQ(vault::encode_hex((*list)[0].ciphertext), "010203");
    // A version is neither negative nor fractional. The ciphertext takes no padding and no + or /,
    // which belong to plain base64. The array form needs exactly three values, so two and four are
    // both refused.
    for (const char* text :
         {R"({"name":"x","version":-1,"ciphertext":""})",
          R"({"name":"x","version":1.5,"ciphertext":""})",
          R"({"name":"x","version":1,"ciphertext":"AQI="})",
          R"({"name":"x","version":1,"ciphertext":"+/8"})", R"(["x",1])", R"(["x",1,"",2])"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(read_record_json(text));
    }
    // One null among valid records refuses the whole list; it is not skipped.
    EXPECT_FALSE(read_record_json_list(R"([{"name":"x","version":1,"ciphertext":""},null])"));
    EXPECT_FALSE(read_record_json_list("null"));
}

TEST(PendingRecoveryReader, AllThreeRequired) {
    // In the array form the two texts after the id are taken as they stand. The object form has an
    // id and createdAt but lacks the third value.
    EXPECT_TRUE(read_pending_recovery(std::string(R"([")") + id_a + R"(","c","a"])"));
    EXPECT_FALSE(read_pending_recovery(std::string(R"({"id":")") + id_a + R"(","createdAt":"c"})"));
}

TEST(BackupJsonReader, ListsDefaultToEmptyAndRefuseNull) {
    Json invitation = {{"id", id_a},
                       {"itemId", id_b},
                       {"email", "keeper@example.test"},
                       {"signature", "AAAA"},
                       {"sentAt", "2024-01-01T00:00:00Z"}};
    const Json keeping = {{"id", id_a}, {"from", person_value()}};
    struct Row {
        const char* name;
        std::string text;
        bool read;
        std::size_t invitations;
        std::size_t keeping;
    };
    // A missing list reads as empty, whether the object lacks the member or the array ends early:
    // [[invitation]] gives one invitation and nothing kept. A null list is refused, and so is a
    // third array value. A keeping entry must have a person in "from", neither null nor left out.
    const std::vector<Row> rows = {
        {"an empty object", "{}", true, 0, 0},
        {"an empty array", "[]", true, 0, 0},
        {"both lists",
         Json{{"invitations", Json::array({invitation})}, {"keeping", Json::array({keeping})}}
             .dump(),
         true, 1, 1},
        {"an array of one", Json::array({Json::array({invitation})}).dump(), true, 1, 0},
        {"invitations null", R"({"invitations":null})", false, 0, 0},
        {"keeping null", R"({"keeping":null})", false, 0, 0},
        {"an array of three", "[[],[],[]]", false, 0, 0},
        {"a keeping from null",
         Json{{"keeping", Json::array({with(keeping, "from", nullptr)})}}.dump(), false, 0, 0},
        {"a keeping without from",
         Json{{"keeping", Json::array({without(keeping, "from")})}}.dump(), false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto backup = read_backup_json(row.text);
        // The assertion can also fail when a row reads that should not, and then there is no error
        // to print. The message asks for the error text only if there is one.
        ASSERT_EQ(backup.has_value(), row.read) << (backup ? "" : backup.error().text());
        if (backup) {
            EXPECT_EQ(backup->invitations.size(), row.invitations);
            EXPECT_EQ(backup->keeping.size(), row.keeping);
        }
    }
}

TEST(BackupInvitationReader, OptionalTailAndItsArrayForm) {
    const Json five = Json::array({id_a, id_b, "keeper@example.test", "AAAA", "sent"});
    // Three nulls fill the optional places and the fourth value, "x", is one too many: 5 + 4 = 9
    // against a limit of 8.
    Json nine = five;
    for (const Json& value : {Json(nullptr), Json(nullptr), Json(nullptr), Json("x")}) {
        nine.push_back(value);
    }
    // The optional values follow the five required ones in the order agreedAt, person, purpose.
    Json eight = five;
    eight.push_back("agreed");
    eight.push_back(person_value());
    eight.push_back("share");
    Json nulls = {{"id", id_a},        {"itemId", id_b},    {"email", ""},
                  {"signature", ""},   {"sentAt", "x"},     {"agreedAt", nullptr},
                  {"person", nullptr}, {"purpose", nullptr}};
    struct Row {
        const char* name;
        Json value;
        bool read;
    };
    // Null and absent mean the same for the three optional members. A person that is given must
    // still be complete and an object, although the invitation itself may be an array.
    const std::vector<Row> rows = {
        {"five values", five, true},
        {"eight values", eight, true},
        {"nine values", nine, false},
        {"four values", Json::array({id_a, id_b, "e", "AAAA"}), false},
        {"the optional three null", nulls, true},
        {"the optional three absent",
         without(without(without(nulls, "agreedAt"), "person"), "purpose"), true},
        {"a person in the array form", with(nulls, "person", Json::array({id_b})), false},
        {"a person without its signature",
         with(nulls, "person", without(person_value(), "identitySignature")), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto invitation = read_backup_invitation_json(row.value.dump());
        ASSERT_EQ(invitation.has_value(), row.read)
            << (invitation ? "" : invitation.error().text());
        // Limited to the object rows because the array row with eight values does fill the
        // optional members; it is checked after the loop.
        if (invitation && row.value.is_object()) {
            EXPECT_FALSE(invitation->agreed_at || invitation->person || invitation->purpose);
        }
    }
    auto full = read_backup_invitation_json(eight.dump());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->person->email, "bea@example.test");
    EXPECT_EQ(full->purpose, "share");
}

TEST(GroupJsonReader, GrantsDefaultsAndTheElevenOrTwelveValues) {
    auto group = read_group_json(group_value().dump());
    ASSERT_TRUE(group) << group.error().text();
    EXPECT_TRUE(group->rotation_pending && group->system);
    EXPECT_EQ(group->role, "manager");
    // Both grants must be present before the lines below look inside them.
    ASSERT_TRUE(group->key && group->space_key);
    EXPECT_EQ(group->key->grantee_key_epoch, 1u);
    EXPECT_EQ(uuid_text(group->key->wrapped_by), id_b);

    // Drops the five members that have a default: the two flags then read as false, the role and
    // both grants as not given.
    Json bare = group_value();
    for (const char* key : {"rotationPending", "role", "key", "spaceKey", "system"}) {
        bare.erase(key);
    }
    auto defaults = read_group_json(bare.dump());
    ASSERT_TRUE(defaults) << defaults.error().text();
    EXPECT_FALSE(defaults->rotation_pending || defaults->system);
    EXPECT_FALSE(defaults->role || defaults->key || defaults->space_key);

    // group_value sets "system" to true, so the false here comes from the default for a missing
    // twelfth value. With twelve values the result equals the group read from the object form.
    auto eleven = read_group_json(group_array(11).dump());
    ASSERT_TRUE(eleven) << eleven.error().text();
    EXPECT_FALSE(eleven->system);
    EXPECT_EQ(*read_group_json(group_array(12).dump()), *group);

    // One grant lacks the epoch and the other has it as null, so both ways of leaving it out are
    // covered in one read.
    Json grant_without_epoch = group_value();
    grant_without_epoch["key"].erase("granteeKeyEpoch");
    grant_without_epoch["spaceKey"]["granteeKeyEpoch"] = nullptr;
    auto no_epochs = read_group_json(grant_without_epoch.dump());
    ASSERT_TRUE(no_epochs) << no_epochs.error().text();
    EXPECT_FALSE(no_epochs->key->grantee_key_epoch || no_epochs->space_key->grantee_key_epoch);
    auto null_grants = read_group_json(with(group_value(), "key", nullptr).dump());
    ASSERT_TRUE(null_grants);
    EXPECT_FALSE(null_grants->key);
}

TEST(GroupJsonReader, RefusesWhatTheRulesRefuse) {
    // These are the same values as in grant_value, so the array form alone causes the refusal. A
    // grant differs in this from the group that holds it.
    Json grant_array = group_value();
    grant_array["key"] = Json::array({2, 1, "AAEC", id_b, "BwgJ"});
    Json grant_without_signature = group_value();
    grant_without_signature["spaceKey"].erase("signature");
    Json key_twice_first_null = group_value();
    // Text is needed for the repeated "key", since Json keeps one member per name. The null comes
    // first: a reader that noticed repeats only by a value already being set would let the second
    // one through.
    const std::string text = key_twice_first_null.dump();
    struct Row {
        const char* name;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"ten values", group_array(10).dump()},
        {"thirteen values",
         [] {
             Json array = group_array(12);
             array.push_back(false);
             return array.dump();
         }()},
        {"no name", without(group_value(), "name").dump()},
        {"system null", with(group_value(), "system", nullptr).dump()},
        {"rotationPending null", with(group_value(), "rotationPending", nullptr).dump()},
        {"a grant in the array form", grant_array.dump()},
        {"a grant without signature", grant_without_signature.dump()},
        {"a grant that is a number", with(group_value(), "key", 1).dump()},
        {"key twice, the first null", R"({"key":null,)" + text.substr(1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(read_group_json(row.text));
    }
}

TEST(CircleLists, GroupsWithoutSystemThenEveryoneMarkedSystem) {
    // Changes only the name and the system flag, the two things the merge is checked on.
    auto group = [](const char* name, bool system) {
        Json value = with(group_value(), "name", name);
        value["system"] = system;
        return value;
    };
    // From these groups the merge drops "built-in", because it is marked system, and keeps "a" and
    // "b" in order. Both entries of the second list follow, and "everyone 1" becomes system
    // although it arrives as false. The result is a, b, everyone 1, everyone 2.
    auto groups = read_group_json_list(
        Json::array({group("a", false), group("built-in", true), group("b", false)}).dump());
    auto everyone = read_group_json_list(
        Json::array({group("everyone 1", false), group("everyone 2", true)}).dump());
    ASSERT_TRUE(groups && everyone);
    // A copy taken before the merge, to show that marking and dropping entries happens in the
    // result and leaves the input lists as they were.
    const std::vector<GroupJson> before = *groups;
    const std::vector<GroupJson> circles = merge_circle_lists(*groups, *everyone);
    std::vector<std::pair<std::string, bool>> seen;
    for (const GroupJson& circle : circles) {
        seen.emplace_back(circle.name, circle.system);
    }
    const std::vector<std::pair<std::string, bool>> expected = {
        {"a", false}, {"b", false}, {"everyone 1", true}, {"everyone 2", true}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(*groups, before);
    EXPECT_FALSE((*everyone)[0].system);
    EXPECT_TRUE(merge_circle_lists({}, {}).empty());
}

TEST(ConflictJsonReader, FromAGenericValueOnly) {
    struct Row {
        const char* name;
        std::string text;
        bool read;
        bool has_item;
        bool has_record;
    };
    const std::string item = R"({"id":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9",
        "owner":{"type":"user","id":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"},"version":1,
        "keyEpoch":1,"ciphertext":"","authorId":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9",
        "signature":"","updatedAt":"t","access":{"permission":"manage","itemKeyEpoch":1,
        "granteeKeyEpoch":1,"wrappedKey":"","grantedBy":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9",
        "signature":""}})";
    // The array form needs all three values, with null for a missing item or record, while the
    // object form may leave both out. The record inside may itself be an array. An item that is
    // present but incomplete refuses the whole body, so the error code is lost with it. In the
    // last row the generic parser has kept the later "error", so the number 1 is never seen and
    // the repeat is not refused.
    const std::vector<Row> rows = {
        {"only the code", R"({"error":"item_exists"})", true, false, false},
        {"three values, two null", R"(["item_exists", null, null])", true, false, false},
        {"two values", R"(["item_exists", null])", false, false, false},
        {"with the item", R"({"error":"version_conflict","item":)" + item + "}", true, true, false},
        {"with the record", R"({"error":"version_conflict","record":["r",2,""]})", true, false,
         true},
        {"a bad item", R"({"error":"x","item":{"id":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"}})",
         false, false, false},
        {"no code", R"({"item":null})", false, false, false},
        {"code of another type", R"({"error":409})", false, false, false},
        {"the later error", R"({"error":1,"error":"stale_key"})", true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto value = parse_api_json(row.text);
        // Each row is valid JSON and must pass this first step, so a refusal can only come from
        // read_conflict_json_value.
        ASSERT_TRUE(value);
        auto conflict = read_conflict_json_value(*value);
        ASSERT_EQ(conflict.has_value(), row.read) << (conflict ? "" : conflict.error().text());
        if (conflict) {
            EXPECT_EQ(conflict->item.has_value(), row.has_item);
            EXPECT_EQ(conflict->record.has_value(), row.has_record);
        }
    }
}

TEST(CircleKeyList, DefaultsBoundsAndNull) {
    const Json circle = {{"id", id_a},      {"name", "Family"},         {"keyEpoch", 1},
                         {"publicKey", ""}, {"publicKeySignature", ""}, {"signedBy", id_b},
                         {"kind", "space"}, {"role", "owner"}};
    // The first circle leaves out members and system and gets 0 and false. The second has
    // 4294967295, the largest 32-bit unsigned number, which must read unchanged.
    auto list = read_circle_key_list(
        Json::array({circle, with(with(circle, "members", 4294967295u), "system", true)}).dump());
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ((*list)[0].members, 0u);
    EXPECT_FALSE((*list)[0].system);
    EXPECT_EQ((*list)[1].members, 4294967295u);
    EXPECT_TRUE((*list)[1].system);
    // 4294967296 is one past the range and is refused; cut down to 32 bits it would have read as
    // 0. Null is refused for both members that have a default, so only leaving them out selects
    // it.
    for (const Json& bad : {with(circle, "system", nullptr), with(circle, "members", nullptr),
                            with(circle, "members", 4294967296u), with(circle, "members", -1),
                            with(circle, "members", 2.5), without(circle, "signedBy")}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_FALSE(read_circle_key_list(Json::array({bad}).dump()));
    }
    // The list must be an array, and a null element is refused like a malformed circle.
    EXPECT_FALSE(read_circle_key_list(Json::array({nullptr}).dump()));
    EXPECT_FALSE(read_circle_key_list("{}"));
}

}  // namespace
}  // namespace vorlamen::sync
