/*
 * Builds the row of a back button and a step counter, and keeps both texts in the current
 * language. The button holds a reference to the header's `on_back_`, so a handler given to
 * `set_on_back` at any time is the one the next click or key press runs. The step numbers pass
 * through `set_step` into `refresh`, which writes both labels; a language change reaches `refresh`
 * through `changeEvent`.
 */
#include "auth/step_header.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <string>

#include "base/i18n/translate.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/text_style.h"

namespace vorlamen::auth {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The back button: a click on any part of it goes back.
class BackButton final : public QWidget {
  public:
    // `on_back` is kept by reference, not copied, so the function object must stay in place as
    // long as the button can get input. It may still be empty here: the input handlers test it
    // first.
    BackButton(std::move_only_function<void()>& on_back, QWidget* parent)
        : QWidget(parent), on_back_(on_back) {
        setObjectName(QStringLiteral("back"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    void set_ring(const QColor& ring) { ring_ = ring; }

  protected:
    // Enter and Space go back as a click does.
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            event->modifiers() == Qt::NoModifier && on_back_) {
            // Accepting before the call keeps the key from travelling on to the parent widget.
            // With no handler set, the event goes to QWidget instead.
            event->accept();
            on_back_();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        // The ring is for keyboard users: Tab onto the button shows it, a click that gives focus
        // does not.
        focus_shown_ = event->reason() != Qt::MouseFocusReason;
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        focus_shown_ = false;
        QWidget::focusOutEvent(event);
        update();
    }
    void paintEvent(QPaintEvent*) override {
        if (focus_shown_ && hasFocus()) {
            QPainter painter(this);
            // A bar two pixels high along the bottom edge: at a height of 20 it covers rows 18 and
            // 19.
            painter.fillRect(QRect(0, height() - 2, width(), 2), ring_);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acting on release, and only inside the button, lets the user cancel by dragging the
        // pointer off before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            on_back_) {
            event->accept();
            on_back_();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

  private:
    std::move_only_function<void()>& on_back_;
    QColor ring_;
    bool focus_shown_ = false;
};

}  // namespace

StepHeader::StepHeader(framework::AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* back = new BackButton(on_back_, this);
    back->set_ring(design::kit::kit_color(context.globals(), "ring"));
    back_ = back;
    auto* back_row = new QHBoxLayout(back_);
    back_row->setContentsMargins(0, 0, 0, 0);
    back_row->setSpacing(6);
    const QColor foreground = design::kit::kit_color(context.globals(), "foreground");
    // The icon is created without a parent; adding it to the layout of `back_` makes that widget
    // its owner.
    back_row->addWidget(new design::IconView("icons/chevron-left.svg", 20, foreground));
    back_label_ = new QLabel(back_);
    // Plain text keeps Qt from reading markup into a translated string.
    back_label_->setTextFormat(Qt::PlainText);
    back_label_->setFont(design::design_font({.family = QStringLiteral("Rubik"),
                                              .size_px = 14,
                                              .weight = 500,
                                              .line_height = 18,
                                              .color = {}}));
    // A font carries no colour, so the text colour goes through the palette role QLabel draws
    // with.
    QPalette back_colours = back_label_->palette();
    back_colours.setColor(QPalette::WindowText, foreground);
    back_label_->setPalette(back_colours);
    back_row->addWidget(back_label_);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("step"));
    counter_->setTextFormat(Qt::PlainText);
    counter_->setFont(design::design_font({.family = QStringLiteral("Rubik"),
                                           .size_px = 12,
                                           .weight = 400,
                                           .line_height = 16,
                                           .color = {}}));
    QPalette counter_colours = counter_->palette();
    counter_colours.setColor(QPalette::WindowText,
                             design::kit::kit_color(context.globals(), "muted.foreground"));
    counter_->setPalette(counter_colours);
    row->addWidget(counter_, 0, Qt::AlignVCenter);
    // Must come last: it writes to both labels, which have no text until now, and hides the
    // counter because `current_` starts at 0.
    refresh();
}

void StepHeader::set_step(int current, int total) {
    if (current == current_ && total == total_) {
        return;
    }
    current_ = current;
    total_ = total;
    refresh();
}

void StepHeader::refresh() {
    back_label_->setText(q(i18n::translate("account.back")));
    // The counter's text is left alone while hidden; it is written afresh whenever `current_` is
    // above 0, as with 2 and 3 for "Step 2 of 3".
    counter_->setVisible(current_ > 0);
    if (current_ > 0) {
        const std::string current = std::to_string(current_);
        const std::string total = std::to_string(total_);
        counter_->setText(
            q(i18n::translate("signUp.step", {{"current", current}, {"total", total}})));
    }
}

void StepHeader::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

}  // namespace vorlamen::auth
