/*
 * Tests the named records, which are sealed JSON maps from an id to a value that sync favorites,
 * archive times, contacts and backup invitations. Parsed items go through apply_record into the
 * store, and build_named_record reads the store back into the same form, so several tests follow a
 * record both ways. Server copies arrive through store_server_record and mostly wait there until
 * apply_server_records runs and counts what it applied or failed to read. The fixture's store is
 * shared by the steps within one test, and the change count shows whether a step wrote anything.
 */
#include "sync/engine/named_records.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vault/base/encoding.h"
#include "vault/crypto/item_crypto.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;
namespace vt = vault::testing;

// Sets the version 4 and variant bits of a UUID in bytes 6 and 8, so the id is well formed as
// text. For example, id_of(1) is 01000000-0000-4000-8000-000000000000.
vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id[0] = n;
    id[6] = 0x40;
    id[8] = 0x80;
    return id;
}

// Fills the whole key with one byte, so different numbers give keys that differ and are easy to
// tell apart in a failure.
vault::PublicKey key_of(std::uint8_t n) {
    vault::PublicKey key{};
    key.fill(n);
    return key;
}

// Text that does not parse is recorded as a failure together with the text, and the caller goes on
// with an empty map.
RecordItems items_of(std::string_view text) {
    auto items = parse_record_items(text);
    EXPECT_TRUE(items.has_value()) << text;
    return items.value_or(RecordItems{});
}

class NamedRecordsTest : public ::testing::Test {
  protected:
    NamedRecordsTest()
        : account_(vt::make_account()), store_(vt::create_store(dir_ / "vault.db", account_)) {}

    vault::Item saved(std::string_view title) {
        vault::Item item = vt::note_item(title);
        EXPECT_TRUE(vault::save_item(store_, item).has_value());
        return item;
    }
    // Reads the row afresh, because apply_record changes the store and not the Item a test still
    // holds.
    vault::Item read(const vault::ItemId& id) {
        auto item = vault::read_item(store_, id);
        EXPECT_TRUE(item.has_value());
        return item ? std::move(*item) : vault::Item{};
    }
    // The name and version are inputs to the sealing, so the blob belongs to that pair. The last
    // test relies on this by presenting a blob under another version.
    vault::ServerRecordRow sealed(std::string_view name, std::uint64_t version,
                                  std::string_view plain) {
        auto blob = vault::seal_record(account_.keyset, account_.row.id, name, version,
                                       vault::as_bytes(plain));
        EXPECT_TRUE(blob.has_value());
        return {std::string(name), version, blob.value_or(vault::Bytes{})};
    }

    // The store is created from the directory and the account, so both must be declared before it.
    vt::TempDir dir_;
    vt::TestAccount account_;
    vault::VaultStore store_;
};

