#pragma once

#include <string>
#include <string_view>

#include "vault/base/secret.h"

namespace vorlamen::auth {

// A controller's port to one text input of its view. The view implements it over its widget;
// tests over a plain value. Called on the main thread only.
class AuthInput {
  public:
    virtual ~AuthInput();
    // The text as typed.
    [[nodiscard]] virtual std::string text() const = 0;
    // The text as typed, for passwords and codes: no plain copy is left behind.
    [[nodiscard]] virtual vault::SecretString secret_text() const = 0;
    virtual void set_text(std::string_view text) = 0;
    virtual void clear() = 0;
    // Moves the keyboard focus to the input.
    virtual void focus() = 0;
    // Selects the whole text.
    virtual void select_all() = 0;
};

// What a controller's input-event handler is told about one of its inputs.
enum class InputEvent {
    Enter,   // Enter, with or without the secondary modifier
    Change,  // the text changed
    Focus,
    Blur,
};

}  // namespace vorlamen::auth
