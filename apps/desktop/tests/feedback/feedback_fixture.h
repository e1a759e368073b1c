#pragma once

// What the feedback window finds in the program: the design, the key bindings, an open vault in
// the session and the operating system's text; the sender is the test's to install.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "base/actions/bindings.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "feedback/feedback_sender.h"
#include "feedback/feedback_window.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "session/session.h"
#include "sync/records/shared_vault.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::feedback::testing {

class FeedbackFixture {
  protected:
    FeedbackFixture() {
        design::start_design(context_);
        EXPECT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
        vault_ = std::make_shared<sync::SharedVault>(
            vault::testing::create_store(dir_ / "vault.sqlite", vault::testing::make_account()));
        context_.globals().set(Session{{}, vault_, 0});
    }

    ~FeedbackFixture() {
        if (const auto* open = context_.globals().find<OpenFeedbackWindow>()) {
            delete open->window.data();
        }
        context_.pool().wait_idle();
    }

    // Runs the pool's work and the continuations it wakes until `done` holds (bounded).
    bool settle(const std::function<bool()>& done) {
        for (int round = 0; round < 2000; ++round) {
            if (done()) {
                return true;
            }
            context_.pool().wait_idle();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return done();
    }

    // Handles the main thread's events until `done` holds (bounded), without waiting for the
    // pool: for a test whose send is held there.
    static bool spin(const std::function<bool()>& done) {
        for (int round = 0; round < 2000; ++round) {
            if (done()) {
                return true;
            }
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // The visible element of that object name in `window`, or null.
    template <class T = QAbstractButton>
    static T* find(QWidget& window, const char* name) {
        for (T* child : window.findChildren<T*>(name)) {
            if (child->isVisibleTo(&window)) {
                return child;
            }
        }
        return nullptr;
    }

    // Every text shown in `window`, joined by line feeds.
    static QString shown_texts(QWidget& window) {
        QStringList texts;
        for (auto* text : window.findChildren<design::TextLabel*>()) {
            if (text->isVisibleTo(&window)) {
                texts << text->text();
            }
        }
        for (auto* text : window.findChildren<design::TrackedText*>()) {
            if (text->isVisibleTo(&window)) {
                texts << text->text();
            }
        }
        return texts.join('\n');
    }

    // Opens the window as the menu does, beside `return_to`.
    FeedbackWindow* open(QWidget* return_to = nullptr) {
        open_feedback_window(context_, return_to);
        const auto* open = context_.globals().find<OpenFeedbackWindow>();
        return open != nullptr ? open->window.data() : nullptr;
    }

    vault::testing::TempDir dir_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    std::shared_ptr<sync::SharedVault> vault_;
};

}  // namespace vorlamen::feedback::testing
