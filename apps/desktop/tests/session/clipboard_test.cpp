/*
 * Checks what a copy puts on the clipboard, when a sensitive text is wiped again, and what happens
 * to waiting wipes at quit. copy_to_clipboard writes through the port and, for a sensitive text,
 * schedules a clear on the context's scheduler, which the tests move forward by hand. When its
 * time comes, the clear asks the port who owns the clipboard and what it holds before it wipes
 * anything. The clear works on the clipboard it was given, so a fake has to live until its clear
 * has run or can no longer run.
 */
#include "session/clipboard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <map>
#include <string>

#include "session_fixture.h"

namespace vorlamen {
namespace {

using namespace std::chrono_literals;

// A clipboard that keeps what was written, whose text and ownership the test sets.
class FakeClipboard final : public ClipboardPort {
  public:
    void write(std::unique_ptr<QMimeData> data) override {
        ++writes;
        // Each write replaces the last one, so formats describes the latest write alone.
        formats.clear();
        for (const QString& format : data->formats()) {
            formats[format.toStdString()] = data->data(format).toStdString();
        }
        contents = data->data(QStringLiteral("text/plain"));
        // A refused write shows up as a clipboard that is not ours straight afterwards. The flag
        // stays set until the test resets it.
        owned_now = refuse_next ? false : owned_now;
    }
    std::optional<bool> owned() const override { return owned_now; }
    std::optional<QByteArray> text() const override {
        // An empty clipboard reports no text at all, so after clear() a later clear finds nothing
        // to compare with.
        if (contents.isEmpty()) {
            return std::nullopt;
        }
        return contents;
    }
    void clear() override {
        ++clears;
        contents.clear();
    }

    int writes = 0;
    int clears = 0;
    std::map<std::string, std::string> formats;
    QByteArray contents;
    std::optional<bool> owned_now;  // none: the platform cannot tell
    bool refuse_next = false;
};

class ClipboardTest : public testing::SessionFixture {
  protected:
    std::expected<void, ClipboardError> copy(std::string_view text, bool sensitive) {
        return copy_to_clipboard(context_, clipboard_, vault::SecretString(text), sensitive);
    }

