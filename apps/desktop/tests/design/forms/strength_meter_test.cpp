/*
 * Checks password strength feedback from the text up to the widgets. `render_password_strength`
 * turns a password into a plain value with a level, a line of text and an error flag, and the
 * first test covers it without any widget. The ring is then rendered to an image and sampled point
 * by point. The last test feeds such values to a `StrengthMeter`, which updates the same ring and
 * message widgets on each call.
 */
#include "design/forms/strength_meter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

#include "tests/auth/auth_fixture.h"

namespace vorlamen::auth {
namespace {

class StrengthMeterTest : public testing::AuthWidgetTest {};

TEST_F(StrengthMeterTest, RendersTheAdviceForThePassword) {
    const std::optional<QString> hint = QStringLiteral("caller hint");
    const std::optional<QString> strong = QStringLiteral("caller strong");
    const std::string fair = "kq8zvm2rxw";
    // The table below relies on this password scoring exactly 2. If the estimator changes, the
    // test stops here instead of failing later with a misleading text.
    ASSERT_EQ(vault::estimate_password_strength(fair).level_number(), 2u);
    // `insist` asks for a weak password to be shown as an error; `strong_text` is the caller's
    // line for a strong password and may be missing.
    struct Case {
        std::string password;
        bool insist;
        std::optional<QString> strong_text;
        PasswordStrengthRender expected;
    };
    // An empty password has no level and keeps the caller's hint, even when insisting. Length is
    // counted in characters, not bytes: "abc" lacks 10 - 3 = 7, and nine "ç" take 18 bytes in
    // UTF-8 yet still lack 1. "password12" is long enough at ten, so the advice moves on to how
    // common it is. Insisting marks the level 1 password as an error but not the level 2 one, and
    // a strong password without a strong text shows no line.
    const Case cases[] = {
        {"", false, strong, {std::nullopt, hint, false}},
        {"", true, strong, {std::nullopt, hint, false}},
        {"abc", false, strong, {1u, "Use at least 10 characters. 7 to go.", false}},
        {"abc", true, strong, {1u, "Use at least 10 characters. 7 to go.", true}},
        {"ççççççççç", false, strong, {1u, "Use at least 10 characters. 1 to go.", false}},
        {"password12", false, strong, {1u, "Too common. Join 3 random words.", false}},
        {fair, true, strong, {2u, "One more word makes it strong.", false}},
        {"correct horse battery staple", true, strong, {4u, strong, false}},
        {"correct horse battery staple", true, std::nullopt, {4u, std::nullopt, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(render_password_strength(c.password, c.insist, hint, c.strong_text), c.expected);
    }
    // The reason is passed in directly here, so the count of missing characters is tested apart
    // from the estimator: 10 - 9 = 1.
    EXPECT_EQ(strength_hint_text(vault::WeakReason::TooShort, "abcdefghi"),
              "Use at least 10 characters. 1 to go.");
}

TEST_F(StrengthMeterTest, TheRingLightsItsSegmentsClockwiseFromTheTop) {
    const QColor background("#232120");
    const QColor unlit("#2F2C2A");
    // Indexed by level - 1; levels 3 and 4 share a colour and differ only in how many segments are
    // lit.
    const QColor lit_by_level[] = {QColor("#FF8FA0"), QColor("#FFC53D"), QColor("#5FD6B8"),
                                   QColor("#5FD6B8")};
    for (unsigned level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        StrengthRing ring(context_, level);
        QImage image(56, 56, QImage::Format_ARGB32);
        // At a pixel ratio of 4, the 56 device pixels cover a ring area of 14 logical pixels.
        image.setDevicePixelRatio(4);
        image.fill(background);
        ring.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Maps a clockwise angle from the top to a device pixel. The centre is at 7, the sampled
        // radius is 5.25, and the factor 4 is the pixel ratio: angle 0 gives x = 28 and y = (7 -
        // 5.25) * 4 = 7.
        const auto at = [&](double angle) {
            const double x = (7 + 5.25 * std::sin(angle)) * 4;
            const double y = (7 - 5.25 * std::cos(angle)) * 4;
            return QColor(image.pixel(static_cast<int>(x), static_cast<int>(y))).rgb();
        };
        for (unsigned i = 0; i < 4; ++i) {
            // The lit segments share the colour of the whole level. Level 2 lights segments 0 and
            // 1, both in the second colour, and leaves 2 and 3 unlit.
            const QColor expected = i < level ? lit_by_level[level - 1] : unlit;
            // Adding 0.5 samples the middle of a quarter, 45 degrees for segment 0; the whole
            // multiples of 90 degrees must fall in the gaps and show the background.
            EXPECT_EQ(at((i + 0.5) * std::numbers::pi / 2), expected.rgb()) << "segment " << i;
            EXPECT_EQ(at(i * std::numbers::pi / 2), background.rgb()) << "gap " << i;
        }
    }
    EXPECT_EQ(StrengthRing(context_, 1).accessibleName(), "Master password strength: Weak");
    EXPECT_EQ(StrengthRing(context_, 4).objectName(), "password-strength");
}

TEST_F(StrengthMeterTest, TheMeterShowsARenderInPlace) {
    StrengthMeter meter(context_);
    // The test takes ownership of both widgets here. Locals are destroyed in reverse order, so
    // they are deleted before the meter that still points to them.
    std::unique_ptr<QWidget> ring(meter.ring());
    std::unique_ptr<QWidget> line(meter.message());
    meter.show(render_password_strength("abc", true, std::nullopt, std::nullopt));
    EXPECT_FALSE(meter.ring()->isHidden());
    EXPECT_EQ(meter.message()->kind(), LineKind::Error);
    // An empty password without a hint has neither level nor text, so both widgets must hide again
    // after having been in use.
    meter.show(render_password_strength("", true, std::nullopt, std::nullopt));
    EXPECT_TRUE(meter.ring()->isHidden());
    EXPECT_TRUE(meter.message()->isHidden());
}

}  // namespace
}  // namespace vorlamen::auth
