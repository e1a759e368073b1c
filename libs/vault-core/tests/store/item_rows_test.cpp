/*
 * Exercises the sealed rows of a vault store on a real SQLite database: items, records, conflicts
 * and site icons. A typical test writes through the store's own functions, then reads back through
 * them, or first changes the database with raw SQL by its path and checks what the next read
 * answers. The fixture shares one database, account and open store among the steps of a test. Rows
 * that were moved or damaged are expected to read as Corrupted, and calls after lock() to answer
 * Locked.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/testing/fake_random.h"
#include "vault/base/encoding.h"
#include "vault/base/sealed_box.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::raw_exec;
using testing::raw_query;
using testing::TempDir;

// googletest builds a new fixture for each test, so no test sees rows written by another. The
// declaration order of the members matters: db_ is built from dir_, and store_ comes last so that
// it is destroyed first, while the directory object still exists.
class SealedRowsTest : public ::testing::Test {
  protected:
    void SetUp() override { store_.emplace(testing::create_store(db_, account_)); }
    VaultStore& store() { return *store_; }

    // Finds the current nonce by walking the full listing, trashed rows included, because a write
    // does not hand it back to these tests. An id that is not listed gives empty bytes.
    Bytes nonce_of(const ItemId& id) {
        auto rows = list_item_rows(store(), ItemFilter::All);
        EXPECT_TRUE(rows.has_value());
        for (const auto& row : *rows) {
            if (row.id == id) {
                return row.nonce;
            }
        }
        return {};
    }

    TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.sqlite";
    testing::TestAccount account_ = testing::make_account();
    // Optional because the store can only be created in SetUp, from db_ and account_.
    std::optional<VaultStore> store_;
};

// The nonce serves as the version of a row: read_item_row takes the nonce its caller last saw and
// answers only while the row still carries it.
TEST_F(SealedRowsTest, EveryWriteDrawsANewNonceAndTheOldOneIsGone) {
    Item item = testing::login_item("mail", "first");
    ASSERT_TRUE(write_item_row(store(), store().conn(), item).has_value());
    const Bytes first = nonce_of(item.id);
    item.title = SecretString("mail, renamed");
    ASSERT_TRUE(write_item_row(store(), store().conn(), item).has_value());
    const Bytes second = nonce_of(item.id);
    EXPECT_NE(first, second);

    // The row still exists under this id, but not with this nonce, so the answer is a missing row
    // and not Corrupted.
    auto stale = read_item_row(store(), item.id, first);
    ASSERT_FALSE(stale.has_value());
    ASSERT_EQ(stale.error().kind(), VaultErrorKind::Database);
    EXPECT_EQ(stale.error().database_error()->kind, DatabaseError::Kind::MissingRow);
    auto fresh = read_item_row(store(), item.id, second);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(*fresh, item);
}

TEST_F(SealedRowsTest, ASecondReadComesFromTheCacheAsAnIndependentCopy) {
    const Item item = testing::login_item("mail", "secret");
    ASSERT_TRUE(write_item_row(store(), store().conn(), item).has_value());
    const Bytes nonce = nonce_of(item.id);
    auto first = read_item_row(store(), item.id, nonce);
    ASSERT_TRUE(first.has_value());
    // Changes only the caller's object. If the cache shared its entry with the caller, the second
    // read would return this title.
    first->title = SecretString("changed by the caller");
    // Break the stored ciphertext: a read that decrypted would now fail.
    raw_exec(db_, "UPDATE items SET ciphertext = x'00' WHERE 1");
    // The update above left the nonce alone, so id and nonce still match the row and only a
    // decryption could notice the damage.
    auto second = read_item_row(store(), item.id, nonce);
    ASSERT_TRUE(second.has_value()) << second.error().debug();
    EXPECT_EQ(*second, item);
}

TEST_F(SealedRowsTest, AWriteKeepsOrSetsTheTrashTimeAndReadsBackFromTheFile) {
    using Trash = std::optional<std::int64_t>;
    // One existing row and one write over it. The trash time is no part of the Item, so it is
    // passed and checked on its own.
    struct Case {
        const char* name;
        Trash before;                  // the existing row's trash time
        // Two optionals, three meanings: outer empty keeps the stored time, outer set with an
        // empty inner clears it, and outer set with a number stores that number.
        std::optional<Trash> written;  // none: the write that keeps it
        bool remember;
        Trash after;
    };
    // For example, "restored" starts at 7 and writes a set outer with an empty inner, so the row
    // ends live; "kept trashed" starts at 7, writes an empty outer, and stays at 7.
    const Case cases[] = {
        {"kept live", std::nullopt, std::nullopt, false, std::nullopt},
        {"kept trashed, remembered", 7, std::nullopt, true, 7},
        {"trashed", std::nullopt, Trash(9), false, 9},
        {"restored, remembered", 7, Trash(std::nullopt), true, std::nullopt},
        {"moved, remembered", 7, Trash(9), true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item item = testing::login_item("mail", "first");
        ASSERT_TRUE(write_item_row(store(), store().conn(), item).has_value());
        // The first write creates the row; this puts it in the starting state of the case, where
        // an empty value leaves it live.
        ASSERT_TRUE(set_item_trashed_at(store(), item.id, c.before).has_value());
        item.title = SecretString("mail, renamed");
        ItemRowWrite how{.trashed_at = c.written, .remember = c.remember};
        ASSERT_TRUE(write_item_row(store(), store().conn(), item, how).has_value());
        // Checked through the writing store first, which may answer from what the write
        // remembered.
        EXPECT_EQ(item_trashed_at(store(), item.id).value(), c.after);
        EXPECT_EQ(read_item(store(), item.id).value(), item);
        // Another store on the file opens the row itself, past this one's cache.
        VaultStore other = testing::open_unlocked(db_, account_);
        EXPECT_EQ(item_trashed_at(other, item.id).value(), c.after);
        EXPECT_EQ(read_item(other, item.id).value(), item);
    }
}

TEST_F(SealedRowsTest, ARememberedWriteRolledBackReadsAsTheRowBeforeIt) {
    const Item item = testing::login_item("mail", "first");
    ASSERT_TRUE(write_item_row(store(), store().conn(), item).has_value());
    Item edited = item;
    edited.title = SecretString("never committed");
    {
        // The transaction object is never committed, so leaving the block rolls the write back.
        auto transaction = store().transaction();
        ASSERT_TRUE(transaction.has_value());
        ItemRowWrite how;
        how.remember = true;
        // Fills the outer optional with a set inner one, so the write also moves the item to the
        // trash at time 5. The rollback then has both a title and a trash time to undo.
        how.trashed_at.emplace(5);
        ASSERT_TRUE(write_item_row(store(), store().conn(), edited, how).has_value());
        // Inside the transaction the store reads its own uncommitted write.
        EXPECT_EQ(read_item(store(), item.id).value(), edited);
    }
    // A remembered copy must not outlive the row it describes: once the write is rolled back, the
    // old title and the live state have to come back.
    EXPECT_EQ(read_item(store(), item.id).value(), item);
    EXPECT_EQ(item_trashed_at(store(), item.id).value(), std::nullopt);
}

// Each sealed box is bound to the place it was written for. For an item the associated data is a
// label, the account's row id and the item id, so a box copied elsewhere fails to open although
// its bytes are intact.
TEST_F(SealedRowsTest, RowsMovedOrDamagedDoNotOpen) {
    const Item item = testing::note_item("note");
    ASSERT_TRUE(write_item_row(store(), store().conn(), item).has_value());
    ASSERT_TRUE(write_record(store(), "security", as_bytes("{\"a\":1}")).has_value());
    ASSERT_TRUE(write_conflict(store(), item.id, 3, as_bytes("edit")).has_value());
    const ItemId other = new_item_id();

    // Copies of the sealed boxes under other keys.
    raw_exec(db_, "INSERT INTO items (id, nonce, ciphertext) SELECT x'" + encode_hex(other.span()) +
                      "', nonce, ciphertext FROM items");
    // The copy keeps nonce and ciphertext and changes only the name, so the name alone must make
    // the read fail.
    raw_exec(db_,
             "INSERT INTO records (name, nonce, ciphertext) SELECT 'received', nonce, "
             "ciphertext FROM records");
    // The base is copied unchanged, which leaves the id as the only difference.
    raw_exec(db_, "INSERT INTO conflicts (id, base, nonce, ciphertext) SELECT x'" +
                      encode_hex(other.span()) + "', base, nonce, ciphertext FROM conflicts");
    EXPECT_EQ(read_item(store(), other).error(), VaultErrorKind::Corrupted);
    EXPECT_EQ(read_record(store(), "received").error(), VaultErrorKind::Corrupted);
    EXPECT_EQ(read_conflict(store(), other).error(), VaultErrorKind::Corrupted);

    // The same rows in another account's vault.
    TempDir other_dir;
    const auto other_db = other_dir / "vault.sqlite";
    // The item id stays the same here and only the account differs, so the refusal has to come
    // from what belongs to the account.
    auto foreign = testing::create_store(other_db, testing::make_account());
    // Lets SQLite format the row as three x'...' literals separated by commas, ready to be placed
    // inside VALUES (...). A doubled quote inside an SQL string stands for one quote.
    const std::string row = raw_query(db_,
                                      "SELECT 'x''' || hex(id) || ''', x''' || hex(nonce) || "
                                      "''', x''' || hex(ciphertext) || '''' FROM items WHERE "
                                      "id = x'" +
                                          encode_hex(item.id.span()) + "'");
    raw_exec(other_db, "INSERT INTO items (id, nonce, ciphertext) VALUES (" + row + ")");
    EXPECT_EQ(read_item(foreign, item.id).error(), VaultErrorKind::Corrupted);

    // One flipped byte.
    std::string hex = raw_query(db_, "SELECT hex(ciphertext) FROM records WHERE name = 'security'");
    // Two hex digits make one byte, so digit 6 is the high half of the fourth byte. Choosing '1'
    // for '0' and '0' for anything else guarantees a change and keeps the text valid hex of the
    // same length.
    hex[6] = hex[6] == '0' ? '1' : '0';
    raw_exec(db_, "UPDATE records SET ciphertext = x'" + hex + "' WHERE name = 'security'");
    EXPECT_EQ(read_record(store(), "security").error(), VaultErrorKind::Corrupted);
}

TEST_F(SealedRowsTest, NoncesOfAnyOtherLengthAreCorrupted) {
    const Item item = testing::note_item("note");
    // One byte less and one byte more than the 24 bytes of a well-formed nonce.
    for (const char* nonce : {"zeroblob(23)", "zeroblob(25)"}) {
        SCOPED_TRACE(nonce);
        // Written again on each pass, because the previous pass damaged the nonces of all three
        // tables.
        ASSERT_TRUE(write_item_row(store(), store().conn(), item).has_value());
        ASSERT_TRUE(write_record(store(), "r", as_bytes("x")).has_value());
        ASSERT_TRUE(write_conflict(store(), item.id, 1, as_bytes("x")).has_value());
        for (const char* table : {"items", "records", "conflicts"}) {
            raw_exec(db_, std::string("UPDATE ") + table + " SET nonce = " + nonce + " WHERE 1");
        }
        EXPECT_EQ(read_item(store(), item.id).error(), VaultErrorKind::Corrupted);
        EXPECT_EQ(read_record(store(), "r").error(), VaultErrorKind::Corrupted);
        EXPECT_EQ(read_conflict(store(), item.id).error(), VaultErrorKind::Corrupted);
    }
}

// The box is sealed with the right key and the right associated data for its row, so it opens.
// Only comparing the id inside the JSON with the id of the row can reveal the mismatch.
TEST_F(SealedRowsTest, AnItemRowHoldingAnotherItemIsCorrupted) {
    const Item item = testing::note_item("note");
    const Item other = testing::note_item("other");
    auto json = other.to_json();
    ASSERT_TRUE(json.has_value());
    // Built from item.id, the id of the row, while the sealed JSON is that of the other item.
    const Bytes ad = concat_bytes(as_bytes(item_row_label), account_.row.id, item.id.span());
    auto sealed = seal_with_random_nonce(*store().cache_key(), ad, *json);
    ASSERT_TRUE(sealed.has_value());
    testing::raw_exec(db_, "INSERT INTO items (id, nonce, ciphertext) VALUES (x'" +
                               encode_hex(item.id.span()) + "', x'" + encode_hex(sealed->nonce) +
                               "', x'" + encode_hex(sealed->ciphertext) + "')");
    EXPECT_EQ(read_item(store(), item.id).error(), VaultErrorKind::Corrupted);
}

TEST_F(SealedRowsTest, RecordsAndConflictsRoundTrip) {
    // Absence is a successful read with an empty value, not an error. The same holds for conflicts
    // on the next line.
    EXPECT_EQ(read_record(store(), "never written").value(), std::optional<SecretBytes>{});
    EXPECT_EQ(read_conflict(store(), new_item_id())->has_value(), false);
    // The empty name and a name with non-ASCII letters are ordinary keys.
    for (std::string_view name : {"", "security", "nome com acentuação"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(write_record(store(), name, as_bytes("payload")).has_value());
        auto read = read_record(store(), name);
        ASSERT_TRUE(read.has_value() && read->has_value());
        EXPECT_EQ(**read, SecretBytes(as_bytes("payload")));
    }
    const ItemId id = new_item_id();
    // This is 2^63 - 1, the largest value SQLite's signed 64-bit integer can hold, so it is the
    // highest base that can be stored.
    ASSERT_TRUE(write_conflict(store(), id, 9223372036854775807u, as_bytes("edit")).has_value());
    auto conflict = read_conflict(store(), id);
    ASSERT_TRUE(conflict.has_value() && conflict->has_value());
    EXPECT_EQ((*conflict)->base, 9223372036854775807u);
    EXPECT_EQ((*conflict)->plaintext, SecretBytes(as_bytes("edit")));

    const ItemId big = new_item_id();
    // 2^63 is one past that limit and would turn negative as a signed value, so the write is
    // refused and leaves no row.
    EXPECT_EQ(write_conflict(store(), big, std::uint64_t{1} << 63, as_bytes("x")).error(),
              VaultErrorKind::Corrupted);
    EXPECT_FALSE(read_conflict(store(), big)->has_value());
    // No accepted write can produce a negative base, so reading one is reported as damage and not
    // converted to a huge unsigned number.
    raw_exec(db_, "UPDATE conflicts SET base = -1 WHERE 1");
    EXPECT_EQ(read_conflict(store(), id).error(), VaultErrorKind::Corrupted);
}

TEST_F(SealedRowsTest, IconsListByTheirSiteAndABadOneFailsTheListing) {
    // The two icons cover opposite shapes: this one has image bytes and no optional values, the
    // other has empty bytes and all optional values set.
    SiteIcon icon{"example.com", "image/png",  Bytes{1, 2, 3},
                  std::nullopt,  std::nullopt, std::nullopt};
    SiteIcon other{"other.example", "image/svg+xml", Bytes{}, "Other", 1700000000000, 7};
    ASSERT_TRUE(write_site_icon(store(), store().conn(), icon).has_value());
    ASSERT_TRUE(write_site_icon(store(), store().conn(), other).has_value());
    auto icons = list_site_icons(store());
    ASSERT_TRUE(icons.has_value()) << icons.error().debug();
    ASSERT_EQ(icons->size(), 2u);
    EXPECT_EQ(icons->at("example.com"), icon);
    EXPECT_EQ(icons->at("other.example"), other);
    // Both site names contain "example". Finding it in no id and no ciphertext shows that the
    // stored rows do not spell out the sites.
    EXPECT_EQ(raw_query(db_,
                        "SELECT count(*) FROM icons WHERE instr(ciphertext, "
                        "CAST('example' AS BLOB)) > 0 OR instr(id, CAST('example' AS BLOB)) > 0"),
              "0");

    // An icon of "example.com" sealed under the row id of "evil.example".
    const KeyView key = *store().cache_key();
    // The row id is derived from the key and the site, so a listing can check that the site inside
    // a box belongs to the row that holds it.
    const IconRowId evil = icon_row_id(key, "evil.example");
    auto json = icon.to_json();
    ASSERT_TRUE(json.has_value());
    // The associated data names the row the box is placed in, so the box opens and only the site
    // inside it disagrees.
    const Bytes ad = concat_bytes(as_bytes(icon_row_label), account_.row.id, evil);
    auto sealed = seal_with_random_nonce(key, ad, *json);
    ASSERT_TRUE(sealed.has_value());
    raw_exec(db_, "INSERT INTO icons (id, nonce, ciphertext) VALUES (x'" + encode_hex(evil) +
                      "', x'" + encode_hex(sealed->nonce) + "', x'" +
                      encode_hex(sealed->ciphertext) + "')");
    // The two good icons are not returned either: one bad row fails the whole listing.
    EXPECT_EQ(list_site_icons(store()).error(), VaultErrorKind::Corrupted);
    // The row now has an id of 31 bytes, which must fail the listing as well.
    raw_exec(db_, "UPDATE icons SET id = zeroblob(31) WHERE id = x'" + encode_hex(evil) + "'");
    EXPECT_EQ(list_site_icons(store()).error(), VaultErrorKind::Corrupted);
}

TEST_F(SealedRowsTest, AnIconRowIsFoundByItsSiteAlone) {
    EXPECT_EQ(has_icon_row(store(), "example.com"), false);
    const SiteIcon icon{"example.com", "image/png", Bytes{1}, std::nullopt, 1, 2};
    ASSERT_TRUE(write_site_icon(store(), store().conn(), icon).has_value());
    // The site is matched exactly as written: a capital letter or an added port makes it another
    // site, so callers must pass the same spelling they stored.
    EXPECT_EQ(has_icon_row(store(), "example.com"), true);
    EXPECT_EQ(has_icon_row(store(), "Example.com"), false);
    EXPECT_EQ(has_icon_row(store(), "example.com:443"), false);
}

TEST_F(SealedRowsTest, LockedAndRandomFailuresTouchNothing) {
    const Item item = testing::note_item("note");
    // Sealing needs a fresh nonce, so a failing random source must stop a write before any row is
    // stored.
    platform::testing::FailingRandom no_random;
    EXPECT_EQ(write_item_row(store(), store().conn(), item, no_random).error(),
              VaultErrorKind::Random);
    EXPECT_EQ(write_record(store(), "r", as_bytes("x"), no_random).error(), VaultErrorKind::Random);
    EXPECT_EQ(
        raw_query(db_, "SELECT (SELECT count(*) FROM items) + (SELECT count(*) FROM records)"),
        "0");
    store().lock();
    // Taken after lock(), so the comparison at the end covers just the refused calls below.
    const std::uint64_t changes = store().change_count();
    EXPECT_EQ(write_item_row(store(), store().conn(), item).error(), VaultErrorKind::Locked);
    // The nonce has the well-formed length of 24 bytes, so its size cannot be the cause of the
    // error.
    EXPECT_EQ(read_item_row(store(), item.id, Bytes(24)).error(), VaultErrorKind::Locked);
    EXPECT_EQ(write_record(store(), "r", as_bytes("x")).error(), VaultErrorKind::Locked);
    EXPECT_EQ(read_record(store(), "r").error(), VaultErrorKind::Locked);
    EXPECT_EQ(list_site_icons(store()).error(), VaultErrorKind::Locked);
    EXPECT_EQ(has_icon_row(store(), "example.com").error(), VaultErrorKind::Locked);
    EXPECT_EQ(write_conflict(store(), item.id, 1, as_bytes("x")).error(), VaultErrorKind::Locked);
    EXPECT_EQ(read_conflict(store(), item.id).error(), VaultErrorKind::Locked);
    EXPECT_EQ(store().change_count(), changes);
}

// One flipped bit in an item's id, written into the file the way damage arrives: in the table's
// row (the listing's scan reads the changed id, the lookup through the index finds none) or in
// the id's index (the scan reads the id, the index no longer has it). Either is damaged data.
TEST(SealedItemRows, AnIdDamagedInTheFileIsCorrupted) {
    // The second name is the one SQLite gives to the index it creates by itself for the first
    // unique or primary key constraint of the table.
    for (const char* btree : {"items", "sqlite_autoindex_items_1"}) {
        SCOPED_TRACE(btree);
        TempDir dir;
        const auto db = dir / "vault.sqlite";
        const auto account = testing::make_account();
        const Item item = testing::note_item("note");
        {
            // The inner block ends the store's life before the file is read and rewritten as plain
            // bytes.
            VaultStore store = testing::create_store(db, account);
            ASSERT_TRUE(save_item(store, item).has_value());
        }
        // dbstat is SQLite's table of page usage. With a single item stored, each of the two trees
        // is expected to fit on one page.
        const long page = std::stol(
            raw_query(db, "SELECT pageno FROM dbstat WHERE name = '" + std::string(btree) + "'"));
        const long page_size = std::stol(raw_query(db, "PRAGMA page_size"));
        std::string bytes = testing::file_bytes(db);
        const std::string id(reinterpret_cast<const char*>(item.id.span().data()), item_id_bytes);
        // Pages count from 1, so page p begins at (p - 1) * page_size: with pages of 4096 bytes,
        // page 3 covers offsets 8192 to 12287. The search starts there to skip copies of the id on
        // earlier pages.
        const std::size_t at = bytes.find(id, static_cast<std::size_t>((page - 1) * page_size));
        // Rejects a match on a later page, and also no match at all, since npos is the largest
        // size_t.
        ASSERT_LT(at, static_cast<std::size_t>(page * page_size));
        // Flips the lowest bit of the last byte, so the id keeps its length and is still a
        // plausible id.
        bytes[at + item_id_bytes - 1] ^= 1;
        {
            std::ofstream out(db, std::ios::binary | std::ios::trunc);
            out << bytes;
        }

        // A newly opened store has nothing remembered from the save, so its answers come from the
        // damaged file.
        VaultStore store = testing::open_unlocked(db, account);
        EXPECT_EQ(list_items(store, ItemFilter::All).error(), VaultErrorKind::Corrupted);
        // Listing the row references opens no box, so it still succeeds and returns whatever id
        // the scan reads.
        auto rows = list_item_rows(store, ItemFilter::All);
        ASSERT_TRUE(rows.has_value());
        ASSERT_EQ(rows->size(), 1u);
        // The id and nonce come straight from the listing, so a lookup that finds no row means
        // that table and index disagree. That is reported as Corrupted and not as an ordinary
        // missing row.
        EXPECT_EQ(read_item_row(store, (*rows)[0].id, (*rows)[0].nonce).error(),
                  VaultErrorKind::Corrupted);
    }
}

}  // namespace
}  // namespace vorlamen::vault
