/*
 * Checks the toast from its placing sums up to what the X server holds of its window. show_toast
 * keeps a ToastState in the globals with the window, its display, its bounds and a generation; a
 * later call reuses a living window, and the timer of the earlier call then has no effect. Time
 * comes from the fixture's scheduler, so a toast's two seconds pass when a test advances it.
 * Further tests cover the fit of the texts in two languages and the order of steps that end an
 * invitation's answer.
 */
#include "window/toast.h"

#include "window/invitation_answer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../design/design_fixture.h"
#include "base/i18n/translate.h"
#include "platform/testing/x11_wait.h"
#include "tests/layout/layout_expect.h"

namespace vorlamen::window {
namespace {

using namespace std::chrono_literals;

TEST(ToastPlace, CentredAboveTheBottom) {
    // Centred means (1920 - 336) / 2 = 792, and the 64 px pill ends 48 px above the bottom: 1040 -
    // 64 - 48 = 928.
    EXPECT_EQ(toast_bounds(QRectF(0, 0, 1920, 1040)), (ToastBounds{792, 928, 336, 64}));
    // The area's origin counts too: 1920 + (1280 - 336) / 2 = 2392 across and 24 + 776 - 112 = 688
    // down.
    EXPECT_EQ(toast_bounds(QRectF(1920, 24, 1280, 776)), (ToastBounds{2392, 688, 336, 64}));
}

TEST(ToastPlace, DisplayChoice) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const std::vector<QScreen*> connected = {primary};
    struct Case {
        std::optional<QString> wanted;
        std::vector<QScreen*> connected;
        QScreen* primary;
        QScreen* chosen;
    };
    // A wanted display is used if its name is among the connected ones, even when there is no
    // primary. An unknown name, no name or an empty list falls back to the primary, and if that is
    // missing as well the choice is null.
    const std::vector<Case> cases = {
        {primary->name(), connected, primary, primary},
        {QStringLiteral("unplugged"), connected, primary, primary},
        {std::nullopt, connected, primary, primary},
        {primary->name(), {}, primary, primary},
        {QStringLiteral("unplugged"), {}, nullptr, nullptr},
        {primary->name(), connected, nullptr, primary},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_toast_display(c.wanted, c.connected, c.primary), c.chosen);
    }
}

// Qt's Wayland plugins go by more than one name, so an exact comparison with wayland would let
// wayland-egl through.
TEST(ToastPlace, NotOnWayland) {
    EXPECT_FALSE(toast_platform_supported(QStringLiteral("wayland")));
    EXPECT_FALSE(toast_platform_supported(QStringLiteral("wayland-egl")));
    EXPECT_TRUE(toast_platform_supported(QStringLiteral("xcb")));
    EXPECT_TRUE(toast_platform_supported(QStringLiteral("offscreen")));
}

class ToastTest : public design::testing::DesignTest {
  protected:
    // Needs an earlier successful show_toast, which leaves the global that the returned reference
    // points into.
    [[nodiscard]] const ToastState& state() const {
        const ToastState* found = context_.globals().find<ToastState>();
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // Null when the window is gone or isn't a ToastView.
    [[nodiscard]] const toast::ToastView* view() const {
        return qobject_cast<const toast::ToastView*>(state().window.data());
    }
};

TEST_F(ToastTest, ALaterToastReplacesTheTextAndRestartsTheTimer) {
    QWidget typing;
    typing.show();
    ASSERT_TRUE(
        show_toast(QStringLiteral("Moved to the archive."), std::nullopt, &typing, context_));
    // A QPointer turns null once the widget is deleted, which lets the end of the test look at the
    // window without keeping it alive.
    QPointer<QWidget> first = state().window;
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    // 168 is half the toast's width and 112 its height plus the 48 px gap, so the check doesn't
    // depend on the size of the test screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(first->geometry(),
              QRect(area.x() + area.width() / 2 - 168, area.y() + area.height() - 112, 336, 64));

    // The first toast's timer is due at 2000 ms and the second's, started at 500 ms, at 2500 ms.
    // The two later steps stop at exactly these times.
    scheduler_.advance(500ms);
    ASSERT_TRUE(show_toast(QStringLiteral("<b>Password copied</b>"),
                           QStringLiteral("Leaves the clipboard in 90 s"), &typing, context_));
    // The second call must fill the window that is already there and not open another beside it.
    EXPECT_EQ(state().window, first);
    ASSERT_NE(view(), nullptr);
    // The message is held as given, tags included.
    EXPECT_EQ(view()->toast().message, QStringLiteral("<b>Password copied</b>"));
    EXPECT_EQ(view()->toast().detail, QStringLiteral("Leaves the clipboard in 90 s"));
    EXPECT_EQ(state().generation, 2U);

