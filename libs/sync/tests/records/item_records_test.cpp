// The records of items, their access lists and their history: presence, null, defaults, the array
// form and the two reading modes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/client/api_records.h"
#include "sync/records/item_access.h"
#include "sync/records/item_json.h"
#include "sync/records/item_versions.h"
#include "vault/base/encoding.h"

namespace vorlamen::sync {
namespace {

// An access record alone; the service sends one only inside an item.
std::expected<AccessJson, vault::ReadError> read_access_json(std::string_view text) {
    return detail::read_record<AccessJson>(text, detail::access_json_spec);
}

using Json = nlohmann::ordered_json;
using vault::ReadErrorKind;

// These two ids are also written out inside the JSON texts below, as the item's id and as its
// author and grantor. Change them together, or the comparisons of ids fail.
const char* const item_id_text = "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9";
const char* const author_text = "6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b";

// The keys stand in field order, because item_array() turns this object into the array form by
// copying its values as they come. The signature is last, at index 7.
Json access_value() {
    return Json::parse(R"({"granteeType":"group","granteeId":"11111111-2222-4333-8444-555555555555",
        "permission":"fill","itemKeyEpoch":2,"granteeKeyEpoch":5,"wrappedKey":"AAEC",
        "grantedBy":"6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b","signature":"BwgJ"})");
}

// Every optional field has a value other than its default (deleted true, accessCount 4 rather than
// 1, granteeType "group" rather than "user"), so a reader that skipped one would be noticed.
Json item_value() {
    Json item = Json::parse(R"({"id":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9",
        "owner":{"type":"space","id":"11111111-2222-4333-8444-555555555555","deleted":true},
        "version":7,"keyEpoch":2,"ciphertext":"AQID","authorId":"6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b",
        "signature":"BAUG","updatedAt":"2024-03-01T12:00:00Z","deletedAt":"2024-03-02T00:00:00Z",
        "rekeyPending":true,"accessCount":4,"level":"edit"})");
    // Added last so that access is the thirteenth value. The tests reach it in the array form as
    // index 12.
    item["access"] = access_value();
    return item;
}

// The item's values in field order: its array form.
Json item_array() {
    // Needs a name of its own: items() refers to the object it walks, which must outlive the loop.
    const Json source = item_value();
    Json item = Json::array();
    for (const auto& [key, value] : source.items()) {
        // The two nested records need an array form as well. The owner becomes type, id, deleted,
        // for example ["space", "11111111-...", true]; scalar fields are copied unchanged.
        if (key == "owner") {
            item.push_back(Json::array({value["type"], value["id"], value["deleted"]}));
        } else if (key == "access") {
            Json access = Json::array();
            for (const auto& [_, member] : value.items()) {
                access.push_back(member);
            }
            item.push_back(access);
        } else {
            item.push_back(value);
        }
    }
    return item;
}

// The record is taken by value, so the caller's stays as it was and calls can be nested to change
// several keys. An existing key keeps its position.
Json with(Json record, const char* key, Json value) {
    record[key] = std::move(value);
    return record;
}

Json without(Json record, const char* key) {
    record.erase(key);
    return record;
}

TEST(ItemJsonReader, ReadsEveryFieldInBothForms) {
    // The same expectations run over the object form and the array form, so the position of each
    // value in the array is tested along with its key.
    for (const std::string& text : {item_value().dump(), item_array().dump()}) {
        SCOPED_TRACE(text);
        auto item = read_item_json(text);
        ASSERT_TRUE(item) << item.error().text();
        EXPECT_EQ(uuid_text(item->id), item_id_text);
        EXPECT_EQ(item->owner.type, "space");
        EXPECT_TRUE(item->owner.deleted);
        EXPECT_EQ(item->version, 7u);
        // "AQID" decodes to the bytes 1, 2, 3. Comparing as hex keeps a failure readable.
        EXPECT_EQ(vault::encode_hex(item->ciphertext), "010203");
        EXPECT_EQ(uuid_text(item->author_id), author_text);
        EXPECT_EQ(item->deleted_at, "2024-03-02T00:00:00Z");
        EXPECT_TRUE(item->rekey_pending);
        EXPECT_EQ(item->access_count, 4u);
        EXPECT_EQ(item->level, "edit");
        EXPECT_EQ(item->access.grantee_type, "group");
        EXPECT_EQ(item->access.permission, "fill");  // kept as it came
        EXPECT_EQ(item->access.grantee_key_epoch, 5u);
        EXPECT_EQ(vault::encode_hex(item->access.wrapped_key), "000102");
        // Reads the item from a parsed value instead of text and expects the same record. On the
        // second pass this also compares the array form with the object form.
        EXPECT_EQ(*read_item_json_value(item_value()), *item);
    }
}

