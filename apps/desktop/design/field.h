#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

#include "design/kit/text_input.h"
#include "framework/app_globals.h"

namespace vorlamen::design::field {

// The large framed single-line input of the account windows. `masked` offers the reveal toggle
// (while the input holds text and the field is enabled); `disabled` takes no click-to-focus and
// no focus colour. The frame carries `id`.
struct Field {
    kit::TextInput* input = nullptr;
    QWidget* trailing = nullptr;
    std::optional<QString> id;
    bool invalid = false;
    bool disabled = false;
    bool masked = false;
};

// The frame's border colour: `error` when invalid (also while focused), "ring" while focused,
// else "input.border".
enum class FieldBorder { Error, Ring, Input };
[[nodiscard]] FieldBorder field_border(bool invalid, bool focused) noexcept;

// The 48 px frame around the input, `trailing` and the toggle; it takes the field's widgets
// over and follows the input's text (the toggle comes and goes) and focus (the border).
class FieldView final : public QWidget {
    Q_OBJECT

  public:
    FieldView(const framework::AppGlobals& globals, Field field, QWidget* parent = nullptr);

    [[nodiscard]] FieldBorder border() const;
    void set_invalid(bool invalid) { field_.invalid = invalid, update(); }
    [[nodiscard]] QWidget* toggle() const noexcept { return toggle_; }
    [[nodiscard]] int right_padding() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh_toggle();

    const framework::AppGlobals& globals_;
    Field field_;
    QWidget* toggle_ = nullptr;
};

// The only way a `Field` is shown: the label above it (`error` when invalid), the field with the
// same invalid flag, and `below` (a hint or an error line) when given, 6 px apart.
[[nodiscard]] QWidget* labelled_field(const framework::AppGlobals& globals, const QString& label,
                                      Field field, bool invalid, QWidget* below = nullptr);

}  // namespace vorlamen::design::field
