#include "locked/locked_view.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <map>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "design/elements/small_elements.h"
#include "design/elided_label.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "design/text_style.h"
#include "framework/key_context.h"
#include "framework/key_dispatcher.h"
#include "window/ordered_out.h"
#include "window/press_listeners.h"
#include "window/window_animation.h"

namespace vorlamen::locked {
namespace {

using namespace std::chrono_literals;

constexpr int max_paragraph_width = 430;
constexpr auto dim_duration = 300ms;
constexpr auto frame = 16ms;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QColor kit(framework::AppContext& context, std::string_view key) {
    return design::kit::kit_color(context.globals(), key);
}

QFont masked_font() {
    return design::design_font({QStringLiteral("Rubik"), 30, 400, 28, {}});
}
QFont revealed_font() {
    return design::design_font({QStringLiteral("JetBrains Mono"), 18, 400, 28, {}});
}

void set_text_color(QWidget* widget, const QColor& color) {
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, color);
    colors.setColor(QPalette::Text, color);
    widget->setPalette(colors);
}

// Fades `widget` through an opacity effect that exists only while it is not fully opaque: Qt
// cannot draw an effect inside another (the command window pops this view in through one), and
// warns on every repaint of such a pair.
void set_opacity(QWidget& widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    if (opacity >= 1.0) {
        if (effect != nullptr) {
            widget.setGraphicsEffect(nullptr);
        }
        return;
    }
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

double opacity_of(const QWidget* widget) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect != nullptr ? effect->opacity() : 1.0;
}

// The password's box. The input, its placeholder and the wrong-password overlay are placed by
// hand (they overlap), from the box's width; the box's layout sets that width only after the
// view is built, so they follow every resize.
// The button group: a press between its buttons stays there rather than moving the window.
class ButtonGroup final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

class PasswordBox final : public QWidget {
  public:
    using QWidget::QWidget;

    void set_parts(QWidget* input, QWidget* placeholder, QWidget* overlay) {
        input_ = input;
        placeholder_ = placeholder;
        overlay_ = overlay;
        place();
    }

    void place() {
        if (input_ == nullptr) {
            return;
        }
        input_->setGeometry(0, 0, width(), 28);
        placeholder_->setGeometry(4, 0, std::max(0, width() - 4), 28);
        // Its text 2 px above the box's middle, where the input draws its own; the margin
        // does it inside the box, which clips whatever lies outside.
        overlay_->setGeometry(0, 0, width(), 28);
        overlay_->setContentsMargins(0, 0, 0, 4);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }

  private:
    QWidget* input_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* overlay_ = nullptr;
};

}  // namespace

WrappedLines measure_wrapped_lines(const QString& text, double width) {
    const QFont font = design::design_font({QStringLiteral("Rubik"), 14, 400, 20, {}});
    WrappedLines out;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        int lines = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        if (lines == 0 && !paragraph.isEmpty()) {
            return {};
        }
        out.lines += std::max(lines, 1);
    }
    out.shaped = true;
    return out;
}

int balanced_paragraph_width(const QString& text) {
    static std::map<QString, int> cache;
    if (const auto found = cache.find(text); found != cache.end()) {
        return found->second;
    }
    const int width = balanced_width(max_paragraph_width, [&text](int w) -> std::optional<int> {
        const WrappedLines measured = measure_wrapped_lines(text, w);
        return measured.shaped ? std::optional<int>(measured.lines) : std::nullopt;
    });
    cache.emplace(text, width);
    return width;
}

design::kit::Button* lock_icon_button(framework::AppContext& context, const QString& id,
                                      std::string_view icon, bool active, QWidget* parent) {
    auto* button = new design::kit::Button(parent);
    button->setObjectName(id);
    button->setFixedSize(36, 36);
    button->set_radius(12);
    const QColor muted = kit(context, "muted.background");
    const QColor rest = active ? muted : QColor(Qt::transparent);
    const design::kit::ButtonColors colors{rest, muted, muted, kit(context, "foreground"),
                                           QColor(Qt::transparent)};
    button->set_colors(colors, colors);
    const auto& palette = design::palette::palette(context.globals());
    const bool bright = active && icon == "icons/eye-off.svg";
    const QColor tint = bright ? kit(context, "foreground") : palette.subtle_foreground;
    auto* view = new design::IconView(icon, 20, tint, design::IconView::Look::Tinted, button);
    view->setObjectName(QString::fromUtf8(icon.data(), static_cast<qsizetype>(icon.size())));
    button->row()->setContentsMargins(8, 8, 8, 8);
    button->row()->addWidget(view);
    return button;
}

