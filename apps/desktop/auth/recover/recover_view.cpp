/*
 * Builds the widgets of the recovery screen and ties them to a `Recover` controller. Typing, focus
 * changes and clicks go to the controller as events; it answers through hooks, and `refresh` then
 * asks it for a fresh `RecoverDrawing` and copies that into the widgets of the step drawn. The
 * steps are pages of one stack under a shared header and above a shared submit button, and
 * `show_step` picks the page. Construction order matters: the widgets come first, then the ports
 * that wrap the inputs, then the controller, then the signals, and last `open`, which can already
 * focus and draw.
 */
#include "auth/recover/recover_view.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QVBoxLayout>

#include <array>
#include <limits>
#include <optional>
#include <utility>

#include "account/accounts.h"
#include "auth/qt_auth_input.h"
#include "auth/shown_page_stack.h"
#include "auth/step_header.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/code_field.h"
#include "design/field.h"
#include "design/forms/form_parts.h"
#include "design/forms/strength_meter.h"
#include "design/icon_pixmap.h"
#include "design/kit/button.h"
#include "design/kit/text_input.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/progress_bar.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "session/sync/sync_state.h"

namespace vorlamen::auth::recover {
namespace {

using design::TextLabel;
using design::TrackedText;

// Distances are written as `rem * 3 / 2`, multiplying first, because this is integer arithmetic:
// 16 * 3 / 2 gives 24 px, while `3 / 2 * rem` would give 16.
constexpr int rem = 16;
// The number of boxes in the code field. It has to agree with the controller, which accepts a code
// of six digits.
constexpr std::size_t code_length = 6;
// Needed both when the label is built and at each redraw, since `show_tracked` takes the tracking
// of a replacement label from its caller and not from the old label.
constexpr double remaining_tracking = 0.06;

// The length is passed along, so the view need not end in a zero byte.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives the text in the language current at the call. Nothing follows a later change of language
// by itself, so widgets filled through this have to be filled again.
QString tr_key(i18n::TextKey key) {
    return qt(i18n::translate(key));
}

// Earliest and latest instants Qt's calendar asks about: years 0001 to 9999.
constexpr std::int64_t first_zone_instant = -62'135'596'800'000;
// Both ends are inclusive: this is the last millisecond of the year 9999, and the next one would
// fall in the year 10000.
constexpr std::int64_t last_zone_instant = 253'402'300'799'999;

// Puts `next` where `old` sits in its parent's layout and deletes `old`.
void replace_in_layout(QWidget* old, QWidget* next) {
    // The search is recursive because a widget may sit in a nested row, as the label of the
    // remaining time does inside its card. `replaceWidget` hands back the layout item of `old`,
    // which then belongs to the caller, hence the `delete`; a null result is harmless there.
    QWidget* parent = old->parentWidget();
    if (parent != nullptr && parent->layout() != nullptr) {
        delete parent->layout()->replaceWidget(old, next, Qt::FindChildrenRecursively);
    }
    // Deleted at once and not through the event loop, so a pointer the caller still holds to `old`
    // is dangling on return and must be overwritten.
    delete old;
}

// A tracked text shown as `label` in `color`: the same widget when only the colour changes,
// a new one in its place when the text does.
void show_tracked(TrackedText*& text, const QString& label, const QColor& color, double tracking,
                  std::optional<double> wrap = std::nullopt) {
    // With the same text the widget stays, so the redraws during typing and on each tick of the
    // wait do not rebuild headings.
    if (text->text() == label) {
        if (text->style().color != color) {
            text->set_color(color);
        }
        return;
    }
    // A copy, taken while the old widget still exists; the size, weight and family chosen when the
    // first label was built are carried through each replacement this way.
    design::TextStyle style = text->style();
    style.color = color;
    auto* next = new TrackedText(label, style, tracking, wrap);
    // `isHidden` tells whether the label itself was hidden. `isVisible` would also be false when
    // just its page is not on screen, and the new label would then stay hidden after the page
    // appears.
    const bool shown = !text->isHidden();
    replace_in_layout(text, next);
    // At once, not on the layout's next turn.
    next->setVisible(shown);
    // `text` is a reference to the caller's pointer, so the field in `HeadingParts` or `Widgets`
    // now names the new widget.
    text = next;
}

// Comparing first spares the label a new text, and the layout work that may follow, on redraws
// that change nothing here.
void show_label(TextLabel* label, const QString& text) {
    if (label->text() != text) {
        label->set_text(text);
    }
}

// A line as drawn, or hidden.
void show_line(TextLine* line, const std::optional<DrawnLine>& drawn) {
    // Without a line the text is `nullopt`, and the `drawn &&` test keeps the empty optional from
    // being read for its kind.
    line->show_text(drawn ? std::optional<QString>(qt(drawn->text)) : std::nullopt,
                    drawn && drawn->error ? LineKind::Error : LineKind::Muted);
}

// A heading built by `view_heading`: its title and its description.
struct HeadingParts {
    QWidget* box = nullptr;
    // Changes over time: `show_tracked` puts a new widget here when the title's text changes,
    // while the box and the description stay the same.
    TrackedText* title = nullptr;
    TextLabel* description = nullptr;
};

// The two texts are found by type among the children, so this depends on `view_heading` creating
// both a `TrackedText` and a `TextLabel`, even for an empty description. `findChild` gives null
// for a missing one, and `show_heading` uses both pointers unchecked.
HeadingParts make_heading(framework::AppContext& context) {
    HeadingParts parts;
    parts.box = design::view_heading(context, QStringLiteral(" "), QString());
    parts.title = parts.box->findChild<TrackedText*>();
    parts.description = parts.box->findChild<TextLabel*>();
    return parts;
}

// Takes `parts` by reference because the title pointer may be replaced. The colour is looked up
// again at each call, so a title kept with the same text still follows a change of theme at the
// next redraw.
void show_heading(framework::AppContext& context, HeadingParts& parts, const std::string& title,
                  const std::string& description) {
    show_tracked(parts.title, qt(title), design::kit::kit_color(context.globals(), "foreground"),
                 design::design_tracking, design::view_heading_wrap_px);
    show_label(parts.description, qt(description));
}

// The waiting step's card: a 1 px "border" line, radius 12.
class WaitCard final : public QWidget {
  public:
    // Keeps a reference, so the globals must outlive the card.
    explicit WaitCard(const framework::AppGlobals& globals) : globals_(globals) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A 1 px pen is centred on its path, so the path is pulled in by half a pixel. For a card
        // 200 px wide it runs from 0.5 to 199.5, and the line fills exactly the pixel columns 0
        // and 199 instead of being cut at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // Read at each paint, so a change of theme needs no more than a repaint. No brush is set,
        // which leaves the inside of the card unfilled.
        painter.setPen(QPen(design::kit::kit_color(globals_, "border"), 1));
        painter.drawPath(path);
    }

