#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/fixed_clock.h"

namespace vorlamen::auth::testing {

// A context with the design started, a window of the authentication window's size, and the
// language put back to English after each test.
class AuthWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        design::start_design(context_);
        window_.resize(848, 672);
    }
    void TearDown() override {
        if (i18n::current_locale() != "en") {
            i18n::apply_ui_language("en");
            settle();
        }
    }
    // Runs what was posted: deferred deletes, language changes, task continuations.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    platform::testing::FixedClock clock_{1'700'000'000'000};
    QWidget window_;
};

}  // namespace vorlamen::auth::testing
