/*
 * Draws the parts that person rows are put together from, and lays them out in a row. A text line
 * keeps its colour inside its style, looked up once when the line is made, while the badges and
 * the menu trigger ask the theme for their colours at each paint. Badges and trigger hold the
 * globals by reference, so the globals must outlive them. The factories return widgets without a
 * parent; they get one when they are added to a layout that is set on a widget.
 */
#include "settings/elements/person_rows.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "account/texts/settings_texts.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"

namespace vorlamen::settings::person_rows {

OneLine::OneLine(design::TextStyle style, QString text)
    : style_(std::move(style)), text_(std::move(text)) {
    // The height comes from the style alone and stays fixed whatever the text, which is why the
    // size hints can answer with height(). Rounding up keeps a fractional line height whole: 19.2
    // becomes 20.
    setFixedHeight(static_cast<int>(std::ceil(style_.line_height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

// The same text again returns early, so a page may call this at each refresh without costing a
// layout pass or a repaint.
void OneLine::set_text(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setAccessibleName(text_);
    // The width hint depends on the text, so the layout has to ask for it again; a new colour
    // needs only the repaint.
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

// Rounded up because paintEvent() cuts any text wider than the widget: an advance of 57.3 px asks
// for 58, where 57 would already bring the ellipsis.
QSize OneLine::sizeHint() const {
    const QFontMetricsF metrics(design::design_font(style_));
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), height()};
}

// A zero minimum width lets a layout squeeze the line below the width of its text instead of
// widening the whole row.
QSize OneLine::minimumSizeHint() const {
    return {0, height()};
}

void OneLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = design::design_font(style_);
    painter.setFont(font);
    painter.setPen(style_.color);
    // Cut anew at each paint to the current width; text_ stays whole, so the size hint and the
    // accessible name still use the full text.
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
    // With `mail` set the icon is drawn and the initials are not read, so mail_badge() passes them
    // empty.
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
            // Centres the 16 px icon on the 36 px disc: (36 - 16) / 2 = 10.
            painter.drawPixmap(QPointF(10, 10), icon);
            return;
        }
        painter.setFont(design::design_font({.family = QStringLiteral("Rubik"),
                                             .size_px = 12,
                                             .weight = 600,
                                             .line_height = 16,
                                             .color = QColor()}));
        // The pen was switched off for the disc, so without this line the initials would not be
        // drawn.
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

// The initials are worked out once, here; a changed name needs a new badge.
QWidget* initials_badge(const framework::AppGlobals& globals, const QString& text) {
    return new Badge(globals, QString::fromStdString(initials(text.toStdString())), false);
}

QWidget* mail_badge(const framework::AppGlobals& globals) {
    return new Badge(globals, {}, true);
}

namespace {

// The trigger drawn by hand: the label and a chevron on the badge colour while enabled, a
// darker plate while its menu is open, no plate while disabled. Checked means open.
class MenuTrigger final : public QAbstractButton {
  public:
    MenuTrigger(const framework::AppGlobals& globals, const QString& label, bool enabled, bool open)
        : globals_(globals) {
        setText(label);
        // Has to come before setChecked(), which Qt ignores on a button that is not checkable.
        setCheckable(true);
        setChecked(open);
        setEnabled(enabled);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Adds 10 + 4 + 14 + 10 = 38 px to the label's width, rounded up: a label of 60.2 px gives a
    // 99 px button.
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetricsF metrics(design::design_font(label_style()));
        const double width = padding + metrics.horizontalAdvance(text()) + gap + icon + padding;
        return {static_cast<int>(std::ceil(width)), 32};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isEnabled()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(design::kit::kit_color(
                globals_, isChecked() ? "muted.background" : "secondary.background"));
            painter.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        const design::TextStyle style = label_style();
        painter.setFont(design::design_font(style));
        painter.setPen(style.color);
        // What remains for the label beside padding, gap and chevron. At the hinted 99 px this is
        // 99 - 20 - 4 - 14 = 61, enough for the 60.2 px label, so the ellipsis comes only when the
        // button is made narrower.
        const QRectF label_box(padding, 0, width() - 2 * padding - gap - icon, height());
        painter.drawText(
            label_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(painter.font()).elidedText(text(), Qt::ElideRight, label_box.width()));
        const QPixmap chevron = design::icon_pixmap(
            "icons/chevron-down.svg", QSize(icon, icon),
            design::kit::kit_color(globals_, "muted.foreground"), devicePixelRatioF());
        painter.drawPixmap(QPointF(width() - padding - icon, (height() - icon) / 2.0), chevron);
    }

  private:
    static constexpr int padding = 10;
    static constexpr int gap = 4;
    static constexpr int icon = 14;

    // Reads the enabled state on each call, so the label's colour follows a later setEnabled() at
    // the next paint.
    [[nodiscard]] design::TextStyle label_style() const {
        return {.family = QStringLiteral("Rubik"),
                .size_px = 14,
                .weight = 400,
                .line_height = 20,
                .color = design::kit::kit_color(globals_,
                                                isEnabled() ? "foreground" : "muted.foreground")};
    }

    const framework::AppGlobals& globals_;
};

}  // namespace

// The trigger opens nothing by itself: the caller connects to its click and passes in `open` what
// it knows of the menu.
QAbstractButton* row_menu_trigger(const framework::AppGlobals& globals, const QString& id,
                                  const QString& label, bool enabled, bool open) {
    auto* button = new MenuTrigger(globals, label, enabled, open);
    button->setObjectName(id);
    button->setAccessibleName(label);
    return button;
}

// The layouts make the new row the parent of the widgets passed in. Only `trailing` may be null;
// the other three are added without a test.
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
    // The stretch gives the texts all the spare width, which holds the trailing element at the
    // right edge.
    line->addLayout(texts, 1);
    if (trailing != nullptr) {
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return row;
}

}  // namespace vorlamen::settings::person_rows
