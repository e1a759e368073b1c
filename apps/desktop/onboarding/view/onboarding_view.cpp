#include "onboarding/view/onboarding_view.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "design/kit/text_input.h"
#include "design/layout_roles.h"
#include "design/text_style.h"
#include "framework/future.h"
#include "onboarding/core/envelope_label.h"
#include "onboarding/view/envelope_label_image.h"
#include "onboarding/view/onboarding_view_page.h"
#include "window/frameless_window.h"
#include "window/press_listeners.h"

namespace vorlamen::onboarding {

namespace {

constexpr int title_bar_height = 32;

// The port of a keeper e-mail input over its widget.
class LineEmailInput final : public EmailInput {
  public:
    explicit LineEmailInput(design::kit::TextInput* input) : input_(input) {}
    [[nodiscard]] std::string text() const override {
        return input_.isNull() ? std::string() : input_->text().toStdString();
    }
    [[nodiscard]] bool has_focus() const override { return !input_.isNull() && input_->hasFocus(); }
    void focus() override {
        if (!input_.isNull()) {
            input_->setFocus(Qt::OtherFocusReason);
        }
    }

  private:
    QPointer<design::kit::TextInput> input_;
};

bool is_modifier_key(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
           key == Qt::Key_Shift || key == Qt::Key_Meta || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R;
}

HeldModifiers modifier_of(int key) {
    HeldModifiers held;
    switch (key) {
        case Qt::Key_Control:
            held.control = true;
            break;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            held.alt = true;
            break;
        case Qt::Key_Shift:
            held.shift = true;
            break;
        default:
            held.super = true;
            break;
    }
    return held;
}

}  // namespace

OnboardingView::OnboardingView(framework::AppContext& context, Onboarding state,
                               OnboardingPorts ports, framework::Scheduler& scheduler,
                               std::unique_ptr<RecorderPort> recorder, LabelRasteriser rasterise,
                               QWidget* parent)
    : QWidget(parent),
      context_(context),
      rasterise_(std::move(rasterise)),
      recorder_(std::move(recorder)) {
    setObjectName(QStringLiteral("onboarding"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground, false);

    // The two e-mail inputs live as long as the view, whichever page shows them.
    const std::string placeholder = i18n::translate("onboarding.otherPersonEmail");
    for (auto** input : {&account_key_email_, &recovery_code_email_}) {
        *input = new design::kit::TextInput(this);
        (*input)->setPlaceholderText(q(placeholder));
        (*input)->setFrame(false);
        (*input)->setFont(design::design_font(font_style(14, 400, 18, {})));
        (*input)->setAttribute(Qt::WA_MacShowFocusRect, false);
        (*input)->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        (*input)->hide();
        (*input)->installEventFilter(this);
    }
    account_key_port_ = std::make_unique<LineEmailInput>(account_key_email_);
    recovery_code_port_ = std::make_unique<LineEmailInput>(recovery_code_email_);
    state.account_key_email = account_key_port_.get();
    state.recovery_code_email = recovery_code_port_.get();
    if (recorder_ != nullptr) {
        state.recorder = recorder_.get();
    }

    const QPointer<OnboardingView> self(this);
    ports.choose_file = [self] {
        auto [promise, future] = framework::make_promise<std::vector<std::filesystem::path>>();
        auto shared = std::make_shared<decltype(promise)>(std::move(promise));
        if (self.isNull()) {
            shared->set_value();
            return std::move(future);
        }
        self->choose_file_dialog(shared);
        return std::move(future);
    };
    ports.focus_view = [self] {
        if (!self.isNull()) {
            self->setFocus(Qt::OtherFocusReason);
        }
    };
    ports.changed = [self] {
        if (!self.isNull()) {
            self->refresh();
        }
    };
    controller_ =
        std::make_unique<OnboardingController>(std::move(state), std::move(ports), scheduler, this);

    connect(account_key_email_, &QLineEdit::textChanged, this,
            [this] { controller_->email_event(SpareKeyKind::AccountKey, EmailEvent::Change); });
    connect(recovery_code_email_, &QLineEdit::textChanged, this,
            [this] { controller_->email_event(SpareKeyKind::RecoveryCode, EmailEvent::Change); });
    connect(account_key_email_, &QLineEdit::returnPressed, this,
            [this] { controller_->email_event(SpareKeyKind::AccountKey, EmailEvent::Enter); });
    connect(recovery_code_email_, &QLineEdit::returnPressed, this,
            [this] { controller_->email_event(SpareKeyKind::RecoveryCode, EmailEvent::Enter); });

    // A strip along the window's top that moves the window: it draws nothing, the page lies
    // under it.
    title_bar_ = new QWidget(this);
    title_bar_->setObjectName(QStringLiteral("title-bar"));
    design::mark_overlay(*title_bar_);
    window::start_window_drag(*title_bar_, context_);

    // Presses anywhere count as activity, and modifier keys are followed wherever the focus is.
    qApp->installEventFilter(this);
    // A recording takes every press before any widget sees it, so presses come from the
    // dispatcher's observers, which see each press once; releases come through the filter.
    modifier_presses_ = context_.keys().add_keystroke_observer([this](const QKeyEvent& key) {
        if (!key.isAutoRepeat() && is_modifier_key(key.key()) &&
            inside(QApplication::focusWidget())) {
            controller_->modifier_key(modifier_of(key.key()), true);
        }
    });
    refresh();
}

OnboardingView::~OnboardingView() {
    qApp->removeEventFilter(this);
    modifier_presses_.reset();
    // The controller's tasks and ports point into the view: drop them first, then the recorder
    // they call.
    controller_.reset();
    recorder_.reset();
}

void OnboardingView::choose_file_dialog(std::shared_ptr<void> answer) {
    using Paths = std::vector<std::filesystem::path>;
    auto promise = std::static_pointer_cast<framework::Promise<Paths>>(answer);
    auto* dialog = new QFileDialog(window(), q(i18n::translate("import.choose")));
    dialog->setObjectName(QStringLiteral("import-chooser"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::finished, dialog, [dialog, promise](int result) {
        Paths paths;
        if (result == QDialog::Accepted) {
            for (const QString& file : dialog->selectedFiles()) {
                paths.emplace_back(file.toStdString());
            }
        }
        promise->set_value(std::move(paths));
    });
    dialog->open();
}

bool OnboardingView::inside(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && (widget == this || isAncestorOf(widget));
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && inside(watched)) {
                set_last_activity(context_, context_.scheduler().now());
            }
            break;
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Each event reaches the filter once per receiver it is offered to; take the first.
            if (!key->isAutoRepeat() && is_modifier_key(key->key()) && inside(watched) &&
                watched == QApplication::focusWidget()) {
                controller_->modifier_key(modifier_of(key->key()), false);
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (watched == account_key_email_ || watched == recovery_code_email_) {
                const SpareKeyKind kind = watched == account_key_email_
                                              ? SpareKeyKind::AccountKey
                                              : SpareKeyKind::RecoveryCode;
                controller_->email_event(
                    kind, event->type() == QEvent::FocusIn ? EmailEvent::Focus : EmailEvent::Blur);
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingView::paintEvent(QPaintEvent*) {
    // Cut to the window's rounded outline: its corners stay clear.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(window::window_outline_in(*this), kit(context_.globals(), "background"));
}

void OnboardingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (page_ != nullptr && page_->root != nullptr) {
        page_->root->setGeometry(rect());
    }
    title_bar_->setGeometry(0, 0, width(), title_bar_height);
    title_bar_->raise();
}

void OnboardingView::ensure_envelope_label() {
    Onboarding& state = controller_->state();
    if (state.step != OnboardingStep::RecoveryCode || state.envelope_label) {
        return;
    }
    const std::string svg = envelope_label_svg(i18n::translate("onboarding.recoveryEnvelope"));
    // A failure is kept as a null image, so it is never tried again.
    state.envelope_label = rasterise_ ? rasterise_(svg) : QImage();
}

void OnboardingView::refresh() {
    if (controller_ == nullptr || refreshing_) {
        return;
    }
    refreshing_ = true;
    ensure_envelope_label();
    const PageDrawing drawing = render_page(*controller_);
    const auto* step_drawing = std::get_if<StepPageDrawing>(&drawing);
    // Welcome has no step; a page is kept only while it shows the step drawn now.
    const bool same_page =
        page_ != nullptr &&
        (step_drawing != nullptr ? page_->step == step_drawing->step : !page_->step.has_value());
    if (!same_page) {
        build_page(drawing);
    } else if (step_drawing != nullptr) {
        update_page(*step_drawing);
    }
    refreshing_ = false;
}

void OnboardingView::build_page(const PageDrawing& drawing) {
    // The inputs outlive the pages: take them back before the old page goes. One that is the
    // view's already stays as it is: a new parent, even the same one, restyles the input.
    for (auto* input : {account_key_email_, recovery_code_email_}) {
        if (input->parentWidget() != this) {
            input->hide();
            input->setParent(this);
        }
    }
    // Whether this window's focus is nobody's or the old page's (a focus in another window, the
    // authentication window that opened this one, counts as nobody's): the new page's way on
    // then takes it.
    const QWidget* before = QApplication::focusWidget();
    const bool focus_free =
        before == nullptr || before->window() != window() || before == this ||
        (page_ != nullptr && page_->root != nullptr && page_->root->isAncestorOf(before));
    std::unique_ptr<Page> old = std::move(page_);
    page_ = std::make_unique<Page>();
    if (const auto* welcome = std::get_if<WelcomeDrawing>(&drawing)) {
        page_->root = build_welcome(*welcome);
    } else {
        const auto& step = std::get<StepPageDrawing>(drawing);
        page_->step = step.step;
        page_->drawing = step;
        page_->root = build_step(step);
    }
    page_->root->setParent(this);
    page_->root->setGeometry(rect());
    page_->root->show();
    if (old != nullptr && old->root != nullptr) {
        old->root->hide();
        old->root->deleteLater();
    }
    title_bar_->raise();
    // A keeper step's input takes the focus the controller gave it before the page existed.
    if (page_->keeper) {
        EmailInput* port = page_->keeper->kind == SpareKeyKind::AccountKey
                               ? account_key_port_.get()
                               : recovery_code_port_.get();
        port->focus();
    } else if (focus_free) {
        focus_way_on();
    }
}

void OnboardingView::focus_way_on() {
    // The page's way on holds the focus from the start, its mark shown, so that Enter or Space
    // goes on and a person sees where Tab starts.
    for (const char* id : {"start", "next"}) {
        auto* button = page_->root->findChild<QWidget*>(QString::fromLatin1(id));
        if (button != nullptr && button->isEnabled() && button->isVisibleTo(this)) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const QWidget* focused = window()->focusWidget();
    if (page_ != nullptr && page_->root != nullptr && !page_->keeper &&
        (focused == nullptr || focused == this)) {
        focus_way_on();
    }
}

}  // namespace vorlamen::onboarding
