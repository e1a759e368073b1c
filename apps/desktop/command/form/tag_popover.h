#pragma once

// The hashtag input's list of choices: a 240 px child layer of the form raised over the rows,
// under the hashtag pill (above it when there is no room below). It never takes the keyboard.

#include <QWidget>

#include <string>
#include <vector>

#include "command/form/form_view_port.h"

class QVBoxLayout;

namespace vorlamen::command::form {

class TagPopover final : public QWidget {
    Q_OBJECT

  public:
    TagPopover(FormViewPort& port, QWidget* parent);
    // Shows the form's choices next to `pill` (null: hidden).
    void show_for(QWidget* pill);
    // The texts of its rows as shown, for the checks.
    [[nodiscard]] std::vector<QString> row_texts() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    FormViewPort& port_;
    QVBoxLayout* column_;
    std::vector<std::string> shown_;
    std::size_t shown_choice_ = 0;
    bool shown_create_ = false;
};

}  // namespace vorlamen::command::form
