#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "design/kit/text_input.h"
#include "framework/app_globals.h"

namespace vorlamen::design {

// One value of a chip field; an invalid one is drawn with the `error` border.
struct Chip {
    QString text;
    bool invalid = false;
};

// A multi-value input: the owner's values as rounded chips (chip i is the element (id, i)),
// then the input where the next one is typed. `on_remove` gives chips a remove button and is
// told the index; `on_backspace` is told of Backspace in the empty input. Disabled, the field
// takes no click-to-focus, has no remove buttons and never shows "ring".
struct ChipField {
    std::vector<Chip> chips;
    QString id;
    kit::TextInput* input = nullptr;
    std::function<void(std::size_t)> on_remove;
    std::function<void()> on_backspace;
    std::optional<QColor> background;
    bool invalid = false;
    bool disabled = false;
    bool show_input = false;
};

// The field's widget. `apply` takes a new value: chips whose text and flags are unchanged keep
// their widgets, so typing into a long list builds only what changed.
class ChipFieldView final : public QWidget {
    Q_OBJECT

  public:
    ChipFieldView(const framework::AppGlobals& globals, ChipField field, QWidget* parent = nullptr);

    void apply(ChipField field);

    [[nodiscard]] const std::vector<QWidget*>& chip_widgets() const noexcept { return chips_; }
    // The chip's remove button, or null when it has none.
    [[nodiscard]] QWidget* remove_button(std::size_t index) const;
    [[nodiscard]] bool ring_shown() const;
    [[nodiscard]] bool input_shown() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  public:
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

  private:
    [[nodiscard]] QWidget* make_chip(std::size_t index, const Chip& chip, bool removable);
    // Lays the chips and the input out for `width` (moving them when `move`); the height taken.
    int place(int width, bool move) const;
    void refresh_input();

    const framework::AppGlobals& globals_;
    ChipField field_;
    std::vector<QWidget*> chips_;
};

}  // namespace vorlamen::design
