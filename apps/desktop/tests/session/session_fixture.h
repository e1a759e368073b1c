#pragma once

// A context on a fake scheduler with the start-up globals and an installed session, and an
// unlocked vault in a temporary folder to open it with.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <filesystem>
#include <memory>
#include <vector>

#include "base/globals/globals.h"
#include "framework/testing/fake_scheduler.h"
#include "session/session.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::testing {

// Runs what the event loop has queued (channel wake-ups, posted calls).
inline void drain_events() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

class SessionFixture : public ::testing::Test {
  protected:
    SessionFixture() {
        install_start_up_globals(context_);
        install_session(context_);
        subscription_ = context_.globals().observe<Session>([this](const Session& session) {
            ++notices_;
            open_in_last_notice_ = session.vault != nullptr;
        });
    }

    // A new vault each time, in a folder of its own; `vault_path_` names the latest.
    vault::VaultStore unlocked_store() {
        vault_path_ = dirs_.emplace_back(std::make_unique<vault::testing::TempDir>())->path() /
                      "vault.sqlite";
        return vault::testing::create_store(vault_path_, account_);
    }
    void open_vault() { open_session(context_, unlocked_store()); }

    [[nodiscard]] const Session& session() const { return *context_.globals().find<Session>(); }
    [[nodiscard]] bool vault_open() const { return session().vault != nullptr; }

    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    std::vector<std::unique_ptr<vault::testing::TempDir>> dirs_;
    std::filesystem::path vault_path_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    framework::Subscription subscription_;
    int notices_ = 0;
    bool open_in_last_notice_ = false;
};

}  // namespace vorlamen::testing
