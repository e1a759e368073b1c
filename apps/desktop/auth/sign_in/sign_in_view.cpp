/*
 * Draws the sign-in form and ties it to a SignIn controller, which is given the inputs, the
 * sign-in work and a set of hooks. Typing and Enter go from the fields to the controller; its
 * changed hook comes back as refresh(), which writes its state into the widgets, and its events
 * leave through report(). Building the view also starts the lookup for a kept join, whose answer
 * may fill in the e-mail and secret key. The controller must exist before the inputs are
 * connected, and build() must run before refresh(), which uses the widgets made there.
 */
#include "auth/sign_in/sign_in_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <string>
#include <utility>

#include "account/accounts.h"
#include "auth/logo.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "session/sync/sync_state.h"
#include "sync/account/account_service.h"

namespace vorlamen::auth::sign_in {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}
// The key is looked up at each call and no text is cached, so retranslate() can ask for the same
// keys again.
QString tr_key(i18n::TextKey key) {
    return q(i18n::translate(key));
}

constexpr std::string_view logo_dark = "brand/logo-dark.svg";
constexpr std::string_view logo_light = "brand/logo.svg";

// Enter in an input submits, with or without a modifier.
class EnterFilter final : public QObject {
  public:
    EnterFilter(QObject* parent, std::function<void()> on_enter)
        : QObject(parent), on_enter_(std::move(on_enter)) {}

  protected:
    // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are
    // tested. Returning true ends the event here, and the line edit never sees the key; everything
    // else passes on untouched.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                on_enter_();
                return true;
            }
        }
        return false;
    }

  private:
    std::function<void()> on_enter_;
};

// Margins are zeroed so that nested columns add no space of their own: the distances come from
// `gap` alone.
QVBoxLayout* column(QWidget* owner, int gap) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    return layout;
}

}  // namespace

SignInWork sign_in_work_on(framework::AppContext& context) {
    SignInWork work;
    const std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    // Without a service the sign-in still returns a future, already settled with `Internal`, so
    // the controller needs no separate path. kept_join stays empty, which the view's constructor
    // tests before calling it.
    if (service == nullptr) {
        work.sign_in = [](std::string, vault::SecretString, vault::SecretBytes) {
            auto [promise, future] = framework::make_promise<SignInResult>();
            promise.set_value(
                std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Internal{})));
            return std::move(future);
        };
        return work;
    }
    work.sign_in = run_sign_in_on(service);
    work.kept_join = [service] {
        using Kept = std::optional<account::joining::KeptJoin>;
        auto [promise, future] = framework::make_promise<Kept>();
        // This lambda is not mutable, so a promise captured directly would be const inside it;
        // through the shared pointer it can still be set.
        auto work = [service, promise = std::make_shared<framework::Promise<Kept>>(std::move(
                                  promise))]() -> std::expected<void, sync::AccountErrorKind> {
            // The lookup's answer travels through the promise. The task's own return value only
            // says that it ran, so it is success even when no kept join was found.
            promise->set_value(account::joining::kept_join(*service));
            return {};
        };
        (void)sync::run_on_api_runtime(service, std::move(work));
        return std::move(future);
    };
    return work;
}

SignInView::SignInView(ScreenSetup setup, QWidget* parent)
    : SignInView(std::move(setup), sign_in_work_on(setup.context), parent) {}

