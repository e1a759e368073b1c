/*
 * Turns what the user types, clicks and focuses into calls on a sign-up controller and draws the
 * state that results. Control runs in a ring: signals and filtered focus events call the
 * controller, its `changed` hook calls `refresh`, and `refresh` reads the controller again to draw
 * the current step. Replaceable parts sit in `Slot`s, each compared by a key made from the texts
 * and flags it draws, while the text inputs and the meter's parts are carried from an old frame
 * into the new one so that typed text survives. The order of construction matters: the controller
 * comes before the signal connections, the pages before the first `refresh`, and on destruction
 * the controller goes before the widgets.
 */
#include "auth/sign_up/sign_up_view.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <string>
#include <utility>
#include <vector>

#include "account/accounts.h"
#include "auth/links.h"
#include "auth/logo.h"
#include "auth/shown_page_stack.h"
#include "auth/sign_up/code_description.h"
#include "auth/step_header.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/code_field.h"
#include "design/field.h"
#include "design/field_checkbox.h"
#include "design/forms/strength_meter.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "session/sync/sync_state.h"

namespace vorlamen::auth::sign_up {
namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The margins are zeroed because these columns are nested several deep, and the style's default
// margins would add up at each level.
QVBoxLayout* column(QWidget* box, int spacing) {
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Adding a child to the installed layout makes `box` its parent, so the children are owned by the
// box from here on and must not be deleted separately.
QWidget* column_box(int spacing, std::initializer_list<QWidget*> children) {
    auto* box = new QWidget;
    QVBoxLayout* layout = column(box, spacing);
    for (QWidget* child : children) {
        layout->addWidget(child);
    }
    return box;
}

// Without an active theme in the globals this gives false, so the light logo is drawn.
bool dark_theme(const framework::AppGlobals& globals) {
    const auto* active = globals.find<design::kit::ActiveKitTheme>();
    return active != nullptr && active->theme.dark;
}

// Takes `widget` out of its parent, keeping it, its focus and a hidden state it was given, for
// a rebuilt container.
struct Kept {
    QWidget* widget;
    bool focused;
    bool hidden;
};
// Focus and the hidden state are read before `setParent`, which itself hides the widget and takes
// its focus. A widget counts as hidden only if it was explicitly hidden: a fresh one that was
// never shown also carries the hidden attribute, and must come out visible in its first frame.
// Null gives an empty `Kept`, which `restore` skips.
Kept keep(QWidget* widget) {
    if (widget == nullptr) {
        return {nullptr, false, false};
    }
    const Kept kept{widget, widget->hasFocus(),
                    widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                        widget->testAttribute(Qt::WA_WState_Hidden)};
    widget->setParent(nullptr);
    return kept;
}
// Call this once the widget has its new parent: showing it while it has none would open it as a
// window of its own.
void restore(const Kept& kept) {
    if (kept.widget != nullptr) {
        kept.widget->setVisible(!kept.hidden);
        if (kept.focused) {
            kept.widget->setFocus();
        }
    }
}

}  // namespace

Slot::Slot(QWidget* parent) : QWidget(parent) {
    column(this, 0);
}

// `shown_` is needed beside `key_` because an empty key on the first call would equal the default
// `key_`, and nothing would be built. The key must hold whatever `build` draws that can change,
// since a difference left out of it leaves the old child standing. `build` runs before this
// returns and must give a widget, as the result is used unchecked.
void Slot::show_built(const QString& key, const std::function<QWidget*()>& build) {
    if (shown_ && key == key_) {
        return;
    }
    // Looked up before the old child is hidden, because hiding it moves the focus away.
    const QWidget* focused = QApplication::focusWidget();
    const bool had_focus = child_ != nullptr && focused != nullptr &&
                           (focused == child_ || child_->isAncestorOf(focused));
    if (child_ != nullptr) {
        child_->hide();
        // The old child lives on until the event loop deletes it. With its names and those of its
        // descendants cleared, a search by object name finds the new control and not the one
        // waiting to go.
        child_->setObjectName({});
        for (QWidget* inner : child_->findChildren<QWidget*>()) {
            inner->setObjectName({});
        }
        child_->deleteLater();
    }
    key_ = key;
    shown_ = true;
    child_ = build();
    layout()->addWidget(child_);
    // Shown now rather than when the layout's posted show arrives, so that a kept input can take
    // the focus back before the next key press.
    child_->show();
    // A rebuilt control that held the focus (the box just ticked with Space) keeps it.
    if (had_focus && (child_->focusPolicy() & Qt::TabFocus) != 0 && child_->isEnabled()) {
        child_->setFocus(Qt::TabFocusReason);
    }
}

SignUpView::SignUpView(ScreenSetup setup, QWidget* parent)
    : SignUpView(std::move(setup), run_sign_up_on(account_service(setup.context.globals())),
                 parent) {}

// `context_` is bound from the member `setup_`, not from the parameter, which has been moved from
// by then. This relies on `setup_` being declared before `context_` in the class.
SignUpView::SignUpView(ScreenSetup setup, SignUpOperations operations, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      context_(setup_.context),
      email_edit_(new design::kit::TextInput),
      password_edit_(new design::kit::TextInput),
      confirmation_edit_(new design::kit::TextInput) {
    email_edit_->setPlaceholderText(qs(i18n::translate("signUp.emailPlaceholder")));
    password_edit_->set_masked(true);
    confirmation_edit_->set_masked(true);
    // The view is given the address of `code_state_`, a member of this object. It has no parent
    // until `build_code_page` puts it into its column.
    code_view_ = new design::CodeFieldView(context_, design::CodeField{&code_state_, false});
    code_view_->setObjectName(QStringLiteral("code"));
    email_input_ = std::make_unique<LineEditInput>(*email_edit_);
    password_input_ = std::make_unique<LineEditInput>(*password_edit_);
    confirmation_input_ = std::make_unique<LineEditInput>(*confirmation_edit_);
    code_input_ = std::make_unique<CodeInput>(code_state_, *code_view_);

    SignUpHooks hooks;
    hooks.changed = [this] { refresh(); };
    hooks.emit_event = [this](SignUpEvent event) {
        // Anything but `SignUpFinished` is reported as `ShowSignIn`, so a further event would need
        // a case of its own here.
        report(event == SignUpEvent::SignUpFinished ? ScreenEvent::Kind::AccountCreated
                                                    : ScreenEvent::Kind::ShowSignIn);
    };
    hooks.start_syncing = [this](vault::VaultStore store) {
        syncing::start_syncing(context_, std::move(store));
    };
    // The controller gets references to the four adapters, so these are made first and must not be
    // replaced while it lives.
    controller_ = std::make_unique<SignUp>(
        SignUpInputs{*email_input_, *code_input_, *password_input_, *confirmation_input_},
        std::move(operations), std::move(hooks), this);

    // The inputs' events reach the controller's two handlers.
    const std::pair<design::kit::TextInput*, SignUpInput> edits[] = {
        {email_edit_, SignUpInput::Email},
        {password_edit_, SignUpInput::Password},
        {confirmation_edit_, SignUpInput::Confirmation},
    };
    // From here a text change reaches `refresh` through the controller, and `draw` uses `pages_`
    // and the slots, which are still null. Until the pages are built, nothing may alter the text
    // of the three inputs.
    for (const auto& [edit, input] : edits) {
        connect(edit, &QLineEdit::textChanged, this,
                [this, input = input] { controller_->handle_input(input, InputEvent::Change); });
        connect(edit, &QLineEdit::returnPressed, this,
                [this, input = input] { controller_->handle_input(input, InputEvent::Enter); });
        // QLineEdit has no signals for gaining and losing the focus, so those two events are taken
        // from an event filter.
        edit->installEventFilter(this);
    }
    // Reports that arrive while `setting()` holds are not passed on. A rejected code is both
    // marked and emptied by the controller, and if that emptying were handled as a change,
    // `handle_code_change` would clear the error and the mark just set.
    code_state_.set_reports(design::CodeReports{
        .changed =
            [this] {
                if (!code_input_->setting()) {
                    controller_->handle_code_change();
                }
            },
        .completed =
            [this] {
                if (!code_input_->setting()) {
                    controller_->handle_code_complete();
                }
            },
    });

    auto* stack = new QWidget;
    pages_ = new ShownPageStack(stack);
    column(this, 0)->addWidget(stack);
    // The order in which the pages are added gives their indexes: e-mail 0, code 1, password 2.
    // `draw` selects them by these numbers.
    build_email_page();
    build_code_page();
    build_password_page();
    refresh();
    email_edit_->setFocus();
}

SignUpView::~SignUpView() {
    // The controller's inputs go before the widgets they read.
    code_state_.set_reports({});
    controller_.reset();
}

// The report callback may be empty, in which case the event is dropped.
void SignUpView::report(ScreenEvent::Kind kind) {
    if (setup_.report) {
        setup_.report(ScreenEvent{kind, {}});
    }
}

// The e-mail step has no header, so callers must be ready for null.
StepHeader* SignUpView::header(SignUpStep step) const {
    switch (step) {
        case SignUpStep::Email:
            return nullptr;
        case SignUpStep::Code:
            return code_header_;
        case SignUpStep::Password:
            return password_header_;
    }
    return nullptr;
}

// Most slots stay empty here and get their first child from `draw`. The frame around the input is
// the exception, since the input needs a parent before the first refresh.
void SignUpView::build_email_page() {
    auto* page = new QWidget;
    QVBoxLayout* outer = column(page, 32);
    logo_ = new Slot;
    outer->addWidget(logo_);
    auto* form = new QWidget;
    QVBoxLayout* inner = column(form, 24);
    email_heading_ = new Slot;
    email_field_ = new Slot;
    // `static_cast` checks nothing at run time: `error_text` has to build a `TextLabel` for this
    // to hold. The pointer is kept so that `draw` can change the text without rebuilding the
    // label.
    email_error_ = static_cast<design::TextLabel*>(design::error_text(context_, {}));
    email_button_ = new Slot;
    sign_in_row_ = new Slot;
    inner->addWidget(email_heading_);
    inner->addWidget(email_field_);
    // Placed at once, so that the inputs belong to the page from the start.
    show_field(*email_field_, qs(i18n::translate("account.email")), email_edit_,
               QStringLiteral("email"), false, false, nullptr, email_error_);
    auto* actions = new QWidget;
    QVBoxLayout* centred = column(actions, 14);
    centred->addWidget(email_button_);
    centred->addWidget(sign_in_row_, 0, Qt::AlignHCenter);
    inner->addWidget(actions);
    outer->addWidget(form);
    outer->addStretch();
    pages_->addWidget(page);
}

void SignUpView::build_code_page() {
    auto* page = new QWidget;
    QVBoxLayout* outer = column(page, 32);
    code_header_ = new StepHeader(context_);
    code_header_->set_on_back([this] { controller_->back(); });
    outer->addWidget(code_header_);
    auto* form = new QWidget;
    QVBoxLayout* inner = column(form, 24);
    code_title_ = new Slot;
    description_ = new EmphasisedText(
        design::TextStyle{.size_px = 16,
                          .weight = 400,
                          .line_height = 22,
                          .color = design::palette::palette(context_.globals()).subtle_foreground});
    inner->addWidget(column_box(8, {code_title_, description_}));
    code_message_ = new Slot;
    inner->addWidget(column_box(12, {code_view_, code_message_}));
    code_button_ = new Slot;
    inner->addWidget(code_button_);
    outer->addWidget(form);
    outer->addStretch();
    pages_->addWidget(page);
}

void SignUpView::build_password_page() {
    auto* page = new QWidget;
    QVBoxLayout* outer = column(page, 32);
    password_header_ = new StepHeader(context_);
    password_header_->set_on_back([this] { controller_->back(); });
    outer->addWidget(password_header_);
    auto* form = new QWidget;
    QVBoxLayout* inner = column(form, 24);
    password_heading_ = new Slot;
    inner->addWidget(password_heading_);
    // The meter is made before the password's frame, because its ring and message are placed
    // inside that frame.
    meter_ = std::make_unique<StrengthMeter>(context_);
    password_field_ = new Slot;
    mismatch_ = static_cast<design::TextLabel*>(design::error_text(context_, {}));
    confirmation_field_ = new Slot;
    acknowledge_ = new Slot;
    password_error_ = static_cast<design::TextLabel*>(design::error_text(context_, {}));
    inner->addWidget(
        column_box(14, {password_field_, confirmation_field_, acknowledge_, password_error_}));
    show_field(*password_field_, qs(i18n::translate("setup.password")), password_edit_,
               QStringLiteral("password"), false, true, meter_->ring(), meter_->message());
    show_field(*confirmation_field_, qs(i18n::translate("setup.confirm")), confirmation_edit_,
               QStringLiteral("confirmation"), false, true, nullptr, mismatch_);
    password_button_ = new Slot;
    inner->addWidget(password_button_);
    outer->addWidget(form);
    outer->addStretch();
    pages_->addWidget(page);
}

// Puts `input` into a labelled frame and rebuilds the frame only when `label` or `invalid`
// changes. The other arguments are not part of the key, so a given slot must be passed the same
// ones each time. With the label "E-mail", for example, the key goes from "E-mail", NUL, "0" to
// "E-mail", NUL, "1" when the field turns invalid, and typing that leaves both alone keeps the
// frame.
void SignUpView::show_field(Slot& slot, const QString& label, design::kit::TextInput* input,
                            const QString& id, bool invalid, bool masked, QWidget* trailing,
                            QWidget* below) {
    const QString key = label + QChar(0) + (invalid ? u'1' : u'0');
    // The input leaves the window while its frame is rebuilt, which takes its focus; it gets the
    // focus back once the new frame is in the window, or the keys typed meanwhile would be lost.
    const bool focused = input->hasFocus();
    // `show_built` has already hidden the old frame and scheduled its deletion when this runs.
    // Taking the kept widgets out now saves them from being deleted along with it. Hiding the
    // frame may also have cost the input its focus before `keep` looks, which is why `focused` is
    // read outside.
    slot.show_built(key, [&]() -> QWidget* {
        // The input and the meter's parts outlive the frame built around them.
        const Kept kept_input = keep(input);
        const Kept kept_trailing = keep(trailing);
        const Kept kept_below = keep(below);
        QWidget* field = design::field::labelled_field(context_.globals(), label,
                                                       design::field::Field{.input = input,
                                                                            .trailing = trailing,
                                                                            .id = id,
                                                                            .invalid = invalid,
                                                                            .disabled = false,
                                                                            .masked = masked},
                                                       invalid, below);
        restore(kept_input);
        restore(kept_trailing);
        restore(kept_below);
        return field;
    });
    if (focused && !input->hasFocus()) {
        input->setFocus();
    }
}

// The wording follows the controller's current step and not the slot, so pass the button slot of
// the page being drawn. Since the key holds the label and the enabled flag, a valid e-mail flips
// the flag from 0 to 1 and replaces the button once; further typing that keeps it valid leaves the
// button in place. Starting the request changes both, because `can_submit` is false while busy.
void SignUpView::show_button(Slot& slot) {
    const bool busy = controller_->busy;
    std::string text;
    switch (controller_->step) {
        case SignUpStep::Email:
            text = i18n::translate(busy ? i18n::TextKey("account.sendingCode")
                                        : i18n::TextKey("account.sendCode"));
            break;
        case SignUpStep::Code:
            text = i18n::translate(busy ? i18n::TextKey("signUp.checkingCode")
                                        : i18n::TextKey("signUp.continue"));
            break;
        case SignUpStep::Password:
            text = i18n::translate(busy ? i18n::TextKey("account.creating")
                                        : i18n::TextKey("account.create"));
            break;
    }
    const QString label = qs(text);
    const bool enabled = controller_->can_submit();
    slot.show_built(label + QChar(0) + (enabled ? u'1' : u'0'), [&]() -> QWidget* {
        design::kit::Button* button =
            design::main_button(context_, QStringLiteral("submit"), label, enabled);
        connect(button, &QAbstractButton::clicked, this, [this] { controller_->submit(); });
        return button;
    });
}

// Drawing can call itself back. When a password frame is rebuilt, its input loses the focus, the
// event filter tells the controller, and the controller asks for a refresh while `draw` is still
// running. That nested call only sets `draw_again_` and returns, and the loop then draws once
// more. If the state has settled by then, the keys match, nothing is rebuilt, no focus moves and
// the loop ends.
void SignUpView::refresh() {
    if (drawing_) {
        draw_again_ = true;
        return;
    }
    drawing_ = true;
    do {
        draw_again_ = false;
        draw();
    } while (draw_again_);
    // Done after the loop because rebuilt controls are new widgets, which the earlier focus order
    // does not include.
    set_reading_focus_order(*this);
    drawing_ = false;
}

// Draws the current step alone; the other pages keep what they last showed until their step comes
// up. The builders given to `show_built` may capture locals by reference since they run at once,
// but the click handlers made inside them outlive this call and capture just `this`.
void SignUpView::draw() {
    SignUp& view = *controller_;
    // Without a Secret Service the last step would fail: that is said from the first one on.
    const std::optional<std::string> keyring = keyring_missing_text(context_.globals());
    // The controller's own error wins over the missing keyring's text when both are present.
    const bool error_shown = view.error.has_value() || keyring.has_value();
    const QString error = view.error ? qs(*view.error) : keyring ? qs(*keyring) : QString();
    switch (view.step) {
        case SignUpStep::Email: {
            pages_->setCurrentIndex(0);
            // The page or the height of its contents may have changed since the last draw, so the
            // sizes the layout has cached are discarded.
            pages_->invalidate();
            const bool dark = dark_theme(context_.globals());
            // The key is the theme and not a text, so a change of language keeps the logo and a
            // change of theme replaces it at the next draw.
            logo_->show_built(dark ? QStringLiteral("dark") : QStringLiteral("light"), [dark] {
                return new BrandLogo(dark ? "brand/logo-dark.svg" : "brand/logo.svg");
            });
            const QString title = qs(i18n::translate("account.createTitle"));
            const QString description = qs(i18n::translate("signUp.emailDescription"));
            email_heading_->show_built(title + QChar(0) + description, [&] {
                return design::view_heading(context_, title, description);
            });
            email_error_->set_text(error);
            // The field is marked invalid for the controller's error only. With a missing keyring
            // and no such error, the message shows under the field but the field stays unmarked,
            // as the e-mail typed is not at fault.
            show_field(*email_field_, qs(i18n::translate("account.email")), email_edit_,
                       QStringLiteral("email"), view.error.has_value(), false, nullptr,
                       email_error_);
            email_error_->setVisible(error_shown);
            show_button(*email_button_);
            const QString have = qs(i18n::translate("signUp.haveAccount"));
            const QString sign_in = qs(i18n::translate("account.signIn"));
            sign_in_row_->show_built(have + QChar(0) + sign_in, [&] {
                TextLink* link = text_link(context_, QStringLiteral("sign-in"), sign_in);
                link->set_on_click([this] { controller_->follow_sign_in(); });
                return link_row(context_, have, link);
            });
            return;
        }
        case SignUpStep::Code: {
            pages_->setCurrentIndex(1);
            pages_->invalidate();
            // Two of three: the value of `SignUpStep::Code`, 1, plus one. The literals here and at
            // the password step must follow the enum if the steps change.
            code_header_->set_step(2, 3);
            const QString title = qs(i18n::translate("signUp.codeTitle"));
            code_title_->show_built(title, [&] {
                return new design::TrackedText(
                    title,
                    design::TextStyle{
                        .size_px = 24,
                        .weight = 700,
                        .line_height = 28,
                        .color = design::kit::kit_color(context_.globals(), "foreground")},
                    design::design_tracking, design::view_heading_wrap_px);
            });
            const std::string email = view.email_input.text();
            description_->set_text(i18n::translate("signUp.codeDescription", {{"email", email}}),
                                   email);
            // The code field is not in a slot: it is built once and only re-marked, so its cells
            // keep their contents and focus across draws.
            code_view_->set_invalid(view.code_wrong);
            // One of three things stands under the code: an error hides the notice that a code was
            // resent, and that notice hides the link for resending. The leading word of each key
            // keeps the three apart even if two of their texts were equal.
            if (view.error) {
                code_message_->show_built(QStringLiteral("error") + QChar(0) + error,
                                          [&] { return design::error_text(context_, error); });
            } else if (view.code_resent) {
                const QString resent = qs(i18n::translate("account.codeResent"));
                code_message_->show_built(QStringLiteral("resent") + QChar(0) + resent,
                                          [&] { return design::muted_text(context_, resent); });
            } else {
                const QString missing = qs(i18n::translate("signUp.codeMissing"));
                const QString resend = qs(i18n::translate("account.resendCode"));
                code_message_->show_built(
                    QStringLiteral("link") + QChar(0) + missing + QChar(0) + resend, [&] {
                        auto* row = new QWidget;
                        auto* layout = new QHBoxLayout(row);
                        layout->setContentsMargins(0, 0, 0, 0);
                        layout->setSpacing(4);
                        auto* text = new design::TextLabel(
                            missing,
                            design::TextStyle{.size_px = 14,
                                              .weight = 400,
                                              .line_height = 20,
                                              .color = design::kit::kit_color(context_.globals(),
                                                                              "muted.foreground")});
                        TextLink* link = text_link(context_, QStringLiteral("resend"), resend);
                        link->set_on_click([this] { controller_->resend_code(); });
                        layout->addWidget(text, 0, Qt::AlignVCenter);
                        layout->addWidget(link, 0, Qt::AlignVCenter);
                        layout->addStretch();
                        return row;
                    });
            }
            show_button(*code_button_);
            return;
        }
        case SignUpStep::Password: {
            pages_->setCurrentIndex(2);
            pages_->invalidate();
            password_header_->set_step(3, 3);
            const QString title = qs(i18n::translate("signUp.passwordTitle"));
            const QString description = qs(i18n::translate("signUp.passwordDescription"));
            password_heading_->show_built(title + QChar(0) + description, [&] {
                return design::view_heading(context_, title, description);
            });
            PasswordStrengthRender render;
            {
                // The password is held in this inner block so that the copy is gone before the
                // frames are rebuilt. It has to outlive the call below, which reads it through
                // `view()`.
                const vault::SecretString password = view.password_input.secret_text();
                // The render is asked to insist once the user has moved on: the password lost the
                // focus while holding text, or the confirmation has something in it. During the
                // first typing of the password both are false.
                const bool insist =
                    view.password_left_filled || !view.confirmation_input.secret_text().empty();
                // The "10" is filled into the hint's sentence; changing it here alters the wording
                // and not which passwords are accepted.
                render = render_password_strength(
                    password.view(), insist,
                    qs(i18n::translate("signUp.passwordHint", {{"min", "10"}})),
                    qs(i18n::translate("masterPassword.staysOnDevices")));
            }
            // Visibility is set once the frames stand, since a rebuilt frame shows its parts.
            show_field(*password_field_, qs(i18n::translate("setup.password")), password_edit_,
                       QStringLiteral("password"), render.is_error, true, meter_->ring(),
                       meter_->message());
            meter_->show(render);
            // An empty confirmation is not shown as a mismatch, though it still blocks submitting.
            // With the password "abc", an empty confirmation gives no message, "ab" gives the
            // message, and "abc" clears it.
            const bool mismatch = confirmation_mismatches(view);
            mismatch_->set_text(qs(i18n::translate("setup.mismatch")));
            show_field(*confirmation_field_, qs(i18n::translate("setup.confirm")),
                       confirmation_edit_, QStringLiteral("confirmation"), mismatch, true, nullptr,
                       mismatch_);
            mismatch_->setVisible(mismatch);
            const QString acknowledge = qs(i18n::translate("account.noRecovery"));
            // Ticking replaces the box: its `on_change` reaches `set_acknowledged`, the refresh
            // that follows finds the key's last character changed from 0 to 1, and a new box is
            // built from the controller's value. The old one is deleted later, so it may safely be
            // the one calling.
            acknowledge_->show_built(
                acknowledge + QChar(0) + (view.acknowledged ? u'1' : u'0'), [&] {
                    return new design::field::CheckboxView(
                        context_.globals(),
                        design::field::Checkbox{
                            .id = QStringLiteral("acknowledge"),
                            .label = acknowledge,
                            .on_change =
                                [this](bool ticked) { controller_->set_acknowledged(ticked); },
                            .checked = view.acknowledged});
                });
            password_error_->set_text(error);
            password_error_->setVisible(error_shown);
            show_button(*password_button_);
            return;
        }
    }
}

// Tells the controller about the focus and then hands the event on, so the input still handles it
// as usual. `controller_` is null once the destructor has reset it, and focus events may still
// arrive while the widgets are taken down.
bool SignUpView::eventFilter(QObject* watched, QEvent* event) {
    if (controller_ != nullptr &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const InputEvent kind =
            event->type() == QEvent::FocusIn ? InputEvent::Focus : InputEvent::Blur;
        if (watched == email_edit_) {
            controller_->handle_input(SignUpInput::Email, kind);
        } else if (watched == password_edit_) {
            controller_->handle_input(SignUpInput::Password, kind);
        } else if (watched == confirmation_edit_) {
            controller_->handle_input(SignUpInput::Confirmation, kind);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Slots need no special care here: their keys contain the translated texts, so `refresh` sees new
// keys and rebuilds them. The placeholder and the two step headers are outside that scheme and are
// updated by hand; any further text drawn outside `draw` has to be added here.
void SignUpView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && controller_ != nullptr) {
        email_edit_->setPlaceholderText(qs(i18n::translate("signUp.emailPlaceholder")));
        code_header_->refresh();
        password_header_->refresh();
        refresh();
    }
}

}  // namespace vorlamen::auth::sign_up
