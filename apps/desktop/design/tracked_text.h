#pragma once

#include <QPainter>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "design/text_style.h"

namespace vorlamen::design {

// Letter-spaced text: a spacing of size × `tracking` px after every character (the last one
// included), optionally wrapped greedily at `wrap_width`: words split at Unicode white space
// are joined by single spaces while the line stays no wider than the width; a longer word stays
// whole on its own line. Each line is (line height rounded to whole px) high, its text box
// centred in it. Empty text is one empty line, 0 wide.
struct TrackedLayout {
    std::vector<QString> lines;
    std::vector<double> widths;
    double width = 0;
    double height = 0;
    double line_height = 0;
    double spacing = 0;
};

[[nodiscard]] TrackedLayout layout_tracked_text(const QString& text, const TextStyle& style,
                                                double tracking,
                                                std::optional<double> wrap_width = std::nullopt);

// The width of one line of `text` with the spacing of `style` and `tracking`: its plain shaped
// width plus one spacing per character.
[[nodiscard]] double tracked_width(const QString& text, const TextStyle& style, double tracking);

// Where the character at UTF-16 position `index` of `line` is drawn: its plain shaped x plus one
// spacing per character before it.
[[nodiscard]] double tracked_character_x(const QString& line, const TextStyle& style,
                                         double tracking, int index);

// Lays `text` out in `layout` as one unwrapped line in `font`, at the layout's origin.
void shape_line(QTextLayout& layout, const QString& text, const QFont& font);

// Draws `layout` with its top left at `origin`, in the style's colour.
void paint_tracked_text(QPainter& painter, QPointF origin, const TrackedLayout& layout,
                        const TextStyle& style, double tracking);

// The element: sized to its layout, drawn with `paint_tracked_text`.
class TrackedText final : public QWidget {
    Q_OBJECT

  public:
    TrackedText(QString text, TextStyle style, double tracking = -0.01,
                std::optional<double> wrap_width = std::nullopt, QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const noexcept { return text_; }
    [[nodiscard]] const TrackedLayout& layout() const noexcept { return layout_; }
    [[nodiscard]] const TextStyle& style() const noexcept { return style_; }
    void set_color(const QColor& color);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    TextStyle style_;
    double tracking_;
    TrackedLayout layout_;
};

// Plain text (never rich text) at an exact line height, wrapped at a given width; a word wider
// than the line breaks anywhere. Its one unbroken line is shaped once per text and font; each
// width asked for is remembered. For widgets that lay out and draw texts themselves.
class WrappedText {
  public:
    WrappedText(QString text, TextStyle style);

    [[nodiscard]] const QString& text() const noexcept { return text_; }
    [[nodiscard]] const TextStyle& style() const noexcept { return style_; }
    void set_text(QString text);
    void set_color(const QColor& color) { style_.color = color; }

    // The rounded line height.
    [[nodiscard]] int line_height() const;
    // The width of the one unbroken line, rounded up.
    [[nodiscard]] int natural_width() const;
    [[nodiscard]] int line_count(int width) const;
    [[nodiscard]] int height(int width) const { return line_height() * line_count(width); }
    // Draws the lines at `width` with their top left at `origin`, in the style's colour.
    void paint(QPainter& painter, QPointF origin, int width) const;

  private:
    // A place where a line may start, and where the text before it ends without its trailing
    // white space. Their x on the one unbroken line are found when first asked for: a wrap
    // needs the start only of the breaks its lines start at.
    struct Break {
        int position = 0;
        int end = 0;
        // How far the last glyph before `end` reaches past its advance.
        double overhang = 0;
        bool mandatory = false;
        std::optional<double> start_x;
        std::optional<double> end_x;
    };

    void shape() const;
    // Only texts wrapped at some width need them.
    void find_breaks() const;
    [[nodiscard]] double start_x(std::size_t index) const;
    [[nodiscard]] double end_x(std::size_t index) const;
    [[nodiscard]] bool has_hard_break() const;
    // Where each line starts at `width`, breaking only where a line may start; none when a word
    // is wider than the width (Qt's own wrap breaks it anywhere then).
    [[nodiscard]] std::optional<std::vector<int>> line_starts(int width) const;

    QString text_;
    TextStyle style_;
    // The unbroken line, kept shaped for as long as the text and font stay.
    mutable QTextLayout natural_;
    mutable std::vector<Break> breaks_;
    mutable bool shaped_ = false;
    // The last wraps asked for, (width, lines): one layout pass asks for a few widths, each
    // many times.
    mutable std::array<std::pair<int, int>, 4> wraps_{{{-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}}};
    mutable std::size_t next_wrap_ = 0;
    mutable int natural_width_ = -1;
};

// A `WrappedText` as a widget, wrapped at its width with height-for-width.
class TextLabel final : public QWidget {
    Q_OBJECT

  public:
    TextLabel(QString text, TextStyle style, QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const noexcept { return text_.text(); }
    [[nodiscard]] const TextStyle& style() const noexcept { return text_.style(); }
    void set_text(QString text);
    void set_color(const QColor& color);
    // Keeps the text on one line, cut with "…" where it is wider than the label; marks the
    // label as one that may cut its text.
    void set_one_line();

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    WrappedText text_;
    bool one_line_ = false;
    // The cut text of a one-line label, for the width it was cut at.
    std::optional<WrappedText> cut_;
    int cut_width_ = -1;
};

}  // namespace vorlamen::design
