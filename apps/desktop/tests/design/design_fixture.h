/*
 * Gives design tests a Qt-backed app context with the design already started, and a helper that
 * loads a whole file into a string.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <string>

#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen::design::testing {

// A fresh context per test, with the built-in fonts, kit theme and `Palette` installed.
class DesignTest : public ::testing::Test {
  protected:
    void SetUp() override { start_design(context_); }

    // Declared before `context_`, which is built from it; members are destroyed in reverse order,
    // so the scheduler also outlives the context.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

// An unreadable path records a non-fatal failure and returns an empty string, so the calling test
// runs on and must cope with empty text.
inline std::string read_test_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll().toStdString();
}

}  // namespace vorlamen::design::testing