TEST_F(NamedRecordsTest, FavoritesAndArchivedWriteOnlyTheItemsThatChange) {
    vault::Item a = saved("a");
    vault::Item b = saved("b");
    vault::Item c = saved("c");
    const std::string a_id = a.id.to_string();
    const std::string b_id = b.id.to_string();
    const std::string c_id = c.id.to_string();

    // b maps to something other than true; an unknown id is ignored.
    const auto favorites = items_of(R"({"items":{")" + a_id + R"(":true,")" + b_id +
                                    R"(":1,"00000000-0000-4000-8000-000000000009":true}})");
    // Counts are compared as differences, since saving the three items has already moved the
    // counter. Of the three entries only the one for item a changes a flag, which makes one write.
    const std::uint64_t before = store_.change_count();
    ASSERT_TRUE(apply_record(store_, "favorites", favorites).has_value());
    EXPECT_EQ(store_.change_count() - before, 1u);
    EXPECT_TRUE(read(a.id).favorite);
    EXPECT_FALSE(read(b.id).favorite);

    // Building goes from the flags in the store and not from the applied map, so the value 1 and
    // the unknown id are gone from the result.
    auto built = build_named_record(store_, "favorites");
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(std::string(write_record_items(*built).view()),
              R"({"items":{")" + a_id + R"(":true}})");

    // Applying the same map again writes nothing; an empty one clears every flag.
    const std::uint64_t again = store_.change_count();
    ASSERT_TRUE(apply_record(store_, "favorites", favorites).has_value());
    EXPECT_EQ(store_.change_count(), again);
    ASSERT_TRUE(apply_record(store_, "favorites", items_of(R"({"items":{}})")).has_value());
    EXPECT_FALSE(read(a.id).favorite);

    // Only an integer that fits 64 signed bits archives.
    ASSERT_TRUE(apply_record(store_, "archived",
                             items_of(R"({"items":{")" + a_id + R"(":1700000000000,")" + b_id +
                                      R"(":1.5,")" + c_id + R"(":"x"}})"))
                    .has_value());
    // Of the three values only the integer is taken; the fraction and the string leave their items
    // unarchived without failing the record.
    EXPECT_EQ(read(a.id).archived_at, std::optional<std::int64_t>(1700000000000));
    EXPECT_FALSE(read(b.id).archived_at.has_value());
    EXPECT_FALSE(read(c.id).archived_at.has_value());
    // 9223372036854775808 is 2 to the power 63, one more than the largest signed 64-bit value. It
    // counts as no archive time, so the time set just before is cleared.
    ASSERT_TRUE(apply_record(store_, "archived",
                             items_of(R"({"items":{")" + a_id + R"(":9223372036854775808}})"))
                    .has_value());
    EXPECT_FALSE(read(a.id).archived_at.has_value());

    // A negative integer fits the range, so it is kept and comes back unchanged in the built
    // record.
    ASSERT_TRUE(apply_record(store_, "archived", items_of(R"({"items":{")" + a_id + R"(":-5}})"))
                    .has_value());
    auto archived = build_named_record(store_, "archived");
    ASSERT_TRUE(archived.has_value());
    EXPECT_EQ(std::string(write_record_items(*archived).view()),
              R"({"items":{")" + a_id + R"(":-5}})");
}

TEST_F(NamedRecordsTest, ContactsPinWellFormedEntriesAndSettleMatchingChanges) {
    const vault::IdBytes kept = id_of(1);
    const vault::IdBytes settled = id_of(2);
    const vault::IdBytes fresh = id_of(3);
    const vault::IdBytes bad = id_of(4);
    // Both stored contacts sit at epoch 1 with a pending change to epoch 2. Only the pin for the
    // second one will match its change.
    ASSERT_TRUE(
        vault::upsert_contact(store_, {kept, "kept@example.com", 1, key_of(1), key_of(2), false,
                                       vault::ContactChange{2, key_of(7), key_of(8)}})
            .has_value());
    ASSERT_TRUE(
        vault::upsert_contact(store_, {settled, "s@example.com", 1, key_of(3), key_of(4), false,
                                       vault::ContactChange{2, key_of(5), key_of(6)}})
            .has_value());

    RecordItems items;
    // Unchanged pin: nothing written, the change kept.
    items[kept] = pin_json({"kept@example.com", 1, key_of(1), key_of(2), false});
    // The pinned keys became the changed ones: the change goes.
    items[settled] = pin_json({"s@example.com", 2, key_of(5), key_of(6), true});
    items[fresh] = pin_json({"new@example.com", 1, key_of(9), key_of(10), false});
    // Starts from a valid pin and swaps in a 31-byte signing key, so the key length is the one
    // thing wrong with the entry.
    Json short_key = pin_json({"bad@example.com", 1, key_of(1), key_of(1), false});
    short_key["signingPublicKey"] = vault::encode_base64url(vault::Bytes(31, 1));
    items[bad] = short_key;

    // The malformed entry is skipped and does not fail the record, so the other three are still
    // handled.
    ASSERT_TRUE(apply_record(store_, "contacts", items).has_value());
    auto kept_row = vault::read_contact(store_, kept);
    ASSERT_TRUE(kept_row.has_value() && kept_row->has_value());
    // The record repeated the old pin, which says nothing about the new keys, so the pending
    // change must survive for the user to settle.
    EXPECT_TRUE((*kept_row)->changed.has_value());
    auto settled_row = vault::read_contact(store_, settled);
    ASSERT_TRUE(settled_row.has_value() && settled_row->has_value());
    // The incoming pin equals the pending change in epoch and both keys, so it replaces epoch 1
    // and leaves nothing to settle. The verified flag comes from the pin as well.
    EXPECT_FALSE((*settled_row)->changed.has_value());
    EXPECT_EQ((*settled_row)->identity_epoch, 2u);
    EXPECT_TRUE((*settled_row)->verified);
    auto fresh_row = vault::read_contact(store_, fresh);
    ASSERT_TRUE(fresh_row.has_value() && fresh_row->has_value());
    EXPECT_EQ((*fresh_row)->email, "new@example.com");
    auto bad_row = vault::read_contact(store_, bad);
    // The outer result says the read worked and the inner one that there is no such row, so a
    // store error cannot pass for a skipped contact.
    ASSERT_TRUE(bad_row.has_value());
    EXPECT_FALSE(bad_row->has_value());

    // The built record holds the pinned identities, and reads back as the same pins.
    auto built = build_named_record(store_, "contacts");
    ASSERT_TRUE(built.has_value());
    // Three entries: the kept, the settled and the fresh contact.
    ASSERT_EQ(built->size(), 3u);
    EXPECT_EQ(read_pin(built->at(kept)),
              std::optional<Pin>(Pin{"kept@example.com", 1, key_of(1), key_of(2), false}));
}