SignInView::SignInView(ScreenSetup setup, SignInWork work, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), work_(std::move(work)) {
    setObjectName(QStringLiteral("sign-in-view"));
    // The edits are made before build(), since the LineEditInput wrappers and the controller need
    // them first; build() then hands each one to its labelled field.
    email_ = new design::kit::TextInput;
    key_ = new design::kit::TextInput;
    password_ = new design::kit::TextInput;
    email_input_ = std::make_unique<LineEditInput>(*email_);
    key_input_ = std::make_unique<LineEditInput>(*key_);
    password_input_ = std::make_unique<LineEditInput>(*password_);

    SignInHooks hooks;
    hooks.focus_view = [this] { setFocus(Qt::OtherFocusReason); };
    hooks.changed = [this] { refresh(); };
    hooks.emit_event = [this](SignInEvent event) {
        if (std::holds_alternative<SignedIn>(event)) {
            report({ScreenEvent::Kind::SignedIn, {}});
        } else if (std::holds_alternative<SignUp>(event)) {
            report({ScreenEvent::Kind::ShowSignUp, {}});
        } else {
            // The last branch takes whatever is neither SignedIn nor SignUp to be Forgot. A
            // further kind of event would need its own branch above, or std::get would throw.
            report({ScreenEvent::Kind::Forgot, std::get<Forgot>(event).text});
        }
    };
    hooks.start_syncing = [this](vault::VaultStore store) {
        syncing::start_syncing(setup_.context, std::move(store));
    };
    // Only sign_in is moved out of work_ here; kept_join stays behind for the end of the
    // constructor.
    controller_ = std::make_unique<SignIn>(*email_input_, *key_input_, *password_input_,
                                           std::move(work_.sign_in), std::move(hooks), this);
    build();

    const std::pair<design::kit::TextInput*, SignInInput> inputs[] = {
        {email_, SignInInput::Email},
        {key_, SignInInput::AccountKey},
        {password_, SignInInput::Password}};
    for (const auto& [edit, which] : inputs) {
        const SignInInput input = which;
        // textEdited fires for the person's typing but not for setText(), so text put in by code
        // does not arrive as a Change through this connection.
        connect(edit, &QLineEdit::textEdited, this,
                [this, input] { controller_->handle_input(input, InputEvent::Change); });
        // The filter is a child of the edit it watches, so it lives exactly as long as that edit.
        edit->installEventFilter(new EnterFilter(
            edit, [this, input] { controller_->handle_input(input, InputEvent::Enter); }));
    }
    refresh();
    email_->setFocus(Qt::OtherFocusReason);

    // Started last, when the widgets that apply_kept_join() writes to are in place. The form is
    // usable meanwhile, so typing may come before the answer.
    if (work_.kept_join) {
        kept_task_ = work_.kept_join().then(
            this, [this](framework::TaskResult<std::optional<account::joining::KeptJoin>> kept) {
                // An empty TaskResult means the lookup gave no answer at all; the form then stays
                // as it is, just as when there is no kept join.
                if (kept) {
                    apply_kept_join(std::move(*kept));
                }
            });
    }
}

// Members go in reverse order of declaration: kept_task_ first, then the controller before the
// three LineEditInput objects it was given. Child widgets go last, in the QWidget destructor, so
// the order of the fields in the class matters.
SignInView::~SignInView() = default;

void SignInView::build() {
    auto* outer = column(this, 32);
    const bool dark = kit_theme_dark(setup_.context.globals());
    logo_ = new BrandLogo(dark ? logo_dark : logo_light);
    outer->addWidget(logo_, 0, Qt::AlignLeft);

    auto* form = new QWidget;
    auto* form_column = column(form, 24);
    auto* heading_box = new QWidget;
    auto* heading_column = column(heading_box, 8);
    heading_ = design::view_heading(setup_.context, tr_key("account.signInTitle"),
                                    tr_key("signIn.description"));
    heading_column->addWidget(heading_);
    kept_note_ = new TextLine(setup_.context);
    heading_column->addWidget(kept_note_);
    form_column->addWidget(heading_box);

    auto* fields = new QWidget;
    auto* fields_column = column(fields, 14);
    email_->setPlaceholderText(tr_key("signUp.emailPlaceholder"));
    email_field_ = std::make_unique<LabelledField>(
        setup_.context, tr_key("account.email"),
        design::field::Field{.input = email_, .id = QStringLiteral("email")}, false);
    fields_column->addWidget(email_field_->widget());

    key_->setPlaceholderText(QStringLiteral("V1-XXXXXX-XXXXX-…"));
    key_field_ = std::make_unique<LabelledField>(
        setup_.context, tr_key("account.secretKey"),
        design::field::Field{.input = key_, .id = QStringLiteral("secret-key")}, true);
    fields_column->addWidget(key_field_->widget());

    password_field_ = std::make_unique<LabelledField>(
        setup_.context, tr_key("setup.password"),
        design::field::Field{.input = password_, .id = QStringLiteral("password"), .masked = true},
        false);
    fields_column->addWidget(password_field_->widget());
    forgot_ = text_link(setup_.context, QStringLiteral("forgot"), tr_key("signIn.forgot"));
    forgot_->set_on_click([this] {
        // A sign-in in flight keeps the screen: its result still has to land here.
        if (!controller_->busy) {
            controller_->hooks().emit_event(Forgot{email_input_->text()});
        }
    });
    // The link sits under the password as that field's own line, at the field's inner gap.
    static_cast<QBoxLayout*>(password_field_->widget()->layout())
        ->addWidget(forgot_, 0, Qt::AlignRight);
    error_ = new TextLine(setup_.context);
    fields_column->addWidget(error_);
    form_column->addWidget(fields);

    auto* actions = new QWidget;
    auto* actions_column = column(actions, 14);
    submit_ = design::main_button(setup_.context, QStringLiteral("submit"),
                                  tr_key("account.signIn"), false);
    connect(submit_, &QAbstractButton::clicked, this, [this] { controller_->submit(); });
    actions_column->addWidget(submit_);
    sign_up_ = text_link(setup_.context, QStringLiteral("sign-up"), tr_key("account.create"));
    sign_up_->set_on_click([this] {
        if (!controller_->busy) {
            controller_->hooks().emit_event(SignUp{});
        }
    });
    sign_up_row_ = link_row(setup_.context, tr_key("signIn.noAccount"), sign_up_);
    actions_column->addWidget(sign_up_row_, 0, Qt::AlignHCenter);
    form_column->addWidget(actions);
    outer->addWidget(form);
}

