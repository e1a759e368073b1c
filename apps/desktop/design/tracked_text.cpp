#include "design/tracked_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QResizeEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

#include <cmath>
#include <string>

#include "design/layout_roles.h"
#include "vault/base/unicode.h"

namespace vorlamen::design {

QFont design_font(const TextStyle& style) {
    QFont font(style.family);
    font.setPixelSize(style.size_px);
    font.setWeight(QFont::Weight(style.weight));
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setKerning(true);
    return font;
}

void shape_line(QTextLayout& layout, const QString& text, const QFont& font) {
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

namespace {

double plain_width(const QString& text, const QFont& font) {
    return text.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text);
}

qsizetype character_count(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        count += !text[i].isLowSurrogate();
    }
    return count;
}

// Qt's own letter spacing is rounded to 1/64 px, so the spacing is placed here: the plain
// shaping, then every glyph moved right by (characters before it) x spacing.
double spaced_width(const QString& text, const QFont& font, double spacing) {
    return plain_width(text, font) + static_cast<double>(character_count(text)) * spacing;
}

// The start x of each character of the plain shaped line, with its character number.
std::vector<std::pair<double, qsizetype>> character_starts(const QTextLine& line,
                                                           const QString& text) {
    std::vector<std::pair<double, qsizetype>> starts;
    qsizetype k = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLowSurrogate()) {
            continue;
        }
        starts.emplace_back(line.cursorToX(static_cast<int>(i)), k++);
    }
    std::ranges::sort(starts);
    return starts;
}

qsizetype characters_before(const std::vector<std::pair<double, qsizetype>>& starts, double x) {
    qsizetype k = 0;
    for (const auto& [start, number] : starts) {
        if (start > x + 1e-3) {
            break;
        }
        k = number;
    }
    return k;
}

std::vector<QString> split_words(const QString& text) {
    std::vector<QString> words;
    std::u32string word;
    for (char32_t c : text.toUcs4()) {
        if (vault::is_white_space(c)) {
            if (!word.empty()) {
                words.push_back(
                    QString::fromUcs4(word.data(), static_cast<qsizetype>(word.size())));
                word.clear();
            }
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) {
        words.push_back(QString::fromUcs4(word.data(), static_cast<qsizetype>(word.size())));
    }
    return words;
}

}  // namespace

double tracked_width(const QString& text, const TextStyle& style, double tracking) {
    return spaced_width(text, design_font(style), style.size_px * tracking);
}

double tracked_character_x(const QString& line, const TextStyle& style, double tracking,
                           int index) {
    QTextLayout layout;
    shape_line(layout, line, design_font(style));
    if (layout.lineCount() == 0) {
        return 0;
    }
    const QTextLine shaped = layout.lineAt(0);
    const double x = shaped.cursorToX(index);
    return x + static_cast<double>(characters_before(character_starts(shaped, line), x)) *
                   style.size_px * tracking;
}

TrackedLayout layout_tracked_text(const QString& text, const TextStyle& style, double tracking,
                                  std::optional<double> wrap_width) {
    TrackedLayout result;
    result.spacing = style.size_px * tracking;
    result.line_height = std::round(style.line_height);
    const QFontMetricsF metrics(design_font(style));
    const auto measure = [&](const QString& line) {
        return line.isEmpty() ? 0.0
                              : metrics.horizontalAdvance(line) +
                                    static_cast<double>(character_count(line)) * result.spacing;
    };
    // `known` says whether `width` was already measured for `line`.
    const auto finish = [&](QString line, bool known, double width) {
        const double measured = known ? width : measure(line);
        result.lines.push_back(std::move(line));
        result.widths.push_back(measured);
        result.width = std::max(result.width, measured);
    };
    if (!wrap_width) {
        finish(text, false, 0);
    } else {
        QString line;
        // The width of `line` once a candidate measured it; a line of one word is measured last.
        bool measured = false;
        double line_width = 0;
        for (QString& word : split_words(text)) {
            if (line.isEmpty()) {
                line = std::move(word);
                continue;
            }
            QString candidate = line + u' ' + word;
            const double width = measure(candidate);
            if (width <= *wrap_width) {
                line = std::move(candidate);
                measured = true;
                line_width = width;
            } else {
                finish(std::move(line), measured, line_width);
                line = std::move(word);
                measured = false;
            }
        }
        finish(std::move(line), measured, line_width);
    }
    result.height = result.line_height * static_cast<double>(result.lines.size());
    return result;
}

