#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <optional>

#include "design/inputs/code_state.h"
#include "framework/app_context.h"
#include "framework/foreground_task.h"

namespace vorlamen::design {

// The key context of a focused code field, where "ctrl-v" pastes a code.
inline constexpr std::string_view code_field_context = "CodeField";

// A row of one 60 px box per digit over a `CodeState` the owner keeps. `invalid` draws the boxes
// that are not active with the `error` border.
struct CodeField {
    CodeState* state = nullptr;
    bool invalid = false;
};

// How one box is drawn: its border, its digit (if any) and whether the caret shows in it.
enum class CodeCellBorder { Ring, Input, Error };
struct CodeCell {
    CodeCellBorder border = CodeCellBorder::Input;
    std::optional<char> digit;
    bool caret = false;
};

// The box at `index` of `state`: the active box (the one after the last digit, or the last one
// when full) is "ring" while focused and shows the caret in its visible blink phase.
[[nodiscard]] CodeCell render_code_cell(const CodeState& state, bool focused, bool invalid,
                                        std::size_t index) noexcept;

// Replaces the whole code with the ASCII digits of the clipboard's text; nothing without text.
void paste_code(CodeState& state);

// The focusable row. Typed keys, the input method's text and ctrl-v all go through
// `insert_code_digits`; Backspace removes the last digit. The caret blinks on the framework's
// timer while the field has focus.
class CodeFieldView final : public QWidget {
    Q_OBJECT

  public:
    CodeFieldView(framework::AppContext& context, CodeField field, QWidget* parent = nullptr);

    // Where box `index` is drawn.
    [[nodiscard]] QRectF cell_rect(std::size_t index) const;
    [[nodiscard]] QSize sizeHint() const override;
    // Redraws the boxes for a code that turned invalid or valid again.
    void set_invalid(bool invalid);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    [[nodiscard]] const framework::AppGlobals& globals() const { return context_.globals(); }

    framework::AppContext& context_;
    CodeField field_;
    framework::ForegroundTask blink_;
};

}  // namespace vorlamen::design