HelpPanel::HelpPanel(framework::AppContext& context, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("help-panel"));
    const auto& palette = design::palette::palette(context.globals());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(64, 20, 64, 24);
    layout->setSpacing(16);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* title = new QLabel(qt(i18n::translate("locked.forgotTitle")), this);
    title->setObjectName(QStringLiteral("help-title"));
    title->setFont(design::design_font({QStringLiteral("Rubik"), 16, 500, 24, {}}));
    set_text_color(title, kit(context, "foreground"));
    const QString description = qt(i18n::translate("locked.forgotDescription"));
    paragraph_ = new QLabel(description, this);
    paragraph_->setObjectName(QStringLiteral("help-paragraph"));
    paragraph_->setWordWrap(true);
    paragraph_->setFont(design::design_font({QStringLiteral("Rubik"), 14, 400, 20, {}}));
    paragraph_->setFixedWidth(balanced_paragraph_width(description));
    set_text_color(paragraph_, kit(context, "muted.foreground"));
    texts->addWidget(title);
    texts->addWidget(paragraph_);
    layout->addLayout(texts);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    recover_ = settings::accent_button(context.globals(), QStringLiteral("recover"),
                                       qt(i18n::translate("locked.recover")));
    remembered_ = new design::kit::Button(this);
    remembered_->setObjectName(QStringLiteral("remembered"));
    remembered_->setFixedHeight(36);
    remembered_->set_radius(12);
    const QColor muted = kit(context, "muted.background");
    const design::kit::ButtonColors colors{QColor(Qt::transparent), muted, muted,
                                           palette.subtle_foreground, QColor(Qt::transparent)};
    remembered_->set_colors(colors, colors);
    auto* label = new QLabel(qt(i18n::translate("locked.remembered")), remembered_);
    label->setFont(design::design_font({QStringLiteral("Rubik"), 14, 500, 20, {}}));
    set_text_color(label, palette.subtle_foreground);
    remembered_->row()->setContentsMargins(14, 0, 14, 0);
    remembered_->row()->addWidget(label);
    buttons->addWidget(recover_);
    buttons->addWidget(remembered_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    border_ = new QWidget(this);
    border_->setObjectName(QStringLiteral("help-border"));
    border_->setFixedHeight(1);
    border_->setAutoFillBackground(true);
    QPalette border = border_->palette();
    border.setColor(QPalette::Window, kit(context, "border"));
    border_->setPalette(border);
    border_->setGeometry(0, 0, width(), 1);
}

void HelpPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The top border spans the panel, and no further.
    border_->setGeometry(0, 0, width(), 1);
}

