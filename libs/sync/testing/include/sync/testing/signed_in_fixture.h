/*
 * Signs one account up and in when the first test's set-up needs it and keeps it in a static
 * pointer for the later tests. Each test then builds a new vault file from the account row and
 * keyset that the sign-in returned. The base set-up has to run first, since it provides the client
 * and server used here.
 */
#pragma once

// A suite whose tests run as account A of the suite's dev server, signed up and signed in once
// for the suite, each test on a fresh local vault of A behind a `SharedVault`.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "sync/account/sign_in.h"
#include "sync/records/people.h"
#include "sync/records/shared_vault.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "vault/store/vault_store.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {

class SignedInTest : public DevServerClientTest {
  protected:
    // The pointer belongs to this class and is shared by the suites derived from it. Clearing it
    // makes the next suite sign up again instead of using an account of this suite's server.
    static void TearDownTestSuite() {
        delete a_;
        a_ = nullptr;
        DevServerClientTest::TearDownTestSuite();
    }

    void SetUp() override {
        DevServerClientTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // checked here before `api_` and `server_` are used.
        if (HasFatalFailure()) {
            return;
        }
        // A failed assertion in this block leaves the pointer null, and the next test tries the
        // sign-up again.
        if (a_ == nullptr) {
            auto account = create_account(*api_, *server_, "ana@example.test", "correct horse");
            ASSERT_TRUE(account) << account.error().debug();
            // Signs in as the device that signed up, so the device id put in the vault row below
            // is the one this session was opened for.
            auto signed_in = sign_in(*api_, *account, "correct horse", account->device);
            ASSERT_TRUE(signed_in) << signed_in.error().debug();
            a_ = new A{std::move(*account), std::move(*signed_in)};
        }
        dir_.emplace();
        const auto path = *dir_ / "vault.sqlite";
        ASSERT_TRUE(vault::create_vault_file(path));
        auto store = vault::finish_create(
            vault::VaultStore::create(
                path, account_row_from_server(a_->signed_in.account, a_->account.device.id),
                a_->signed_in.keyset),
            path);
        ASSERT_TRUE(store) << store.error().debug();
        vault_ = std::make_shared<SharedVault>(std::move(*store));
    }

    static std::string token() { return std::string(a_->signed_in.session.token.view()); }
    static const vault::IdBytes& a_id() { return a_->signed_in.account.id; }
    static const std::string& a_email() { return a_->account.email; }
    static std::uint64_t a_epoch() { return a_->signed_in.account.identity_epoch; }
    static const vault::Keyset& a_keyset() { return a_->signed_in.keyset; }

    // The store under the vault lock, for checks between calls.
    SharedVault::Guard held() {
        // The lock lasts as long as the returned guard, so let the guard go before a call that
        // locks the vault itself.
        auto guard = vault_->lock();
        EXPECT_TRUE(guard);
        return std::move(*guard);
    }

    struct A {
        Account account;
        SignedIn signed_in;
    };
    static inline A* a_ = nullptr;

    // Declared before `vault_`, so it is destroyed after it: the store is let go before its folder
    // is removed.
    std::optional<vault::testing::TempDir> dir_;
    std::shared_ptr<SharedVault> vault_;
};

}  // namespace vorlamen::sync::testing
