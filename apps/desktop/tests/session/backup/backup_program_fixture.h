#pragma once

// The program's context over `KeepersTest`'s accounts on the dev server: the account layer's
// keeper steps, an empty backup state, and device A's session and account service.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <thread>

#include "account/accounts.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "session/backup/account_items.h"
#include "session/backup/backup_state.h"
#include "session/backup/keeper_steps.h"
#include "session/session.h"
#include "tests/account/keepers/keepers_fixture.h"

namespace vorlamen::backup::testing {

class BackupProgramTest : public account::keepers::testing::KeepersTest {
  protected:
    void SetUp() override {
        KeepersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        context_.emplace(*framework::Application::instance(), scheduler_);
        context_->globals().set(account_keeper_steps());
        set_backup_state(*context_, empty_backup_state());
        act_as(*a_.local);
    }
    void TearDown() override {
        context_.reset();
        KeepersTest::TearDown();
    }

    // The program's session and account service become `device`'s.
    void act_as(sync::testing::LocalDevice& device) {
        context_->globals().set(Session{{}, device.vault, 0});
        context_->globals().set(Accounts{device.accounts});
    }

    // Handles the program's events until `done` holds; the calls reach the dev server on the
    // account service's run time.
    void run_until(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 20000 && !done(); ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(done());
    }

    const State& state() { return backup_state(*context_); }

    // Reads the account items of the session's vault into `State` and waits for the pass.
    void read_items(std::size_t expected) {
        read_account_items(*context_);
        run_until([&] { return state().account_items.size() == expected; });
        context_->pool().wait_idle();
    }

    framework::testing::FakeScheduler scheduler_;
    std::optional<framework::AppContext> context_;
};

}  // namespace vorlamen::backup::testing
