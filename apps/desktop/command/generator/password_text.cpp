/*
 * Draws the password on a grid of equal cells, reading the characters straight from the buffer
 * that set_password() points it to. advance() gives the cell's width and columns() the cells per
 * line. heightForWidth() and paintEvent() both wrap by columns(), so the height the layout
 * reserves matches the lines painted.
 */
#include "command/generator/password_text.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "design/fonts.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::generator {

namespace {

constexpr double font_px = 16;
constexpr double line_px = 22;

bool is_ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

}  // namespace

PasswordText::PasswordText(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("generator-password"));
    QFont font(
        QString::fromUtf8(design::mono_family.data(), qsizetype(design::mono_family.size())));
    font.setPixelSize(int(font_px));
    font_ = QRawFont::fromFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Does not return early on an unchanged pointer, since the text behind it may be new.
// updateGeometry() makes the layout ask for the size again, and update() repaints even when the
// size stays the same.
void PasswordText::set_password(const vault::SecretString* password, PasswordColours colours) {
    password_ = password;
    colours_ = colours;
    updateGeometry();
    update();
}

double PasswordText::advance() const {
    // Monospace: every glyph advances as far as "0".
    const QList<quint32> zero = font_.glyphIndexesForString(QStringLiteral("0"));
    // Without a usable glyph or advance the cell is taken as 16 * 0.6 = 9.6 pixels. The result
    // must stay above zero because columns() divides by it.
    if (zero.isEmpty()) {
        return font_px * 0.6;
    }
    const QList<QPointF> advances = font_.advancesForGlyphIndexes(zero);
    return advances.isEmpty() || advances[0].x() <= 0 ? font_px * 0.6 : advances[0].x();
}

// A width of 100 with cells of 9.6 gives 10 columns. The minimum of 1 keeps the division in
// heightForWidth() valid when the widget is narrower than a cell.
int PasswordText::columns(int width) const {
    return std::max(1, int(std::floor(width / advance())));
}

// Steps by code point, so a character of several bytes counts once and takes one cell. The loop
// ends only because each step has a length of at least 1.
std::size_t PasswordText::character_count() const {
    if (password_ == nullptr) {
        return 0;
    }
    std::size_t count = 0;
    const std::string_view text = password_->view();
    for (std::size_t at = 0; at < text.size(); ++count) {
        at += vault::code_point_at(text, at).length;
    }
    return count;
}

QSize PasswordText::sizeHint() const {
    return {int(std::ceil(advance() * double(std::max<std::size_t>(character_count(), 1)))),
            int(line_px)};
}

// Rounds the line count up: 25 characters at 10 per line give (25 + 9) / 10 = 3 lines, or 66
// pixels. An empty password still gets one line.
int PasswordText::heightForWidth(int width) const {
    const std::size_t count = std::max<std::size_t>(character_count(), 1);
    const std::size_t per_line = std::size_t(columns(width));
    return int(line_px * double((count + per_line - 1) / per_line));
}

void PasswordText::paintEvent(QPaintEvent*) {
    if (password_ == nullptr) {
        return;
    }
    QPainter painter(this);
    const double step = advance();
    const int per_line = columns(width());
    // Centres the font's ascent and descent in the line: with 16 and 4 the baseline lies at (22 -
    // 20) / 2 + 16 = 17.
    const double baseline = (line_px - (font_.ascent() + font_.descent())) / 2 + font_.ascent();
    const std::string_view text = password_->view();
    int column = 0;
    int line = 0;
    // One code point at a time into a two-unit buffer on the stack: Qt caches the glyph images
    // it rasterises, never the sequence of characters.
    for (std::size_t at = 0; at < text.size();) {
        const vault::CodePoint point = vault::code_point_at(text, at);
        at += point.length;
        char16_t units[2];
        qsizetype unit_count = 1;
        // Above U+FFFF, UTF-16 needs a surrogate pair: U+1F600 leaves 0xF600, which splits into
        // 0xD83D and 0xDE00.
        if (point.value >= 0x10000) {
            units[0] = char16_t(0xD800 + ((point.value - 0x10000) >> 10));
            units[1] = char16_t(0xDC00 + ((point.value - 0x10000) & 0x3FF));
            unit_count = 2;
        } else {
            units[0] = char16_t(point.value);
        }
        quint32 glyphs[2] = {0, 0};
        int glyph_count = 2;
        font_.glyphIndexesForChars(reinterpret_cast<const QChar*>(units), int(unit_count), glyphs,
                                   &glyph_count);
        QGlyphRun run;
        run.setRawFont(font_);
        run.setGlyphIndexes({glyphs[0]});
        run.setPositions({QPointF(0, 0)});
        // Digits are tested first, as the alphanumeric test would otherwise give them the letter
        // colour.
        const QColor colour = is_ascii_digit(point.value)           ? colours_.digit
                              : vault::is_alphanumeric(point.value) ? colours_.letter
                                                                    : colours_.other;
        painter.setPen(colour);
        painter.drawGlyphRun(QPointF(column * step, line * line_px + baseline), run);
        units[0] = units[1] = 0;
        if (++column == per_line) {
            column = 0;
            ++line;
        }
    }
}

}  // namespace vorlamen::command::generator
