/*
 * Lays out and paints a box that shows a keyboard shortcut, either at rest or while one is being
 * recorded. The presence of a recording hint picks the mode once, in the constructor, and
 * `recording_` carries it on to painting. The prompt, key plate, hint, caret and trailing controls
 * are child widgets, while the box paints the glow, card and border beneath them. Layout and
 * painting both inset by `shortcut_glow_px`, so they have to change together.
 */
#include "design/shortcut_box.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/tracked_text.h"

namespace vorlamen::design {

namespace {

TextStyle rubik(int size, int weight, double line_height, QColor color) {
    return TextStyle{QStringLiteral("Rubik"), size, weight, line_height, std::move(color)};
}

// The plate behind the key labels. It paints just its fill and border; `ShortcutBoxView` gives it
// a layout with the labels. The minimum width equals the height, so a single narrow key still gets
// a square plate.
class KeyPlate final : public QWidget {
  public:
    KeyPlate(QColor background, QColor border)
        : background_(std::move(background)), border_(std::move(border)) {
        setObjectName("shortcut-keys");
        setFixedHeight(26);
        setMinimumWidth(26);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel in, so the 1 px stroke fills whole pixels: at a width of 100 the path runs
        // from 0.5 to 99.5 and the stroke from 0 to 100.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, background_);
        painter.setPen(QPen(border_, 1));
        painter.drawPath(path);
    }

  private:
    QColor background_;
    QColor border_;
};

// A still text caret: it has no timer and does not blink. The corner radius of 1 is half its
// width, which rounds the ends fully.
class Caret final : public QWidget {
  public:
    explicit Caret(QColor color) : color_(std::move(color)) {
        setObjectName("shortcut-caret");
        setFixedSize(2, 18);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 1, 1);
        painter.fillPath(path, color_);
    }

  private:
    QColor color_;
};

}  // namespace

ShortcutBoxView::ShortcutBoxView(const framework::AppGlobals& globals, ShortcutBox box,
                                 QWidget* parent)
    : QWidget(parent), globals_(globals), recording_(box.recording_hint.has_value()) {
    setObjectName(box.id);
    // Room for the glow is kept above and below in both modes, so the 48 px box does not move when
    // recording starts. A glow of 3 would make the widget 54 px high.
    setFixedHeight(48 + 2 * shortcut_glow_px);
    const palette::Palette& colors = palette::palette(globals);
    const QColor muted = kit::kit_color(globals, "muted.foreground");

    auto* row = new QHBoxLayout(this);
    // The glow is added to each margin, so the 16 and 6 count from the painted box's edge, not the
    // widget's.
    row->setContentsMargins(shortcut_glow_px + 16, shortcut_glow_px, shortcut_glow_px + 6,
                            shortcut_glow_px);
    row->setSpacing(8);

    auto* left = new QHBoxLayout;
    left->setSpacing(12);
    auto* prompt =
        new TextLabel(box.prompt, rubik(14, 400, 18, recording_ ? colors.key_mark : muted));
    prompt->setObjectName("shortcut-prompt");
    prompt->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    left->addWidget(prompt);

    auto* keys = new QHBoxLayout;
    keys->setSpacing(4);
    // Without parts no plate is made, since its minimum size would show as an empty square.
    if (!box.parts.empty()) {
        // While recording, the border has the fill's colour and so does not stand out.
        auto* plate = recording_ ? new KeyPlate(colors.key, colors.key)
                                 : new KeyPlate(kit::kit_color(globals, "muted.background"),
                                                kit::kit_color(globals, "border"));
        const QColor text =
            recording_ ? colors.key_foreground : kit::kit_color(globals, "foreground");
        auto* parts = new QHBoxLayout(plate);
        parts->setContentsMargins(6, 0, 6, 0);
        parts->setSpacing(0);
        parts->setAlignment(Qt::AlignCenter);
        for (std::size_t i = 0; i < box.parts.size(); ++i) {
            // The plus goes before each part but the first, so Ctrl, Shift and K read
            // "Ctrl+Shift+K".
            if (i > 0) {
                parts->addWidget(new TextLabel(QStringLiteral("+"), rubik(14, 500, 16, text)));
            }
            // Made anew for each part, so the mono family of one does not carry over to the next.
            TextStyle style = rubik(14, 500, 16, text);
            if (box.parts[i].mono) {
                style.family = QStringLiteral("JetBrains Mono");
            }
            auto* part = new TextLabel(box.parts[i].text, style);
            part->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            parts->addWidget(part);
        }
        keys->addWidget(plate);
    }
    if (recording_) {
        auto* tail = new QHBoxLayout;
        tail->setSpacing(6);
        // The hint follows keys already entered; before the first one the caret stands alone.
        // `recording_` is true only when the hint has a value, which makes the dereference valid.
        if (!box.parts.empty()) {
            tail->setContentsMargins(6, 0, 0, 0);
            auto* hint = new TextLabel(*box.recording_hint, rubik(14, 400, 18, muted));
            hint->setObjectName("shortcut-hint");
            hint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            tail->addWidget(hint);
        }
        tail->addWidget(new Caret(colors.key_mark));
        keys->addLayout(tail);
    }
    left->addLayout(keys);
    row->addLayout(left);
    // Takes the spare width and so pushes the trailing controls to the right end.
    row->addStretch(1);
    for (QWidget* control : box.trailing) {
        // The layout makes this view the parent of each control, so Qt deletes them with it.
        row->addWidget(control);
    }
}

void ShortcutBoxView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(shortcut_glow_px, shortcut_glow_px,
                                               -shortcut_glow_px, -shortcut_glow_px);
    if (recording_) {
        QColor glow = kit::kit_color(globals_, "ring");
        // Scales the theme colour's own alpha: an opaque ring ends at 0.18, a half-transparent one
        // at 0.09.
        glow.setAlphaF(glow.alphaF() * 0.18f);
        QPainterPath ring;
        // Grows the box back to the widget's full area. The radius grows by the same amount, which
        // keeps the corners concentric with the card's. It is filled first, so the card is painted
        // over it.
        ring.addRoundedRect(
            box.adjusted(-shortcut_glow_px, -shortcut_glow_px, shortcut_glow_px, shortcut_glow_px),
            12 + shortcut_glow_px, 12 + shortcut_glow_px);
        painter.fillPath(ring, glow);
    }
    QPainterPath path;
    // Inset by half the 1.5 px pen, so the border stays within the box.
    path.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    painter.fillPath(path, palette::palette(globals_).card);
    painter.setPen(QPen(kit::kit_color(globals_, recording_ ? "ring" : "input.border"), 1.5));
    painter.drawPath(path);
}

}  // namespace vorlamen::design