  private:
    const framework::AppGlobals& globals_;
};

// Work that cannot start without the account service fails as `Internal`.
template <class Result>
framework::Future<Result> failed_future() {
    // The promise is fulfilled before the future is handed out, so the controller gets this
    // failure through the same result handlers as an answer from the service. The `std::move` on
    // return is needed because a structured binding is not moved from implicitly.
    auto [promise, future] = framework::make_promise<Result>();
    promise.set_value(Result(std::unexpected(sync::AccountErrorKind::Internal{})));
    return std::move(future);
}

// Gives the controller callable runners in both cases, so it needs no check for a missing service.
// The choice is made once, when the screen is built: a service that appears later is not picked up
// by this screen. The runners keep a reference to `clock`, which has to outlive them.
RecoverRunners runners_for(const framework::AppGlobals& globals, const platform::Clock& clock) {
    if (std::shared_ptr<sync::AccountService> service = account_service(globals)) {
        return run_recovery_on(std::move(service), clock);
    }
    RecoverRunners runners;
    runners.request_code = [](std::string, bool) { return failed_future<CodeResult>(); };
    runners.start = [](std::string, vault::SecretString, vault::SecretBytes) {
        return failed_future<StartResult>();
    };
    runners.finish = [](vault::SecretString, vault::SecretBytes, bool) {
        return failed_future<FinishResult>();
    };
    return runners;
}

}  // namespace

// The zone is asked for at each call and not stored. The offset belongs to the given instant and
// not to the present, so a wait that ends after a daylight saving change is shown with the offset
// valid then. A zone three hours west of UTC gives -10800; an invalid zone reads as UTC, like an
// empty hook.
UtcOffset system_utc_offset() {
    return [](std::int64_t unix_ms) -> std::int32_t {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        if (!zone.isValid()) {
            return 0;
        }
        // Instants outside the range get the offset of its nearest end: the largest 64-bit value,
        // for example, is treated as the last millisecond of 9999.
        const std::int64_t instant = std::clamp(unix_ms, first_zone_instant, last_zone_instant);
        return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(instant, QTimeZone::utc()));
    };
}

