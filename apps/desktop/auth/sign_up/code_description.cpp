/*
 * Finds an e-mail address inside a description and paints the text with that part heavier.
 * set_text() stores the decoded text and the range, and painting and height measuring each build a
 * fresh QTextLayout from them through lay_out(). The range counts UTF-16 units, as QTextLayout
 * does, while the input is UTF-8.
 */
#include "auth/sign_up/code_description.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <string>

namespace vorlamen::auth::sign_up {
namespace {

// Lays `text` out at `width` with exact line heights; gives the height used.
double lay_out(QTextLayout& layout, double width, double line_height) {
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The width must be set before the height is read, since it decides which text falls on
        // the line.
        line.setLineWidth(width);
        // The line's box centred in the line height.
        line.setPosition(QPointF(0, y + (line_height - line.height()) / 2));
        y += line_height;
    }
    layout.endLayout();
    return y;
}

}  // namespace

std::optional<TextRange> emphasis_range(std::string_view text, std::string_view email) {
    if (email.empty()) {
        return std::nullopt;
    }
    const std::size_t at = text.find(email);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // Byte offsets become UTF-16 positions the way QString decodes the whole text.
    const auto start = static_cast<int>(QString::fromUtf8(text.data(), qsizetype(at)).size());
    const auto length =
        static_cast<int>(QString::fromUtf8(email.data(), qsizetype(email.size())).size());
    return TextRange{start, length};
}

EmphasisedText::EmphasisedText(design::TextStyle style, QWidget* parent)
    : QWidget(parent), style_(std::move(style)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void EmphasisedText::set_text(std::string_view text, std::string_view email) {
    QString next = QString::fromUtf8(text.data(), qsizetype(text.size()));
    std::optional<TextRange> range = emphasis_range(text, email);
    if (next == text_ && range == emphasis_) {
        return;
    }
    text_ = std::move(next);
    emphasis_ = range;
    // New text may wrap to another number of lines, so the layout has to ask for the height again;
    // update() alone would only repaint.
    updateGeometry();
    update();
}

int EmphasisedText::weight_at(int index) const {
    if (emphasis_ && index >= emphasis_->start && index < emphasis_->start + emphasis_->length) {
        return 600;
    }
    return style_.weight;
}

int EmphasisedText::heightForWidth(int width) const {
    QTextLayout layout(text_, design::design_font(style_));
    // Rounded up so that the last line is not cut: three lines of 22.5 need 67.5, which gives 68.
    return static_cast<int>(std::ceil(lay_out(layout, width, style_.line_height)));
}

QSize EmphasisedText::sizeHint() const {
    const int width = 324;
    return {width, heightForWidth(width)};
}

void EmphasisedText::paintEvent(QPaintEvent*) {
    QTextLayout layout(text_, design::design_font(style_));
    if (emphasis_) {
        QTextLayout::FormatRange range;
        range.start = emphasis_->start;
        range.length = emphasis_->length;
        range.format.setFontWeight(600);
        layout.setFormats({range});
    }
    lay_out(layout, width(), style_.line_height);
    QPainter painter(this);
    painter.setPen(style_.color);
    layout.draw(&painter, QPointF(0, 0));
}

}  // namespace vorlamen::auth::sign_up
