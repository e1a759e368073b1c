#pragma once

// The sign-in screen's view: the form drawn from the sign-in controller, in the root's card. It
// builds its widgets once; a refresh changes texts, flags and enabled states only.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "account/joining/kept_join.h"
#include "auth/auth_screen.h"
#include "auth/links.h"
#include "auth/qt_auth_input.h"
#include "auth/sign_in/sign_in.h"
#include "design/forms/form_parts.h"
#include "design/kit/button.h"
#include "design/kit/text_input.h"
#include "framework/foreground_task.h"
#include "framework/future.h"

namespace vorlamen::auth::sign_in {

// The work behind the screen: the sign-in, and the look for a kept join as the screen is built
// (its future gives nothing when there is none).
struct SignInWork {
    SignInRunner sign_in;
    std::move_only_function<framework::Future<std::optional<account::joining::KeptJoin>>()>
        kept_join;
};

// The work on the installed account service, on its run time; without one a sign-in fails with
// `Internal` and no kept join is looked for.
[[nodiscard]] SignInWork sign_in_work_on(framework::AppContext& context);

class SignInView final : public QWidget {
    Q_OBJECT

  public:
    // Builds the screen with its inputs, the e-mail focused; reports go to `setup.report`.
    explicit SignInView(ScreenSetup setup, QWidget* parent = nullptr);
    SignInView(ScreenSetup setup, SignInWork work, QWidget* parent = nullptr);
    ~SignInView() override;

    [[nodiscard]] SignIn& controller() noexcept { return *controller_; }
    [[nodiscard]] design::kit::TextInput* email_edit() const noexcept { return email_; }
    [[nodiscard]] design::kit::TextInput* account_key_edit() const noexcept { return key_; }
    [[nodiscard]] design::kit::TextInput* password_edit() const noexcept { return password_; }
    [[nodiscard]] design::kit::Button* submit_button() const noexcept { return submit_; }
    [[nodiscard]] TextLink* forgot_link() const noexcept { return forgot_; }
    [[nodiscard]] TextLink* sign_up_link() const noexcept { return sign_up_; }
    [[nodiscard]] const LabelledField& account_key_field() const noexcept { return *key_field_; }
    [[nodiscard]] TextLine* error_line() const noexcept { return error_; }
    [[nodiscard]] TextLine* kept_note() const noexcept { return kept_note_; }
    // The logo's asset path.
    [[nodiscard]] std::string_view logo_path() const noexcept;

    // Draws the controller's state.
    void refresh();

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void build();
    void retranslate();
    void apply_kept_join(std::optional<account::joining::KeptJoin> kept);
    void report(ScreenEvent event);

    ScreenSetup setup_;
    SignInWork work_;
    design::kit::TextInput* email_ = nullptr;
    design::kit::TextInput* key_ = nullptr;
    design::kit::TextInput* password_ = nullptr;
    std::unique_ptr<LineEditInput> email_input_;
    std::unique_ptr<LineEditInput> key_input_;
    std::unique_ptr<LineEditInput> password_input_;
    std::unique_ptr<SignIn> controller_;
    QWidget* logo_ = nullptr;
    QWidget* heading_ = nullptr;
    TextLine* kept_note_ = nullptr;
    std::unique_ptr<LabelledField> email_field_;
    std::unique_ptr<LabelledField> key_field_;
    std::unique_ptr<LabelledField> password_field_;
    TextLink* forgot_ = nullptr;
    TextLine* error_ = nullptr;
    design::kit::Button* submit_ = nullptr;
    TextLink* sign_up_ = nullptr;
    QWidget* sign_up_row_ = nullptr;
    bool kept_shown_ = false;
    bool shown_once_ = false;
    framework::ForegroundTask kept_task_;
};

}  // namespace vorlamen::auth::sign_in
