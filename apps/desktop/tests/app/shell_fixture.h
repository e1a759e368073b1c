/*
 * Gives shell tests a context whose session is installed and locked, with unlock() and lock() to
 * change it during a test.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "base/i18n/translate.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "session/session.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::shell::testing {

// A context with the session installed, locked, and a vault to open.
class ShellTest : public ::testing::Test {
  protected:
    ShellTest() { install_session(context_); }
    // The locale outlives the fixture, so a test that changes it would otherwise affect the next
    // one.
    ~ShellTest() override { i18n::set_current_locale("en"); }

    void unlock() {
        open_session(context_, vault::testing::create_store(dir_ / "vault.sqlite", account_));
    }
    void lock() { lock_vault(context_); }

    // Delivers what channels and deferred deletes posted.
    static void settle() {
        // Handling one event can post another, hence several rounds. Deferred deletes are asked
        // for by type, because outside an event loop Qt leaves them in the queue.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Declared before the context, which uses it and so must be destroyed first.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
};

}  // namespace vorlamen::shell::testing
