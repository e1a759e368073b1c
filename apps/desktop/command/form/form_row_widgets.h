/*
 * Declares the shared sizes and widget helpers of the form's rows, and defines a wrapping layout.
 * In that layout, `arrange` does the work for both questions Qt asks: `heightForWidth` runs it dry
 * to learn the height, and `setGeometry` runs it again to position the items. Both must go through
 * the same pass, or the height reserved would not match the lines drawn.
 */
#pragma once

// The small pieces the form's rows are built of: their sizes, fonts, labels and buttons, and
// the closing line's layout.

#include <QFont>
#include <QLabel>
#include <QLayout>

#include <algorithm>
#include <string_view>

#include "design/kit/button.h"
#include "framework/app_context.h"

namespace vorlamen::command::form {

// In pixels. `BodyRowView::set_caption` elides captions to this width.
inline constexpr int caption_width = 128;
inline constexpr int side_space = 12;
inline constexpr int row_height = 44;
inline constexpr int box_height = 36;
// Under the inputs: side space, caption column and gap.
inline constexpr int input_indent = side_space + caption_width + side_space;

QFont rubik(int px, QFont::Weight weight = QFont::Normal);

// Item texts come from other people's shares: never read as markup.
QLabel* plain_label(QWidget* parent, int px = 14, QFont::Weight weight = QFont::Normal);

void set_colour(QWidget* widget, const QColor& colour);

void set_text_if(QLabel* label, const QString& text);

design::kit::Button* text_button(framework::AppContext& context, const QString& id,
                                 const QString& label, const QColor& colour, QWidget* parent);

design::kit::Button* icon_button(framework::AppContext& context, const QString& id,
                                 std::string_view icon, int icon_px, const QString& tooltip,
                                 QWidget* parent);

// Swaps the icon of an `icon_button`.
void set_button_icon(framework::AppContext& context, design::kit::Button* button,
                     std::string_view icon, int icon_px);

// "add-tag" and "add-field": the plus and the label in `colour`.
design::kit::Button* add_link(framework::AppContext& context, const QString& id,
                              const QString& label, const QColor& colour, QWidget* parent);

// The closing line: its items left to right, wrapping onto further lines when the row is full.
class FlowLine final : public QLayout {
  public:
    explicit FlowLine(QWidget* parent) : QLayout(parent) {}
    // Deletes the layout items only; a QWidgetItem does not own its widget, which stays with its
    // parent.
    ~FlowLine() override {
        while (QLayoutItem* item = takeAt(0)) {
            delete item;
        }
    }
    // Puts `widget` at `index`, taking it from where it stood.
    void place(int index, QWidget* widget) {
        for (qsizetype i = 0; i < items_.size(); ++i) {
            if (items_[i]->widget() == widget) {
                if (i == index) {
                    return;
                }
                // Deletes the old wrapper, not the widget. Leaving it would list the widget twice.
                delete items_.takeAt(i);
                break;
            }
        }
        addChildWidget(widget);
        items_.insert(std::min<qsizetype>(index, items_.size()), new QWidgetItem(widget));
        invalidate();
    }
    // The layout owns the item from here on and deletes it in the destructor.
    void addItem(QLayoutItem* item) override { items_.append(item); }
    [[nodiscard]] int count() const override { return static_cast<int>(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < items_.size() ? items_[index] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        // Null past the end is what ends the destructor's loop, and Qt's own walks over a layout
        // rely on it too.
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override {
        return arrange(QRect(0, 0, width, 0), false);
    }
    // Only the width of the widest item is asked for; the true height for several lines comes from
    // `heightForWidth`.
    [[nodiscard]] QSize sizeHint() const override { return minimumSize(); }
    // The widest and the tallest single item plus margins, since wrapping can put one item on a
    // line.
    [[nodiscard]] QSize minimumSize() const override {
        QSize size;
        for (const QLayoutItem* item : items_) {
            size = size.expandedTo(item->minimumSize());
        }
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

  private:
    // Returns the height used, margins included, and moves items only when `apply` is set. With
    // width 200, no margins, gap 8 and items 90, 90 and 60 wide, all 34 high, the second ends at
    // 188 and fits; the third would end at 256, so it starts a new line at y 42 and the result is
    // 76.
    int arrange(const QRect& rect, bool apply) const {
        const QMargins m = contentsMargins();
        const QRect area = rect.marginsRemoved(m);
        const int gap = spacing() >= 0 ? spacing() : 8;
        int x = area.x();
        int y = area.y();
        int line = 0;
        for (QLayoutItem* item : items_) {
            // A hidden widget's item counts as empty, so it takes neither width nor a gap.
            if (item->isEmpty()) {
                continue;
            }
            const QSize hint = item->sizeHint();
            // The first test keeps an item wider than the row at the start of its line instead of
            // leaving a blank line above it. QRect::right() is one less than the true edge, hence
            // the + 1.
            if (x > area.x() && x + hint.width() > area.right() + 1) {
                x = area.x();
                y += line + gap;
                line = 0;
            }
            if (apply) {
                item->setGeometry(QRect(QPoint(x, y), hint));
            }
            x += hint.width() + gap;
            line = std::max(line, hint.height());
        }
        return y + line - rect.y() + m.bottom();
    }

    QList<QLayoutItem*> items_;
};

}  // namespace vorlamen::command::form