void paint_tracked_text(QPainter& painter, QPointF origin, const TrackedLayout& layout,
                        const TextStyle& style, double tracking) {
    const QFont font = design_font(style);
    const double spacing = style.size_px * tracking;
    painter.save();
    painter.setPen(style.color);
    double top = origin.y();
    for (const QString& text : layout.lines) {
        if (!text.isEmpty()) {
            QTextLayout shaped;
            shape_line(shaped, text, font);
            const QTextLine line = shaped.lineAt(0);
            const double box = line.ascent() + line.descent();
            const auto starts = character_starts(line, text);
            const QPointF at(origin.x(), top + (layout.line_height - box) / 2);
            for (QGlyphRun run : shaped.glyphRuns()) {
                QList<QPointF> positions = run.positions();
                for (QPointF& position : positions) {
                    position.rx() +=
                        static_cast<double>(characters_before(starts, position.x())) * spacing;
                }
                run.setPositions(positions);
                painter.drawGlyphRun(at, run);
            }
        }
        top += layout.line_height;
    }
    painter.restore();
}

TrackedText::TrackedText(QString text, TextStyle style, double tracking,
                         std::optional<double> wrap_width, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      style_(std::move(style)),
      tracking_(tracking),
      layout_(layout_tracked_text(text_, style_, tracking_, wrap_width)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void TrackedText::set_color(const QColor& color) {
    style_.color = color;
    update();
}

QSize TrackedText::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(layout_.width)),
                 static_cast<int>(std::ceil(layout_.height)));
}

void TrackedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint_tracked_text(painter, QPointF(0, 0), layout_, style_, tracking_);
}

namespace {

void wrap_layout(QTextLayout& layout, const QString& text, const QFont& font, double width) {
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
    }
    layout.endLayout();
}

}  // namespace

WrappedText::WrappedText(QString text, TextStyle style)
    : text_(std::move(text)), style_(std::move(style)) {}

void WrappedText::set_text(QString text) {
    text_ = std::move(text);
    shaped_ = false;
    breaks_.clear();
    wraps_.fill({-1, 1});
    natural_width_ = -1;
}

int WrappedText::line_height() const {
    return static_cast<int>(std::round(style_.line_height));
}

bool WrappedText::has_hard_break() const {
    return text_.contains(QChar::LineSeparator) || text_.contains(QChar::ParagraphSeparator);
}

void WrappedText::shape() const {
    if (shaped_) {
        return;
    }
    shaped_ = true;
    natural_.setCacheEnabled(true);  // the glyphs outlive `endLayout`, for `cursorToX`
    shape_line(natural_, text_, design_font(style_));
}

void WrappedText::find_breaks() const {
    shape();
    if (!breaks_.empty() || text_.isEmpty() || natural_.lineCount() != 1) {
        return;
    }
    const QFontMetricsF metrics(design_font(style_));
    breaks_.push_back({.position = 0, .end = 0, .start_x = {}, .end_x = {}});
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text_);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        const int position = static_cast<int>(at);
        int end = position;
        while (end > breaks_.back().position && text_[end - 1].isSpace()) {
            --end;
        }
        // As Qt's own wrap does, a last glyph reaching past its advance counts in the width.
        const double overhang = end > breaks_.back().position
                                    ? std::max(0.0, -metrics.rightBearing(text_[end - 1]))
                                    : 0.0;
        breaks_.push_back(
            {.position = position,
             .end = end,
             .overhang = overhang,
             .mandatory = finder.boundaryReasons().testFlag(QTextBoundaryFinder::MandatoryBreak),
             .start_x = {},
             .end_x = {}});
    }
}

double WrappedText::start_x(std::size_t index) const {
    Break& at = breaks_[index];
    if (!at.start_x) {
        at.start_x = natural_.lineAt(0).cursorToX(at.position);
    }
    return *at.start_x;
}

double WrappedText::end_x(std::size_t index) const {
    Break& at = breaks_[index];
    if (!at.end_x) {
        // With no white space before it, the text ends where the next line would start.
        at.end_x = (at.end == at.position ? start_x(index) : natural_.lineAt(0).cursorToX(at.end)) +
                   at.overhang;
    }
    return *at.end_x;
}

int WrappedText::natural_width() const {
    if (natural_width_ < 0) {
        // The width QTextLayout itself gives one unwrapped line, which is what the text wraps
        // against.
        natural_width_ = 0;
        if (!text_.isEmpty()) {
            shape();
            if (natural_.lineCount() > 0) {
                natural_width_ = static_cast<int>(std::ceil(natural_.lineAt(0).naturalTextWidth()));
            }
        }
    }
    return natural_width_;
}

