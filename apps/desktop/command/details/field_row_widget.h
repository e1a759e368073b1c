#pragma once

// One field row of the details page: label, value (masked, revealed with its digits and symbols
// coloured, or the live one-time code with its ring) and one note line. It reads the page's state
// at every paint and keeps no text of a secret between paints.

#include <QColor>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <vector>

#include "command/details/details.h"
#include "command/details/fields/revealed.h"
#include "framework/app_globals.h"

class QToolButton;

namespace vorlamen::command::details {

// The colours a row is drawn in.
struct FieldRowColors {
    QColor text;
    QColor muted;
    QColor accent;
    QColor digit;
    QColor symbol;
    QColor warning;
    QColor danger;
    QColor track;
    QColor selected;
    QColor hovered;
};

[[nodiscard]] FieldRowColors field_row_colors(const framework::AppGlobals& globals,
                                              bool translucent);

class FieldRowWidget final : public QWidget {
    Q_OBJECT
  public:
    // Row `index` of `controller`'s model; `changed` runs after a click changed the state.
    FieldRowWidget(const framework::AppGlobals& globals, DetailsController& controller,
                   std::size_t index, std::function<void()> changed, QWidget* parent = nullptr);

    // Shows another row in place.
    void set_index(std::size_t index);
    // Selection colours for a window with a translucent background (true) or an opaque one.
    void set_translucent(bool translucent);
    [[nodiscard]] std::size_t index() const noexcept { return index_; }
    // Brings the reveal button and the height in line with the state.
    void sync();

    // What the last paint drew of the value, without its text.
    struct PaintedValue {
        std::vector<std::pair<RunClass, QColor>> runs;
        QString family;
        int pixel_size = 0;
        // The characters drawn, for checks on their number only.
        qsizetype length = 0;
        // The note under the value, and the countdown ring's filled fraction (-1: no ring).
        QString note;
        double ring = -1.0;
        // The width the label and the value were given, and whether the value's lines ran past
        // the row's foot.
        int width = 0;
        bool cut = false;
    };
    [[nodiscard]] const PaintedValue& last_painted() const noexcept { return painted_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    [[nodiscard]] const FieldRow* row() const noexcept;
    // Puts the reveal button at the row's right end, centred across.
    void place_reveal();

    const framework::AppGlobals& globals_;
    DetailsController& controller_;
    std::size_t index_;
    bool translucent_ = false;
    std::function<void()> changed_;
    QToolButton* reveal_ = nullptr;
    PaintedValue painted_;
};

}  // namespace vorlamen::command::details
