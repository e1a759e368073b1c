/*
 * Builds the feedback window and carries a message from its input to the pool and the answer back
 * to the page. Typing, sending and the answer each change state_ and then call refresh(), which
 * makes the widgets match it. The input is one widget that lives through the editing state, while
 * the footer below it is rebuilt whenever its look has to change. Once the state is Sent, a
 * closing page replaces the whole editing page. Widgets and state are touched on the main thread;
 * the pool task works on its own copies.
 */
#include "feedback/feedback_window.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <expected>
#include <string>
#include <utility>

#include "base/actions/actions.h"
#include "base/globals/app_version.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "feedback/feedback_sender.h"
#include "framework/key_context.h"
#include "session/session.h"
#include "shared/forward/forward.h"
#include "window/standalone_window.h"

namespace vorlamen::feedback {
namespace {

QString text(i18n::TextKey key) {
    return QString::fromStdString(i18n::translate(key));
}

design::TextStyle text_style(int size, int weight, double line_height, QColor color) {
    return design::TextStyle{QStringLiteral("Rubik"), size, weight, line_height, std::move(color)};
}

// Made without a parent: the layout it is added to hands it to that layout's widget, which then
// owns it.
design::TextLabel* label(const QString& value, design::TextStyle look) {
    return new design::TextLabel(value, std::move(look));
}

// The header of every state: the icon tile, then the title and, when given, a description.
QWidget* header(framework::AppContext& context, const QString& title,
                const std::optional<QString>& description) {
    const auto& globals = context.globals();
    QWidget* tile = design::icon_tile("icons/message-square.svg",
                                      design::kit::kit_color(globals, "muted.background"),
                                      design::palette::palette(globals).key_mark, 12);

    auto* row_widget = new QWidget;
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // Next to a lone title the tile is centred; with a description, which may wrap to several
    // lines, it stays level with the title at the top.
    row->addWidget(tile, 0, description ? Qt::AlignTop : Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* heading = new design::TrackedText(
        title, text_style(24, 700, 28, design::kit::kit_color(globals, "foreground")),
        design::design_tracking);
    heading->setObjectName("title");
    if (description) {
        column->addWidget(heading, 0, Qt::AlignLeft);
        column->addWidget(
            label(*description,
                  text_style(14, 400, 20, design::palette::palette(globals).subtle_foreground)));
        // Takes up spare height below the description, so the title and description stay together
        // at the top.
        column->addStretch(1);
    } else {
        column->addWidget(heading, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    row->addLayout(column, 1);
    return row_widget;
}

// The rounded box around the message input: its border in the key colour while the input has
// the focus; a press anywhere in it focuses the input.
class TextBox final : public QWidget {
  public:
    // Adding the input to the layout makes it a child of this box, so it has to be moved to
    // another parent before the box is deleted if it is to live on.
    TextBox(const framework::AppGlobals& globals, FeedbackTextArea& input)
        : globals_(globals), input_(input) {
        setMinimumHeight(112);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 10, 14, 10);
        layout->addWidget(&input);
        input.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &input_ &&
            (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            // The border colour depends on the input's focus, and a focus change in the child does
            // not by itself repaint this box.
            update();
        }
        // The event is only watched: returning true would keep the input from handling its own
        // focus change.
        return false;
    }

    void mousePressEvent(QMouseEvent*) override { input_.setFocus(Qt::MouseFocusReason); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // Inset by half the 1.5 px pen. The stroke reaches 0.75 px to either side of the path, so
        // it covers 0 to 1.5 px from the widget's edge and is not clipped.
        box.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        painter.fillPath(box, design::kit::kit_color(globals_, "background"));
        const QColor edge = input_.hasFocus() ? design::palette::palette(globals_).key_mark
                                              : design::kit::kit_color(globals_, "input.border");
        painter.setPen(QPen(edge, 1.5));
        painter.drawPath(box);
    }

  private:
    const framework::AppGlobals& globals_;
    FeedbackTextArea& input_;
};

// A footer button: its own width with 20 px at each side, half seen while inactive.
QAbstractButton* footer_button(framework::AppContext& context, const char* id,
                               const QString& caption, design::DesignButtonKind kind,
                               bool enabled) {
    auto* button = design::design_button(context, QString::fromUtf8(id), caption, kind);
    button->row()->setContentsMargins(20, 0, 20, 0);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setEnabled(enabled);
    if (!enabled) {
        auto* faded = new QGraphicsOpacityEffect(button);
        faded->setOpacity(0.5);
        button->setGraphicsEffect(faded);
    }
    return button;
}

std::string typed_text(const QPlainTextEdit& input) {
    return input.toPlainText().toStdString();
}

}  // namespace

// A frameless, see-through input that grows with its text. The box around it paints the
// background, and the document has no margin, so a height of whole rows fits the text exactly. Tab
// moves the focus on instead of typing a tab.
FeedbackTextArea::FeedbackTextArea(QWidget* parent) : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    document()->setDocumentMargin(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // The document's size also changes when lines wrap differently at a new width, which a signal
    // for text changes alone would miss.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { follow_text(); });
    follow_text();
}

int FeedbackTextArea::shown_rows() const {
    // The plain text layout measures its height in lines, wrapped lines counted.
    const int lines = static_cast<int>(document()->documentLayout()->documentSize().height());
    // Below min_rows the input keeps its smallest height; beyond max_rows it stops growing and the
    // text scrolls inside it.
    return std::clamp(lines, min_rows, max_rows);
}

void FeedbackTextArea::follow_text() {
    setFixedHeight(shown_rows() * fontMetrics().lineSpacing());
}

// Sets up the parts that outlast a page, the input and the body, and registers the key actions.
// refresh() comes last because it needs both the input and body_ to build the first page.
FeedbackWindow::FeedbackWindow(framework::AppContext& context) : context_(context) {
    setObjectName("feedback-window");
    const auto& globals = context_.globals();
    text_area_ = new FeedbackTextArea(this);
    text_area_->setObjectName("message");
    text_area_->setPlaceholderText(text("feedbackWindow.placeholder"));
    text_area_->setFont(design::design_font(text_style(14, 400, 20, QColor())));
    QPalette colours = text_area_->palette();
    colours.setColor(QPalette::Text, design::kit::kit_color(globals, "foreground"));
    colours.setColor(QPalette::PlaceholderText,
                     design::kit::kit_color(globals, "muted.foreground"));
    colours.setColor(QPalette::Base, Qt::transparent);
    text_area_->setPalette(colours);
    // Hidden while it sits directly in the window without a layout; editing_page() shows it again
    // once it has a place.
    text_area_->hide();
    connect(text_area_, &QPlainTextEdit::textChanged, this, [this] {
        // The first edit after a failure turns Failed into Editing, so the refresh() that follows
        // takes the failure's text away.
        text_changed(state_);
        refresh();
    });

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 8, 24, 24);
    body_ = content;
    window::render_title_bar(*this, context_, content, height_);
    framework::set_key_context(this, "TransferWindow");
    setFocusPolicy(Qt::StrongFocus);
    context_.keys().on_action<transfer_window::Dismiss>(this, [this](const auto&) {
        if (can_dismiss(state_)) {
            close();
        }
        // Reported as handled during a send too, when the window stays open, so the key press goes
        // no further.
        return framework::Handling::Handled;
    });
    // Unlike Dismiss this does not ask can_dismiss, so it closes the window during a send as well.
    context_.keys().on_action<transfer_window::CloseWindow>(this, [this](const auto&) {
        close();
        return framework::Handling::Handled;
    });
    context_.keys().on_action<feedback_window::SendFeedback>(this, [this](const auto&) {
        send();
        return framework::Handling::Handled;
    });
    refresh();
    text_area_->setFocus();
}

// Checks everything that can stop a send before start_send changes the state. With no sender
// installed it returns while still in Editing or Failed, so the window can't get stuck in Sending.
void FeedbackWindow::send() {
    const std::string typed = typed_text(*text_area_);
    if (!can_send(state_, typed)) {
        return;
    }
    const auto* sender = context_.globals().find<FeedbackSender>();
    if (sender == nullptr || !sender->send) {
        return;
    }
    const auto* found = context_.globals().find<OsVersionText>();
    // Copies the shared future, so the pool task waits on its own handle and does not touch the
    // globals. Without the global the future is empty and the text becomes "linux (x86_64)" on
    // that architecture.
    OsVersionText os = found != nullptr ? *found : OsVersionText{};
    // Holds a value for certain: can_send accepted the same state and text above, and start_send
    // asks it again. The task below relies on this when it dereferences the result.
    std::optional<std::string> description = start_send(state_, typed);
    refresh();
    auto answer = context_.pool().run(
        [send = sender->send, os = std::move(os), description = std::move(*description)]() mutable {
            // Waits here, off the main thread, when the start-up read has not ended yet.
            return (*send)(std::move(description), std::string(app_version),
                           feedback_os_text(wait_for_os_text(os)));
        });
    using Outcome = std::expected<void, sync::AccountErrorKind>;
    // Owned by the window: an answer arriving after it closed is dropped.
    std::move(answer)
        .then(this,
              [this](framework::TaskResult<Outcome> outcome) {
                  // Two layers of result: the outer one tells whether the task delivered an
                  // outcome at all, the inner one is the server's answer. A missing outcome counts
                  // as an internal error, so the state leaves Sending either way.
                  send_finished(state_,
                                outcome
                                    ? *outcome
                                    : Outcome(std::unexpected(sync::AccountErrorKind::Internal{})));
                  refresh();
                  if (std::holds_alternative<Sent>(state_.state)) {
                      // The input is hidden by now, so the window takes the focus for its key
                      // actions.
                      setFocus();
                  }
              })
        .detach();
}

// Makes the widgets match state_ and may be called at any time, as it changes only what differs.
// The editing page is built once and kept, so the input keeps its text, cursor and focus while the
// footer changes. The sent page is also built once, and later calls return early.
void FeedbackWindow::refresh() {
    const bool sent = std::holds_alternative<Sent>(state_.state);
    if (sent && !sent_shown_) {
        sent_shown_ = true;
        // Takes the input out of the old page first. It is a child of that page's box, and
        // deleting the page would delete it while text_area_ still points to it.
        text_area_->setParent(this);
        text_area_->hide();
        if (page_ != nullptr) {
            page_->hide();
            page_->deleteLater();
        }
        // The old footer goes with its page, so the pointer must not be used again.
        lower_ = nullptr;
        page_ = sent_page();
        body_->layout()->addWidget(page_);
        page_->show();
        return;
    }
    if (sent) {
        return;
    }
    if (page_ == nullptr) {
        page_ = editing_page();
        body_->layout()->addWidget(page_);
        page_->show();
    }
    const bool sending = std::holds_alternative<Sending>(state_.state);
    const bool was_enabled = text_area_->isEnabled();
    if (sending && text_area_->hasFocus()) {
        // Escape and ctrl-w still reach the window while its input is inactive.
        setFocus();
    }
    text_area_->setEnabled(!sending);
    // Gives the focus back only when a send has just ended without success. On other calls the
    // input was already enabled, and the focus stays where the user put it.
    if (!was_enabled && !sending) {
        text_area_->setFocus();
    }
    // All the footer depends on. Typing "a" into an empty input turns (Editing, false) into
    // (Editing, true) and rebuilds it; going on to "ab" gives the same pair and leaves it alone.
    std::pair<FeedbackState, bool> shows{state_.state, can_send(state_, typed_text(*text_area_))};
    if (lower_shows_ == shows) {
        return;  // typing that changes neither keeps the buttons as they are
    }
    lower_shows_ = std::move(shows);
    // The cast holds because editing_page() gives its page a QVBoxLayout; another layout there
    // would break it.
    auto* column = static_cast<QVBoxLayout*>(page_->layout());
    if (lower_ != nullptr) {
        lower_->hide();
        // Deleted later, not now: this may run inside the clicked signal of the send button, which
        // belongs to this very footer. Hiding it at once frees its room in the layout for the new
        // one.
        lower_->deleteLater();
    }
    lower_ = footer();
    column->addWidget(lower_);
    // At once, also in a window already shown (a layout would show it only later).
    lower_->show();
}

QWidget* FeedbackWindow::editing_page() {
    const auto& globals = context_.globals();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(header(context_, text("feedbackWindow.title"), std::nullopt));
    auto* middle = new QVBoxLayout;
    middle->setSpacing(8);
    middle->addWidget(
        label(text("feedbackWindow.description"),
              text_style(14, 400, 20, design::palette::palette(globals).subtle_foreground)));
    // Undoes the constructor's hide, which would otherwise keep the input hidden even when its
    // page is shown.
    text_area_->show();
    middle->addWidget(new TextBox(globals, *text_area_));
    middle->addWidget(
        label(text("feedbackWindow.whatIsSent"),
              text_style(12, 400, 16, design::kit::kit_color(globals, "muted.foreground"))));
    column->addLayout(middle);
    return page;
}

// Builds the buttons for the state as it is now. During a send both are inactive and the send
// button's caption changes; after a failure the error stands above them and the same text can be
// sent again.
QWidget* FeedbackWindow::footer() {
    const bool sending = std::holds_alternative<Sending>(state_.state);
    auto* lower = new QWidget;
    auto* column = new QVBoxLayout(lower);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (const auto* failed = std::get_if<Failed>(&state_.state)) {
        auto* failure =
            label(QString::fromStdString(failed->text),
                  text_style(12, 400, 16, design::palette::palette(context_.globals()).error));
        failure->setObjectName("failure");
        column->addWidget(failure);
    }
    auto* cancel = footer_button(context_, "cancel", text("common.cancel"),
                                 design::DesignButtonKind::Secondary, !sending);
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (can_dismiss(state_)) {
            close();
        }
    });
    auto* send_button = footer_button(
        context_, "send", sending ? text("feedbackWindow.sending") : text("feedbackWindow.send"),
        design::DesignButtonKind::Primary, can_send(state_, typed_text(*text_area_)));
    connect(send_button, &QAbstractButton::clicked, this, [this] { send(); });
    column->addWidget(design::footer_row(cancel, send_button));
    return lower;
}

