// Real X11 key events under Xvfb: xdotool presses keys through the XTEST extension, the X server
// delivers them to the focused window, and Qt's xcb platform turns them into key presses for the
// keymap. Run as one test under `xvfb-run` with QT_QPA_PLATFORM=xcb; it fails when either tool
// is missing.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "key_windows.h"
#include "platform/testing/x11_wait.h"

namespace vorlamen {
namespace {

using framework::Handling;

constexpr int delivery_bound_ms = platform::testing::x11_wait_bound_ms;

// The ids of the visible X windows of process `pid`, as xdotool finds them.
QStringList visible_windows_of(qint64 pid) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    EXPECT_TRUE(search.waitForFinished(delivery_bound_ms));
    EXPECT_EQ(search.exitStatus(), QProcess::NormalExit);
    return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class X11KeysTest : public testing::KeyWindowsTest {
  protected:
    X11KeysTest() { EXPECT_EQ(QGuiApplication::platformName(), "xcb"); }

    void focus(QWidget* widget) {
        QWidget* top = widget->window();
        top->show();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top, delivery_bound_ms));
        widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; },
                                    delivery_bound_ms));
    }

    // Presses `keys` (xdotool's names) with real X events; returns what the handlers took.
    std::vector<std::string> press(const QString& keys) {
        taken_.clear();
        EXPECT_EQ(QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}), 0)
            << "xdotool must be installed";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !taken_.empty(); }, delivery_bound_ms));
        QTest::qWait(0);
        return taken_;
    }
};

TEST_F(X11KeysTest, RealKeysReachTheirBindings) {
    QWidget* command = window("CommandWindow");
    auto* search = child<QLineEdit>(command);
    QWidget* details = child(command, "ItemDetails");
    QWidget* form = child(command, "ItemForm");
    auto* form_field = child<QLineEdit>(form);
    QWidget* spaces = child(command, "MoveToSpace");
    take<command_window::ToggleArchive>(command);
    take<item_details::CopySelected>(details);
    take<item_form::PreviousField>(form);
    take<command_window::Confirm>(command);
    context_.keys().on_action<move_to_space::Choose>(
        spaces, [this](const move_to_space::Choose& c) {
            taken_.push_back("move_to_space::Choose " + std::to_string(c.number));
            return Handling::Handled;
        });
    auto settings = context_.keys().on_app_action<OpenSettings>([this](const OpenSettings&) {
        taken_.push_back("vorlamen::OpenSettings");
        return Handling::Handled;
    });

    focus(form_field);
    EXPECT_EQ(press("shift+Tab"), Taken{"item_form::PreviousField"});
    EXPECT_EQ(QApplication::focusWidget(), form_field);
    focus(details);
    EXPECT_EQ(press("KP_Enter"), Taken{"item_details::CopySelected"});
    focus(search);
    EXPECT_EQ(press("ctrl+shift+a"), Taken{"command_window::ToggleArchive"});
    EXPECT_EQ(press("ctrl+comma"), Taken{"vorlamen::OpenSettings"});
    focus(spaces);
    EXPECT_EQ(press("KP_4"), Taken{"move_to_space::Choose 4"});
}

TEST_F(X11KeysTest, TheProgramShowsItsFirstWindowAndEndsOnSigterm) {
    // The same search finds a window this test shows, so it can find the program's too.
    QWidget* shown = window("CommandWindow");
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, delivery_bound_ms));
    EXPECT_FALSE(visible_windows_of(QCoreApplication::applicationPid()).isEmpty());

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // A data folder of its own, so that copies started by other tests are not "another copy".
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VORLAMEN_APP_DATA_DIR", data.path());
    program.setProcessEnvironment(environment);
    program.start(VORLAMEN_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(delivery_bound_ms));
    const qint64 pid = program.processId();
    // Started once it handles SIGTERM: read from the kernel's caught-signal mask.
    auto catches_sigterm = [pid] {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) == 0) {
                return ((std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
            }
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(catches_sigterm, delivery_bound_ms));
    // An empty data folder opens the authentication window.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !visible_windows_of(pid).isEmpty(); }, delivery_bound_ms));

    program.terminate();  // SIGTERM
    ASSERT_TRUE(program.waitForFinished(delivery_bound_ms));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace vorlamen
