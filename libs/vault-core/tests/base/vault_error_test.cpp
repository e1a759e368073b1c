/*
 * Checks what a VaultError reports about itself and how item ids are printed, made and compared.
 * Errors are built from a bare kind, from an item id, or by implicit conversion from a read error,
 * a database error or a std::error_code, then read back through message(), debug(), kind() and
 * cause(). The id tests replace the random source with one that fails on demand, so both the
 * returned error and the abort are exercised.
 */
#include "vault/base/vault_error.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_random.h"
#include "vault/base/try_new_item_id.h"

#include <expected>

namespace vorlamen::vault {
namespace {

// Has the version 4 shape the tests below ask of new ids: byte 6 is 0x4a, and 0x4a >> 4 is 4; byte
// 8 is 0x8c, and 0x8c >> 6 is 2.
const ItemId sample_id({0x01, 0x23, 0xab, 0xcd, 0x4e, 0x5f, 0x4a, 0x6b, 0x8c, 0x7d, 0x01, 0x23,
                        0x45, 0x67, 0x89, 0xab});

TEST(VaultError, FixedMessages) {
    // The error field is filled from a bare kind, so the table also relies on the implicit
    // conversion from VaultErrorKind.
    struct Row {
        VaultError error;
        const char* message;
        const char* debug;
    } rows[] = {
        {VaultErrorKind::WrongPassword, "wrong master password", "WrongPassword"},
        {VaultErrorKind::WrongKey, "this key does not belong to the vault", "WrongKey"},
        {VaultErrorKind::Locked, "the vault is locked", "Locked"},
        {VaultErrorKind::AlreadyExists, "a file already exists at the vault path", "AlreadyExists"},
        {VaultErrorKind::NotAVault, "the file is not a Vorlamen vault", "NotAVault"},
        {VaultErrorKind::Corrupted, "the vault data is corrupted or was modified", "Corrupted"},
        {VaultErrorKind::BadSignature, "a signature did not verify", "BadSignature"},
        {VaultErrorKind::InvalidSecretKey, "not a valid Secret Key", "InvalidSecretKey"},
        {VaultErrorKind::InvalidRecoveryCode, "not a valid recovery code", "InvalidRecoveryCode"},
        {VaultErrorKind::StaleVersion, "the server sent an older version than this device has seen",
         "StaleVersion"},
        {VaultErrorKind::InvalidKdfParams, "invalid key derivation parameters", "InvalidKdfParams"},
        {VaultErrorKind::Random, "the system random number generator failed", "Random"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.debug);
        EXPECT_EQ(row.error.message(), row.message);
        EXPECT_EQ(row.error.debug(), row.debug);
        EXPECT_EQ(row.error.cause(), nullptr);
    }
}

TEST(VaultError, ItemNotFoundShowsTheWholeId) {
    VaultError error = VaultError::item_not_found(sample_id);
    EXPECT_EQ(error.message(), "item 0123abcd-4e5f-4a6b-8c7d-0123456789ab not found");
    EXPECT_EQ(error.debug(), "ItemNotFound(0123abcd-4e5f-4a6b-8c7d-0123456789ab)");
    EXPECT_EQ(error.cause(), nullptr);
}

// The message stays the fixed sentence and does not include the reader's detail. That detail, with
// its line and column, is reached through cause() or debug().
TEST(VaultError, SerializationKeepsItsReadErrorAsTheCause) {
    ReadError read{ReadErrorKind::MissingField, "missing field `title`", 3, 14};
    VaultError error = read;  // implicit conversion, as a reader's failure passes up
    EXPECT_EQ(error.kind(), VaultErrorKind::Serialization);
    EXPECT_EQ(error.message(), "could not serialize the item");
    ASSERT_NE(error.cause(), nullptr);
    EXPECT_EQ(*error.cause(), read);
    EXPECT_EQ(error.cause()->text(), "missing field `title` at line 3 column 14");
    EXPECT_EQ(error.debug(),
              "Serialization(ReadError { kind: MissingField, message: \"missing field `title`\", "
              "line: 3, column: 14 })");
}

TEST(VaultError, DatabaseAndIoAreTransparent) {
    VaultError database =
        DatabaseError{DatabaseError::Kind::Sqlite, 11, "database disk image is malformed"};
    // A transparent error shows the wrapped error's own text and reports no cause; otherwise a
    // caller that prints the message and then the causes would show the same text twice.
    EXPECT_EQ(database.message(), "database disk image is malformed");
    EXPECT_EQ(database.cause(), nullptr);
    EXPECT_EQ(
        database.debug(),
        "Database(SqliteFailure { code: 11, message: \"database disk image is malformed\" })");

    VaultError io = std::make_error_code(std::errc::no_such_file_or_directory);
    EXPECT_EQ(io.kind(), VaultErrorKind::Io);
    // The wording comes from the standard library's error category, so this expectation depends on
    // the platform's text for that errno.
    EXPECT_EQ(io.message(), "No such file or directory");
    EXPECT_EQ(io.cause(), nullptr);
}

TEST(VaultError, PassesThroughExpected) {
    auto fails = []() -> std::expected<int, VaultError> {
        return std::unexpected(VaultError(VaultErrorKind::Locked));
    };
    EXPECT_EQ(fails().error(), VaultErrorKind::Locked);
}

TEST(ItemId, TextFormAndVersion4) {
    EXPECT_EQ(sample_id.to_string(), "0123abcd-4e5f-4a6b-8c7d-0123456789ab");
    // The two checks cover six bits, so an id with purely random bits would pass one round by
    // chance once in 64; 32 rounds rule that out in practice.
    for (int i = 0; i < 32; ++i) {
        ItemId id = new_item_id();
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        EXPECT_NE(id, new_item_id());
    }
}

TEST(ItemId, IdsDifferingInAnyOneByteAreUnequal) {
    const ItemId base = sample_id;
    EXPECT_EQ(base, ItemId(sample_id.bytes()));
    for (std::size_t at = 0; at < item_id_bytes; ++at) {
        std::array<std::uint8_t, item_id_bytes> bytes = sample_id.bytes();
        // Flips the top bit of one byte per round, so a comparison that skipped that byte would
        // call the ids equal.
        bytes[at] ^= 0x80;
        EXPECT_NE(base, ItemId(bytes)) << "byte " << at;
        // Exactly one of the two orders must hold: an operator< that ignored this byte would give
        // false both ways and fail here.
        EXPECT_NE(base < ItemId(bytes), ItemId(bytes) < base) << "byte " << at;
    }
}

TEST(ItemId, TryNewIdGivesRandomWhenTheGeneratorFails) {
    platform::testing::FailingRandom failing;
    auto refused = try_new_item_id(failing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), VaultErrorKind::Random);
    // The generator's first 16 bytes are good: one id, then the refusal.
    platform::testing::FailingRandom once(item_id_bytes);
    auto made = try_new_item_id(once);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->bytes()[6] >> 4, 4);
    EXPECT_EQ(made->bytes()[8] >> 6, 2);
    EXPECT_FALSE(try_new_item_id(once));
}

// The overload that returns a plain id has no way to report failure, so it ends the process. The
// death test runs the call in a child process and matches its error output.
TEST(ItemIdDeathTest, NewIdStopsWhenTheGeneratorFails) {
    platform::testing::FailingRandom failing;
    EXPECT_DEATH((void)new_item_id(failing), "random number generator failed");
}

}  // namespace
}  // namespace vorlamen::vault