TEST(NamedRecordsReadingTest, OpensAndPinsReadStrictly) {
    const std::string item = "00112233-4455-4677-8899-aabbccddeeff";
    // One JSON form of an opened item, either an object or a three-element array, with the
    // permission it must read as.
    struct Case {
        std::string_view name;
        std::string text;
        std::optional<vault::ItemPermission> permission;  // none: the entry is skipped
    };
    // A missing permission means view, but an unknown one such as "owner" drops the entry, so a
    // word that is not understood never turns into access.
    const Case cases[] = {
        {"object", R"({"item":")" + item + R"(","email":"e","permission":"edit"})",
         vault::ItemPermission::Edit},
        {"array", R"([")" + item + R"(","e","manage"])", vault::ItemPermission::Manage},
        {"fill is view", R"({"item":")" + item + R"(","email":"e","permission":"fill"})",
         vault::ItemPermission::View},
        {"no permission", R"({"item":")" + item + R"(","email":"e"})", vault::ItemPermission::View},
        {"other permission", R"({"item":")" + item + R"(","email":"e","permission":"owner"})",
         std::nullopt},
        {"no email", R"({"item":")" + item + R"("})", std::nullopt},
        {"bad item", R"({"item":"x","email":"e"})", std::nullopt},
        {"array of two", R"([")" + item + R"(","e"])", std::nullopt},
        {"a string", R"("x")", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto open = read_open(Json::parse(c.text));
        // Stops here on a mismatch, because the expected permission is dereferenced once the entry
        // has been read.
        ASSERT_EQ(open.has_value(), c.permission.has_value()) << c.name;
        if (open) {
            EXPECT_EQ(open->permission, *c.permission) << c.name;
            EXPECT_EQ(open->item.to_string(), item) << c.name;
        }
    }
    const Pin pin{"p@example.com", 3, key_of(1), key_of(2), true};
    EXPECT_EQ(read_pin(pin_json(pin)), std::optional<Pin>(pin));
    for (std::string_view member :
         {"email", "identityEpoch", "encryptionPublicKey", "signingPublicKey", "verified"}) {
        // Each round removes one member from a fresh copy, so a failure points at that member
        // alone. A pin has no defaults, not even for the verified flag.
        Json missing = pin_json(pin);
        missing.erase(std::string(member));
        EXPECT_FALSE(read_pin(missing).has_value()) << member;
    }
    Json negative = pin_json(pin);
    // The epoch is unsigned; -1 must be refused and not wrap round to a huge epoch.
    negative["identityEpoch"] = -1;
    EXPECT_FALSE(read_pin(negative).has_value());
}

TEST_F(NamedRecordsTest, BackupInvitationsAreReplacedWholeAndOnlyWhenTheyDiffer) {
    const std::string item = vt::note_item("x").id.to_string();
    const auto entry = [&](std::string_view email, std::string_view permission) {
        return R"({"item":")" + item + R"(","email":")" + std::string(email) +
               R"(","permission":")" + std::string(permission) + R"("})";
    };
    const std::string one = "10000000-0000-4000-8000-000000000000";
    const std::string two = "20000000-0000-4000-8000-000000000000";
    const std::string three = "30000000-0000-4000-8000-000000000000";
    // The second entry has the unknown permission "somebody" and is skipped, which leaves one row
    // from two entries.
    const auto first = items_of(R"({"items":{")" + one + R"(":)" + entry("a@x", "view") + R"(,")" +
                                two + R"(":)" + entry("b@x", "somebody") + "}}");
    ASSERT_TRUE(apply_record(store_, "backup-invitations", first).has_value());
    auto rows = vault::list_backup_invitations(store_);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].email, "a@x");

    // The skipped entry must not count as a difference, or the table would be rewritten each time
    // the same record came in.
    const std::uint64_t before = store_.change_count();
    ASSERT_TRUE(apply_record(store_, "backup-invitations", first).has_value());
    EXPECT_EQ(store_.change_count(), before);

    // One more entry: the one row deleted, two inserted.
    const auto second = items_of(R"({"items":{")" + one + R"(":)" + entry("a@x", "fill") + R"(,")" +
                                 three + R"(":)" + entry("c@x", "manage") + "}}");
    ASSERT_TRUE(apply_record(store_, "backup-invitations", second).has_value());
    EXPECT_EQ(store_.change_count() - before, 3u);
    rows = vault::list_backup_invitations(store_);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[1].permission, vault::ItemPermission::Manage);

    // A failing insert leaves the table as it was.
    auto statement = store_.conn().prepare(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON backup_invitations "
        "BEGIN SELECT RAISE(ABORT, 'no'); END");
    ASSERT_TRUE(statement.has_value());
    ASSERT_TRUE(statement->run().has_value());
    EXPECT_FALSE(apply_record(store_, "backup-invitations", first).has_value());
    rows = vault::list_backup_invitations(store_);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 2u);
}

