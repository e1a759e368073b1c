// The export's second look at the master password, against a real vault file and device secrets.

#include <gtest/gtest.h>

#include <memory>

#include "transfer/core/export_run.h"
#include "unlock_fixture.h"
#include "vault/crypto/account_keys.h"
#include "vault/store/unlock.h"

namespace vorlamen::transfer {
namespace {

class RecheckMasterPassword : public ::testing::Test {
  protected:
    RecheckMasterPassword() {
        // The store is opened and unlocked before it is wrapped, so a recheck starts from an open
        // vault and only the password given to it varies.
        auto store = vault::VaultStore::open(fixture_.vault_path());
        EXPECT_TRUE(store.has_value());
        EXPECT_TRUE(vault::unlock_account(
                        *store, vault::KeyView(fixture_.unlock_key.data(), vault::key_bytes))
                        .has_value());
        vault_ = std::make_shared<sync::SharedVault>(std::move(*store));
    }
    RecheckOutcome recheck(std::string_view password) {
        return recheck_master_password(vault::SecretString(password), *vault_, *fixture_.accounts);
    }
    // Declared before the vault because the constructor body needs its path and key, and so that
    // it is destroyed after the vault.
    testing::UnlockAccount fixture_;
    std::shared_ptr<sync::SharedVault> vault_;
};

TEST_F(RecheckMasterPassword, TellsTheRightPasswordFromAWrongOne) {
    EXPECT_EQ(recheck(testing::fixture_password), RecheckOutcome::Ok);
    // A wrong password and an empty one end alike; Failed is kept for the cases where the password
    // can't be judged.
    EXPECT_EQ(recheck("correct horse batterY"), RecheckOutcome::WrongPassword);
    EXPECT_EQ(recheck(""), RecheckOutcome::WrongPassword);
}

TEST_F(RecheckMasterPassword, ABadSecretKeyOrNoOpenVaultFails) {
    // Both checks use the right password, and the vault is still open in the first, so the secret
    // key alone causes that failure.
    fixture_.write_secret_key_of_size(15);
    EXPECT_EQ(recheck(testing::fixture_password), RecheckOutcome::Failed);
    vault_->close();
    EXPECT_EQ(recheck(testing::fixture_password), RecheckOutcome::Failed);
}

}  // namespace
}  // namespace vorlamen::transfer