std::string_view SignInView::logo_path() const noexcept {
    // logo_ is declared as a plain QWidget, but build() puts a BrandLogo there and nothing
    // replaces it, so the cast holds.
    return static_cast<const BrandLogo*>(logo_)->path();
}

void SignInView::refresh() {
    const SignIn& state = *controller_;
    key_field_->set_invalid(state.invalid_account_key);
    if (state.invalid_account_key) {
        key_field_->line()->show_text(tr_key("errors.invalidSecretKey"), LineKind::Error);
    } else {
        key_field_->line()->show_text(tr_key("account.secretKeyHint"), LineKind::Muted);
    }
    // The controller's own error comes first. Only when it has none does the line tell of a
    // missing keyring, and with neither the line gets no text.
    const std::optional<std::string> error =
        state.error ? state.error : keyring_missing_text(setup_.context.globals());
    error_->show_text(error ? std::optional<QString>(q(*error)) : std::nullopt, LineKind::Error);
    set_button_label(*submit_, state.busy ? tr_key("account.signingIn") : tr_key("account.signIn"),
                     state.can_submit());
    kept_note_->show_text(
        kept_shown_ ? std::optional<QString>(tr_key("signIn.keptAccount")) : std::nullopt,
        LineKind::Muted);
    set_reading_focus_order(*this);
}

// Sets the translated texts again without rebuilding the form, so typed text stays. The secret
// key's placeholder is a fixed pattern and needs no change; texts that depend on state, such as
// the submit label, are left to the closing refresh().
void SignInView::retranslate() {
    auto* heading_column = static_cast<QVBoxLayout*>(heading_->parentWidget()->layout());
    QWidget* heading = design::view_heading(setup_.context, tr_key("account.signInTitle"),
                                            tr_key("signIn.description"));
    // replaceWidget() hands back the old layout item, which the caller owns, and does not delete
    // the widget it held. Hence two deletes, before heading_ is pointed at the new widget.
    delete heading_column->replaceWidget(heading_, heading);
    delete heading_;
    heading_ = heading;
    email_->setPlaceholderText(tr_key("signUp.emailPlaceholder"));
    email_field_->set_label(tr_key("account.email"));
    key_field_->set_label(tr_key("account.secretKey"));
    password_field_->set_label(tr_key("setup.password"));
    forgot_->setText(tr_key("signIn.forgot"));
    sign_up_->setText(tr_key("account.create"));
    if (auto* text = sign_up_row_->findChild<design::TextLabel*>(QStringLiteral("link-row-text"))) {
        text->set_text(tr_key("signIn.noAccount"));
    }
    refresh();
}

void SignInView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

// std::exchange gives the old flag, so only the first show can move the focus; hiding and showing
// again leaves it alone. focusWidget() is non-null once a child was given focus, and that choice
// is kept.
void SignInView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A view built before it shows gets its first focus once it can take it.
    if (!std::exchange(shown_once_, true) && QWidget::focusWidget() == nullptr) {
        email_->setFocus(Qt::OtherFocusReason);
    }
}

// Both fields must be empty before either is filled: with only the start of a key typed, the
// e-mail is left empty too, so a typed key is never paired with another account's e-mail. The
// password is not part of the offer.
void SignInView::apply_kept_join(std::optional<account::joining::KeptJoin> kept) {
    if (!kept) {
        return;
    }
    // Typing that came first wins over the offer.
    if (email_->text().isEmpty() && key_->text().isEmpty()) {
        email_input_->set_text(kept->email);
        key_input_->set_text(kept->secret_key_text.view());
    }
    // Set whenever a kept join was found, even if typing kept it out of the fields; refresh() then
    // shows the note.
    kept_shown_ = true;
    refresh();
}

void SignInView::report(ScreenEvent event) {
    if (setup_.report) {
        setup_.report(std::move(event));
    }
}

}  // namespace vorlamen::auth::sign_in
