/*
 * Follows an unlock from both entrances, master password and quick unlock, down to the opened
 * vault, the remembered key and the files left behind. Each test builds its own account, damages
 * or sets one thing, makes the call and then checks the result along with the side effects: log
 * output, prompts shown, record on disk. Password unlock leaves the derived key in the service,
 * and quick unlock depends on a record that is fresh and matches the protector's enrolment. The
 * last test drives the callback forms of the same calls.
 */
#include "account/unlock/vault_unlock.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "unlock_fixture.h"
#include "vault/base/encoding.h"
#include "vault/store/items.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen {
namespace {

using testing::fixture_now_seconds;
using testing::fixture_password;
using testing::UnlockAccount;
using Kind = sync::AccountErrorKind;

// Unsigned like the record's times, so the age arithmetic in the tables stays in one type.
constexpr auto now = static_cast<std::uint64_t>(fixture_now_seconds);

// Copies the secret into ordinary bytes, which can be compared and printed by the test framework.
vault::Bytes bytes_of(const vault::SecretBytes& secret) {
    return vault::Bytes(secret.span().begin(), secret.span().end());
}

// The remembered key as plain bytes, or empty when none is held.
vault::Bytes remembered(const sync::AccountService& service) {
    const auto key = service.remembered_unlock_key();
    // A missing key becomes empty bytes, which can't equal a real key, so a comparison also fails
    // when nothing was remembered.
    return key ? bytes_of(*key) : vault::Bytes{};
}

// Runs `call` with standard error captured and gives what was written.
std::string stderr_of(const std::function<void()>& call) {
    ::testing::internal::CaptureStderr();
    call();
    return ::testing::internal::GetCapturedStderr();
}

// A record counts while its age is from 0 up to one second less than the period; at exactly the
// period it is over. The enrolment has to match as text, so the same value without its `=` is
// refused.
TEST(QuickUnlockAllowed, AcceptsOnlyAFreshRecordOfTheCurrentEnrolment) {
    UnlockAccount a;
    const std::uint64_t period = a.accounts->quick_unlock().period();
    const std::string enrolled = vault::encode_base64(*a.protector->enrolled);
    struct Row {
        const char* name;
        std::uint64_t confirmed_at;
        std::string enrolled;
        std::uint64_t now;
        bool allowed;
    };
    // Time 0 marks an expired record. With the clock at 0 too, its age would be 0 and look fresh,
    // so the last row shows that 0 is refused for itself. A time in the future is refused as well,
    // although in unsigned arithmetic now minus the largest time wraps round to now + 1.
    const std::vector<Row> rows = {
        {"ten seconds ago", now - 10, enrolled, now, true},
        {"just now", now, enrolled, now, true},
        {"one second before the period ends", now - period + 1, enrolled, now, true},
        {"exactly the period ago", now - period, enrolled, now, false},
        {"one second in the future", now + 1, enrolled, now, false},
        {"the largest time", std::numeric_limits<std::uint64_t>::max(), enrolled, now, false},
        {"another enrolment", now - 10, vault::encode_base64(vault::Bytes{'o', 't', 'h'}), now,
         false},
        {"enrolment without padding", now - 10, enrolled.substr(0, enrolled.find('=')), now, false},
        {"expired record, clock after 1970", 0, enrolled, now, false},
        {"expired record, clock before 1970 reads as 0", 0, enrolled, 0, false},
    };
    // If the base64 had no padding, `substr` up to `npos` would give the whole enrolment and the
    // row without padding would test an accepted value.
    ASSERT_NE(enrolled.find('='), std::string::npos) << "the enrolment's base64 needs padding";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        a.write_record_with_python({1, 2}, {3, 4}, row.enrolled, row.confirmed_at);
        EXPECT_EQ(quick_unlock_allowed(a.accounts->quick_unlock(), row.now), row.allowed);
    }
}

// The accepted record in the middle is the control: after it only the enrolment is taken away, so
// the last refusal can't come from the record.
TEST(QuickUnlockAllowed, RefusesWithoutEnrolmentOrRecord) {
    UnlockAccount a;
    EXPECT_FALSE(quick_unlock_allowed(a.accounts->quick_unlock(), now)) << "no record";
    std::ofstream(a.quick_unlock_path()) << "{not json";
    EXPECT_FALSE(quick_unlock_allowed(a.accounts->quick_unlock(), now)) << "damaged record";
    a.write_good_record(now - 10);
    EXPECT_TRUE(quick_unlock_allowed(a.accounts->quick_unlock(), now));
    a.protector->enrolled.reset();
    EXPECT_FALSE(quick_unlock_allowed(a.accounts->quick_unlock(), now)) << "no enrolment";
}