TEST(ItemJsonReader, AbsentOptionalFieldsTakeTheirDefaults) {
    Json bare = item_value();
    // These fields may be absent, as may the owner's deleted flag and the grantee's type and id,
    // which are erased next.
    for (const char* key : {"deletedAt", "rekeyPending", "accessCount", "level"}) {
        bare.erase(key);
    }
    bare["owner"].erase("deleted");
    bare["access"].erase("granteeType");
    bare["access"].erase("granteeId");
    auto item = read_item_json(bare.dump());
    ASSERT_TRUE(item) << item.error().text();
    // The count defaults to 1, not 0, so an item without the field still counts one access.
    EXPECT_EQ(item->access_count, 1u);
    EXPECT_FALSE(item->rekey_pending);
    EXPECT_FALSE(item->deleted_at);
    EXPECT_FALSE(item->level);
    EXPECT_FALSE(item->owner.deleted);
    EXPECT_EQ(item->access.grantee_type, "user");
    EXPECT_FALSE(item->access.grantee_id);

    // Null stands for absent only in the fields that can be empty: deletedAt, level and granteeId.
    // For fields with a default, such as accessCount, null is a type error, as the next test
    // shows.
    Json nulls = with(with(item_value(), "deletedAt", nullptr), "level", nullptr);
    nulls["access"]["granteeId"] = nullptr;
    item = read_item_json(nulls.dump());
    ASSERT_TRUE(item) << item.error().text();
    EXPECT_FALSE(item->deleted_at);
    EXPECT_FALSE(item->level);
    EXPECT_FALSE(item->access.grantee_id);

    // Index 1 is the owner and its index 2 the deleted flag. An owner array may stop after two
    // values and then takes the default; the item's own array has no such leeway.
    Json owner_of_two = item_array();
    owner_of_two[1].erase(2);
    item = read_item_json(owner_of_two.dump());
    ASSERT_TRUE(item) << item.error().text();
    EXPECT_FALSE(item->owner.deleted);
}

