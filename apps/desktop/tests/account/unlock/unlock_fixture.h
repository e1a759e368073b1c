#pragma once

// An account whose vault.sqlite and device.json sit in a temporary folder, its keys derived from
// a master password at the smallest cost, and an account service over that folder with a
// `MemorySealer` and a `FakeProtector`.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fake_protector.h"
#include "platform/testing/fixed_clock.h"
#include "sync/account/account_service.h"
#include "sync/testing/memory_sealer.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::testing {

inline constexpr std::string_view fixture_password = "correct horse battery";
// 2023-11-14 22:13:20 UTC.
inline constexpr std::int64_t fixture_now_seconds = 1700000000;

struct UnlockAccount {
    UnlockAccount();

    // Writes quick-unlock.json with /usr/bin/python3's json and base64, as another program would:
    // `key` and `sealed` are base64 of the given bytes, `enrolled` is written as given.
    void write_record_with_python(const vault::Bytes& key, const vault::Bytes& sealed,
                                  const std::string& enrolled, std::uint64_t confirmed_at) const;
    // The record as the enrolment of `protector` and the vault's unlock key make it.
    void write_good_record(std::uint64_t confirmed_at) const;
    // Replaces device.json by one whose Secret Key unseals to `size` bytes.
    void write_secret_key_of_size(std::size_t size) const;

    std::filesystem::path quick_unlock_path() const { return dir / "quick-unlock.json"; }
    std::filesystem::path vault_path() const { return dir / "vault.sqlite"; }

    vault::testing::TempDir dir;
    std::shared_ptr<sync::testing::MemorySealer> sealer =
        std::make_shared<sync::testing::MemorySealer>();
    std::shared_ptr<FakeProtector> protector = std::make_shared<FakeProtector>();
    platform::testing::FixedClock clock{fixture_now_seconds * 1000};
    vault::SecretBytes secret_key;
    vault::SecretBytes unlock_key;  // what the fixture password derives
    sync::Accounts accounts;
};

}  // namespace vorlamen::testing
