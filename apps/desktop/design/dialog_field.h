#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

#include "design/kit/text_input.h"
#include "framework/app_globals.h"

namespace vorlamen::design {

// The labelled single-line input of dialogs: the label, a 44 px frame around the kit input (and
// `trailing`, and the reveal toggle of a masked field while it holds text), then `below` and the
// message (an error when its flag is set, else a hint). The border is `error` when `invalid`
// (also while focused), `key_mark` while the input has the focus, else "input.border".
struct DialogField {
    kit::TextInput* input = nullptr;
    std::optional<std::pair<QString, bool>> message;
    QWidget* below = nullptr;
    QWidget* trailing = nullptr;
    QString label;
    bool invalid = false;
    bool masked = false;
    // A masked field whose text the user chose to see: drawn again, it keeps showing it.
    bool revealed = false;
};

// The view takes the field's widgets over (they become its children). It follows the input's
// text (the toggle comes and goes) and focus (the border).
class DialogFieldView final : public QWidget {
    Q_OBJECT

  public:
    DialogFieldView(const framework::AppGlobals& globals, DialogField field,
                    QWidget* parent = nullptr);

    [[nodiscard]] QColor border_color() const;
    [[nodiscard]] QWidget* frame() const noexcept { return frame_; }
    [[nodiscard]] QWidget* toggle() const noexcept { return toggle_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh_toggle();

    const framework::AppGlobals& globals_;
    DialogField field_;
    QWidget* frame_;
    QWidget* toggle_ = nullptr;
};

}  // namespace vorlamen::design