// Merges three versions of a record: the base both sides started from, the local one and the
// server's. Where the local value differs from the base, the local side decides; elsewhere the
// server's value or removal stands.
TEST(NamedRecordsMergeTest, LocalChangesWinAndTheServerKeepsTheRest) {
    const std::string a = "a0000000-0000-4000-8000-000000000000";
    const std::string b = "b0000000-0000-4000-8000-000000000000";
    const std::string c = "c0000000-0000-4000-8000-000000000000";
    // Puts the entries inside the outer object, so an empty string gives a record with no items.
    const auto doc = [](std::string body) { return items_of(R"({"items":{)" + body + "}}"); };
    const auto entry = [](const std::string& id, std::string_view value) {
        return "\"" + id + "\":" + std::string(value);
    };
    struct Case {
        std::string_view name;
        std::string base, local, server, merged;
    };
    // In the first row the base has a, the local side removed it, and the server has a and b, so
    // only b remains. The library's own comparison takes 1 and 1.0 as equal and, for ordered_json,
    // depends on member order; the rows for those two cases need the opposite. In the last row c
    // is untouched locally, so it takes the server's 5.
    const Case cases[] = {
        {"local removal wins, server addition kept", entry(a, "true"), "",
         entry(a, "true") + "," + entry(b, "true"), entry(b, "true")},
        {"server change of an untouched value", entry(a, "1"), entry(a, "1"), entry(a, "2"),
         entry(a, "2")},
        {"local change wins", entry(a, "1"), entry(a, "3"), entry(a, "2"), entry(a, "3")},
        {"1.0 is a change of 1", entry(a, "1"), entry(a, "1.0"), entry(a, "2"), entry(a, "1.0")},
        {"object member order is no change", entry(a, R"({"x":1,"y":2})"),
         entry(a, R"({"y":2,"x":1})"), entry(a, "2"), entry(a, "2")},
        {"server removal of an untouched value", entry(a, "true"), entry(a, "true"), "", ""},
        {"both add", "", entry(a, "true"), entry(b, "true"),
         entry(a, "true") + "," + entry(b, "true")},
        {"all three", entry(c, "1"), entry(a, "true") + "," + entry(c, "1"),
         entry(b, "true") + "," + entry(c, "5"),
         entry(a, "true") + "," + entry(b, "true") + "," + entry(c, "5")},
    };
    for (const Case& test : cases) {
        const RecordItems merged =
            merge_record_versions(doc(test.base), doc(test.local), doc(test.server));
        // Compares parsed records and not their text, so the way the expected entry is written
        // does not matter.
        EXPECT_TRUE(same_record_items(merged, doc(test.merged))) << test.name;
    }
}

