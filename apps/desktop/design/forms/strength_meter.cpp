/*
 * Turns a password into a rating, and the rating into a painted ring and one line of text.
 * `render_password_strength` asks `texts::strength_meter_state` for the level and kind of message,
 * then packs them into a `PasswordStrengthRender` that touches no widget. `StrengthMeter::show`
 * compares that value with the last one it applied and passes changes on to the ring and the text
 * line. The ring stores just its level: colours are looked up during each paint, while the
 * accessible name is rebuilt when the level or the language changes.
 */
#include "design/forms/strength_meter.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <numbers>
#include <string>

#include "base/i18n/translate.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "vault/base/unicode.h"
#include "vault/model/password_strength.h"

namespace vorlamen::auth {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The 2 px pen reaches 1 px beyond this radius, to 6.25 px, which fits the 7 px from the centre to
// the edge of the widget.
constexpr double ring_radius = 5.25;
// Radians cut from both ends of a segment, so neighbours stand 0.38 rad apart, about 2 px along a
// radius of 5.25.
constexpr double ring_half_gap = 0.19;

// Clockwise radians from the top, as QPainter's counter-clockwise degrees from 3 o'clock.
double painter_degrees(double clockwise_from_top) {
    // The top, 0, becomes 90 degrees and a quarter turn clockwise, pi / 2, becomes 0, which is 3
    // o'clock.
    return 90.0 - clockwise_from_top * 180.0 / std::numbers::pi;
}

// The level's name from the one level table the generator and the item form read too.
std::string level_name(unsigned level) {
    using Level = vault::PasswordStrength::Level;
    // Total over all numbers: 0 is named like 1, and anything above 4 like 4.
    const Level named = level >= 4   ? Level::VeryStrong
                        : level == 3 ? Level::Strong
                        : level == 2 ? Level::Fair
                                     : Level::Weak;
    return i18n::translate_text_key(vault::PasswordStrength::label_key(named));
}

}  // namespace

StrengthRing::StrengthRing(framework::AppContext& context, unsigned level, QWidget* parent)
    : QWidget(parent), context_(context), level_(level) {
    setObjectName(QStringLiteral("password-strength"));
    setFixedSize(14, 14);
    refresh_name();
}

void StrengthRing::set_level(unsigned level) {
    if (level != level_) {
        level_ = level;
        refresh_name();
        update();
    }
}

QColor StrengthRing::lit_colour() const {
    const auto& globals = context_.globals();
    // One colour serves all lit segments: error up to level 1, warning at 2, success from 3 on.
    if (level_ <= 1) {
        return design::palette::palette(globals).error;
    }
    return design::kit::kit_color(globals,
                                  level_ == 2 ? "warning.background" : "success.background");
}

QColor StrengthRing::unlit_colour() const {
    return design::kit::kit_color(context_.globals(), "secondary.background");
}

void StrengthRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF circle(centre.x() - ring_radius, centre.y() - ring_radius, 2 * ring_radius,
                        2 * ring_radius);
    const QColor lit = lit_colour();
    const QColor unlit = unlit_colour();
    for (unsigned i = 0; i < 4; ++i) {
        // Segment 0 runs from 0.19 to 1.38 rad, so it starts at about 79.1 degrees and sweeps by
        // 10.9 - 79.1 = -68.2; a negative sweep is clockwise for `arcTo`.
        const double from = i * std::numbers::pi / 2 + ring_half_gap;
        const double to = (i + 1) * std::numbers::pi / 2 - ring_half_gap;
        const double start = painter_degrees(from);
        QPainterPath arc;
        arc.arcMoveTo(circle, start);
        arc.arcTo(circle, start, painter_degrees(to) - start);
        // Flat ends keep the gaps between the segments open.
        painter.strokePath(arc, QPen(i < level_ ? lit : unlit, 2, Qt::SolidLine, Qt::FlatCap));
    }
}

void StrengthRing::changeEvent(QEvent* event) {
    // The level stays the same on a language change, so `set_level` would return without renewing
    // the translated name.
    if (event->type() == QEvent::LanguageChange) {
        refresh_name();
    }
    QWidget::changeEvent(event);
}

void StrengthRing::refresh_name() {
    const std::string name = level_name(level_);
    setAccessibleName(q(i18n::translate("masterPassword.strength", {{"level", name}})));
}

StrengthRing* strength_ring(framework::AppContext& context, unsigned level, QWidget* parent) {
    return new StrengthRing(context, level, parent);
}

QString strength_hint_text(vault::WeakReason reason, std::string_view password) {
    std::size_t characters = 0;
    for (std::size_t offset = 0; offset < password.size(); ++characters) {
        offset += vault::code_point_at(password, offset).length;
    }
    // Capping the count at the minimum keeps this unsigned subtraction from wrapping for long
    // passwords; they miss 0 characters.
    const std::size_t missing =
        vault::strength_min_characters - std::min(characters, vault::strength_min_characters);
    return q(texts::strength_advice_text(reason, missing));
}

PasswordStrengthRender render_password_strength(std::string_view password, bool insist,
                                                const std::optional<QString>& empty_text,
                                                const std::optional<QString>& strong_text) {
    // The state function learns just whether the caller has each text; the texts themselves are
    // picked below from its answer.
    const texts::StrengthMeterState state = texts::strength_meter_state(
        password, insist, empty_text.has_value(), strong_text.has_value());
    PasswordStrengthRender render;
    if (state.level > 0) {
        render.ring = state.level;
    }
    switch (state.message) {
        case texts::MeterMessage::None:
            break;
        case texts::MeterMessage::EmptyHint:
            render.message = empty_text;
            break;
        case texts::MeterMessage::StrongHint:
            render.message = strong_text;
            break;
        case texts::MeterMessage::Advice:
            render.message = q(texts::strength_meter_advice(state));
            break;
    }
    render.is_error = state.is_error;
    return render;
}

StrengthMeter::StrengthMeter(framework::AppContext& context)
    : ring_(strength_ring(context, 1)), message_(new TextLine(context)) {
    // Level 1 is a placeholder until the first render with a ring. The explicit hide also keeps
    // the ring hidden when its future parent is shown.
    ring_->hide();
}

void StrengthMeter::show(const PasswordStrengthRender& render) {
    // Equal renders are skipped only if the ring's real visibility agrees too, so a ring hidden or
    // shown from elsewhere is put right by the next call.
    if (render == shown_ && ring_->isHidden() != render.ring.has_value()) {
        return;
    }
    shown_ = render;
    if (render.ring) {
        ring_->set_level(*render.ring);
    }
    // Place the ring in a parent before showing a render that has a level: Qt opens a visible
    // widget without a parent as a window of its own.
    ring_->setVisible(render.ring.has_value());
    message_->show_text(render.message, render.is_error ? LineKind::Error : LineKind::Muted);
}

}  // namespace vorlamen::auth
