#pragma once

// Device A of an account with its two code items (the Secret Key's and the recovery code's) on
// the server, device B of the same account and account C, against the dev server.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/joining/account_items.h"
#include "account/keepers/account_code_items.h"
#include "account/keepers/keeper_calls.h"
#include "sync/account/account_operations.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/store/items.h"

namespace vorlamen::account::keepers::testing {

class KeepersTest : public sync::testing::TwoDeviceTest {
  protected:
    void SetUp() override {
        TwoDeviceTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        save_codes(*a_.local, *a_.account, true);
        sync_round(*a_.local);
        for (const BackupCodeItem& item : code_items(*a_.local)) {
            (item.kind == CodeKind::AccountKey ? key_item_ : code_item_) =
                vault::ItemId(item.item_id);
        }
        server_->clear_requests();
    }

    // Saves the account's code items on `device`: the Secret Key's, and the recovery code's when
    // `with_code` is set.
    static void save_codes(sync::testing::LocalDevice& device,
                           const sync::testing::Account& account, bool with_code) {
        const joining::AccountCodes codes{
            joining::CodeBytes(account.secret_key.data(), vault::code_payload_bytes),
            with_code ? std::optional(joining::CodeBytes(account.recovery_secret.data(),
                                                         vault::code_payload_bytes))
                      : std::nullopt};
        auto guard = hold(device);
        ASSERT_TRUE(joining::save_account_code_items(guard.store(), account.email, codes, "en"));
    }

    static std::vector<BackupCodeItem> code_items(sync::testing::LocalDevice& device) {
        auto guard = hold(device);
        auto items = list_backup_code_items(guard.store());
        EXPECT_TRUE(items) << items.error().message();
        return items.value_or(std::vector<BackupCodeItem>{});
    }

    static KeepersContext context(sync::testing::LocalDevice& device) {
        return KeepersContext{device.service(), device.vault};
    }

    // The requests of `method` whose path starts with `prefix`, in order.
    std::vector<std::string> paths_of(std::string_view method, std::string_view prefix) {
        std::vector<std::string> paths;
        for (const nlohmann::json& request : server_->requests()) {
            const std::string path = request["path"].get<std::string>();
            if (request["method"] == method && path.starts_with(prefix)) {
                paths.push_back(path);
            }
        }
        return paths;
    }

    // Every request as "METHOD /path", in order.
    std::vector<std::string> request_lines() {
        std::vector<std::string> lines;
        for (const nlohmann::json& request : server_->requests()) {
            lines.push_back(request["method"].get<std::string>() + " " +
                            request["path"].get<std::string>());
        }
        return lines;
    }

    // The backup lists of one sync round of `device`.
    static std::optional<sync::Backup> backup_of(sync::testing::LocalDevice& device) {
        auto synced = run(device, [&] {
            return sync::authorized(
                device.service(), [&](sync::ApiClient client, const sync::ServerSession& session) {
                    return sync::engine_sync(*device.vault, client, session);
                });
        });
        EXPECT_TRUE(synced) << synced.error().debug();
        return synced ? synced->backup : std::nullopt;
    }

    vault::ItemId key_item_;
    vault::ItemId code_item_;
};

}  // namespace vorlamen::account::keepers::testing
