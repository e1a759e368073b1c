#pragma once

// One device of an account as the account service sees it: its own data folder with a
// vault.sqlite made from the server's account row and held unlocked in a `SharedVault`, its own
// device.json, and its own `AccountService` with its run time, session slot and API client.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "sync/account/account_service.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/memory_sealer.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {

// A monotonic clock that moves only when told.
class SteppedClock final : public MonotonicClock {
  public:
    std::chrono::steady_clock::time_point now() const noexcept override {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(nanos_.load()));
    }
    void advance(std::chrono::nanoseconds by) { nanos_ += by.count(); }

  private:
    std::atomic<std::int64_t> nanos_{std::int64_t{1} << 40};
};

// Hooks that hand over the device's open vault once, read a switchable "quickUnlock" and
// deliver results at once on the thread that finished them, or through a deliverer when one is
// set (a program's test hands them to its UI thread, as the program does).
class TestHooks final : public AccountHooks {
  public:
    using Deliverer = std::function<void(std::move_only_function<void()>)>;

    bool quick_unlock_enabled() override { return quick_unlock.load(); }
    std::shared_ptr<SharedVault> take_open_vault() override {
        const std::lock_guard lock(mutex_);
        return std::exchange(vault_, nullptr);
    }
    void give_open_vault(std::shared_ptr<SharedVault> vault) {
        const std::lock_guard lock(mutex_);
        vault_ = std::move(vault);
    }
    void reset_after_sign_out() override { ++resets; }
    void execute(std::move_only_function<void()> task) override {
        std::shared_ptr<const Deliverer> deliver;
        {
            const std::lock_guard lock(mutex_);
            deliver = deliverer_;
        }
        if (deliver) {
            (*deliver)(std::move(task));
        } else {
            task();
        }
    }
    // Null: at once again.
    void deliver_through(Deliverer deliver) {
        const std::lock_guard lock(mutex_);
        deliverer_ = deliver ? std::make_shared<const Deliverer>(std::move(deliver)) : nullptr;
    }

    std::atomic<bool> quick_unlock{false};
    std::atomic<int> resets{0};  // runs of the reset-after-sign-out hook

  private:
    std::mutex mutex_;
    std::shared_ptr<SharedVault> vault_;
    std::shared_ptr<const Deliverer> deliverer_;
};

struct LocalDevice {
    vault::testing::TempDir dir;
    std::shared_ptr<DeviceSealer> sealer;
    MemorySealer* memory_sealer = nullptr;  // the sealer when it is the default one
    std::shared_ptr<TestHooks> hooks = std::make_shared<TestHooks>();
    SteppedClock clock;
    std::shared_ptr<SharedVault> vault;
    Accounts accounts;

    AccountService& service() { return *accounts; }
};

// Makes the folder, the vault and device.json of `device` signed in to `signed_in`'s account
// (account key `secret_key`), and a service on a client of `api`'s base address. `sealer` is a
// new `MemorySealer` when not given. Fails the calling test on any error.
[[nodiscard]] std::unique_ptr<LocalDevice> make_local_device(
    const ApiClient& api, const SignedIn& signed_in, const vault::SecretBytes& secret_key,
    const Device& device, std::shared_ptr<DeviceSealer> sealer = nullptr);

}  // namespace vorlamen::sync::testing
