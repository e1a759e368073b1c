#pragma once

// The header's save-in control of a new item: where the item will be created ("Personal" or a
// space's name) and a chevron, drawn selected while the save-in list shows. A click opens the
// list, or closes it when it shows.

#include <QAbstractButton>
#include <QString>

#include "command/form/form_view_port.h"

namespace vorlamen::command::form {

// The name the control shows for `form`: the space `save_in` names when `spaces` lists it (the
// first match), else the personal vault's.
[[nodiscard]] std::string save_in_name(const ItemForm& form);

class SaveInButton final : public QAbstractButton {
    Q_OBJECT

  public:
    // `port` outlives the button.
    SaveInButton(FormViewPort& port, QWidget* parent);

    // Brings the name and the selected look in line with the form.
    void refresh(const ItemForm& form);
    [[nodiscard]] bool selected() const noexcept { return selected_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    FormViewPort& port_;
    bool selected_ = false;
    // The click being handled came from the pointer.
    bool pointer_click_ = false;
};

}  // namespace vorlamen::command::form
