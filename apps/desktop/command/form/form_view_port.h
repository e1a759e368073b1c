#pragma once

// What the form's widgets ask of the view that holds them: the state, a redraw after a handler,
// the line edit bound to an input and where the keyboard is.

#include <optional>

#include "command/form/item_form.h"

#include <QImage>

class QWidget;

namespace vorlamen::framework {
class AppContext;
}

namespace vorlamen::command::form {

class FormViewPort {
  public:
    virtual ~FormViewPort() = default;
    [[nodiscard]] virtual ItemForm& form() = 0;
    [[nodiscard]] virtual framework::AppContext& context() = 0;
    // Runs after every handler: the frame again, widgets brought in line.
    virtual void changed() = 0;
    // The widget bound to `key` (made on first use), moved under `parent`.
    [[nodiscard]] virtual QWidget* place_input(InputKey key, QWidget* parent) = 0;
    [[nodiscard]] virtual std::optional<FormFocus> focused_entry() const = 0;
    // The decoded picture of the site icon, drawn in place of the kind icon; null for none.
    [[nodiscard]] virtual QImage site_picture() const = 0;
    // The generator's options panel over the form's options, made once per opening.
    [[nodiscard]] virtual QWidget* generator_panel(QWidget* parent) = 0;
};

}  // namespace vorlamen::command::form