TEST(ItemJsonReader, RefusesWhatTheRulesRefuse) {
    // Each variant breaks one rule and leaves the rest of the item valid, so the error kind
    // expected in the table can have only that cause.
    Json access_null_type = item_value();
    access_null_type["access"]["granteeType"] = nullptr;
    Json owner_without_type = item_value();
    owner_without_type["owner"].erase("type");
    Json owner_null_deleted = item_value();
    owner_null_deleted["owner"]["deleted"] = nullptr;
    Json short_array = item_array();
    // Removes access, the last of thirteen values. Its absence in the array form is a wrong
    // length, not a missing field as in the object form.
    short_array.erase(12);
    Json long_array = item_array();
    long_array.push_back(nullptr);
    Json short_access = item_array();
    // Drops the signature from the access array, leaving seven of its eight values while the outer
    // array keeps its full length.
    short_access[12].erase(7);
    Json owner_of_four = item_array();
    owner_of_four[1].push_back(false);
    const std::string text = item_value().dump();
    struct Row {
        const char* name;
        std::string text;
        ReadErrorKind kind;
    };
    // The kinds separate near cases: an absent access is MissingField but a null one WrongType,
    // and version -1 is OutOfRange but 1.5 WrongType. 4294967296 is 2^32, one more than a 32-bit
    // count holds. "AQI=" fails for its padding and "+/8" for using + and /, which the URL-safe
    // alphabet lacks. A repeated id is refused even when both values are equal.
    const std::vector<Row> rows = {
        {"no access", without(item_value(), "access").dump(), ReadErrorKind::MissingField},
        {"access null", with(item_value(), "access", nullptr).dump(), ReadErrorKind::WrongType},
        {"rekeyPending null", with(item_value(), "rekeyPending", nullptr).dump(),
         ReadErrorKind::WrongType},
        {"accessCount null", with(item_value(), "accessCount", nullptr).dump(),
         ReadErrorKind::WrongType},
        {"granteeType null", access_null_type.dump(), ReadErrorKind::WrongType},
        {"owner deleted null", owner_null_deleted.dump(), ReadErrorKind::WrongType},
        {"owner without type", owner_without_type.dump(), ReadErrorKind::MissingField},
        {"accessCount past 32 bits", with(item_value(), "accessCount", 4294967296u).dump(),
         ReadErrorKind::OutOfRange},
        {"negative version", with(item_value(), "version", -1).dump(), ReadErrorKind::OutOfRange},
        {"fractional version", with(item_value(), "version", 1.5).dump(), ReadErrorKind::WrongType},
        {"padded ciphertext", with(item_value(), "ciphertext", "AQI=").dump(),
         ReadErrorKind::BadTextForm},
        {"standard alphabet", with(item_value(), "ciphertext", "+/8").dump(),
         ReadErrorKind::BadTextForm},
        {"id twice", R"({"id":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9",)" + text.substr(1),
         ReadErrorKind::DuplicateField},
        {"an array of twelve", short_array.dump(), ReadErrorKind::WrongLength},
        {"an array of fourteen", long_array.dump(), ReadErrorKind::WrongLength},
        {"access of seven values", short_access.dump(), ReadErrorKind::WrongLength},
        {"owner of four values", owner_of_four.dump(), ReadErrorKind::WrongLength},
        {"text after it", text + " 1", ReadErrorKind::TrailingText},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto item = read_item_json(row.text);
        // Must come before error() is used, since an expected that holds a value has no error to
        // look at.
        ASSERT_FALSE(item);
        EXPECT_EQ(item.error().kind, row.kind) << item.error().text();
    }
    // The version is a full 64-bit number, so 2^64 - 1 is accepted although accessCount already
    // ends at 2^32 - 1.
    EXPECT_TRUE(read_item_json(with(item_value(), "version", 18446744073709551615u).dump()));
}

TEST(ItemJsonReader, AGenericValueKeepsTheLaterOfTwoKeys) {
    // The foreign id goes first and the item's own second, so the id that comes out tells which of
    // the two was kept.
    const std::string other_id = R"({"id":"11111111-2222-4333-8444-555555555555",)";
    const std::string repeated = other_id + item_value().dump().substr(1);
    EXPECT_FALSE(read_item_json(repeated));
    // Parsing into a generic value settles the duplicate before the record reader runs: the later
    // key replaces the earlier, and the reader sees one id. Only the direct text reader can still
    // notice the repetition.
    auto value = parse_api_json(repeated);
    ASSERT_TRUE(value);
    auto item = read_item_json_value(*value);
    ASSERT_TRUE(item) << item.error().text();
    EXPECT_EQ(uuid_text(item->id), item_id_text);
    // Every other rule holds on a value too.
    EXPECT_FALSE(read_item_json_value(with(item_value(), "rekeyPending", nullptr)));
    EXPECT_FALSE(read_item_json_value(Json::array()));
}

TEST(ItemJsonReader, UnknownKeysAreSkippedWhateverTheyHold) {
    Json item = item_value();
    // Unknown keys are put at three levels, in the item, its owner and its access record, and hold
    // nested and null values, so skipping has to pass over a whole value and not just one token.
    item["extra"] = Json::parse(R"({"a":[1,{"b":null}],"c":"d"})");
    item["owner"]["x"] = Json::array({1, 2});
    item["access"]["y"] = nullptr;
    auto read = read_item_json(item.dump());
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, *read_item_json(item_value().dump()));
}

TEST(ItemJsonReader, ListsAndTheResponse) {
    // One list may mix both forms, since the form is decided element by element. Here the two
    // describe the same item.
    const std::string two = "[" + item_value().dump() + "," + item_array().dump() + "]";
    auto list = read_item_json_list(two);
    ASSERT_TRUE(list) << list.error().text();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0], (*list)[1]);
    EXPECT_TRUE(read_item_json_list("[]"));
    // A single bad element fails the whole list; no partial result is returned. An item standing
    // alone is not taken for a list of one.
    EXPECT_FALSE(read_item_json_list("[" + item_value().dump() + ",1]"));
    EXPECT_FALSE(read_item_json_list(item_value().dump()));

    // The response is a record with the one field item. It follows the same rules: unknown keys
    // are skipped, the array form has exactly one value, and the field is required.
    auto response = read_item_response(R"({"item":)" + item_value().dump() + R"(,"more":1})");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->item, (*list)[0]);
    EXPECT_TRUE(read_item_response("[" + item_value().dump() + "]"));
    EXPECT_FALSE(read_item_response("{}"));
    EXPECT_FALSE(read_item_response("[" + item_value().dump() + ",1]"));
}