    // The first call's timer passes without effect; the second's removes the window.
    scheduler_.advance(1500ms);
    EXPECT_FALSE(state().window.isNull());
    scheduler_.advance(500ms);
    EXPECT_TRUE(state().window.isNull());
    // Qt delivers deferred deletions from an event loop, which the test body doesn't run, so they
    // are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    // The place is kept for the next toast.
    EXPECT_EQ(state().bounds.width, 336);
}

// The toasts of the longest texts, with and without a detail, fit the pill in both languages.
TEST_F(ToastTest, TheLongestToastsFit) {
    struct Case {
        i18n::TextKey key;
        std::vector<i18n::NamedValue> params;
        std::optional<i18n::TextKey> detail;
    };
    const std::vector<Case> cases = {
        {"trash.offline", {}, std::nullopt},
        {"pairing.expired", {}, std::nullopt},
        {"errors.offline", {}, std::nullopt},
        {"errors.deviceKeysWindows", {}, std::nullopt},
        {"settingsWindow.invitationGone", {}, std::nullopt},
        {"spaceWindow.familyFullJoin", {}, std::nullopt},
        {"backup.tooManyInvitations", {}, std::nullopt},
        {"spaces.moved", {{"name", "The household of a long name"}}, std::nullopt},
        {"backup.declined", {{"name", "Maria Aparecida dos Santos"}}, std::nullopt},
        {"details.copied.totp", {}, i18n::TextKey("details.clearsIn")},
        {"spaces.moveFailed", {}, i18n::TextKey("details.fieldRemovedHint")},
    };
    for (const char* language : {"en", "pt-BR"}) {
        // The current locale outlives this test, so it is put back to en after the loops;
        // otherwise later tests would get Portuguese texts.
        i18n::set_current_locale(language);
        for (const Case& c : cases) {
            // Hides the fixture's state() inside the loop. Here it names the language and key when
            // a case fails.
            const std::string state = std::string(language) + ", " + std::string(c.key.view());
            SCOPED_TRACE(state);
            std::optional<QString> detail;
            if (c.detail) {
                // The seconds are passed for either detail key; a new case whose detail has
                // another placeholder needs its value added here.
                detail = QString::fromStdString(i18n::translate(*c.detail, {{"seconds", "90"}}));
            }
            toast::ToastView view(
                context_.globals(),
                {QString::fromStdString(i18n::translate(c.key, std::span(c.params))), detail});
            view.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
            // The same size as the window that show_toast opens, since a fit at any other width
            // would prove nothing.
            view.resize(336, 64);
            view.show();
            layout_testing::expect_layout_fits(view, state);
        }
    }
    i18n::set_current_locale("en");
}

// With no window to take a display from, the primary one is used. Two seconds are the toast's full
// life.
TEST_F(ToastTest, AToastWithoutAWindowGoesToThePrimaryDisplay) {
    ASSERT_TRUE(show_toast(QStringLiteral("Connected"), std::nullopt, nullptr, context_));
    EXPECT_EQ(state().display, QGuiApplication::primaryScreen()->name());
    scheduler_.advance(2s);
    EXPECT_TRUE(state().window.isNull());
}

TEST_F(ToastTest, AWindowClosedMeanwhileIsIgnored) {
    ASSERT_TRUE(show_toast(QStringLiteral("Saved"), std::nullopt, nullptr, context_));
    QPointer<QWidget> first = state().window;
    first->close();
    // Carries out a deletion that the close may have asked for, so the next call has to manage
    // without the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(show_toast(QStringLiteral("Saved again"), std::nullopt, nullptr, context_));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->toast().message, QStringLiteral("Saved again"));
    // The clock stood still between the two calls, so both timers fall due in this one step and
    // the earlier one must do no harm.
    scheduler_.advance(2s);
    EXPECT_TRUE(state().window.isNull());
}

}  // namespace
}  // namespace vorlamen::window

namespace vorlamen::window {
namespace {

// A settings window that records the steps in order.
class RecordingWindow final : public InvitationAnswerWindow {
  public:
    // Points to a member, so the recorder has to live as long as the pointer is in use.
    [[nodiscard]] const QWidget* widget() const override { return &widget_; }
    void end_answering() override { steps.emplace_back("end"); }
    void refresh_spaces_store() override { steps.emplace_back("refresh"); }
    void redraw() override { steps.emplace_back("redraw"); }

