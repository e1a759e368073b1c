#pragma once

// The controllers' input port over the widgets that hold the text: a line edit, or a numeric
// code's state.

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <string>
#include <string_view>

#include "auth/auth_input.h"
#include "design/inputs/code_state.h"

namespace vorlamen::auth {

// Over a `QLineEdit` the caller owns. A masked edit's text is read straight into the secret.
class LineEditInput final : public AuthInput {
  public:
    explicit LineEditInput(QLineEdit& edit) : edit_(&edit) {}

    [[nodiscard]] std::string text() const override;
    [[nodiscard]] vault::SecretString secret_text() const override;
    void set_text(std::string_view text) override;
    void clear() override;
    void focus() override;
    void select_all() override;

    [[nodiscard]] QLineEdit* edit() const noexcept { return edit_; }

  private:
    QPointer<QLineEdit> edit_;
};

// Over a code's state and the widget that draws it (which takes the focus). `set_text` keeps
// the ASCII digits only. The state's reports fire for `set_text` and `clear` too; while they
// run, `setting` is true, so a view can tell them from typing.
class CodeInput final : public AuthInput {
  public:
    CodeInput(design::CodeState& state, QWidget& view) : state_(state), view_(&view) {}

    [[nodiscard]] bool setting() const noexcept { return setting_; }

    [[nodiscard]] std::string text() const override;
    [[nodiscard]] vault::SecretString secret_text() const override;
    void set_text(std::string_view text) override;
    void clear() override;
    void focus() override;
    void select_all() override {}

  private:
    design::CodeState& state_;
    QPointer<QWidget> view_;
    bool setting_ = false;
};

}  // namespace vorlamen::auth
