/*
 * Builds a frame of a fixed strip over a stretching body and keeps the window as high as its
 * content needs. Layout requests, from the frame itself or through the filter on the body, and the
 * frame's show event lead to one place that works out the wanted height, compares it with the last
 * one applied and resizes the window. That last height lives in a cell the caller owns, so the
 * cell must outlive the frame.
 */
#include "window/title_bar.h"

#include <QEvent>

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "design/kit/theme_set.h"
#include "window/frameless_window.h"
#include "window/geometry/sizing.h"
#include "window/press_listeners.h"

namespace vorlamen::window {

void set_window_title(QWidget& window) {
    window.setWindowTitle(QString::fromUtf8(window_title));
}

TitleBarFrame::TitleBarFrame(QWidget& window, framework::AppContext& context, QWidget* content,
                             HeightCell& height)
    : QWidget(&window),
      window_(window),
      context_(context),
      height_(height),
      strip_(new QWidget(this)),
      body_(new QWidget(this)),
      content_(content) {
    setObjectName(QStringLiteral("title-bar-frame"));
    // Read once here and used for every paint, so the frame keeps the colour it was built with.
    fill_ = design::kit::kit_color(context.globals(), "background");
    strip_->setObjectName(QStringLiteral("title-strip"));
    strip_->setFixedHeight(static_cast<int>(title_strip_height));
    body_->setObjectName(QStringLiteral("task-body"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(strip_);
    outer->addWidget(body_, 1);
    auto* inner = new QVBoxLayout(body_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    if (content_ != nullptr) {
        inner->addWidget(content_);
    }
    // The body hears of every change of the content's size hint.
    body_->installEventFilter(this);
    start_window_drag(*strip_, context);
    note_press_activity(*this, context);
}

// Without content the strip alone counts. A content hint of 300 gives 316 with the 16 px strip; a
// content maximum of 250 would cut that to 266.
double TitleBarFrame::wanted_height() const {
    if (content_ == nullptr) {
        return title_strip_height;
    }
    // The height the content's layout asks for at the current width, within its own limits.
    const int hint = content_->hasHeightForWidth() ? content_->heightForWidth(body_->width())
                                                   : content_->sizeHint().height();
    // The upper bound is raised to at least the minimum because std::clamp is undefined when its
    // bounds cross: with a minimum of 300 and a maximum of 200, both become 300.
    const int content = std::clamp(hint, content_->minimumHeight(),
                                   std::max(content_->minimumHeight(), content_->maximumHeight()));
    return content + title_strip_height;
}

void TitleBarFrame::follow_content() {
    const double wanted = wanted_height();
    if (!height_changed(wanted, height_.height)) {
        return;
    }
    // Stored before resizing, since the resize can cause another layout pass that comes back here;
    // it then finds the height already applied and stops.
    height_.height = wanted;
    resize_window_to(window_, context_, window_.width(), wanted);
}

bool TitleBarFrame::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        follow_content();
    }
    return handled;
}

bool TitleBarFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_ && event->type() == QEvent::LayoutRequest) {
        follow_content();
    }
    // The event is only observed, so the body still receives it.
    return false;
}

void TitleBarFrame::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
}

TitleBarFrame* render_title_bar(QWidget& window, framework::AppContext& context, QWidget* content,
                                HeightCell& height) {
    auto* frame = new TitleBarFrame(window, context, content, height);
    auto* layout = window.layout();
    // A layout the window already has is used as it stands, with its own margins and spacing.
    if (layout == nullptr) {
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(frame);
    return frame;
}

}  // namespace vorlamen::window
