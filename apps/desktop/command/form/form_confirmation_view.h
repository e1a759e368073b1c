#pragma once

// The question over the item form before a step that loses what was typed: a title, a
// description and "keep-editing" / "confirm-ask". It holds the keyboard under the key context
// "CommandMenu": Escape goes on to the form (which keeps editing), Enter does nothing, so that it
// neither saves the form nor reaches the command window.

#include <QWidget>

#include <functional>

#include "command/form/item_form.h"
#include "framework/app_context.h"

class QLabel;

namespace vorlamen::command::form {

class FormConfirmationView final : public QWidget {
    Q_OBJECT

  public:
    // Covers `form_view` whole; `keep` and `accept` run on the buttons' clicks.
    FormConfirmationView(framework::AppContext& context, QWidget* form_view,
                         std::function<void()> keep, std::function<void()> accept);

    // Shows `confirmation` of `form`; texts from others are plain.
    void show_confirmation(const ItemForm& form, const FormConfirmation& confirmation);
    // The widget that holds the keyboard while the question shows.
    [[nodiscard]] QWidget* focus_handle() const noexcept { return handle_; }

  private:
    QWidget* handle_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
};

}  // namespace vorlamen::command::form