TEST_F(NamedRecordsTest, StoredRecordsWaitForThePassUnlessPendingOrOlder) {
    vault::Item a = saved("a");
    const std::string plain = R"({"items":{")" + a.id.to_string() + R"(":true}})";
    const vault::ServerRecordRow v2 = sealed("favorites", 2, plain);
    // Storing leaves the item alone: the flag is still false below, until apply_server_records
    // runs.
    ASSERT_TRUE(store_server_record(store_, {v2.name, v2.version, v2.ciphertext}).has_value());
    auto stored = vault::read_server_record(store_, "favorites");
    ASSERT_TRUE(stored.has_value() && stored->has_value());
    EXPECT_EQ((*stored)->version, 2u);
    EXPECT_FALSE(read(a.id).favorite);

    // An older version, or any while a local change is pending, is not stored.
    const vault::ServerRecordRow v1 = sealed("favorites", 1, R"({"items":{}})");
    ASSERT_TRUE(store_server_record(store_, {v1.name, v1.version, v1.ciphertext}).has_value());
    // A queued local change means the server copy has still to be merged with it, so storing one
    // now is skipped. The call succeeds all the same.
    ASSERT_TRUE(
        vault::queue_pending_change(store_.conn(), vault::PendingChange::for_record("contacts"))
            .has_value());
    const vault::ServerRecordRow c1 = sealed("contacts", 1, R"({"items":{}})");
    ASSERT_TRUE(store_server_record(store_, {c1.name, c1.version, c1.ciphertext}).has_value());
    auto contacts = vault::read_server_record(store_, "contacts");
    ASSERT_TRUE(contacts.has_value());
    EXPECT_FALSE(contacts->has_value());

    // A record that does not read counts as failed and waits; the good one is applied once.
    const vault::ServerRecordRow broken = sealed("archived", 1, R"({"other":{}})");
    ASSERT_TRUE(vault::upsert_server_record(store_, broken, false).has_value());
    SyncReport counts;
    ASSERT_TRUE(apply_server_records(store_, false, counts).has_value());
    EXPECT_EQ(counts.applied, 1u);
    EXPECT_EQ(counts.failed, 1u);
    EXPECT_TRUE(read(a.id).favorite);
    SyncReport again;
    // The favorites record was marked as applied and is left out this time, while the broken one
    // stays waiting and is counted as failed again.
    ASSERT_TRUE(apply_server_records(store_, false, again).has_value());
    EXPECT_EQ(again.applied, 0u);
    EXPECT_EQ(again.failed, 1u);

    // New items bring "favorites" back even though it is applied.
    SyncReport with_new;
    // An id unknown when the record was applied was ignored then, so items that arrive later need
    // the record applied once more to get their flag.
    ASSERT_TRUE(apply_server_records(store_, true, with_new).has_value());
    EXPECT_EQ(with_new.applied, 1u);
    EXPECT_EQ(with_new.failed, 1u);
}

TEST_F(NamedRecordsTest, BackupInvitationsApplyAsTheyAreStored) {
    const std::string entry = R"({"item":")" + vt::note_item("x").id.to_string() +
                              R"(","email":"a@x","permission":"view"})";
    const vault::ServerRecordRow row =
        sealed("backup-invitations", 1,
               R"({"items":{"10000000-0000-4000-8000-000000000000":)" + entry + "}}");
    // Unlike favorites, this record reaches its table during storing, without waiting for a pass.
    ASSERT_TRUE(store_server_record(store_, {row.name, row.version, row.ciphertext}).has_value());
    auto rows = vault::list_backup_invitations(store_);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 1u);
    SyncReport counts;
    ASSERT_TRUE(apply_server_records(store_, false, counts).has_value());
    // Already applied when it was stored, so the pass must not apply and count it a second time.
    EXPECT_EQ(counts.applied, 0u);

    // One that does not open waits for the pass, which counts it.
    vault::ServerRecordRow other = row;
    other.version = 2;
    // Storing succeeds even though the blob cannot be opened, so one unreadable record does not
    // turn into an error for the caller.
    ASSERT_TRUE(
        store_server_record(store_, {other.name, other.version, other.ciphertext}).has_value());
    // Adds to the same report as before, whose failed count was still zero.
    ASSERT_TRUE(apply_server_records(store_, false, counts).has_value());
    EXPECT_EQ(counts.failed, 1u);
}

}  // namespace
}  // namespace vorlamen::sync
