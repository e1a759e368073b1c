#pragma once

// The sign-up screen's view: its three steps drawn from the sign-up controller, in the root's card.
// The step pages are built once; a refresh changes what a step shows (texts, invalid marks,
// enabled states), and rebuilds only the parts whose drawing changed.

#include <QStackedLayout>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "auth/auth_screen.h"
#include "auth/qt_auth_input.h"
#include "auth/sign_up/sign_up.h"
#include "design/inputs/code_state.h"
#include "design/kit/text_input.h"

namespace vorlamen::design {
class CodeFieldView;
class TextLabel;
}  // namespace vorlamen::design

namespace vorlamen::auth {
class StepHeader;
class StrengthMeter;
}  // namespace vorlamen::auth

namespace vorlamen::auth::sign_up {

class EmphasisedText;

// A place in a page whose one child is replaced when the drawing it stands for changes.
class Slot final : public QWidget {
    Q_OBJECT

  public:
    explicit Slot(QWidget* parent = nullptr);
    // Shows `build()` unless `key` is the key shown. The old child is deleted later, so a child
    // may be replaced from inside its own click.
    void show_built(const QString& key, const std::function<QWidget*()>& build);
    [[nodiscard]] QWidget* child() const noexcept { return child_; }

  private:
    QString key_;
    bool shown_ = false;
    QWidget* child_ = nullptr;
};

class SignUpView final : public QWidget {
    Q_OBJECT

  public:
    // Builds the screen at the e-mail step with the focus in the e-mail; reports go to
    // `setup.report`.
    explicit SignUpView(ScreenSetup setup, QWidget* parent = nullptr);
    // The same over `operations` instead of the account service's.
    SignUpView(ScreenSetup setup, SignUpOperations operations, QWidget* parent = nullptr);
    ~SignUpView() override;

    [[nodiscard]] SignUp& controller() noexcept { return *controller_; }
    // Draws the controller's state.
    void refresh();

    [[nodiscard]] QStackedLayout* pages() const noexcept { return pages_; }
    [[nodiscard]] design::kit::TextInput* email_edit() const noexcept { return email_edit_; }
    [[nodiscard]] design::kit::TextInput* password_edit() const noexcept { return password_edit_; }
    [[nodiscard]] design::kit::TextInput* confirmation_edit() const noexcept {
        return confirmation_edit_;
    }
    [[nodiscard]] design::CodeState& code_state() noexcept { return code_state_; }
    [[nodiscard]] design::CodeFieldView* code_view() const noexcept { return code_view_; }
    [[nodiscard]] EmphasisedText* code_description() const noexcept { return description_; }
    [[nodiscard]] StepHeader* header(SignUpStep step) const;
    [[nodiscard]] StrengthMeter* meter() const noexcept { return meter_.get(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void build_email_page();
    void build_code_page();
    void build_password_page();
    void show_field(Slot& slot, const QString& label, design::kit::TextInput* input,
                    const QString& id, bool invalid, bool masked, QWidget* trailing,
                    QWidget* below);
    void show_button(Slot& slot);
    void report(ScreenEvent::Kind kind);
    void draw();

    ScreenSetup setup_;
    framework::AppContext& context_;
    design::kit::TextInput* email_edit_;
    design::kit::TextInput* password_edit_;
    design::kit::TextInput* confirmation_edit_;
    design::CodeState code_state_{6};
    design::CodeFieldView* code_view_ = nullptr;
    std::unique_ptr<LineEditInput> email_input_;
    std::unique_ptr<LineEditInput> password_input_;
    std::unique_ptr<LineEditInput> confirmation_input_;
    std::unique_ptr<CodeInput> code_input_;
    std::unique_ptr<SignUp> controller_;
    // A refresh asked for while one draws (a moved focus reports) runs once it ends.
    bool drawing_ = false;
    bool draw_again_ = false;

    // Only the page shown takes room.
    QStackedLayout* pages_ = nullptr;
    // Email
    Slot* logo_ = nullptr;
    Slot* email_heading_ = nullptr;
    Slot* email_field_ = nullptr;
    design::TextLabel* email_error_ = nullptr;
    Slot* email_button_ = nullptr;
    Slot* sign_in_row_ = nullptr;
    // Code
    StepHeader* code_header_ = nullptr;
    Slot* code_title_ = nullptr;
    EmphasisedText* description_ = nullptr;
    Slot* code_message_ = nullptr;
    Slot* code_button_ = nullptr;
    // Password
    StepHeader* password_header_ = nullptr;
    Slot* password_heading_ = nullptr;
    std::unique_ptr<StrengthMeter> meter_;
    Slot* password_field_ = nullptr;
    design::TextLabel* mismatch_ = nullptr;
    Slot* confirmation_field_ = nullptr;
    Slot* acknowledge_ = nullptr;
    design::TextLabel* password_error_ = nullptr;
    Slot* password_button_ = nullptr;
};

}  // namespace vorlamen::auth::sign_up
