/*
 * Gives a widget that holds a password strength level, the function that creates it, and a QObject
 * that keeps the application context for showing a strength result.
 */
#include "auth/strength_meter.h"

#include <QPaintEvent>

namespace vorlamen::auth {

StrengthRing::StrengthRing(framework::AppContext& context, unsigned level, QWidget* parent)
    : QWidget(parent), context_(context), level_(level) {
    // The object name lets `findChild` and style sheet selectors reach the ring.
    setObjectName(QStringLiteral("password-strength"));
}

void StrengthRing::set_level(unsigned level) {
    level_ = level;
}

QColor StrengthRing::lit_colour() const {
    return {};
}

QColor StrengthRing::unlit_colour() const {
    return {};
}

void StrengthRing::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
}

void StrengthRing::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
}

void StrengthRing::refresh_name() {}

StrengthRing* strength_ring(framework::AppContext& context, unsigned level, QWidget* parent) {
    // A given parent owns the ring and deletes it; with a null parent the caller has to.
    return new StrengthRing(context, level, parent);
}

QString strength_hint_text(vault::WeakReason reason, std::string_view password) {
    (void)reason;
    (void)password;
    return {};
}

PasswordStrengthRender render_password_strength(std::string_view password, bool insist,
                                                const std::optional<QString>& empty_text,
                                                const std::optional<QString>& strong_text) {
    (void)password;
    (void)insist;
    (void)empty_text;
    (void)strong_text;
    return {};
}

StrengthMeter::StrengthMeter(framework::AppContext& context, QWidget* parent)
    : QObject(parent), context_(context) {}

void StrengthMeter::show(const PasswordStrengthRender& render) {
    (void)render;
}

}  // namespace vorlamen::auth