// -5000 milliseconds must give 0. Cast straight to an unsigned type, a negative time would turn
// into a huge one.
TEST(QuickUnlockAllowed, ClockBefore1970ReadsAsTimeZero) {
    platform::testing::FixedClock clock(-5000);
    EXPECT_EQ(unix_seconds(clock), 0u);
    // 999 milliseconds into the second still count as that second.
    clock.set_millis(fixture_now_seconds * 1000 + 999);
    EXPECT_EQ(unix_seconds(clock), now);
}

// Success has to show in two places, an opened store and the remembered key, and must write
// neither a record nor a log line.
TEST(OpenVaultWithPassword, RightPasswordUnlocksAndRemembersTheKey) {
    UnlockAccount a;
    // Starts as a failure, so the test can't pass if the lambda never assigns a result.
    PasswordUnlockResult store = std::unexpected(Kind::Internal{});
    const std::string log = stderr_of([&] {
        store = open_vault_with_password(*a.accounts, vault::SecretString(fixture_password));
    });
    ASSERT_TRUE(store.has_value()) << store.error().debug();
    // Reading items shows that the store is usable, not merely that a file was opened.
    EXPECT_TRUE(vault::list_items(*store, vault::ItemFilter::Live).has_value()) << "unlocked";
    EXPECT_EQ(remembered(*a.accounts), bytes_of(a.unlock_key));
    EXPECT_FALSE(std::filesystem::exists(a.quick_unlock_path())) << "quick unlock is off";
    EXPECT_EQ(log, "");
}

TEST(OpenVaultWithPassword, ReplacesAKeyRememberedBefore) {
    UnlockAccount a;
    // One byte of 1 followed by zeros, so it is told apart from the derived key that must replace
    // it.
    a.accounts->remember_unlock_key(std::array<std::uint8_t, sync::unlock_key_bytes>{1});
    ASSERT_TRUE(open_vault_with_password(*a.accounts, vault::SecretString(fixture_password)));
    EXPECT_EQ(remembered(*a.accounts), bytes_of(a.unlock_key));
}

// A failed attempt must not cost the user the key from an earlier unlock, so the old bytes are
// compared afterwards.
TEST(OpenVaultWithPassword, WrongPasswordLeavesTheRememberedKeyAndLogsNothing) {
    UnlockAccount a;
    const std::array<std::uint8_t, sync::unlock_key_bytes> previous{7, 7, 7};
    a.accounts->remember_unlock_key(previous);
    PasswordUnlockResult store = std::unexpected(Kind::Internal{});
    const std::string log = stderr_of(
        [&] { store = open_vault_with_password(*a.accounts, vault::SecretString("pässwörd")); });
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error(), Kind(Kind::WrongPassword{}));
    EXPECT_EQ(remembered(*a.accounts), vault::Bytes(previous.begin(), previous.end()));
    EXPECT_FALSE(std::filesystem::exists(a.quick_unlock_path()));
    EXPECT_EQ(log, "");
}