LockedView::LockedView(framework::AppContext& context, QWidget& window, Unlocker& unlocker,
                       LockedSession& session, OpenRecovery open_recovery)
    : context_(context), window_(window) {
    setObjectName(QStringLiteral("locked"));
    framework::set_key_context(this, "Locked");
    const auto& palette = design::palette::palette(context.globals());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("locked-bar"));
    bar->setFixedHeight(static_cast<int>(bar_height));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 18, 0);
    row->setSpacing(16);
    auto* key = new design::IconView("brand/key.svg", 24, palette.key_mark,
                                     design::IconView::Look::Tinted, bar);
    key->setObjectName(QStringLiteral("key-mark"));
    key->setFixedSize(24, 20);
    row->addWidget(key);

    auto* box = new PasswordBox(bar);
    field_ = box;
    field_->setObjectName(QStringLiteral("field"));
    field_->setFixedHeight(28);
    field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    input_ = new QLineEdit(field_);
    input_->setObjectName(QStringLiteral("password"));
    input_->setFrame(false);
    input_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The same bullet as the wrong-password overlay, so the two cover each other exactly.
    input_->setStyleSheet(
        QStringLiteral("background: transparent; lineedit-password-character: 8226;"));
    set_text_color(input_, kit(context, "foreground"));
    // Over the input while it is empty; a message too long for the box ends in "…".
    placeholder_ = new design::ElidedLabel(QString(), field_);
    placeholder_->setObjectName(QStringLiteral("placeholder"));
    placeholder_->setFont(design::design_font({QStringLiteral("Rubik"), 20, 400, 28, {}}));
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    design::mark_overlay(*placeholder_);
    overlay_ = new QLabel(field_);
    overlay_->setObjectName(QStringLiteral("wrong-overlay"));
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // It covers the invisible input and mirrors it: the 30 px bullets overrun the 28 px line
    // as the input's own do, and a password wider than the box runs past it as in the input.
    design::mark_overlay(*overlay_);
    design::mark_elided(*overlay_);
    set_text_color(overlay_, palette.error);
    box->set_parts(input_, placeholder_, overlay_);
    row->addWidget(field_, 1);

    buttons_ = new ButtonGroup(bar);
    buttons_->setObjectName(QStringLiteral("locked-buttons"));
    auto* group = new QHBoxLayout(buttons_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(4);
    row->addWidget(buttons_);
    root->addWidget(bar);
    // Presses the field and the buttons take never reach the bar.
    window::start_window_drag(*bar, context);

    help_ = new HelpPanel(context, this);
    help_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    help_->hide();
    root->addWidget(help_);
    root->addStretch(1);

    controller_ = std::make_unique<LockedController>(*this, unlocker, session, context.scheduler(),
                                                     i18n::translate("locked.fingerprintReason"),
                                                     std::move(open_recovery));

    // Enter reaches the controller with or without Ctrl; only edits by the person count.
    connect(input_, &QLineEdit::returnPressed, this,
            [this] { controller_->on_password_entered(); });
    connect(input_, &QLineEdit::textEdited, this, [this] { controller_->on_password_edited(); });
    connect(help_->recover(), &QAbstractButton::clicked, this,
            [this] { controller_->open_recovery(); });
    connect(help_->remembered(), &QAbstractButton::clicked, this,
            [this] { controller_->close_help(); });
    context.keys().on_action<locked::CloseHelp>(this, [this](const locked::CloseHelp&) {
        if (controller_->on_close_help()) {
            return framework::Handling::Handled;
        }
        // The key's binding here is the deepest, so the dispatcher tries no other: Escape goes
        // on to do what it does in the command window.
        return context_.keys().dispatch(command_window::Dismiss{}, this)
                   ? framework::Handling::Handled
                   : framework::Handling::Declined;
    });
    context.keys().on_action<command_window::Confirm>(
        this, [](const command_window::Confirm&) { return framework::Handling::Declined; });
    // Decided on the focus window, not on deactivation alone, and once per change.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) {
        const bool active = window_active();
        if (active != was_active_) {
            was_active_ = active;
            controller_->on_command_window_active(active);
        }
    });
    was_active_ = window_active();
    redraw();
    input_->setFocus();
}

LockedView::~LockedView() {
    input_->clear();
}

bool LockedView::help_shown() const {
    const HelpState help = controller_->record().help_state;
    return help == HelpState::Opening || help == HelpState::Open;
}

double LockedView::field_opacity() const {
    return opacity_of(field_);
}
double LockedView::input_opacity() const {
    return opacity_of(input_);
}
double LockedView::help_opacity() const {
    return opacity_of(help_);
}

void LockedView::focus_input() {
    input_->setFocus(Qt::OtherFocusReason);
}
void LockedView::select_all_input() {
    // The same selection and caret as selectAll(), which lays the whole text out again first.
    input_->setSelection(0, static_cast<int>(input_->text().size()));
}
void LockedView::clear_input() {
    input_->clear();
}

vault::SecretString LockedView::input_text() const {
    // Through a buffer of our own that is wiped; the line edit keeps its own copy.
    QByteArray utf8 = input_->text().toUtf8();
    vault::SecretString out(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    std::fill(utf8.begin(), utf8.end(), '\0');
    return out;
}

bool LockedView::input_empty() const {
    return input_->text().isEmpty();
}

void LockedView::set_masked(bool masked) {
    input_->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    input_->setFont(masked ? masked_font() : revealed_font());
    overlay_->setFont(masked ? masked_font() : revealed_font());
}

bool LockedView::window_active() const {
    return window_.isActiveWindow();
}

FocusWindow LockedView::focus_window() const {
    return QGuiApplication::focusWindow() != nullptr ? FocusWindow::Ours : FocusWindow::Other;
}

void LockedView::bring_forward() {
    (void)window::restore_ordered_out(window_, context_);
    if (!window_.isVisible()) {
        window_.show();
    }
    window_.raise();
    window_.activateWindow();
}

std::optional<framework::ForegroundTask> LockedView::animate_window(
    double width, double height, std::chrono::milliseconds duration) {
    // A shrinking window's panel has faded out; shown, it would hold the window open.
    shrinking_ = height <= bar_height;
    if (shrinking_) {
        help_->hide();
    }
    return window::animate_window(window_, context_, width, height, duration);
}

void LockedView::build_buttons() {
    QLayout* group = buttons_->layout();
    // A button may be the one whose click is being handled: it goes after the event.
    while (QLayoutItem* item = group->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setObjectName(QString());
            old->deleteLater();
        }
        delete item;
    }
    const Locked& r = controller_->record();
    auto* reveal =
        lock_icon_button(context_, QStringLiteral("show-password"),
                         r.revealed ? "icons/eye-off.svg" : "icons/eye.svg", r.revealed, buttons_);
    reveal->setToolTip(qt(i18n::translate(r.revealed ? i18n::TextKey("setup.hidePassword")
                                                     : i18n::TextKey("setup.showPassword"))));
    reveal->setFocusPolicy(Qt::NoFocus);
    connect(reveal, &QAbstractButton::clicked, this, [this] { controller_->toggle_reveal(); });
    group->addWidget(reveal);
    reveal->show();
    if (r.hello_offered) {
        auto* hello = lock_icon_button(context_, QStringLiteral("fingerprint"),
                                       "icons/fingerprint-pattern.svg", false, buttons_);
        hello->setFocusPolicy(Qt::NoFocus);
        connect(hello, &QAbstractButton::clicked, this,
                [this] { controller_->request_hello_unlock(); });
        group->addWidget(hello);
        hello->show();
    }
    auto* help = lock_icon_button(context_, QStringLiteral("help"),
                                  "icons/circle-question-mark.svg", help_shown(), buttons_);
    help->setFocusPolicy(Qt::NoFocus);
    connect(help, &QAbstractButton::clicked, this, [this] { controller_->toggle_help(); });
    group->addWidget(help);
    help->show();
}