// The controller's port to one input of the view: the view first shows the step the
// controller is in, so that a focus request reaches a visible widget.
class RecoverView::ViewInput final : public AuthInput {
  public:
    ViewInput(std::unique_ptr<AuthInput> inner, RecoverView& view)
        : inner_(std::move(inner)), view_(view) {}

    [[nodiscard]] std::string text() const override { return inner_->text(); }
    [[nodiscard]] vault::SecretString secret_text() const override { return inner_->secret_text(); }
    void set_text(std::string_view text) override { inner_->set_text(text); }
    void clear() override { inner_->clear(); }
    void focus() override {
        // Reads `controller_`, which is assigned after the ports are built, so a port must not be
        // focused before the controller has been constructed. The controller can focus an input
        // before it asks for a redraw; the later `refresh` then finds the page already shown.
        view_.show_step(view_.controller_->step);
        inner_->focus();
    }
    void select_all() override { inner_->select_all(); }

  private:
    std::unique_ptr<AuthInput> inner_;
    RecoverView& view_;
};

// The raw pointers are not owned here: the widgets belong to their Qt parents and the spacers to
// the layout. The code field is given the address of `code_state`, so this object must not move,
// which holds while it lives behind a `unique_ptr`.
struct RecoverView::Widgets {
    explicit Widgets(framework::AppContext& context) : meter(context) {}

    design::kit::TextInput* email = nullptr;
    design::kit::TextInput* recovery_code = nullptr;
    design::kit::TextInput* password = nullptr;
    design::kit::TextInput* confirmation = nullptr;
    // The state of the code input, shared by the field that draws it and by the `CodeInput` port
    // the controller reads. Its reports carry changes to the controller.
    design::CodeState code_state{code_length};
    design::CodeFieldView* code = nullptr;

    StepHeader* header = nullptr;
    QStackedLayout* pages = nullptr;
    std::array<QWidget*, 4> page{};         // by `RecoverStep`
    std::array<HeadingParts, 4> heading{};  // by `RecoverStep`
    // Null for the e-mail and waiting steps, which have no such line; `refresh` tests for that.
    std::array<TextLine*, 4> form_error{};  // `Codes` and `NewPassword`
    // This column and the next are kept because `show_step` moves the recovery code's field
    // between them.
    QVBoxLayout* codes_fields = nullptr;
    QVBoxLayout* new_password_fields = nullptr;

    std::optional<LabelledField> email_field;
    TextLine* code_line = nullptr;
    std::optional<LabelledField> recovery_code_field;
    std::optional<LabelledField> password_field;
    std::optional<LabelledField> confirmation_field;
    StrengthMeter meter;

    TrackedText* remaining = nullptr;
    TextLabel* date = nullptr;
    TextLabel* time_left = nullptr;
    design::ProgressBarView* progress = nullptr;
    TextLabel* notice = nullptr;
    design::kit::Button* give_up = nullptr;

    // A spacer cannot be hidden, so `show_step` sets these two to zero height while the header and
    // the submit button are away.
    QSpacerItem* header_gap = nullptr;
    QSpacerItem* submit_gap = nullptr;
    design::kit::Button* submit = nullptr;
    // Empty until the first `show_step`, so that the first call does its full work even when the
    // step is `Email`, the enum's zero value.
    std::optional<RecoverStep> shown;
};

RecoverView::RecoverView(ScreenSetup setup, QWidget* parent)
    : RecoverView(std::move(setup), system_utc_offset(), parent) {}