// Separates failures that come before the vault from those of the vault itself: device secrets
// that are missing or of the wrong length give `DeviceKeys` in silence, a broken vault gives
// `Internal` and one log line.
TEST(OpenVaultWithPassword, DamagedFilesGiveTheirFailures) {
    struct Row {
        const char* name;
        std::function<void(UnlockAccount&)> damage;
        Kind expected;
        std::string log_start;
    };
    const std::vector<Row> rows = {
        {"no device file", [](UnlockAccount& a) { std::filesystem::remove(a.dir / "device.json"); },
         Kind::DeviceKeys{sync::DeviceKeyError::Failed}, ""},
        {"Secret Key of 15 bytes", [](UnlockAccount& a) { a.write_secret_key_of_size(15); },
         Kind::DeviceKeys{sync::DeviceKeyError::Failed}, ""},
        {"Secret Key of 17 bytes", [](UnlockAccount& a) { a.write_secret_key_of_size(17); },
         Kind::DeviceKeys{sync::DeviceKeyError::Failed}, ""},
        {"text file as the vault",
         [](UnlockAccount& a) {
             // Removed first, then replaced by 200 letters, so the path exists but doesn't hold a
             // database.
             std::filesystem::remove(a.vault_path());
             std::ofstream(a.vault_path()) << std::string(200, 't');
         },
         Kind::Internal{}, "vorlamen: vault error: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new account per row, so damage from one row doesn't reach the next and no remembered
        // key is carried over.
        UnlockAccount a;
        row.damage(a);
        PasswordUnlockResult store = std::unexpected(Kind::Internal{});
        const std::string log = stderr_of([&] {
            store = open_vault_with_password(*a.accounts, vault::SecretString(fixture_password));
        });
        ASSERT_FALSE(store.has_value());
        EXPECT_EQ(store.error(), row.expected) << store.error().debug();
        if (row.log_start.empty()) {
            EXPECT_EQ(log, "");
        } else {
            // `rfind` with position 0 can only match at the start, so this checks the beginning of
            // the log; the text after it is left open. The next check holds it to a single line.
            EXPECT_EQ(log.rfind(row.log_start, 0), 0u) << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        }
        EXPECT_FALSE(a.accounts->remembered_unlock_key().has_value());
    }
}

// Runs the right and the wrong password, since the two leave the unlock by different paths and
// both have to clear what they held.
TEST(OpenVaultWithPassword, WipesEverySecretItHeld) {
    struct Row {
        const char* name;
        std::string password;
    };
    for (const Row& row : {Row{"right password", std::string(fixture_password)},
                           Row{"wrong password", "pässwörd"}}) {
        SCOPED_TRACE(row.name);
        UnlockAccount a;
        {
            // The account is built outside this scope, so that the blocks looked at belong to the
            // unlock and not to the fixture.
            vault::testing::ReleasedBlocks blocks;
            {
                auto store =
                    open_vault_with_password(*a.accounts, vault::SecretString(row.password));
                // Drops the key the service remembers, and the end of the inner scope drops the
                // store, so both are released before the blocks are checked.
                a.accounts->forget_unlock_key();
            }
            // Without a minimum count the next check would also hold if no block had been seen at
            // all.
            EXPECT_GT(blocks.count(), 3u) << "password, Secret Key and keys went through it";
            EXPECT_TRUE(blocks.all_zeroed());
        }
    }
}

// The key comes from the protector here and no password is involved, yet the service must end up
// remembering the same key as after a password unlock.
TEST(UnlockWithHello, OpensWithTheProtectedKeyAndRemembersIt) {
    UnlockAccount a;
    a.write_good_record(now - 10);
    // The fake answers with this key whatever it is asked to open, so the arguments it received
    // are checked separately below.
    a.protector->answer = bytes_of(a.unlock_key);
    auto store = unlock_with_hello(*a.accounts, "unlock Vorlamen", a.clock);
    ASSERT_TRUE(store.has_value()) << int(store.error().code);
    EXPECT_TRUE(vault::list_items(*store, vault::ItemFilter::Live).has_value());
    EXPECT_EQ(remembered(*a.accounts), bytes_of(a.unlock_key));
    ASSERT_EQ(a.protector->prompts, std::vector<std::string>{"unlock Vorlamen"});
    // The protector gets the record's decoded key and sealed key.
    EXPECT_EQ(a.protector->opened_keys.at(0), (vault::Bytes{9, 8, 7}));
    EXPECT_EQ(a.protector->opened_sealed.at(0), bytes_of(a.unlock_key));
}

// Each row starts from a setup that would unlock and spoils one part of it. `asked` tells the two
// stages apart: an expired or undecodable record fails before the prompt, while a refusal or an
// answer of the wrong length can only come after it.
TEST(UnlockWithHello, FailuresGiveTheirCodes) {
    struct Row {
        const char* name;
        std::function<void(UnlockAccount&)> prepare;
        std::uint8_t code;
        bool asked;  // whether the protector was shown its prompt
    };
    const std::vector<Row> rows = {
        {"turned down", [](UnlockAccount& a) { a.protector->refusal = 0; }, 0, true},
        {"protector's own code", [](UnlockAccount& a) { a.protector->refusal = 3; }, 3, true},
        {"31-byte answer", [](UnlockAccount& a) { a.protector->answer = vault::Bytes(31, 1); }, 2,
         true},
        {"33-byte answer", [](UnlockAccount& a) { a.protector->answer = vault::Bytes(33, 1); }, 2,
         true},
        {"not allowed any more",
         [](UnlockAccount& a) { a.write_good_record(now - a.accounts->quick_unlock().period()); },
         2, false},
        {"bad base64",
         [](UnlockAccount& a) {
             // Time and enrolment stay valid, so the record is still allowed and fails only when
             // its sealed key is decoded.
             a.write_good_record(now - 10);
             auto record = a.accounts->quick_unlock().read_quick_unlock();
             record->sealedUnlockKey = "***";
             ASSERT_TRUE(a.accounts->quick_unlock().write_quick_unlock(*record));
         },
         2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UnlockAccount a;
        a.write_good_record(now - 10);
        a.protector->answer = bytes_of(a.unlock_key);
        // Comes after the good record and answer, because it overwrites parts of them.
        row.prepare(a);
        auto store = unlock_with_hello(*a.accounts, "unlock Vorlamen", a.clock);
        ASSERT_FALSE(store.has_value());
        EXPECT_EQ(store.error().code, row.code);
        EXPECT_EQ(a.protector->prompts.size(), row.asked ? 1u : 0u);
        EXPECT_FALSE(a.accounts->remembered_unlock_key().has_value());
    }
}

// When the protector answers with a key of the right length that doesn't open the vault, the
// record is of no more use. It stays on disk with its time set to 0, so the next check refuses it
// without showing a prompt.
TEST(UnlockWithHello, KeyThatDoesNotUnlockExpiresTheRecord) {
    UnlockAccount a;
    a.write_good_record(now - 10);
    // The full key length, so the length check passes and the failure comes from trying the key on
    // the vault.
    a.protector->answer = vault::Bytes(sync::unlock_key_bytes, 0x42);
    auto store = unlock_with_hello(*a.accounts, "unlock Vorlamen", a.clock);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().code, quick_unlock_not_possible);
    const auto record = a.accounts->quick_unlock().read_quick_unlock();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->passwordConfirmedAt, 0u);
    EXPECT_FALSE(quick_unlock_allowed(a.accounts->quick_unlock(), now));
}