QWidget* FeedbackWindow::sent_page() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(
        header(context_, text("feedbackWindow.sentTitle"), text("feedbackWindow.sentDescription")));
    auto* finish = footer_button(context_, "finish", text("feedbackWindow.finish"),
                                 design::DesignButtonKind::Primary, true);
    connect(finish, &QAbstractButton::clicked, this, [this] { close(); });
    column->addWidget(design::footer_row(finish));
    return page;
}

// Opens the window only while the session has a vault, and keeps to one window at a time: a second
// call brings the open one forward.
void open_feedback_window(framework::AppContext& context, QWidget* return_to) {
    const auto* session = context.globals().find<Session>();
    if (session == nullptr || !session->vault) {
        return;
    }
    if (const auto* open = context.globals().find<OpenFeedbackWindow>();
        open != nullptr && !open->window.isNull()) {
        shell::bring_window_forward(*open->window, context);
        return;
    }
    auto* opened = new FeedbackWindow(context);
    // Closes the window as soon as the session loses its vault, even in the middle of a send.
    opened->hold(context.globals().observe<Session>(opened, [opened](const Session& now) {
        if (!now.vault) {
            // Locking brings no window back.
            window::drop_return_window(*opened);
            opened->close();
        }
    }));
    context.globals().set(OpenFeedbackWindow{opened});
    window::open_standalone_window(*opened, window::StandaloneWindowOptions{}, context, return_to);
    // Asked for again after opening, so typing can start at once in the shown window.
    opened->text_area().setFocus();
}

}  // namespace vorlamen::feedback
