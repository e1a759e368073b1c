/*
 * Builds a working account on disk and helpers that replace single files of it. The constructor
 * goes from random secrets to derived keys, from those to a sealed keyset and a vault, then saves
 * the device secrets and opens the service last, over the finished folder. The helpers overwrite
 * the quick-unlock record or device.json afterwards, so a test can change one file and keep the
 * rest of the account valid.
 */
#include "unlock_fixture.h"

#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>

#include "platform/random_bytes.h"
#include "sync/account/device_secrets.h"
#include "vault/base/encoding.h"
#include "vault/crypto/account_keys.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/web/url.h"

namespace vorlamen::testing {
namespace {

// Uses `EXPECT` because a fatal `ASSERT` returns without a value and can't be used in a function
// that gives one back; the same holds for the constructor below.
template <std::size_t N>
std::array<std::uint8_t, N> random_array() {
    std::array<std::uint8_t, N> out{};
    EXPECT_TRUE(platform::random_bytes(out).has_value());
    return out;
}

// Two lowercase digits per byte, high half first: 0x5a gives 5 and 10, written `5a`. Empty input
// gives an empty string.
std::string hex(vault::ByteView bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    }
    return out;
}

}  // namespace

// The secret key gets its full size here, because the fill below writes over the existing span and
// doesn't grow it.
UnlockAccount::UnlockAccount() : secret_key(vault::secret_key_bytes) {
    EXPECT_TRUE(platform::random_bytes(secret_key.span()).has_value());
    vault::AccountRow row;
    row.id = random_array<vault::id_bytes>();
    row.email = "owner@example.com";
    row.device_id = random_array<vault::id_bytes>();
    row.kdf = vault::KdfParams{random_array<vault::kdf_salt_bytes>(), 64, 1, 1};
    row.keyset_version = 1;
    // Derived from the password, the secret key and the account id together, so `row.id` and
    // `row.kdf` must be set before this call and stay unchanged after it.
    auto keys = vault::derive_account_keys(fixture_password, row.kdf,
                                           std::span<const std::uint8_t, vault::secret_key_bytes>(
                                               secret_key.data(), vault::secret_key_bytes),
                                           row.id);
    EXPECT_TRUE(keys.has_value());
    // Kept as a member because tests compare it with the remembered key and use it as the
    // protector's answer, long after `keys` is gone.
    unlock_key = vault::SecretBytes(keys->unlock_key.span());
    auto keyset = vault::new_keyset();
    EXPECT_TRUE(keyset.has_value());
    const vault::KeyView key(unlock_key.data(), vault::key_bytes);
    // The 1 is the same version as `row.keyset_version`, and the id is the row's own.
    auto sealed = vault::seal_keyset(*keyset, key, row.id, 1);
    EXPECT_TRUE(sealed.has_value());
    row.keyset = *sealed;
    // Both public keys are read from the keyset before it is moved into the test account below.
    row.encryption_public_key = vault::x25519_public_key(
        vault::KeyView(keyset->encryption_secret.data(), vault::key_bytes));
    row.signing_public_key = keyset->signing_key.public_key();
    {
        // The account and the store made from it end with this block, before the service is
        // created over the same folder.
        vault::testing::TestAccount account{vault::SecretBytes(unlock_key.span()),
                                            std::move(*keyset), row};
        (void)vault::testing::create_store(vault_path(), account);
    }

    // Shares its sealer with the service below, which has to unseal what is saved here.
    const sync::DeviceSecretsStore secrets(dir / "device.json", sealer);
    const auto seed = random_array<sync::device_seed_bytes>();
    EXPECT_TRUE(secrets
                    .save_device_secrets(std::span<const std::uint8_t, sync::account_key_bytes>(
                                             secret_key.data(), sync::account_key_bytes),
                                         seed, std::nullopt)
                    .has_value());

    auto api = sync::ApiClient::create(*vault::parse_url("http://127.0.0.1:9/"), std::nullopt);
    EXPECT_TRUE(api.has_value());
    sync::AccountServiceParts parts{*api, dir.path(), sealer, protector};
    parts.clock = &clock;
    auto made = sync::AccountService::create(std::move(parts));
    EXPECT_TRUE(made.has_value());
    accounts = std::move(*made);
}

// The shell receives path, key, sealed key and enrolment between single quotes, so none of them
// may contain one; the script itself uses double quotes for that reason. Bytes travel as hex and
// become base64 in Python: {1, 2} is passed as `0102` and written as `AQI=`.
void UnlockAccount::write_record_with_python(const vault::Bytes& key, const vault::Bytes& sealed,
                                             const std::string& enrolled,
                                             std::uint64_t confirmed_at) const {
    std::ostringstream command;
    command << "/usr/bin/python3 -c 'import base64, json, sys; "
               "b = lambda h: base64.b64encode(bytes.fromhex(h)).decode(); "
               "open(sys.argv[1], \"w\").write(json.dumps({\"key\": b(sys.argv[2]), "
               "\"sealedUnlockKey\": b(sys.argv[3]), \"enrolled\": sys.argv[4], "
               "\"passwordConfirmedAt\": int(sys.argv[5])}))' "
            << "'" << quick_unlock_path().string() << "' '" << hex(key) << "' '" << hex(sealed)
            << "' '" << enrolled << "' " << confirmed_at;
    // A fatal failure leaves only this function; the calling test goes on.
    ASSERT_EQ(std::system(command.str().c_str()), 0);
}

// Needs `protector->enrolled` to be set, since it is dereferenced. The sealed key is the plain
// unlock key, as `FakeProtector::seal` would give it, and {9, 8, 7} differs from the key that
// `create_key` returns, so a test can tell where the key came from.
void UnlockAccount::write_good_record(std::uint64_t confirmed_at) const {
    write_record_with_python({9, 8, 7},
                             vault::Bytes(unlock_key.span().begin(), unlock_key.span().end()),
                             vault::encode_base64(*protector->enrolled), confirmed_at);
}

void UnlockAccount::write_secret_key_of_size(std::size_t size) const {
    auto key_text = sealer->create_key();
    ASSERT_TRUE(key_text.has_value());
    const vault::Bytes plaintext(size, 0x5a);
    auto sealed = sealer->seal(*key_text, plaintext);
    ASSERT_TRUE(sealed.has_value());
    // The device seed keeps its proper size and is sealed under the same key, so the length of the
    // Secret Key is the only thing out of order.
    auto device_seed = sealer->seal(*key_text, vault::Bytes(sync::device_seed_bytes, 1));
    ASSERT_TRUE(device_seed.has_value());
    const sync::Stored stored{vault::encode_base64(*key_text), vault::encode_base64(*sealed),
                              vault::encode_base64(*device_seed), std::nullopt};
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a test unlocks.
    std::ofstream(dir / "device.json", std::ios::binary | std::ios::trunc)
        << sync::write_stored(stored);
}

}  // namespace vorlamen::testing