std::optional<std::vector<int>> WrappedText::line_starts(int width) const {
    find_breaks();
    if (breaks_.size() < 2) {
        return std::nullopt;
    }
    std::vector<int> starts;
    std::size_t first = 0;
    while (true) {
        starts.push_back(breaks_[first].position);
        std::size_t last = first;
        for (std::size_t next = first + 1; next < breaks_.size(); ++next) {
            // Right-to-left text runs leftwards on the line.
            if (std::abs(end_x(next) - start_x(first)) > width) {
                break;
            }
            last = next;
            if (breaks_[next].mandatory) {
                break;
            }
        }
        if (last == first) {
            return std::nullopt;
        }
        if (last + 1 == breaks_.size()) {
            return starts;
        }
        first = last;
    }
}

int WrappedText::line_count(int width) const {
    if (text_.isEmpty()) {
        return 1;
    }
    for (const auto& [wrapped_width, lines] : wraps_) {
        if (wrapped_width == width) {
            return lines;
        }
    }
    // Text as wide as its one unbroken line or narrower fits on it. A layout pass asks for many
    // widths, most of them wide enough.
    const bool hard_break = has_hard_break();
    if (width >= natural_width() && !hard_break) {
        return 1;
    }
    int lines = 1;
    if (const auto starts = hard_break ? std::nullopt : line_starts(width)) {
        lines = static_cast<int>(starts->size());
    } else {
        QTextLayout layout;
        wrap_layout(layout, text_, design_font(style_), width);
        lines = std::max(1, layout.lineCount());
    }
    wraps_[next_wrap_] = {width, lines};
    next_wrap_ = (next_wrap_ + 1) % wraps_.size();
    return lines;
}

void WrappedText::paint(QPainter& painter, QPointF origin, int width) const {
    const double height = line_height();
    const auto draw = [&](QTextLayout& layout, double top) {
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            const double box = line.ascent() + line.descent();
            line.setPosition(QPointF(0, top + i * height + (height - box) / 2));
        }
        layout.draw(&painter, origin);
    };
    painter.save();
    painter.setPen(style_.color);
    const bool hard_break = has_hard_break();
    const auto starts = text_.isEmpty() || hard_break || width >= natural_width()
                            ? std::nullopt
                            : line_starts(width);
    if (starts) {
        // The lines the height was measured with, each shaped on its own: Qt's column count
        // would count glyphs, and a ligature would move a line's end.
        const QFont font = design_font(style_);
        for (std::size_t i = 0; i < starts->size(); ++i) {
            const qsizetype end = i + 1 < starts->size() ? (*starts)[i + 1] : text_.size();
            QTextLayout line;
            shape_line(line, text_.mid((*starts)[i], end - (*starts)[i]), font);
            draw(line, static_cast<double>(i) * height);
        }
    } else {
        QTextLayout layout;
        if (!text_.isEmpty() && !hard_break && width >= natural_width()) {
            shape_line(layout, text_, design_font(style_));
        } else {
            wrap_layout(layout, text_, design_font(style_), width);
        }
        draw(layout, 0);
    }
    painter.restore();
}

TextLabel::TextLabel(QString text, TextStyle style, QWidget* parent)
    : QWidget(parent), text_(std::move(text), std::move(style)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (!text_.text().isEmpty()) {
        setAccessibleName(text_.text());
    }
}

void TextLabel::set_text(QString text) {
    text_.set_text(std::move(text));
    cut_.reset();
    setAccessibleName(text_.text());
    updateGeometry();
    update();
}

void TextLabel::set_color(const QColor& color) {
    text_.set_color(color);
    cut_.reset();
    update();
}

void TextLabel::set_one_line() {
    one_line_ = true;
    cut_.reset();
    mark_elided(*this);
    updateGeometry();
    update();
}

int TextLabel::heightForWidth(int width) const {
    return one_line_ ? text_.line_height() : text_.height(width);
}

QSize TextLabel::sizeHint() const {
    const int natural = text_.natural_width();
    if (one_line_) {
        return QSize(natural, text_.line_height());
    }
    // Once laid out, the hint follows the width the label was given, so that layouts which ask
    // only for size hints still see every wrapped line.
    // A label no layout has sized yet still has the default size of a new widget.
    const int at =
        testAttribute(Qt::WA_Resized) && width() > 0 ? std::min(width(), natural) : natural;
    return QSize(natural, text_.height(std::max(1, at)));
}

void TextLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (heightForWidth(width()) != height()) {
        updateGeometry();
    }
}

QSize TextLabel::minimumSizeHint() const {
    return QSize(0, text_.line_height());
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (one_line_ && width() < text_.natural_width()) {
        if (!cut_ || cut_width_ != width()) {
            const QString cut = QFontMetricsF(design_font(text_.style()))
                                    .elidedText(text_.text(), Qt::ElideRight, width());
            cut_.emplace(cut, text_.style());
            cut_width_ = width();
        }
        cut_->paint(painter, QPointF(0, 0), cut_->natural_width());
        return;
    }
    text_.paint(painter, QPointF(0, 0), width());
}

}  // namespace vorlamen::design