TEST(ItemJsonFields, KeysMapToTheirFieldsExactly) {
    EXPECT_EQ(item_json_field_index("id"), ItemJsonField::Id);
    EXPECT_EQ(item_json_field_index("accessCount"), ItemJsonField::AccessCount);
    EXPECT_EQ(item_json_field_index("access"), ItemJsonField::Access);
    // Matching is exact: a different case or a mere prefix of a key counts as unknown and is
    // therefore skipped by the readers.
    EXPECT_EQ(item_json_field_index("Access"), ItemJsonField::Ignored);
    EXPECT_EQ(item_json_field_index("acces"), ItemJsonField::Ignored);
    EXPECT_EQ(item_json_field_index(""), ItemJsonField::Ignored);
    EXPECT_EQ(access_json_field_index("granteeType"), AccessJsonField::GranteeType);
    EXPECT_EQ(access_json_field_index("signature"), AccessJsonField::Signature);
    // "owner" is a key of the item but not of its access record, so the two lookups must not share
    // a table.
    EXPECT_EQ(access_json_field_index("owner"), AccessJsonField::Ignored);
}

TEST(AccessJsonReader, OneRecordAndTheNextOfAnArray) {
    auto access = read_access_json(access_value().dump());
    ASSERT_TRUE(access);
    // Two fields are taken out, and the message must name itemKeyEpoch, the earlier of them in
    // field order.
    auto missing =
        read_access_json(without(without(access_value(), "itemKeyEpoch"), "signature").dump());
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("itemKeyEpoch"), std::string::npos);

    // The trailing 5 is no record. It is not looked at until the cursor gets there, so the two
    // records before it are still delivered.
    const Json array = Json::array({access_value(), access_value(), 5});
    std::size_t next = 0;
    for (int i = 0; i < 2; ++i) {
        auto element = next_access_json(array, next);
        // There are two layers to check: the outer one tells an error from success, the inner one
        // a record from the end of the array.
        ASSERT_TRUE(element && *element);
        EXPECT_EQ(**element, *access);
    }
    EXPECT_FALSE(next_access_json(array, next));
    // A failed read leaves the cursor on the bad element, here index 2, instead of stepping past
    // it.
    EXPECT_EQ(next, 2u);
    std::size_t end = 0;
    // The end of the array is a success holding nothing, which a caller's loop must tell apart
    // from an error. A value that is not an array at all is an error, as the last check shows.
    auto none = next_access_json(Json::array(), end);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(next_access_json(access_value(), end));
}

Json person_value(const char* id) {
    return {{"id", id},
            {"email", "bea@example.test"},
            {"identityEpoch", 1},
            {"encryptionPublicKey", "AAAA"},
            {"signingPublicKey", "AAAA"},
            {"identitySignature", "AAAA"}};
}

// An access record with one more key, owner, at the end. That makes nine values in the array form,
// and owner has no default.
Json entry_value() {
    return Json::parse(R"({"granteeType":"user","granteeId":"6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b",
        "permission":"view","itemKeyEpoch":2,"granteeKeyEpoch":1,"wrappedKey":"AAEC",
        "grantedBy":"6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b","signature":"BwgJ","owner":true})");
}

// Leaves out system and members, so the list test can see their defaults, false and 0.
Json circle_value() {
    return Json::parse(R"({"id":"11111111-2222-4333-8444-555555555555","name":"Team",
        "keyEpoch":3,"publicKey":"AAAA","publicKeySignature":"AAAA",
        "signedBy":"6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b"})");
}

// The keys stand in field order: item, entries and people are required, groups and spaces may be
// absent. Being last, those two are also the ones an array may leave off.
Json access_list_value() {
    return {{"item", item_value()},
            {"entries", Json::array({entry_value()})},
            {"people", Json::array({person_value(author_text)})},
            {"groups", Json::array({circle_value()})},
            {"spaces", Json::array()}};
}

