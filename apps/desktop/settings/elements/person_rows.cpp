#include "settings/elements/person_rows.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "settings/elements/settings_texts.h"

namespace vorlamen::settings::person_rows {

OneLine::OneLine(design::TextStyle style, QString text)
    : style_(std::move(style)), text_(std::move(text)) {
    setFixedHeight(static_cast<int>(std::ceil(style_.line_height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void OneLine::set_text(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void OneLine::set_color(const QColor& color) {
    if (color == style_.color) {
        return;
    }
    style_.color = color;
    update();
}

QSize OneLine::sizeHint() const {
    const QFontMetricsF metrics(design::design_font(style_));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), height()};
}

QSize OneLine::minimumSizeHint() const {
    return {0, height()};
}

void OneLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = design::design_font(style_);
    painter.setFont(font);
    painter.setPen(style_.color);
    const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

OneLine* caption_text(const framework::AppGlobals& globals, const QString& text) {
    return new OneLine({.family = QStringLiteral("Rubik"),
                        .size_px = 14,
                        .weight = 500,
                        .line_height = 20,
                        .color = design::kit::kit_color(globals, "foreground")},
                       text);
}

namespace {

// A round badge: the secondary background, then either centred initials or an icon.
class Badge final : public QWidget {
  public:
    Badge(const framework::AppGlobals& globals, QString initials, bool mail)
        : globals_(globals), initials_(std::move(initials)), mail_(mail) {
        setFixedSize(36, 36);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::kit::kit_color(globals_, "secondary.background"));
        painter.drawEllipse(QRectF(rect()));
        const QColor ink = design::kit::kit_color(globals_, "foreground");
        if (mail_) {
            const QPixmap icon =
                design::icon_pixmap("icons/mail.svg", QSize(16, 16), ink, devicePixelRatioF());
            painter.drawPixmap(QPointF(10, 10), icon);
            return;
        }
        painter.setFont(design::design_font({.family = QStringLiteral("Rubik"),
                                             .size_px = 12,
                                             .weight = 600,
                                             .line_height = 16,
                                             .color = QColor()}));
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, initials_);
    }

  private:
    const framework::AppGlobals& globals_;
    QString initials_;
    bool mail_;
};

}  // namespace

OneLine* detail_line(const framework::AppGlobals& globals, const QString& text) {
    return new OneLine({.family = QStringLiteral("Rubik"),
                        .size_px = 12,
                        .weight = 400,
                        .line_height = 16,
                        .color = design::kit::kit_color(globals, "muted.foreground")},
                       text);
}

QWidget* initials_badge(const framework::AppGlobals& globals, const QString& text) {
    return new Badge(globals, QString::fromStdString(initials(text.toStdString())), false);
}

QWidget* mail_badge(const framework::AppGlobals& globals) {
    return new Badge(globals, {}, true);
}

QAbstractButton* row_menu_trigger(const framework::AppGlobals& globals, const QString& id,
                                  const QString& label, bool enabled, bool open) {
    auto* button = new QPushButton(label + QStringLiteral(" \u25BE"));
    button->setObjectName(id);
    button->setFlat(!open);
    button->setEnabled(enabled);
    button->setCheckable(true);
    button->setChecked(open);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(design::design_font({.family = QStringLiteral("Rubik"),
                                         .size_px = 14,
                                         .weight = 500,
                                         .line_height = 20,
                                         .color = QColor()}));
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, design::kit::kit_color(globals, "foreground"));
    button->setPalette(colours);
    return button;
}

QWidget* person_line(QWidget* avatar, QWidget* title, QWidget* detail, QWidget* trailing) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    line->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(title);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    if (trailing != nullptr) {
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return row;
}

}  // namespace vorlamen::settings::person_rows