RecoverView::RecoverView(ScreenSetup setup, UtcOffset utc_offset, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)) {
    framework::AppContext& context = setup_.context;
    widgets_ = std::make_unique<Widgets>(context);
    // Must come before the ports, which dereference the widget pointers that `build` fills in.
    build();
    Widgets& w = *widgets_;
    email_ = std::make_unique<ViewInput>(std::make_unique<LineEditInput>(*w.email), *this);
    code_ = std::make_unique<ViewInput>(std::make_unique<CodeInput>(w.code_state, *w.code), *this);
    recovery_code_ =
        std::make_unique<ViewInput>(std::make_unique<LineEditInput>(*w.recovery_code), *this);
    password_ = std::make_unique<ViewInput>(std::make_unique<LineEditInput>(*w.password), *this);
    confirmation_ =
        std::make_unique<ViewInput>(std::make_unique<LineEditInput>(*w.confirmation), *this);

    RecoverHooks hooks;
    // Stands for focusing the screen itself: the focus lands on the submit button, which the three
    // steps with a form share.
    hooks.focus_view = [this] {
        show_step(controller_->step);
        widgets_->submit->setFocus(Qt::OtherFocusReason);
        // `open` runs inside the constructor, before the view can be visible, so the wish is
        // remembered and `showEvent` repeats it.
        if (!isVisible()) {
            first_focus_ = widgets_->submit;
        }
    };
    hooks.changed = [this] { refresh(); };
    // An event other than `Recovered` is reported as going back. That is right for the two values
    // `RecoverEvent` has; a third one would need its own branch here.
    hooks.emit_event = [this](RecoverEvent event) {
        if (setup_.report) {
            setup_.report(ScreenEvent{event == RecoverEvent::Recovered
                                          ? ScreenEvent::Kind::Recovered
                                          : ScreenEvent::Kind::RecoveryBack,
                                      {}});
        }
    };
    // `context` is itself a reference, so the capture refers to the application's context and not
    // to a local variable of this constructor; it stays usable after the constructor returns.
    hooks.start_syncing = [&context](vault::VaultStore store) {
        syncing::start_syncing(context, std::move(store));
    };
    hooks.utc_offset = std::move(utc_offset);
    // Without an account service the screen still opens: the path is empty and `runners_for`
    // supplies runners that fail.
    std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    std::filesystem::path vault_path = service ? service->vault_path() : std::filesystem::path();
    // The controller keeps references to the five ports, so they have to exist before it and
    // outlive it. Passing `this` as the owner ties its foreground tasks and its tick to the view.
    controller_ = std::make_unique<Recover>(
        RecoverInputs{*email_, *code_, *recovery_code_, *password_, *confirmation_},
        runners_for(context.globals(), setup_.clock), std::move(hooks), context.scheduler(),
        setup_.clock, std::move(vault_path), this);

    // Set after the controller exists, since both reports dereference `controller_`.
    w.code_state.set_reports({
        .changed = [this] { controller_->handle_code_input(CodeInputEvent::Changed); },
        .completed = [this] { controller_->handle_code_input(CodeInputEvent::Completed); },
    });
    const std::array<std::pair<QLineEdit*, RecoverTextInput>, 4> inputs = {{
        {w.email, RecoverTextInput::Email},
        {w.recovery_code, RecoverTextInput::RecoveryCode},
        {w.password, RecoverTextInput::Password},
        {w.confirmation, RecoverTextInput::Confirmation},
    }};
    for (const auto& [edit, which] : inputs) {
        // `textEdited` is sent for the user's edits and, unlike `textChanged`, not for `setText`,
        // so a text put in by the program does not come back to the controller as typing. `which`
        // is copied into the lambda because the loop's binding is gone when the signal arrives.
        connect(edit, &QLineEdit::textEdited, this,
                [this, which = which] { controller_->handle_input(which, InputEvent::Change); });
        connect(edit, &QLineEdit::returnPressed, this,
                [this, which = which] { controller_->handle_input(which, InputEvent::Enter); });
        // `QLineEdit` has no signal for gaining the focus, so focus changes are caught in
        // `eventFilter`.
        edit->installEventFilter(this);
    }
    w.header->set_on_back([this] { controller_->back(); });
    connect(w.submit, &QAbstractButton::clicked, this, [this] { controller_->submit(); });
    connect(w.give_up, &QAbstractButton::clicked, this,
            [this] { controller_->give_up_recovery(); });

    // Has to be last: it enters the first step, which may focus an input, start the tick and call
    // the hooks, and these use the widgets, the ports and the controller.
    controller_->open(setup_.email, setup_.email_from_account, setup_.pending);
}

RecoverView::~RecoverView() {
    // The inputs' reports reach the controller; they go before it does.
    widgets_->code_state.set_reports({});
    for (QLineEdit* edit :
         {widgets_->email, widgets_->recovery_code, widgets_->password, widgets_->confirmation}) {
        edit->removeEventFilter(this);
        // Drops the connections from this input to the view. Qt deletes child widgets in the base
        // class's destructor, after the members of this class are gone, so a signal sent during
        // that time would otherwise call a destroyed controller.
        edit->disconnect(this);
    }
}

