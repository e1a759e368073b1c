#pragma once

#include <string>
#include <string_view>

#include "auth/auth_input.h"

namespace vorlamen::auth::testing {

// An input held as plain values, recording what the controller asked of it.
class FakeAuthInput final : public AuthInput {
  public:
    explicit FakeAuthInput(std::string text = {}) : text_(std::move(text)) {}

    std::string text() const override { return text_; }
    vault::SecretString secret_text() const override { return vault::SecretString(text_); }
    void set_text(std::string_view text) override {
        text_ = std::string(text);
        selected = false;
    }
    void clear() override {
        text_.clear();
        selected = false;
    }
    void focus() override {
        focused = true;
        ++focus_count;
    }
    void select_all() override { selected = true; }

    // Typing: the text changes and the selection goes.
    void type(std::string_view text) { set_text(text); }

    bool focused = false;
    int focus_count = 0;
    bool selected = false;

  private:
    std::string text_;
};

}  // namespace vorlamen::auth::testing