    FakeClipboard clipboard_;
};

TEST_F(ClipboardTest, ASensitiveCopyIsOneWriteWithItsMarks) {
    ASSERT_TRUE(copy("hunter2 ünïcode", true));
    EXPECT_EQ(clipboard_.writes, 1);
    // Built from a count, because a string made from a literal would end at its first zero byte.
    const std::string zeros(4, '\0');
    const std::map<std::string, std::string> expected = {
        {"text/plain", "hunter2 ünïcode"},
        {"text/plain;charset=utf-8", "hunter2 ünïcode"},
        {"x-kde-passwordManagerHint", "secret"},
        {"ExcludeClipboardContentFromMonitorProcessing", zeros},
        {"CanIncludeInClipboardHistory", zeros},
        {"CanUploadToCloudClipboard", zeros},
    };
    // Whole maps are compared, so a missing mark, a wrong value and an extra format all fail here.
    EXPECT_EQ(clipboard_.formats, expected);
}

TEST_F(ClipboardTest, APlainCopyHasNoMarksAndSchedulesNothing) {
    ASSERT_TRUE(copy("https://example.com", false));
    EXPECT_EQ(clipboard_.formats,
              (std::map<std::string, std::string>{{"text/plain", "https://example.com"}}));
    EXPECT_EQ(scheduler_.waiting(), 0u);
    scheduler_.advance(clipboard_clear_delay);
    EXPECT_EQ(clipboard_.clears, 0);
}

TEST_F(ClipboardTest, ClearsAfterNinetySecondsOnlyWhatIsStillTheSecret) {
    struct Row {
        const char* name;
        std::optional<bool> owned_at_clear;
        std::string replaced_by;  // empty: the secret stays
        bool cleared;
    };
    // The third row changes no text: ownership lost is enough to leave the clipboard alone. In the
    // last two the owner is unknown, so the whole text decides, and one added or different
    // character saves it.
    const Row rows[] = {
        {"still the secret", std::nullopt, "", true},
        {"still ours on X11", true, "", true},
        {"another program took it", false, "", false},
        {"the secret plus a space", std::nullopt, "s3cret! ", false},
        {"text of the same length", std::nullopt, "s3cret?", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeClipboard clipboard;
        ASSERT_TRUE(copy_to_clipboard(context_, clipboard, vault::SecretString("s3cret!"), true));
        if (!row.replaced_by.empty()) {
            clipboard.contents = QByteArray::fromStdString(row.replaced_by);
        }
        // Set after the copy, because a clipboard that answers false right after the write counts
        // as a refusal.
        clipboard.owned_now = row.owned_at_clear;
        // Stops at 89 s to show that nothing is cleared early; the next second reaches the
        // deadline.
        scheduler_.advance(clipboard_clear_delay - 1s);
        EXPECT_EQ(clipboard.clears, 0);
        scheduler_.advance(1s);
        EXPECT_EQ(clipboard.clears, row.cleared ? 1 : 0);
        // Another full delay shows that the clear does not come back.
        scheduler_.advance(clipboard_clear_delay);
        EXPECT_EQ(clipboard.clears, row.cleared ? 1 : 0);
    }
}

// A second copy before the first is cleared: each clear still comes 90 s after its own copy and
// wipes only text that is still its own.
TEST_F(ClipboardTest, ASecondCopyKeepsEachClearToItsOwnText) {
    struct Row {
        const char* name;
        std::string second;
        int clears_at_first_deadline;
        int clears_at_second_deadline;  // in all
    };
    // With the same text, the first clear matches the second copy too and wipes it at 90 s, so the
    // second clear finds an empty clipboard and the total stays 1. With another text, the first
    // clear leaves it and the second wipes it.
    const Row rows[] = {
        {"the same text again", "s3cret!", 1, 1},
        {"another text", "other!", 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeClipboard clipboard;
        ASSERT_TRUE(copy_to_clipboard(context_, clipboard, vault::SecretString("s3cret!"), true));
        scheduler_.advance(30s);
        ASSERT_TRUE(copy_to_clipboard(context_, clipboard, vault::SecretString(row.second), true));
        // The second copy is made at 30 s, so this step ends at 89 s. The following ones reach 90
        // s, the first deadline, then 119 s and 120 s, the second deadline.
        scheduler_.advance(clipboard_clear_delay - 30s - 1s);
        EXPECT_EQ(clipboard.clears, 0);
        scheduler_.advance(1s);
        EXPECT_EQ(clipboard.clears, row.clears_at_first_deadline);
        scheduler_.advance(30s - 1s);
        EXPECT_EQ(clipboard.clears, row.clears_at_first_deadline);
        scheduler_.advance(1s);
        EXPECT_EQ(clipboard.clears, row.clears_at_second_deadline);
        EXPECT_TRUE(clipboard.contents.isEmpty());
        EXPECT_EQ(scheduler_.waiting(), 0u);
    }
}

TEST_F(ClipboardTest, WithClearingOffTheSecretStays) {
    // Must come before the copy, since the clear is scheduled as part of copying.
    set_clear_clipboard(context_, false);
    ASSERT_TRUE(copy("s3cret!", true));
    EXPECT_EQ(scheduler_.waiting(), 0u);
    scheduler_.advance(clipboard_clear_delay);
    EXPECT_EQ(clipboard_.clears, 0);
    EXPECT_EQ(clipboard_.contents, "s3cret!");
}

TEST_F(ClipboardTest, QuittingClearsAWaitingSecretOnce) {
    ASSERT_TRUE(copy("s3cret!", true));
    scheduler_.advance(30s);
    // Raises the signal by name without ending the application. The direct connection runs its
    // handlers before the call returns, so the count can be read at once.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
    EXPECT_EQ(clipboard_.clears, 1);
    scheduler_.advance(clipboard_clear_delay);
    EXPECT_EQ(clipboard_.clears, 1);
}

// Each waiting copy is cleared at quit, on its own clipboard; a copy whose owner went, or whose
// clear already ran, is left alone.
TEST_F(ClipboardTest, QuittingClearsEveryWaitingSecretOfALiveOwner) {
    FakeClipboard second;
    FakeClipboard of_gone_owner;
    FakeClipboard already_cleared;
    ASSERT_TRUE(copy_to_clipboard(context_, already_cleared, vault::SecretString("first"), true));
    scheduler_.advance(clipboard_clear_delay);
    ASSERT_EQ(already_cleared.clears, 1);
    // Puts the text back by hand: if quitting still knew of this finished clear, it would find its
    // own text and wipe it a second time.
    already_cleared.contents = "first";
    {
        // This context and its scheduler end with the block, while the clipboard outlives them.
        // The scheduler comes first so that it is destroyed after the context that uses it.
        framework::testing::FakeScheduler scheduler;
        framework::AppContext gone(*framework::Application::instance(), scheduler);
        install_start_up_globals(gone);
        ASSERT_TRUE(copy_to_clipboard(gone, of_gone_owner, vault::SecretString("s3cret!"), true));
    }
    ASSERT_TRUE(copy("s3cret!", true));
    ASSERT_TRUE(copy_to_clipboard(context_, second, vault::SecretString("other"), true));
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit",
                                          Qt::DirectConnection));
    EXPECT_EQ(clipboard_.clears, 1);
    EXPECT_EQ(second.clears, 1);
    EXPECT_EQ(of_gone_owner.clears, 0);
    EXPECT_EQ(already_cleared.clears, 1);
    // The normal deadlines still pass after the quit, and must not clear again.
    scheduler_.advance(clipboard_clear_delay);
    EXPECT_EQ(clipboard_.clears, 1);
    EXPECT_EQ(second.clears, 1);
}

TEST_F(ClipboardTest, ARefusedCopyFailsAndSchedulesNothing) {
    clipboard_.refuse_next = true;
    EXPECT_EQ(copy("s3cret!", true), std::unexpected(ClipboardError::Refused));
    EXPECT_EQ(scheduler_.waiting(), 0u);
}

}  // namespace
}  // namespace vorlamen
