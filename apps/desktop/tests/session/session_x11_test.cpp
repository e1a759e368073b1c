// The clipboard and the idle time on a real X server (Xvfb): xclip reads the clipboard as
// another program would, xdotool makes input. Skipped unless the platform is xcb.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <chrono>

#include "platform/idle_time.h"
#include "platform/testing/x11_wait.h"
#include "session/clipboard.h"
#include "session_fixture.h"

namespace vorlamen {
namespace {

using namespace std::chrono_literals;

// Time limit in milliseconds for the QProcess waits and the qWaitFor polls below, so a helper that
// hangs ends in a failed expectation and not in a stuck run.
constexpr int bound_ms = platform::testing::x11_wait_bound_ms;

class SessionX11 : public testing::SessionFixture {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "needs the xcb platform";
        }
    }
    void TearDown() override {
        // holder_ is started only by take_clipboard, so in most tests there is nothing to stop.
        // The check also lets a test call TearDown itself and have gtest call it again at the end.
        if (holder_.state() != QProcess::NotRunning) {
            holder_.kill();
            holder_.waitForFinished(bound_ms);
        }
    }

    // What xclip reads from `selection` as `target`; our loop keeps running meanwhile, since
    // this process answers the request. None when xclip fails (nothing of that target).
    std::optional<QByteArray> read(const QString& target, const QString& selection = "clipboard") {
        QProcess xclip;
        xclip.start("xclip", {"-selection", selection, "-t", target, "-o"});
        // An ASSERT can't be used here, since it returns without a value and this method returns
        // one.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, bound_ms));
        if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) {
            return std::nullopt;
        }
        return xclip.readAllStandardOutput();
    }

    // Another program takes the clipboard with `text` and keeps it until the test ends.
    void take_clipboard(const QByteArray& text) {
        // With -quiet xclip stays in the foreground, so holder_ is the process that owns the
        // clipboard and killing it gives the clipboard up. Without it xclip would go on in a
        // forked child that TearDown can't reach.
        holder_.start("xclip", {"-selection", "clipboard", "-i", "-quiet"});
        ASSERT_TRUE(holder_.waitForStarted(bound_ms));
        holder_.write(text);
        // xclip reads its input to the end before it offers the text, so the channel must be
        // closed first.
        holder_.closeWriteChannel();
        // Ownership changes some time after the input is sent, so the clipboard is read again and
        // again until the new text shows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return read("UTF8_STRING") == text; }, bound_ms));
    }

    std::expected<void, ClipboardError> copy(std::string_view text, bool sensitive) {
        return copy_to_clipboard(context_, vault::SecretString(text), sensitive);
    }

    QProcess holder_;
};

TEST_F(SessionX11, ASensitiveCopyCarriesItsMarksAndLeavesPrimaryAlone) {
    (void)read("UTF8_STRING", "primary");
    ASSERT_TRUE(copy("s3cret ünï", true));
    const auto targets = read("TARGETS");
    ASSERT_TRUE(targets);
    // TARGETS is the list of formats the clipboard's owner offers. contains() looks for the name
    // anywhere in that list.
    for (const char* name : {"UTF8_STRING", "x-kde-passwordManagerHint",
                             "ExcludeClipboardContentFromMonitorProcessing",
                             "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"}) {
        EXPECT_TRUE(targets->contains(name)) << name << " in " << targets->toStdString();
    }
    EXPECT_EQ(read("UTF8_STRING"), QByteArray("s3cret ünï"));
    EXPECT_EQ(read("x-kde-passwordManagerHint"), QByteArray("secret"));
    // Four zero bytes, with the length given, since a plain literal would stop at the first of
    // them.
    EXPECT_EQ(read("CanIncludeInClipboardHistory"), QByteArray(4, '\0'));
    const auto primary = read("UTF8_STRING", "primary");
    // Either nobody owns the primary selection and xclip fails, or its owner has nothing in it;
    // both mean the secret did not go there.
    EXPECT_TRUE(!primary || primary->isEmpty());
}

TEST_F(SessionX11, TheSecretIsClearedAtNinetySecondsWhileStillOurs) {
    ASSERT_TRUE(copy("s3cret", true));
    // One second short of the delay the text must still be there, and the last second must remove
    // it, which pins both sides of the limit.
    scheduler_.advance(clipboard_clear_delay - 1s);
    EXPECT_EQ(read("UTF8_STRING"), QByteArray("s3cret"));
    scheduler_.advance(1s);
    const auto after = read("UTF8_STRING");
    EXPECT_TRUE(!after || after->isEmpty());
}

TEST_F(SessionX11, WhatReplacedTheSecretIsLeft) {
    struct Row {
        const char* name;
        bool other_program;
        bool clearing;
    };
    for (const Row& row :
         {Row{"another program's copy", true, true}, Row{"the secret plus a space", false, true},
          Row{"clearing off", false, false}}) {
        SCOPED_TRACE(row.name);
        set_clear_clipboard(context_, row.clearing);
        ASSERT_TRUE(copy("s3cret", true));
        QByteArray expected = "s3cret";
        if (row.other_program) {
            expected = "theirs";
            take_clipboard(expected);
        } else if (row.clearing) {
            expected = "s3cret ";
            // This process still owns the clipboard in this row, so ownership alone can't decide:
            // the text differs by one space from the secret and must outlive the first copy's
            // clearing time.
            ASSERT_TRUE(copy("s3cret ", false));
        }
        scheduler_.advance(clipboard_clear_delay);
        EXPECT_EQ(read("UTF8_STRING"), expected);
        // Stops this row's xclip, since holder_ can't be started again while it runs and the next
        // row needs a clipboard it can take.
        TearDown();
    }
}

TEST_F(SessionX11, QuittingClearsAWaitingSecret) {
    ASSERT_TRUE(copy("s3cret", true));
    scheduler_.advance(30s);
    // Raises the signal by name through the meta-object. The slots run before the call returns,
    // and the application lives on to answer the read below.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
    const auto after = read("UTF8_STRING");
    EXPECT_TRUE(!after || after->isEmpty());
}

TEST_F(SessionX11, IdleTimeDropsAfterInput) {
    auto idle = platform::system_idle_time();
    // Some idle time to lose.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto idle_for = idle->idle_time();
            return idle_for && *idle_for >= 300ms;
        },
        bound_ms));
    const auto before = idle->idle_time();
    ASSERT_TRUE(before);
    ASSERT_GE(*before, 300ms);
    // With --sync xdotool returns only once the pointer has moved, so the next reading can't come
    // before the input.
    ASSERT_EQ(QProcess::execute("xdotool", {"mousemove", "--sync", "7", "9"}), 0);
    const auto after = idle->idle_time();
    ASSERT_TRUE(after);
    // Only a drop is asked for, not a value near zero, because time goes on between the input and
    // the reading.
    EXPECT_LT(*after, *before);
}

}  // namespace
}  // namespace vorlamen