TEST(AccessListReader, ReadsTheListAndItsParts) {
    auto list = read_access_list_json(access_list_value().dump());
    ASSERT_TRUE(list) << list.error().text();
    ASSERT_EQ(list->entries.size(), 1u);
    EXPECT_TRUE(list->entries[0].owner);
    EXPECT_EQ(list->people[0].email, "bea@example.test");
    ASSERT_EQ(list->groups.size(), 1u);
    EXPECT_FALSE(list->groups[0].system);
    EXPECT_EQ(list->groups[0].members, 0u);
    EXPECT_EQ(list->groups[0].key_epoch, 3u);
    // The reader of generic values must build the same list, nested records included.
    EXPECT_EQ(*read_access_list_json_value(access_list_value()), *list);

    // Builds the shortest array form allowed, three values. Anything left off the end becomes an
    // empty list.
    Json three = Json::array();
    for (const char* key : {"item", "entries", "people"}) {
        three.push_back(access_list_value()[key]);
    }
    auto short_form = read_access_list_json(three.dump());
    ASSERT_TRUE(short_form) << short_form.error().text();
    EXPECT_TRUE(short_form->groups.empty() && short_form->spaces.empty());
}

TEST(AccessListReader, RefusesWhatTheRulesRefuse) {
    Json entry_without_owner = access_list_value();
    entry_without_owner["entries"][0].erase("owner");
    Json entry_of_eight = access_list_value();
    // An entry without its ninth value, owner. The eight that remain would fill a plain access
    // record, but an entry has to say whether it is the owner's.
    entry_of_eight["entries"][0] =
        Json::array({"user", author_text, "view", 2, 1, "AA", author_text, "AA"});
    // system may be absent but not null, the same line that is drawn for the item's defaulted
    // fields.
    Json circle_null_system = access_list_value();
    circle_null_system["groups"][0]["system"] = nullptr;
    Json circle_past_32_bits = access_list_value();
    circle_past_32_bits["groups"][0]["members"] = 4294967296u;
    Json person_array = access_list_value();
    person_array["people"][0] = Json::array({author_text});
    Json padded_key = access_list_value();
    padded_key["entries"][0]["wrappedKey"] = "AAE=";
    // The array form takes three to five values. Two lack people and six have one too many, so
    // these arrays lie just outside both ends.
    Json two = Json::array({item_value(), Json::array()});
    Json six = Json::array(
        {item_value(), Json::array(), Json::array(), Json::array(), Json::array(), Json::array()});
    const std::string text = access_list_value().dump();
    struct Row {
        const char* name;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"no people", without(access_list_value(), "people").dump()},
        {"no item", without(access_list_value(), "item").dump()},
        {"item as an id", with(access_list_value(), "item", item_id_text).dump()},
        {"spaces null", with(access_list_value(), "spaces", nullptr).dump()},
        {"groups of another type", with(access_list_value(), "groups", Json::object()).dump()},
        {"an entry without owner", entry_without_owner.dump()},
        {"an entry of eight values", entry_of_eight.dump()},
        {"a circle with system null", circle_null_system.dump()},
        {"a circle of too many members", circle_past_32_bits.dump()},
        {"a person in the array form", person_array.dump()},
        {"a padded wrapped key", padded_key.dump()},
        {"an array of two", two.dump()},
        {"an array of six", six.dump()},
        {"entries twice", R"({"entries":[],)" + text.substr(1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(read_access_list_json(row.text));
    }
}

TEST(AccessListReader, AGenericValueTakesTheLaterName) {
    const std::string text = access_list_value().dump();
    // Cuts the text around the circle's name, the only "name":"Team" in it, and puts a second name
    // in front. The duplicate thus sits in a nested record, which shows that the text reader looks
    // for repeated keys below the top level too.
    const std::string repeated_name =
        text.substr(0, text.find(R"("name":"Team")")) + R"("name":"First","name":"Team")" +
        text.substr(text.find(R"("name":"Team")") + std::string(R"("name":"Team")").size());
    EXPECT_FALSE(read_access_list_json(repeated_name));
    auto value = parse_api_json(repeated_name);
    ASSERT_TRUE(value);
    auto read = read_access_list_json_value(*value);
    ASSERT_TRUE(read) << read.error().text();
    // "First" came earlier in the text and was replaced when the generic value was built.
    EXPECT_EQ(read->groups[0].name, "Team");
}

// The signer differs from the author, so a reader that mixed up the two ids would be caught. The
// owner has only a type and an id.
Json version_value() {
    return Json::parse(R"({"id":"11111111-2222-4333-8444-555555555555","kind":"version",
        "version":3,"keyEpoch":2,"ciphertext":"AQID","authorId":"6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b",
        "signedBy":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9",
        "owner":{"type":"user","id":"6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b"},
        "signature":"BAUG","createdAt":"2024-01-01T00:00:00Z"})");
}

