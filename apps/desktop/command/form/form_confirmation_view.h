#pragma once

// The question over the item form before a step that loses what was typed: a title, a
// description, for a change of kind the values it drops, and "keep-editing" / "confirm-ask". It
// holds the keyboard under the key context "CommandMenu": Escape goes on to the form (which keeps
// editing), Enter does nothing, so that it neither saves the form nor reaches the command window.

#include <QWidget>

#include <functional>

#include "command/form/item_form.h"
#include "framework/app_context.h"

class QLabel;

namespace vorlamen::command::form {

class FormConfirmationView final : public QWidget {
    Q_OBJECT

  public:
    // Covers `form_view` whole and asks the question of `tag`; `keep` and `accept` run on the
    // buttons' clicks.
    FormConfirmationView(framework::AppContext& context, QWidget* form_view,
                         std::function<void()> keep, std::function<void()> accept,
                         FormConfirmation::Tag tag = FormConfirmation::Discard);

    // Shows `confirmation` of `form`; texts from others are plain.
    void show_confirmation(const ItemForm& form, const FormConfirmation& confirmation);
    // The widget that holds the keyboard while the question shows.
    [[nodiscard]] QWidget* focus_handle() const noexcept { return handle_; }
    // The question this view asks; another question needs another view.
    [[nodiscard]] FormConfirmation::Tag tag() const noexcept { return tag_; }

  private:
    FormConfirmation::Tag tag_;
    QWidget* handle_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    // One line per dropped value: a bullet and the label.
    QLabel* labels_ = nullptr;
};

}  // namespace vorlamen::command::form