    std::vector<std::string> steps;

  private:
    QWidget widget_;
};

// The flag adds a refresh of the spaces store, placed before the redraw so that the window can
// draw the refreshed data. A declined invitation goes without it, and answering ends first in both
// cases.
TEST_F(ToastTest, AnInvitationAnswerEndsInTheSettingsWindow) {
    RecordingWindow joined;
    finish_invitation_answer(&joined, QStringLiteral("You joined Family."), true, context_);
    EXPECT_EQ(joined.steps, (std::vector<std::string>{"end", "refresh", "redraw"}));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->toast().message, QStringLiteral("You joined Family."));

    RecordingWindow declined;
    finish_invitation_answer(&declined, QStringLiteral("Invitation declined."), false, context_);
    EXPECT_EQ(declined.steps, (std::vector<std::string>{"end", "redraw"}));

    // The window went meanwhile: only the toast, on the primary display.
    finish_invitation_answer(nullptr, QStringLiteral("Invitation declined."), false, context_);
    EXPECT_EQ(state().display, QGuiApplication::primaryScreen()->name());
    EXPECT_EQ(view()->toast().message, QStringLiteral("Invitation declined."));
}

}  // namespace
}  // namespace vorlamen::window

namespace vorlamen::window {
namespace {

// Only on the xcb platform (the desktop_window_x11 test): the toast's window as the X server
// holds it.
class ToastX11 : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running. Together with the
        // assertion below, this means that a body can use x11_ without checking it.
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "needs the xcb platform";
        }
        DesignTest::SetUp();
        x11_ = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        ASSERT_NE(x11_, nullptr);
    }

    // The 0 lets the server create an atom for a name it doesn't know yet. The call waits for the
    // server's reply, which xcb leaves to the caller to free.
    xcb_atom_t atom(std::string_view name) const {
        xcb_connection_t* c = x11_->connection();
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }

    // Reads at most 64 units of 32 bits, whatever the property's type, and leaves the property in
    // place. A missing property, or one of another format, gives an empty vector.
    std::vector<std::uint32_t> property(xcb_window_t window, xcb_atom_t name) const {
        xcb_connection_t* c = x11_->connection();
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        std::vector<std::uint32_t> values;
        if (reply != nullptr && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // The length comes in bytes: three 32-bit values report 12, and 12 / 4 = 3.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    QNativeInterface::QX11Application* x11_ = nullptr;
};

TEST_F(ToastX11, NeverFocusedAndNoTaskBarEntry) {
    QWidget typing;
    typing.show();
    // Asks for the focus for another window first, so the last check has a rival to the toast.
    typing.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&typing, platform::testing::x11_wait_bound_ms));
    ASSERT_TRUE(show_toast(QStringLiteral("Password copied"), std::nullopt, &typing, context_));
    const ToastState* found = context_.globals().find<ToastState>();
    ASSERT_NE(found, nullptr);
    QWidget* toast = found->window.data();
    ASSERT_NE(toast, nullptr);
    // The hints, the states and the geometry are read once the window is on screen, since a window
    // manager may still change them before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toast, platform::testing::x11_wait_bound_ms));
    const auto id = static_cast<xcb_window_t>(toast->winId());

    // WM_HINTS: flags, then input; the input hint (flag 1) is set and false.
    const std::vector<std::uint32_t> hints = property(id, XCB_ATOM_WM_HINTS);
    // Ends the test before hints[0] and hints[1] are read from a shorter reply.
    ASSERT_GE(hints.size(), 2U);
    EXPECT_NE(hints[0] & 1U, 0U);
    EXPECT_EQ(hints[1], 0U);
    const std::vector<std::uint32_t> states = property(id, atom("_NET_WM_STATE"));
    EXPECT_NE(std::find(states.begin(), states.end(), atom("_NET_WM_STATE_SKIP_TASKBAR")),
              states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), atom("_NET_WM_STATE_ABOVE")), states.end());
    // These numbers hold for a work area of 1920 × 1040 at the origin, as in the first placing
    // test; another virtual screen needs other values.
    EXPECT_EQ(toast->geometry(), QRect(792, 928, 336, 64));
    EXPECT_NE(QApplication::activeWindow(), toast);
}

}  // namespace
}  // namespace vorlamen::window