TEST(VersionsReader, EntriesWithAndWithoutSignerAndOwner) {
    // An absent signer or owner and a null one must read the same. The checks on indices 1 and 2
    // below compare these two variants.
    Json bare = without(without(version_value(), "signedBy"), "owner");
    Json nulls = with(with(version_value(), "signedBy", nullptr), "owner", nullptr);
    Json unknown_kind = with(version_value(), "kind", "draft");
    Json owner_with_deleted = version_value();
    owner_with_deleted["owner"]["deleted"] = true;
    // All ten values in field order, with null holding the signer's place and the owner as a
    // nested array of two. The creation time "t" passes because the field is kept as text and not
    // read as a date.
    const Json array_form =
        Json::array({"11111111-2222-4333-8444-555555555555", "conflict", 3, 2, "AQID", author_text,
                     nullptr, Json::array({"space", author_text}), "BAUG", "t"});
    const Json versions = {{"versions", Json::array({version_value(), bare, nulls, unknown_kind,
                                                     owner_with_deleted, array_form})}};
    auto read = read_versions_json(versions.dump());
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_EQ(read->versions.size(), 6u);
    const VersionJson& full = read->versions[0];
    EXPECT_EQ(uuid_text(*full.signed_by), item_id_text);
    ASSERT_TRUE(full.owner);
    EXPECT_EQ(full.owner->type, "user");
    EXPECT_FALSE(full.owner->deleted);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_FALSE(read->versions[i].signed_by);
        EXPECT_FALSE(read->versions[i].owner);
    }
    // The kind is also kept as it came, so a name unknown to this code does not cost the caller
    // the entry.
    EXPECT_EQ(read->versions[3].kind, "draft");
    EXPECT_FALSE(read->versions[4].owner->deleted);  // "deleted" is no member of this owner
    EXPECT_EQ(read->versions[5].owner->type, "space");
    EXPECT_TRUE(read_versions_json(R"({"versions":[]})")->versions.empty());
    // The outer array is the response in its array form and the inner one its versions field, here
    // an empty list.
    EXPECT_TRUE(read_versions_json(R"([[]])"));
}

TEST(VersionsReader, RefusesWhatTheRulesRefuse) {
    Json owner_without_id = version_value();
    owner_without_id["owner"].erase("id");
    // Three values are fine for an item's owner but not for a version's, which has no place for a
    // deleted flag. In the object form the same flag is skipped as an unknown key.
    Json owner_of_three = version_value();
    owner_of_three["owner"] = Json::array({"user", author_text, false});
    // The creation time is left off the end. The nulls for signer and owner do count as values, so
    // nine are there and ten are needed.
    const Json nine = Json::array({"11111111-2222-4333-8444-555555555555", "version", 3, 2, "AQID",
                                   author_text, nullptr, nullptr, "BAUG"});
    struct Row {
        const char* name;
        Json version;
    };
    const std::vector<Row> rows = {
        {"owner without id", owner_without_id},
        {"owner of three values", owner_of_three},
        {"padded signature", with(version_value(), "signature", "BAU=")},
        {"signedBy not an id", with(version_value(), "signedBy", "x")},
        {"no createdAt", without(version_value(), "createdAt")},
        {"nine values", nine},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Wraps the version in an otherwise valid response, so the refusal comes from the version
        // itself.
        EXPECT_FALSE(read_versions_json(Json{{"versions", Json::array({row.version})}}.dump()));
    }
    // The versions field must be there and be a list. Having no versions is expressed by an empty
    // list, which the previous test accepts.
    EXPECT_FALSE(read_versions_json("{}"));
    EXPECT_FALSE(read_versions_json(R"({"versions":null})"));
}

}  // namespace
}  // namespace vorlamen::sync
