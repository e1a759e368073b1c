#pragma once

// Two devices of one account and a second account, each device with its own data folder, vault,
// device.json, account service, run time, session slot and API client: device A signs the
// account up, device B signs in to it as a second device, and account C signs up on its own
// (for sharing and spaces). Made afresh for each test.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "sync/engine/sync_round.h"
#include "sync/keys/key_ring.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/local_device.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync::testing {

class TwoDeviceTest : public DevServerTest {
  protected:
    struct Member {
        std::optional<Account> account;  // its device is the one that signed up
        std::optional<SignedIn> signed_in;
        std::unique_ptr<LocalDevice> local;
    };

    void SetUp() override {
        DevServerTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const int n = ++accounts_made_;
        a_ = make_member("a" + std::to_string(n) + "@example.test");
        ASSERT_TRUE(a_.local);
        // B: the same account on a device of its own.
        b_device_.emplace(Device::make());
        auto b_client = ApiClient::create(server_->url(), std::nullopt);
        ASSERT_TRUE(b_client);
        auto b_signed_in = sign_in(*b_client, *a_.account, password, *b_device_);
        ASSERT_TRUE(b_signed_in) << b_signed_in.error().debug();
        b_signed_in_.emplace(std::move(*b_signed_in));
        b_ = make_local_device(*b_client, *b_signed_in_, a_.account->secret_key, *b_device_,
                               sealer_for_b());
        ASSERT_TRUE(b_);
        c_ = make_member("c" + std::to_string(n) + "@example.test");
        ASSERT_TRUE(c_.local);
        server_->clear_requests();
    }

    // The sealer device B's secrets go through; a new `MemorySealer` unless a suite says else.
    virtual std::shared_ptr<DeviceSealer> sealer_for_b() { return nullptr; }

    Member make_member(const std::string& email) {
        Member member;
        auto client = ApiClient::create(server_->url(), std::nullopt);
        EXPECT_TRUE(client);
        if (!client) {
            return member;
        }
        auto account = create_account(*client, *server_, email, password);
        EXPECT_TRUE(account) << account.error().debug();
        if (!account) {
            return member;
        }
        member.account.emplace(std::move(*account));
        auto signed_in = sign_in(*client, *member.account, password, member.account->device);
        EXPECT_TRUE(signed_in) << signed_in.error().debug();
        if (!signed_in) {
            return member;
        }
        member.signed_in.emplace(std::move(*signed_in));
        member.local = make_local_device(*client, *member.signed_in, member.account->secret_key,
                                         member.account->device);
        return member;
    }

    AccountService& a() { return a_.local->service(); }
    AccountService& b() { return b_->service(); }
    AccountService& c() { return c_.local->service(); }

    // Runs `work` on `device`'s API run time and waits for its result.
    template <class Work>
    static auto run(LocalDevice& device, Work work) {
        return run_on_api_runtime(device.accounts, std::move(work)).wait();
    }

    static SharedVault::Guard hold(LocalDevice& device) {
        auto guard = device.vault->lock();
        EXPECT_TRUE(guard);
        return std::move(*guard);
    }

    // One sync round of `device` under `authorized`.
    static void sync_round(LocalDevice& device) {
        auto synced = run(device, [&] {
            return authorized(device.service(),
                              [&](ApiClient client, const ServerSession& session) {
                                  return engine_sync(*device.vault, client, session);
                              });
        });
        ASSERT_TRUE(synced) << synced.error().debug();
    }

    // The level of `device`'s server copy of `id`, when the device's own keys open the item:
    // its grant's wrapped key through the ring of circle keys, then the sealed body.
    static std::optional<vault::ItemPermission> opened_level(LocalDevice& device,
                                                             const vault::ItemId& id) {
        auto guard = hold(device);
        auto row = vault::read_server_item(guard.store(), id);
        if (!row || !*row) {
            return std::nullopt;
        }
        auto ring = unlock_circle_keys(guard);
        if (!ring) {
            return std::nullopt;
        }
        auto item = open_server_item(*ring, **row);
        ring->drop();
        if (!item) {
            return std::nullopt;
        }
        return (*row)->level;
    }

    static inline const std::string password = "correct horse";
    static inline int accounts_made_ = 0;

    Member a_;
    std::optional<Device> b_device_;
    std::optional<SignedIn> b_signed_in_;
    std::unique_ptr<LocalDevice> b_;
    Member c_;
};

}  // namespace vorlamen::sync::testing