// Lays out the frame from top to bottom (header, gap, page stack, gap, submit button), then the
// inputs, then a page for each step. Texts that depend on the state start blank or as a single
// space and are filled by `refresh`.
void RecoverView::build() {
    framework::AppContext& context = setup_.context;
    const framework::AppGlobals& globals = context.globals();
    const design::palette::Palette& colors = design::palette::palette(globals);
    Widgets& w = *widgets_;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    w.header = new StepHeader(context);
    column->addWidget(w.header);
    w.header_gap = new QSpacerItem(0, 2 * rem, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(w.header_gap);
    auto* stack = new QWidget;
    w.pages = new ShownPageStack(stack);
    column->addWidget(stack);
    w.submit_gap = new QSpacerItem(0, rem * 3 / 2, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(w.submit_gap);
    w.submit = design::main_button(context, QStringLiteral("submit"), QStringLiteral(" "), false);
    column->addWidget(w.submit);
    // Takes up the spare height, so the content stays at the top although the pages differ in
    // height.
    column->addStretch(1);

    // The inputs, each made once for the screen's lifetime.
    w.email = new design::kit::TextInput;
    // `refresh` does not touch this placeholder, so `changeEvent` sets it again when the language
    // changes. The recovery code's placeholder below is the same in all languages and needs no
    // such step.
    w.email->setPlaceholderText(tr_key("signUp.emailPlaceholder"));
    w.recovery_code = new design::kit::TextInput;
    w.recovery_code->setPlaceholderText(QStringLiteral("R1-XXXXXX-XXXXX-…"));
    w.password = new design::kit::TextInput;
    w.confirmation = new design::kit::TextInput;
    w.code = new design::CodeFieldView(context, {&w.code_state, false});
    w.code->setObjectName(QStringLiteral("code"));

    // Makes the page of a step with its heading and returns the column for the caller to go on
    // filling. The page is stored under the step's number and later found by pointer, so the order
    // in which pages join the stack does not matter.
    const auto body_page = [&](RecoverStep step) {
        auto* page = new QWidget;
        auto* body = new QVBoxLayout(page);
        body->setContentsMargins(0, 0, 0, 0);
        body->setSpacing(rem * 3 / 2);
        const auto index = static_cast<std::size_t>(step);
        w.heading[index] = make_heading(context);
        body->addWidget(w.heading[index].box);
        w.page[index] = page;
        w.pages->addWidget(page);
        return body;
    };
    // A nested column, so that fields stand 14 px apart while the heading keeps the page's 24 px
    // distance from them.
    const auto fields_column = [](QVBoxLayout* body) {
        auto* fields = new QVBoxLayout;
        fields->setContentsMargins(0, 0, 0, 0);
        fields->setSpacing(14);
        body->addLayout(fields);
        return fields;
    };

    // Email.
    {
        QVBoxLayout* body = body_page(RecoverStep::Email);
        // Whether the e-mail is locked is settled here for the screen's lifetime, from where the
        // address came from; `refresh` updates just the label, the invalid mark and the line.
        w.email_field.emplace(context, tr_key("account.email"),
                              design::field::Field{.input = w.email,
                                                   .trailing = nullptr,
                                                   .id = QStringLiteral("email"),
                                                   .invalid = false,
                                                   .disabled = setup_.email_from_account,
                                                   .masked = false},
                              true);
        body->addWidget(w.email_field->widget());
    }
    // Codes: the code block, the recovery code (shared with NewPassword), the form's error.
    {
        QVBoxLayout* body = body_page(RecoverStep::Codes);
        w.codes_fields = fields_column(body);
        auto* code_block = new QVBoxLayout;
        code_block->setContentsMargins(0, 0, 0, 0);
        code_block->setSpacing(rem * 3 / 4);
        code_block->addWidget(w.code);
        w.code_line = new TextLine(context);
        code_block->addWidget(w.code_line);
        // This block is item 0 of the column. `show_step` counts on that when it puts the recovery
        // code's field back at position 1, between the code and the form's error.
        w.codes_fields->addLayout(code_block);
        w.recovery_code_field.emplace(context, tr_key("recovery.recoveryCode"),
                                      design::field::Field{.input = w.recovery_code,
                                                           .trailing = nullptr,
                                                           .id = QStringLiteral("recovery-code"),
                                                           .invalid = false,
                                                           .disabled = false,
                                                           .masked = false},
                                      true);
        w.codes_fields->addWidget(w.recovery_code_field->widget());
        w.form_error[static_cast<std::size_t>(RecoverStep::Codes)] = new TextLine(context);
        w.codes_fields->addWidget(w.form_error[static_cast<std::size_t>(RecoverStep::Codes)]);
    }
    // Waiting.
    {
        // Built by hand with the same frame as `body_page`, but with a card, a notice and its own
        // button in place of a column of fields.
        auto* page = new QWidget;
        auto* body = new QVBoxLayout(page);
        body->setContentsMargins(0, 0, 0, 0);
        body->setSpacing(rem * 3 / 2);
        const auto index = static_cast<std::size_t>(RecoverStep::Waiting);
        w.heading[index] = make_heading(context);
        body->addWidget(w.heading[index].box);
        w.page[index] = page;
        w.pages->addWidget(page);

        auto* middle = new QVBoxLayout;
        middle->setContentsMargins(0, 0, 0, 0);
        middle->setSpacing(rem * 3 / 4);
        body->addLayout(middle);
        auto* card = new WaitCard(globals);
        auto* card_column = new QVBoxLayout(card);
        card_column->setContentsMargins(16, 16, 16, 16);
        card_column->setSpacing(14);
        const QColor muted = design::kit::kit_color(globals, "muted.foreground");
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        // The space is a placeholder. The first drawn label replaces this widget, so `w.remaining`
        // must be read anew after a refresh and not kept elsewhere; the style given here passes on
        // to the replacement.
        w.remaining = new TrackedText(QStringLiteral(" "),
                                      {.family = QStringLiteral("Rubik"),
                                       .size_px = 12,
                                       .weight = 500,
                                       .line_height = 16,
                                       .color = muted},
                                      remaining_tracking);
        row->addWidget(w.remaining);
        row->addStretch(1);
        w.date = new TextLabel(QString(), {.family = QStringLiteral("Rubik"),
                                           .size_px = 12,
                                           .weight = 400,
                                           .line_height = 16,
                                           .color = muted});
        w.date->setObjectName(QStringLiteral("available-at"));
        row->addWidget(w.date);
        card_column->addLayout(row);
        w.time_left =
            new TextLabel(QString(), {.family = QStringLiteral("JetBrains Mono"),
                                      .size_px = 36,
                                      .weight = 600,
                                      .line_height = 40,
                                      .color = design::kit::kit_color(globals, "foreground")});
        w.time_left->setObjectName(QStringLiteral("time-left"));
        card_column->addWidget(w.time_left);
        w.progress = new design::ProgressBarView(
            globals, {QStringLiteral("wait"), tr_key("recovery.remaining"), 0.0F});
        card_column->addWidget(w.progress);
        middle->addWidget(card);

        auto* notice_row = new QHBoxLayout;
        notice_row->setContentsMargins(0, 0, 0, 0);
        notice_row->setSpacing(10);
        // Aligned to the top so that the icon stays beside the first line of the notice however
        // tall the text grows; the stretch of 1 gives the notice the rest of the width.
        notice_row->addWidget(
            new design::IconView("icons/shield-check.svg", 18, colors.subtle_foreground), 0,
            Qt::AlignTop);
        w.notice = new TextLabel(QString(), {.family = QStringLiteral("Rubik"),
                                             .size_px = 14,
                                             .weight = 400,
                                             .line_height = 18,
                                             .color = colors.subtle_foreground});
        notice_row->addWidget(w.notice, 1);
        middle->addLayout(notice_row);

        // Sits on the page itself because the shared submit button is hidden during the wait.
        w.give_up = design::design_button(context, QStringLiteral("give-up"), QStringLiteral(" "),
                                          design::DesignButtonKind::Secondary);
        body->addWidget(w.give_up);
    }
    // NewPassword.
    {
        QVBoxLayout* body = body_page(RecoverStep::NewPassword);
        w.new_password_fields = fields_column(body);
        // The strength ring stands inside this field, while the recovery code's field is absent
        // from the column for now: it starts on the `Codes` page, and `show_step` brings it here
        // when needed.
        w.password_field.emplace(context, tr_key("accountSettings.newPassword"),
                                 design::field::Field{.input = w.password,
                                                      .trailing = w.meter.ring(),
                                                      .id = QStringLiteral("password"),
                                                      .invalid = false,
                                                      .disabled = false,
                                                      .masked = true},
                                 false);
        // The meter's line is the field's message.
        w.password_field->widget()->layout()->addWidget(w.meter.message());
        w.new_password_fields->addWidget(w.password_field->widget());
        w.confirmation_field.emplace(context, tr_key("recovery.confirmPassword"),
                                     design::field::Field{.input = w.confirmation,
                                                          .trailing = nullptr,
                                                          .id = QStringLiteral("confirmation"),
                                                          .invalid = false,
                                                          .disabled = false,
                                                          .masked = true},
                                     true);
        w.new_password_fields->addWidget(w.confirmation_field->widget());
        w.form_error[static_cast<std::size_t>(RecoverStep::NewPassword)] = new TextLine(context);
        w.new_password_fields->addWidget(
            w.form_error[static_cast<std::size_t>(RecoverStep::NewPassword)]);
    }
}

// Called from `refresh`, from a port about to take the focus and from the `focus_view` hook, so it
// may run before the texts of the new step are filled in. It changes which widgets are shown and
// where they sit, not what they say.
void RecoverView::show_step(RecoverStep step) {
    Widgets& w = *widgets_;
    // `Waiting` without a pending recovery draws the e-mail step.
    if (step == RecoverStep::Waiting && !controller_->pending) {
        // Must match the step `render` reports for the same state; otherwise a focus request and
        // the next redraw would switch the page back and forth.
        step = RecoverStep::Email;
    }
    // Makes repeated calls cheap, since each redraw comes through here.
    if (w.shown == step) {
        return;
    }
    w.shown = step;
    // The recovery code's field is one widget, in whichever step shows it.
    if (step == RecoverStep::Codes && w.recovery_code_field->widget()->parentWidget() !=
                                          w.page[static_cast<std::size_t>(RecoverStep::Codes)]) {
        // Inserting the field takes it out of its former layout and makes the page its parent,
        // which is why the parent tells where the field is now. Being moved and not rebuilt, it
        // keeps the typed recovery code: after Codes and Waiting, the field arrives in NewPassword
        // with its text.
        w.codes_fields->insertWidget(1, w.recovery_code_field->widget());
    } else if (step == RecoverStep::NewPassword &&
               w.recovery_code_field->widget()->parentWidget() !=
                   w.page[static_cast<std::size_t>(RecoverStep::NewPassword)]) {
        // Position 0 puts it above the new password, with the confirmation and the form's error
        // below.
        w.new_password_fields->insertWidget(0, w.recovery_code_field->widget());
    }
    // Only the page shown takes room (`ShownPageStack`).
    w.pages->setCurrentWidget(w.page[static_cast<std::size_t>(step)]);
    w.pages->invalidate();
    const bool waiting = step == RecoverStep::Waiting;
    w.header->setVisible(!waiting);
    w.submit->setVisible(!waiting);
    w.header_gap->changeSize(0, waiting ? 0 : 2 * rem, QSizePolicy::Minimum, QSizePolicy::Fixed);
    w.submit_gap->changeSize(0, waiting ? 0 : rem * 3 / 2, QSizePolicy::Minimum,
                             QSizePolicy::Fixed);
    // `changeSize` on a spacer has no effect until the layout is invalidated. Going to `Waiting`
    // takes out 32 px above the pages and 24 px below them.
    layout()->invalidate();
}

void RecoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (first_focus_ != nullptr) {
        first_focus_->setFocus(Qt::OtherFocusReason);
        // Forgotten after one use, so that hiding and showing the view again does not pull the
        // focus away from where the user left it.
        first_focus_.clear();
    }
}

// Redraws from scratch instead of tracking what changed; the helpers compare before they write,
// which keeps frequent calls cheap. It runs for the controller's `changed` hook and after a change
// of language.
void RecoverView::refresh() {
    framework::AppContext& context = setup_.context;
    Widgets& w = *widgets_;
    const RecoverDrawing drawing = controller_->render();
    // Comes before the texts are written, so that the page being filled is the one on display.
    // `drawing.step` may differ from the controller's own step, and the index below must follow
    // the drawing.
    show_step(drawing.step);
    const auto index = static_cast<std::size_t>(drawing.step);
    show_heading(context, w.heading[index], drawing.title, drawing.description);
    if (w.form_error[index] != nullptr) {
        show_line(w.form_error[index], drawing.form_error ? std::optional<DrawnLine>(DrawnLine{
                                                                *drawing.form_error, true})
                                                          : std::nullopt);
    }
    // Four steps are counted as three: `Email` (0) gives 1, `Codes` (1) gives 2 and `NewPassword`
    // (3) gives 3. `Waiting` would also give 3, but the header is hidden then.
    w.header->set_step(static_cast<int>(index < 2 ? index + 1 : 3), 3);
    w.header->refresh();
    set_button_label(*w.submit, qt(drawing.submit_label), drawing.submit_enabled);

    // Fills just the page on display. Its labels are translated again each time, so a page hidden
    // during a change of language gets the new texts when it is next drawn.
    switch (drawing.step) {
        case RecoverStep::Email:
            w.email_field->set_label(tr_key("account.email"));
            w.email_field->set_invalid(drawing.email_invalid);
            show_line(w.email_field->line(), drawing.email_line);
            break;
        case RecoverStep::Codes:
            w.code->set_invalid(drawing.code_invalid);
            show_line(w.code_line, drawing.code_line);
            w.recovery_code_field->set_label(tr_key("recovery.recoveryCode"));
            w.recovery_code_field->set_invalid(drawing.recovery_code_invalid);
            show_line(w.recovery_code_field->line(), drawing.recovery_code_line);
            break;
        case RecoverStep::Waiting:
            show_tracked(w.remaining, qt(drawing.remaining_label),
                         design::kit::kit_color(context.globals(), "muted.foreground"),
                         remaining_tracking);
            show_label(w.date, qt(drawing.date_text));
            show_label(w.time_left, qt(drawing.time_left));
            w.progress->set_value(drawing.progress);
            // The name was set in the language current when the bar was built, so it is compared
            // and renewed here.
            if (w.progress->accessibleName() != tr_key("recovery.remaining")) {
                w.progress->setAccessibleName(tr_key("recovery.remaining"));
            }
            show_label(w.notice, tr_key("recovery.notice"));
            set_button_label(*w.give_up, tr_key("recovery.giveUpRecovery"), true);
            break;
        case RecoverStep::NewPassword: {
            w.recovery_code_field->set_label(tr_key("recovery.recoveryCode"));
            w.recovery_code_field->set_invalid(drawing.recovery_code_invalid);
            show_line(w.recovery_code_field->line(), drawing.recovery_code_line);
            // Read from the input and not carried in `RecoverDrawing`, so the password does not
            // pass through the drawing's ordinary strings. This copy lasts until the end of the
            // case, which covers the view handed to the strength check.
            const vault::SecretString password = controller_->password_input.secret_text();
            w.meter.show(render_password_strength(password.view(), drawing.meter_insist,
                                                  qt(drawing.password_hint), std::nullopt));
            w.password_field->set_label(tr_key("accountSettings.newPassword"));
            w.password_field->set_invalid(drawing.password_invalid);
            w.confirmation_field->set_label(tr_key("recovery.confirmPassword"));
            w.confirmation_field->set_invalid(drawing.confirmation_invalid);
            show_line(w.confirmation_field->line(), drawing.confirmation_line);
            break;
        }
    }
    // Done last, because `show_step` may have moved the recovery code's field and `show_tracked`
    // may have put new widgets in place of old ones.
    set_reading_focus_order(*this);
}

void RecoverView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // Set apart from `refresh`, which renews labels, lines and headings but not this
        // placeholder.
        widgets_->email->setPlaceholderText(tr_key("signUp.emailPlaceholder"));
        refresh();
    }
    QWidget::changeEvent(event);
}

// Turns focus changes of the four text inputs into the controller's `Focus` and `Blur`. The
// controller needs the password's `Blur` to record whether the field was left with text in it,
// which decides how strictly the meter shows problems.
bool RecoverView::eventFilter(QObject* watched, QEvent* event) {
    const Widgets& w = *widgets_;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const InputEvent which =
            event->type() == QEvent::FocusIn ? InputEvent::Focus : InputEvent::Blur;
        if (watched == w.email) {
            controller_->handle_input(RecoverTextInput::Email, which);
        } else if (watched == w.recovery_code) {
            controller_->handle_input(RecoverTextInput::RecoveryCode, which);
        } else if (watched == w.password) {
            controller_->handle_input(RecoverTextInput::Password, which);
        } else if (watched == w.confirmation) {
            controller_->handle_input(RecoverTextInput::Confirmation, which);
        }
    }
    // The event is passed on and not consumed, so the inputs still do their own focus handling,
    // such as showing the cursor.
    return QWidget::eventFilter(watched, event);
}

}  // namespace vorlamen::auth::recover