void LockedView::redraw() {
    const Locked& r = controller_->record();
    const bool empty = input_->text().isEmpty();

    placeholder_->setVisible(empty);
    const auto& palette = design::palette::palette(context_.globals());
    if (r.state.is(PasswordState::Kind::Failed) && r.state.message) {
        placeholder_->setText(qt(*r.state.message));
        set_text_color(placeholder_, palette.error);
    } else {
        placeholder_->setText(qt(i18n::translate("locked.placeholder")));
        set_text_color(placeholder_, kit(context_, "muted.foreground"));
    }

    const bool wrong = r.state.is(PasswordState::Kind::Wrong);
    overlay_->setVisible(wrong);
    if (wrong) {
        const QString text = input_->text();
        overlay_->setText(r.revealed ? text
                                     : QString::fromStdString(bullets_for(std::u16string_view(
                                           reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())))));
    } else {
        overlay_->clear();
    }
    // Invisible in Wrong, keeping the focus, the caret and the text, under the overlay.
    set_opacity(*input_, wrong ? 0.0 : 1.0);

    const bool dimming = !empty && (r.state.is(PasswordState::Kind::Checking) ||
                                    r.hello_state == HelloState::Asking);
    if (dimming) {
        if (!dimming_ || r.check_generation != drawn_check_) {
            drawn_check_ = r.check_generation;
            start_dimming();
        }
    } else {
        dim_task_.cancel();
        set_opacity(*field_, 1.0);
    }
    dimming_ = dimming;

    if (drawn_revealed_ != r.revealed || drawn_offered_ != r.hello_offered ||
        drawn_help_state_ != r.help_state) {
        drawn_revealed_ = r.revealed;
        drawn_offered_ = r.hello_offered;
        build_buttons();
    }

    const bool panel =
        r.help_state == HelpState::Open || (r.help_state == HelpState::Closing && !shrinking_);
    help_->setVisible(panel);
    if (panel && (drawn_help_ != r.help_generation || drawn_help_state_ != r.help_state)) {
        start_help_fade();
    }
    drawn_help_ = r.help_generation;
    drawn_help_state_ = r.help_state;
    update();
}

void LockedView::start_dimming() {
    dim_start_ = context_.scheduler().now();
    set_opacity(*field_, 1.0);
    dim_task_ = context_.scheduler().every(frame, this, [this] {
        const auto elapsed = context_.scheduler().now() - dim_start_;
        const double t = std::chrono::duration<double>(elapsed) / dim_duration;
        set_opacity(*field_, checking_opacity(std::min(t, 1.0)));
        if (t >= 1.0) {
            dim_task_.cancel();
        }
    });
}

void LockedView::start_help_fade() {
    const bool opening = controller_->record().help_state == HelpState::Open;
    const auto duration = opening ? 120ms : help_fade_out;
    fade_start_ = context_.scheduler().now();
    set_opacity(*help_, opening ? 0.0 : 1.0);
    fade_task_ = context_.scheduler().every(frame, this, [this, opening, duration] {
        const auto elapsed = context_.scheduler().now() - fade_start_;
        const double t = std::min(
            1.0, std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(duration));
        set_opacity(*help_, opening ? t : 1.0 - t);
        if (t >= 1.0) {
            fade_task_.cancel();
        }
    });
}

}  // namespace vorlamen::locked
