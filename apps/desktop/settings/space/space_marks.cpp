/*
 * Paints and assembles the small marks and the loading skeleton of the space page. The painted
 * widgets keep a reference to the globals, which must outlive them, and look their colours up at
 * each paint instead of storing them. The builder functions return widgets without a parent, which
 * the caller has to place in a layout or otherwise own. The skeleton puts a title row above a card
 * and fills the card with the rows that loading_rows makes.
 */
#include "settings/space/space_marks.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/elements/small_elements.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/tracked_text.h"

namespace vorlamen::settings::space {
namespace {

QColor kit(const framework::AppGlobals& globals, const char* name) {
    return design::kit::kit_color(globals, name);
}

class Badge final : public QWidget {
  public:
    explicit Badge(const framework::AppGlobals& globals) : globals_(globals) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kit(globals_, "border"), 1));
        painter.setBrush(Qt::NoBrush);
        // The 1 px pen is centred on its path, so half a pixel is taken off each side. In a 20 px
        // badge the path runs from 0.5 to 19.5 and the stroke fills 0 to 20 without being cut off.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

  private:
    const framework::AppGlobals& globals_;
};

// The placeholder bar of a title row, fully curved at its ends.
class TitleBar final : public QWidget {
  public:
    explicit TitleBar(const framework::AppGlobals& globals) : globals_(globals) {
        setFixedSize(96, 10);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = kit(globals_, "secondary.background");
        fill.setAlphaF(0.6F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The radius is half the fixed height of 10, so the two must change together. Without a
        // pen there is no stroke to make room for, and the fill takes the whole rect.
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }

  private:
    const framework::AppGlobals& globals_;
};

// The card of the skeleton rows: the palette's card colour, a 1 px border.
class SkeletonCard final : public QWidget {
  public:
    explicit SkeletonCard(const framework::AppGlobals& globals) : globals_(globals) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kit(globals_, "border"), 1));
        painter.setBrush(design::palette::palette(globals_).card);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

  private:
    const framework::AppGlobals& globals_;
};

}  // namespace

RadioMark::RadioMark(const framework::AppGlobals& globals, bool selected, QWidget* parent)
    : QWidget(parent), globals_(globals), selected_(selected) {
    setObjectName(QStringLiteral("radio-mark"));
    setFixedSize(18, 18);
}

void RadioMark::set_selected(bool selected) {
    // Setting the same value again costs no repaint.
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

QColor RadioMark::ring_color() const {
    return selected_ ? design::palette::palette(globals_).key_mark : kit(globals_, "border");
}

void RadioMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ring = ring_color();
    painter.setPen(QPen(ring, 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawEllipse(circle);
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ring);
        // The even inset keeps the centre at 9, 9 of the 18 px mark, so a dot of radius 4 covers 5
        // to 13 on both axes.
        painter.drawEllipse(circle.center(), 4, 4);
    }
}

RadioMark* radio_mark(const framework::AppGlobals& globals, bool selected) {
    return new RadioMark(globals, selected);
}

QWidget* number_badge(const framework::AppGlobals& globals, const QString& text) {
    auto* badge = new Badge(globals);
    badge->setObjectName(QStringLiteral("number-badge"));
    badge->setFixedSize(20, 20);
    auto* row = new QHBoxLayout(badge);
    // Default margins come from the style and would take room from the 20 px square that the text
    // needs.
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(
        new design::TextLabel(text, {.family = QStringLiteral("Rubik"),
                                     .size_px = 12,
                                     .weight = 500,
                                     .line_height = 16,
                                     .color = design::palette::palette(globals).subtle_foreground}),
        0, Qt::AlignCenter);
    return badge;
}

QWidget* space_loading_block(const framework::AppGlobals& globals,
                             const std::optional<QString>& title, int layout, std::size_t rows) {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* title_row = new QWidget;
    // The row has the same height with a title or a bar, so the card below starts at the same
    // place in both cases. The 10 px bar is centred in the 16 px, with 3 px above and below.
    title_row->setFixedHeight(16);
    auto* title_line = new QHBoxLayout(title_row);
    title_line->setContentsMargins(16, 0, 16, 0);
    if (title) {
        auto* label = new design::TextLabel(*title, {.family = QStringLiteral("Rubik"),
                                                     .size_px = 12,
                                                     .weight = 500,
                                                     .line_height = 16,
                                                     .color = kit(globals, "muted.foreground")});
        label->setObjectName(QStringLiteral("space-loading-title"));
        title_line->addWidget(label, 1);
    } else {
        auto* bar = new TitleBar(globals);
        // Bar and label share one object name, so a lookup by name finds whichever was built.
        bar->setObjectName(QStringLiteral("space-loading-title"));
        title_line->addWidget(bar, 0, Qt::AlignVCenter);
        title_line->addStretch(1);
    }
    column->addWidget(title_row);
    auto* card = new SkeletonCard(globals);
    card->setObjectName(QStringLiteral("space-loading-card"));
    auto* card_rows = new QVBoxLayout(card);
    // The 1 px margin keeps the rows off the border that SkeletonCard paints.
    card_rows->setContentsMargins(1, 1, 1, 1);
    card_rows->setSpacing(0);
    for (QWidget* row : loading_rows(globals, layout, rows)) {
        card_rows->addWidget(row);
    }
    column->addWidget(card);
    return block;
}

}  // namespace vorlamen::settings::space
