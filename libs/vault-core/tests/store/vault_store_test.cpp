/*
 * Runs the vault store against SQLite files in temporary folders and checks what opening refuses,
 * how creation claims a path, and how unlocking and locking change what can be read. Stores are
 * often created inside a pair of braces, which destroys them before the file is compared, changed
 * or opened again. Tests of refusals take the file's bytes first and compare them afterwards, so a
 * refusal that still writes is caught. Creation is three calls with the same path:
 * create_vault_file, VaultStore::create, then finish_create. A few tests need no file and check
 * the hash, the cache key, the account code and the wiping of key material.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "vault/base/encoding.h"
#include "vault/crypto/code_text.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/sip_hash.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::TempDir;

// Binary mode keeps the bytes as given, and an existing file is replaced. The stream closes when
// the function returns, so the caller can read the file at once. An empty text still makes the
// file, with length zero.
void write_text(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Every file in the folder with its bytes.
std::map<std::string, std::string> folder_bytes(const std::filesystem::path& folder) {
    // Ordered by name, because the directory iterator promises no order. Two snapshots can then be
    // compared with ==, and a file that was added, removed or altered makes them differ.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = testing::file_bytes(entry.path());
    }
    return files;
}

// Another program's database at `database` whose owner was killed mid-transaction ("wal": frames
// left in its log; "journal": a hot rollback journal), made by Python's own SQLite module.
void make_killed_sqlite_owner(const std::filesystem::path& database, const char* shape) {
    // Absolute, since execl does not search PATH.
    static constexpr char python[] = "/usr/bin/python3";
    static constexpr char script[] = VORLAMEN_STORE_DATA_DIR "/killed_sqlite_owner.py";
    // The child does nothing but replace itself with Python. _exit is reached only if that fails;
    // it skips the exit handlers and stream buffers inherited from the test process. Its status
    // 127 is a normal exit, so the signal check in the parent then fails.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(python, python, script, database.c_str(), shape, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The script has to die by SIGKILL, which leaves SQLite no chance to roll back or checkpoint.
    // A normal exit fails here, even with status 0. ASSERT returns from this function alone, so
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << script << " " << shape;
}

// Runs a test inside `folder`, so relative names resolve there.
class InFolder {
  public:
    // The working directory belongs to the whole process, so the old one is kept for the
    // destructor. Declare this object after its TempDir: destruction runs in reverse, and the
    // process has then left the folder before the TempDir goes.
    explicit InFolder(const std::filesystem::path& folder)
        : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(before_); }
    // A copy would change the directory back a second time when it is destroyed. Deleting the copy
    // constructor also leaves the class without an implicit move.
    InFolder(const InFolder&) = delete;

  private:
    std::filesystem::path before_;
};

// The map hash's own SipHash for ids must give what the general one gives for those 16 bytes.
TEST(SipHash16, MatchesTheGeneralSipHash) {
    // Bytes 0 to 15 are all different, so swapped halves or a wrong byte order change the result.
    // The first word of this array is 0x0706050403020100. The zero and all-ones cases could not
    // show such a mix-up.
    std::array<std::uint8_t, 16> counting{};
    for (std::size_t i = 0; i < counting.size(); ++i) {
        counting[i] = static_cast<std::uint8_t>(i);
    }
    std::array<std::uint8_t, 16> high{};
    high.fill(0xff);
    std::array<std::uint8_t, 16> random_key{};
    std::array<std::uint8_t, 16> random_message{};
    randombytes_buf(random_key.data(), random_key.size());
    randombytes_buf(random_message.data(), random_message.size());
    const std::array<std::uint8_t, 16> zero{};
    const struct {
        const char* name;
        std::array<std::uint8_t, 16> key;
        std::array<std::uint8_t, 16> message;
    } cases[] = {
        {"zero key and message", zero, zero},   {"counting key and message", counting, counting},
        {"all bits set", high, high},           {"zero key, counting message", zero, counting},
        {"random", random_key, random_message},
    };
    for (const auto& c : cases) {
        // The general function takes the key and message as bytes, while sip_hash_16 takes each as
        // two words: bytes 0 to 7, then bytes 8 to 15. The eight output bytes are read as a
        // little-endian word too, so both sides compare as integers.
        std::array<unsigned char, crypto_shorthash_siphash24_BYTES> general{};
        crypto_shorthash_siphash24(general.data(), c.message.data(), c.message.size(),
                                   c.key.data());
        EXPECT_EQ(
            sip_hash_16(little_endian_word(c.key.data()), little_endian_word(c.key.data() + 8),
                        little_endian_word(c.message.data()),
                        little_endian_word(c.message.data() + 8)),
            little_endian_word(general.data()))
            << c.name;
    }
}

// Each row names a path that must be refused with the given kind. Only the missing path is an Io
// error; a file that exists but holds something else is NotAVault.
TEST(VaultStoreOpen, RefusesWhatIsNotAVaultAndLeavesItAlone) {
    TempDir dir;
    const auto missing = dir / "missing.sqlite";
    const auto empty = dir / "empty.sqlite";
    write_text(empty, "");
    const auto text = dir / "text.sqlite";
    write_text(text, "this is not a database, only some text that is long enough\n");
    const auto foreign = dir / "foreign.sqlite";
    testing::sqlite_cli(foreign, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x');");
    // A vault's first 99 bytes: SQLite's magic and the vault's application id, one byte short of
    // the header.
    const auto cut = dir / "cut.sqlite";
    {
        // Made in a folder of its own, so the full vault does not lie beside the cut one. The
        // inner braces close the store before its bytes are read. SQLite keeps the application id
        // at offsets 68 to 71 of its 100-byte header, so the 99 bytes kept still contain it.
        TempDir other;
        { auto store = testing::create_store(other / "vault.sqlite", testing::make_account()); }
        write_text(cut, testing::file_bytes(other / "vault.sqlite").substr(0, 99));
    }

    struct Row {
        const char* name;
        std::filesystem::path path;
        VaultErrorKind expected;
    };
    const Row rows[] = {
        {"missing path", missing, VaultErrorKind::Io},
        {"zero-length file", empty, VaultErrorKind::NotAVault},
        {"text file", text, VaultErrorKind::NotAVault},
        {"another program's database", foreign, VaultErrorKind::NotAVault},
        {"vault header cut at 99 bytes", cut, VaultErrorKind::NotAVault},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Recorded before the open, because SQLite creates a missing database by default. For the
        // missing path the later check means that open must not have made a file there.
        const bool existed = std::filesystem::exists(row.path);
        const std::string before = existed ? testing::file_bytes(row.path) : "";
        auto store = VaultStore::open(row.path);
        ASSERT_FALSE(store.has_value());
        EXPECT_EQ(store.error().kind(), row.expected);
        EXPECT_EQ(std::filesystem::exists(row.path), existed);
        if (existed) {
            EXPECT_EQ(testing::file_bytes(row.path), before);
        }
    }
}

// SQLite's first read of a database rolls back its hot journal or replays its write-ahead log, and
// its last close checkpoints and deletes the log; none of that may happen to a file that is not a
// vault.
TEST(VaultStoreOpen, LeavesAnotherProgramsDatabaseAndItsSideFilesAlone) {
    struct Row {
        const char* shape;
        const char* side_file;  // the file the shape must have left beside the database
    };
    // Each shape gets a new folder, so the files left by one cannot show up in the snapshot of the
    // other.
    for (const Row& row :
         {Row{"wal", "other.sqlite-wal"}, Row{"journal", "other.sqlite-journal"}}) {
        SCOPED_TRACE(row.shape);
        TempDir dir;
        const auto other = dir / "other.sqlite";
        ASSERT_NO_FATAL_FAILURE(make_killed_sqlite_owner(other, row.shape));
        const auto before = folder_bytes(dir.path());
        // Without the side file there would be nothing to replay or roll back, and the comparison
        // below would pass without testing anything. This check also has to come before at(),
        // which throws for a missing name.
        ASSERT_TRUE(before.contains(row.side_file));
        EXPECT_FALSE(before.at(row.side_file).empty());
        auto store = VaultStore::open(other);
        ASSERT_FALSE(store.has_value());
        EXPECT_EQ(store.error().kind(), VaultErrorKind::NotAVault);
        // Covers the whole folder, so a new file beside the database, such as a shared-memory
        // file, fails the test as well as a changed one.
        EXPECT_EQ(folder_bytes(dir.path()), before);
    }
    // A FIFO is read without waiting for a writer.
    TempDir dir;
    // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing
    // does so here, and a blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(VaultStore::open(dir / "fifo").error(), VaultErrorKind::NotAVault);
}

// SQLite reads a name beginning with "file:" as a URI; the store must open the file so named.
TEST(VaultStoreOpen, ARelativeNameThatLooksLikeAUriIsThatFile) {
    TempDir dir;
    InFolder in(dir.path());
    // Read as a URI, this name means "v.sqlite" opened read-only. A vault with an account of its
    // own is put there, so a mistaken reading shows in the account row, in the failed save or in
    // the changed bytes of that file.
    const std::string uri_like = "file:v.sqlite?mode=ro";
    const auto account = testing::make_account();
    { auto plain = testing::create_store("v.sqlite", testing::make_account()); }
    { auto created = testing::create_store(uri_like, account); }
    // Shows that creation also took the name literally, with the question mark and all that
    // follows it as part of the file name.
    ASSERT_TRUE(std::filesystem::is_regular_file(dir / uri_like));
    const std::string plain_before = testing::file_bytes(dir / "v.sqlite");

    VaultStore store = testing::open_unlocked(uri_like, account);
    EXPECT_EQ(store.account(), account.row);
    // Written, so not opened read-only either.
    EXPECT_TRUE(save_item(store, testing::note_item("note")).has_value());
    EXPECT_EQ(testing::file_bytes(dir / "v.sqlite"), plain_before);

    // A text file under that name is refused, whatever lies at "v.sqlite".
    write_text(dir / "file:v.sqlite?mode=rw", "only some text, not a database at all\n");
    EXPECT_EQ(VaultStore::open("file:v.sqlite?mode=rw").error(), VaultErrorKind::NotAVault);
}

// Each row damages the account of a closed vault through raw SQL and opens it again. A missing
// row, a wrong length or a negative keyset version is Corrupted, while a KDF number outside its
// integer type is Database: 4294967296 is 2^32, one more than 32 bits can hold. The pair at 23 and
// 24 bytes marks the shortest keyset accepted. Opening is given no key, so it can judge the keyset
// by its length but not by decrypting it.
TEST(VaultStoreOpen, ChecksTheAccountRow) {
    struct Row {
        const char* name;
        const char* change;
        std::optional<VaultErrorKind> expected;  // nothing: it opens
    };
    const Row rows[] = {
        {"no account row", "DELETE FROM account WHERE 1", VaultErrorKind::Corrupted},
        {"keyset of 23 bytes", "UPDATE account SET keyset = zeroblob(23)",
         VaultErrorKind::Corrupted},
        {"keyset of 24 bytes", "UPDATE account SET keyset = zeroblob(24)", std::nullopt},
        {"id of 15 bytes", "UPDATE account SET id = zeroblob(15)", VaultErrorKind::Corrupted},
        {"device id of 17 bytes", "UPDATE account SET device_id = zeroblob(17)",
         VaultErrorKind::Corrupted},
        {"salt of 8 bytes", "UPDATE account SET salt = zeroblob(8)", VaultErrorKind::Corrupted},
        {"negative keyset version", "UPDATE account SET keyset_version = -1",
         VaultErrorKind::Corrupted},
        {"signing key of 31 bytes", "UPDATE account SET signing_public_key = zeroblob(31)",
         VaultErrorKind::Corrupted},
        {"parallelism above 32 bits", "UPDATE account SET kdf_parallelism = 4294967296",
         VaultErrorKind::Database},
        {"negative memory", "UPDATE account SET kdf_memory_kib = -1", VaultErrorKind::Database},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const auto db = dir / "vault.sqlite";
        { auto store = testing::create_store(db, testing::make_account()); }
        testing::raw_exec(db, row.change);
        auto store = VaultStore::open(db);
        // The row with no expected error must open. The streamed message is evaluated only when
        // the check fails, so error() is not called on a store that did open.
        if (!row.expected) {
            EXPECT_TRUE(store.has_value()) << store.error().debug();
            continue;
        }
        ASSERT_FALSE(store.has_value());
        EXPECT_EQ(store.error().kind(), *row.expected);
    }
}

// The account row is readable without any key, while the keyset answers Locked until an unlock.
TEST(VaultStoreOpen, ReadsBackTheAccountLocked) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    auto account = testing::make_account();
    { auto store = testing::create_store(db, account); }
    auto store = VaultStore::open(db);
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(store->account(), account.row);
    EXPECT_FALSE(store->is_unlocked());
    EXPECT_EQ(store->keyset().error(), VaultErrorKind::Locked);
    // The mask 0777 drops the file type from st_mode. What remains must be read and write for the
    // owner and nothing for group or others.
    struct stat info {};
    ASSERT_EQ(::stat(db.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Only a regular file of length zero is taken over. Any content at all, be it a vault or the
// single byte "x", gives AlreadyExists and stays as it was.
TEST(VaultStoreCreate, KeepsAnExistingFileAndTakesOverAnEmptyOne) {
    TempDir dir;
    const auto vault = dir / "vault.sqlite";
    { auto store = testing::create_store(vault, testing::make_account()); }
    const std::string before = testing::file_bytes(vault);
    EXPECT_EQ(create_vault_file(vault).error(), VaultErrorKind::AlreadyExists);
    EXPECT_EQ(testing::file_bytes(vault), before);

    const auto other = dir / "notes.txt";
    write_text(other, "x");
    EXPECT_EQ(create_vault_file(other).error(), VaultErrorKind::AlreadyExists);
    EXPECT_EQ(testing::file_bytes(other), "x");

    // A link, even to an empty file, is not taken over.
    const auto empty_target = dir / "empty-target";
    write_text(empty_target, "");
    const auto link = dir / "link.sqlite";
    // Following the link would lead to an empty file, the one case that is taken over, so the
    // refusal shows that the link itself is looked at.
    std::filesystem::create_symlink(empty_target, link);
    EXPECT_EQ(create_vault_file(link).error(), VaultErrorKind::AlreadyExists);

    // What a creation killed before its commit leaves: an empty file, and perhaps its journal.
    const auto interrupted = dir / "interrupted.sqlite";
    write_text(interrupted, "");
    write_text(dir / "interrupted.sqlite-journal", "stale journal bytes");
    auto account = testing::make_account();
    // The three steps must use the same path. finish_create receives the result of
    // VaultStore::create, error or store, and hands back a store that is already unlocked.
    ASSERT_TRUE(create_vault_file(interrupted).has_value());
    auto store =
        finish_create(VaultStore::create(interrupted, account.row, account.keyset), interrupted);
    ASSERT_TRUE(store.has_value()) << store.error().debug();
    EXPECT_TRUE(store->is_unlocked());
}

TEST(VaultStoreCreate, AFailedCreationLeavesNoFile) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    auto account = testing::make_account();
    // 2^63 is one more than SQLite's largest integer, 2^63 - 1. create_vault_file knows nothing of
    // the row and still succeeds, so the failure comes after the file has been prepared, which is
    // the state to be cleaned up.
    account.row.keyset_version = std::uint64_t{1} << 63;
    ASSERT_TRUE(create_vault_file(db).has_value());
    auto store = finish_create(VaultStore::create(db, account.row, account.keyset), db);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind(), VaultErrorKind::Corrupted);
    EXPECT_FALSE(std::filesystem::exists(db));
    // And the next creation succeeds.
    account.row.keyset_version = 1;
    // Would fail if the earlier attempt had left something behind that blocks the path.
    EXPECT_TRUE(create_vault_file(db).has_value());
}

TEST(VaultStoreCreate, NeverReplacesAVaultThatAppearedMeanwhile) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    const auto theirs = dir / "theirs.sqlite";
    const auto their_account = testing::make_account();
    { auto store = testing::create_store(theirs, their_account); }
    auto account = testing::make_account();
    ASSERT_TRUE(create_vault_file(db).has_value());
    EXPECT_FALSE(std::filesystem::exists(db));  // nothing is made at the path itself
    // Stands in for another process that puts its vault at the path between the first step and the
    // last. The path was free when create_vault_file looked, so that first check alone cannot
    // catch it.
    std::filesystem::copy_file(theirs, db);
    const std::string before = testing::file_bytes(db);

    // The clash has to come out as AlreadyExists, with the other vault unchanged byte for byte and
    // still opening with its own key. The file at vault_creation_path must be gone too, although
    // the creation failed.
    auto store = finish_create(VaultStore::create(db, account.row, account.keyset), db);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind(), VaultErrorKind::AlreadyExists);
    EXPECT_EQ(testing::file_bytes(db), before);
    EXPECT_FALSE(std::filesystem::exists(vault_creation_path(db)));
    EXPECT_EQ(testing::open_unlocked(db, their_account).account(), their_account.row);
}

// A journal or log whose database is gone would be taken for the new vault's once it is moved in.
TEST(VaultStoreCreate, SideFilesWithoutTheirDatabaseAreNotTakenForTheNewVaults) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    {
        // The owners are made in a separate folder, and only their side files are copied. SQLite
        // pairs side files with a database by name alone, adding "-journal", "-wal" or "-shm", so
        // the copies look as if they belonged to vault.sqlite before that file exists.
        TempDir other;
        ASSERT_NO_FATAL_FAILURE(make_killed_sqlite_owner(other / "other.sqlite", "journal"));
        std::filesystem::copy_file(other / "other.sqlite-journal", dir / "vault.sqlite-journal");
        ASSERT_NO_FATAL_FAILURE(make_killed_sqlite_owner(other / "wal.sqlite", "wal"));
        std::filesystem::copy_file(other / "wal.sqlite-wal", dir / "vault.sqlite-wal");
        std::filesystem::copy_file(other / "wal.sqlite-shm", dir / "vault.sqlite-shm");
    }
    const auto account = testing::make_account();
    { auto created = testing::create_store(db, account); }
    VaultStore store = testing::open_unlocked(db, account);
    EXPECT_EQ(store.account(), account.row);
    // Reads the items as well as the account, so damage from a replayed log outside the account
    // row would also show.
    EXPECT_TRUE(list_items(store, ItemFilter::All).has_value());
}

// Calls VaultStore::create without create_vault_file, so the check that gives AlreadyExists is not
// passed through. The error is then the Database kind, and the existing vault must not change by a
// single byte.
TEST(VaultStoreCreate, CreatingOverAVaultFailsInsideTheTransaction) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    auto account = testing::make_account();
    { auto store = testing::create_store(db, account); }
    const std::string before = testing::file_bytes(db);
    auto again = VaultStore::create(db, account.row, account.keyset);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind(), VaultErrorKind::Database);
    EXPECT_EQ(testing::file_bytes(db), before);
}

// Gives each test a vault that was created, closed and opened again, so it starts locked, as after
// a program start. If the ASSERT in SetUp fails, gtest skips the test body, and the tests may
// therefore dereference store_ without checking it.
class UnlockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        { auto created = testing::create_store(db_, account_); }
        auto opened = VaultStore::open(db_);
        ASSERT_TRUE(opened.has_value());
        store_.emplace(std::move(*opened));
    }

    // The order matters: db_ is built from dir_, and store_ comes last so that it is destroyed
    // first, closing the database before the folder's destructor runs.
    TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.sqlite";
    testing::TestAccount account_ = testing::make_account();
    std::optional<VaultStore> store_;
};

// Separates the two failures. A key that is off by one bit is WrongPassword, while the right key
// over a keyset that does not match the account's public keys is Corrupted. Neither may leave the
// store unlocked.
TEST_F(UnlockTest, RightKeyUnlocksWrongKeysLeaveItLocked) {
    SecretBytes wrong(account_.unlock_key);
    wrong[0] ^= 1;
    EXPECT_EQ(unlock_account(*store_, KeyView(wrong.data(), key_bytes)).error(),
              VaultErrorKind::WrongPassword);
    EXPECT_FALSE(store_->is_unlocked());

    // A keyset that opens but belongs to other public keys.
    AccountRow changed = store_->account();
    // One changed bit is enough: the keyset still decrypts with the right key, but its secret no
    // longer belongs to this public key.
    changed.encryption_public_key[0] ^= 1;
    EXPECT_EQ(unlock_keyset(changed, account_.key()).error(), VaultErrorKind::Corrupted);
    AccountRow original = store_->account();
    store_->set_account(changed);
    EXPECT_EQ(unlock_account(*store_, account_.key()).error(), VaultErrorKind::Corrupted);
    EXPECT_FALSE(store_->is_unlocked());
    // Needed before going on, since with the changed row even the right key would give Corrupted
    // below.
    store_->set_account(original);

    // Checks the key without installing a keyset, so the store stays locked after a success too.
    EXPECT_TRUE(check_master_password(*store_, account_.key()).has_value());
    EXPECT_FALSE(store_->is_unlocked());
    EXPECT_EQ(check_master_password(*store_, KeyView(wrong.data(), key_bytes)).error(),
              VaultErrorKind::WrongPassword);

    ASSERT_TRUE(unlock_account(*store_, account_.key()).has_value());
    EXPECT_TRUE(store_->is_unlocked());
    EXPECT_EQ((*store_->keyset())->record_key, account_.keyset.record_key);
}

TEST_F(UnlockTest, LockKeepsTheRowsAndTheAccount) {
    ASSERT_TRUE(unlock_account(*store_, account_.key()).has_value());
    const Item item = testing::login_item("bank", "hunter2");
    ASSERT_TRUE(save_item(*store_, item).has_value());
    // Locking drops the keys but neither the database rows nor the account. The item is therefore
    // unreadable now and comes back unchanged after the second unlock with the same key.
    store_->lock();
    store_->lock();  // locking a locked store does nothing
    EXPECT_EQ(read_item(*store_, item.id).error(), VaultErrorKind::Locked);
    EXPECT_EQ(store_->account(), account_.row);

    ASSERT_TRUE(unlock_account(*store_, account_.key()).has_value());
    auto read = read_item(*store_, item.id);
    ASSERT_TRUE(read.has_value()) << read.error().debug();
    EXPECT_EQ(*read, item);
}

TEST_F(UnlockTest, UnlockingAgainReplacesTheStateAndEmptiesTheCaches) {
    ASSERT_TRUE(unlock_account(*store_, account_.key()).has_value());
    const Item item = testing::note_item("note");
    ASSERT_TRUE(save_item(*store_, item).has_value());
    ASSERT_TRUE(read_item(*store_, item.id).has_value());
    auto rows = list_item_rows(*store_, ItemFilter::All);
    ASSERT_TRUE(rows.has_value());
    // The cache is asked by id and nonce together, so the test needs the nonce stored with the
    // row. Only one item was saved, which makes it row 0.
    Nonce nonce{};
    std::copy((*rows)[0].nonce.begin(), (*rows)[0].nonce.end(), nonce.begin());
    EXPECT_TRUE((*store_->unlocked())->cached_item(item.id, nonce).has_value());

    // Checking the password keeps the unlocked state and its cache; unlocking again below builds a
    // new state, and the same lookup then finds nothing.
    ASSERT_TRUE(check_master_password(*store_, account_.key()).has_value());
    EXPECT_TRUE((*store_->unlocked())->cached_item(item.id, nonce).has_value());

    ASSERT_TRUE(unlock_account(*store_, account_.key()).has_value());
    EXPECT_FALSE((*store_->unlocked())->cached_item(item.id, nonce).has_value());
}

TEST(UnlockedVault, CacheKeyKnownAnswer) {
    // Expected value from Python's hmac and hashlib: RFC 5869 Expand, one block, PRK = bytes
    // 0..31, info = "vorlamen/local-cache/v1" || bytes 16..31.
    SecretBytes plaintext(keyset_plaintext_bytes);
    // The loop puts 0 to 31 at offsets 65 to 96 of the keyset plaintext, the part that serves as
    // the PRK.
    plaintext[0] = 1;
    for (std::size_t i = 0; i < 32; ++i) {
        plaintext[65 + i] = static_cast<std::uint8_t>(i);
    }
    auto keyset = parse_keyset(plaintext);
    ASSERT_TRUE(keyset.has_value());
    IdBytes account_id{};
    for (std::size_t i = 0; i < 16; ++i) {
        account_id[i] = static_cast<std::uint8_t>(16 + i);
    }
    // The info is 23 bytes of text and 16 of account id. Expand appends the block number 1, so the
    // key is one HMAC-SHA-256 over 40 bytes, and its 32 bytes are the whole output. A change to
    // the label, the id or their order changes the expected text.
    const UnlockedVault unlocked = UnlockedVault::make(std::move(*keyset), account_id);
    EXPECT_EQ(encode_hex(unlocked.cache_key()),
              "a113094aa96576b81073841cbc4b95d043c5c48bb419a21266da1ab69383ca21");
    // Same source: HMAC-SHA-256 under that key of "iasufxzr/luovl-elhq-wr/l7" || "example.com".
    EXPECT_EQ(encode_hex(icon_row_id(unlocked.cache_key(), "example.com")),
              "4e9aa78db51546021b878b84f2ec893c59cea6cda23121ff8d4cf270f0a648a8");
}

TEST(AccountCodeKey, ReadsTheSecretKeyTextOnly) {
    std::array<std::uint8_t, 16> bytes{};
    // Gives 0, 7, 14 and so on up to 105, so the bytes all differ and none overflows.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    const SecretString display = format_secret_key(bytes, "V1");
    std::string lower(display.view());
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Lower case and surrounding spaces are accepted. The same bytes formatted with "R1" are
    // refused below, so the prefix decides and not the bytes alone.
    auto key = account_code_key(" " + lower + " ");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, SecretBytes(bytes));
    const SecretString recovery = format_secret_key(bytes, "R1");
    EXPECT_EQ(account_code_key(recovery.view()).error(), VaultErrorKind::InvalidSecretKey);
    EXPECT_EQ(account_code_key("").error(), VaultErrorKind::InvalidSecretKey);
}

TEST(WipeKeyMaterial, ZeroesTheSecretParts) {
    auto account = testing::make_account();
    Keyset keyset = account.keyset;
    wipe_key_material(keyset);
    // Comparing with a new buffer of key_bytes length checks the size too, so a wipe that merely
    // emptied the buffer would not pass.
    EXPECT_EQ(keyset.encryption_secret, SecretBytes(key_bytes));
    EXPECT_EQ(keyset.record_key, SecretBytes(key_bytes));
    for (std::uint8_t byte : keyset.signing_key.seed()) {
        EXPECT_EQ(byte, 0);
    }
}

}  // namespace
}  // namespace vorlamen::vault