// Expiry normally rewrites the record with time 0. Here that can't be done, and the record has to
// go, since leaving it would keep it valid.
TEST(ExpireQuickUnlock, RemovesTheRecordWhenItCannotBeRewritten) {
    UnlockAccount a;
    a.write_good_record(now - 10);
    // A folder under the temporary file's name blocks the rewrite.
    std::filesystem::create_directory(a.dir / "quick-unlock.tmp");
    expire_quick_unlock(a.accounts->quick_unlock());
    EXPECT_FALSE(std::filesystem::exists(a.quick_unlock_path()));
}

// A file that can't be read as a record has no time to reset, and it is refused anyway, so its
// bytes must stay as they were.
TEST(ExpireQuickUnlock, LeavesARecordThatDoesNotRead) {
    UnlockAccount a;
    std::ofstream(a.quick_unlock_path()) << "[1, 2";
    expire_quick_unlock(a.accounts->quick_unlock());
    std::ifstream in(a.quick_unlock_path());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[1, 2");
}

// A second call of a callback would set its promise again, which throws `std::future_error`. The
// promises are locals captured by reference, so each result is awaited before the test moves on.
TEST(UnlockCalls, DeliverTheirResultsOnce) {
    UnlockAccount a;
    std::promise<PasswordUnlockResult> wrong;
    unlock_with_password(
        a.accounts, vault::SecretString("nope"),
        [&wrong](PasswordUnlockResult result) { wrong.set_value(std::move(result)); });
    // Waits until the callback has run; if it never did, the test would hang here instead of
    // failing.
    auto wrong_result = wrong.get_future().get();
    ASSERT_FALSE(wrong_result.has_value());
    EXPECT_EQ(wrong_result.error(), Kind(Kind::WrongPassword{}));

    std::promise<PasswordUnlockResult> right;
    unlock_with_password(
        a.accounts, vault::SecretString(fixture_password),
        [&right](PasswordUnlockResult result) { right.set_value(std::move(result)); });
    EXPECT_TRUE(right.get_future().get().has_value());

    a.write_good_record(now - 10);
    // Set before the call. Code 0 has to arrive at the callback as an error and not be read as
    // success.
    a.protector->refusal = 0;
    std::promise<QuickUnlockResult> quick;
    vorlamen::quick_unlock(
        a.accounts, "unlock Vorlamen", a.clock,
        [&quick](QuickUnlockResult result) { quick.set_value(std::move(result)); });
    auto quick_result = quick.get_future().get();
    ASSERT_FALSE(quick_result.has_value());
    EXPECT_EQ(quick_result.error().code, 0);
}

}  // namespace
}  // namespace vorlamen
