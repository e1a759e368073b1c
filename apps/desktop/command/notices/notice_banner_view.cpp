/*
 * Shows one notice as a rounded card that floats over the bottom of its parent. `show_notice`
 * reduces the notice to texts and an item id, and only a difference from the stored pair leads to
 * `rebuild`, which makes the child widgets anew and then places, shows and raises the card.
 * Position is worked out again after a rebuild, a rem change or a resize of the parent, which the
 * view watches through an event filter. Button clicks reach the handlers through queued
 * connections.
 */
#include "command/notices/notice_banner_view.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "command/details/move_to/move_to_space_view.h"
#include "design/buttons.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"

namespace vorlamen::command {
namespace {

// The fixed line height keeps the banner's height independent of the font's own metrics. The
// colour is set when the label is made, so it changes only with the next rebuild.
QLabel* banner_line(const std::string& text, int px, int line_px, int weight, const QColor& color,
                    QWidget* parent) {
    QLabel* label = details::move_to::plain_line(QString::fromStdString(text), parent);
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(px);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    label->setFixedHeight(line_px);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
    return label;
}

}  // namespace

// Starts hidden, as there is nothing to show before the first `show_notice`. The filter on the
// parent is what keeps the banner at the bottom edge when the parent is resized.
NoticeBannerView::NoticeBannerView(framework::AppContext& context, BannerHandlers handlers,
                                   QWidget* parent)
    : QWidget(parent), context_(context), handlers_(std::move(handlers)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(12);
    hide();
    if (parent != nullptr) {
        parent->installEventFilter(this);
    }
}

void NoticeBannerView::set_rem(double rem_px) {
    // Zero, negative and NaN sizes fall back to 16 px, so the distances in `place` stay positive.
    rem_ = rem_px > 0 ? rem_px : 16.0;
    place();
}

// Copies what it needs from `notice` and keeps no pointer to it, so the caller may replace its
// notices afterwards. A change of `recovery_busy` alters the button's label and so counts as a
// difference too.
void NoticeBannerView::show_notice(const Notice* notice, bool recovery_busy, std::int64_t now_ms) {
    std::optional<BannerTexts> texts;
    std::optional<vault::ItemId> item;
    if (notice != nullptr) {
        texts = banner_texts(*notice, recovery_busy, now_ms);
        if (const auto* received = std::get_if<Notice::Received>(&notice->value)) {
            item = received->notice.item_id;
        }
    }
    // The item is compared as well as the texts: two items with the same title, sharer and level
    // read alike, and without the id the buttons would go on acting on the earlier one.
    if (texts == shown_ && item == item_) {
        return;
    }
    shown_ = std::move(texts);
    item_ = item;
    rebuild();
}

void NoticeBannerView::rebuild() {
    QLayout* row = layout();
    // `takeAt` hands over the layout item, which is deleted here; the widget inside is not owned
    // by that item and needs its own removal.
    while (QLayoutItem* child = row->takeAt(0)) {
        if (QWidget* widget = child->widget()) {
            // Out of the banner at once; deleted once the event that replaced it is done.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete child;
    }
    if (!shown_) {
        setObjectName(QString());
        hide();
        return;
    }
    ++builds_;
    const framework::AppGlobals& globals = context_.globals();
    const bool recovery = shown_->id == "recovery-notice";
    setObjectName(QString::fromStdString(shown_->id));
    const QColor foreground = design::kit::kit_color(globals, "foreground");
    const QColor muted = design::kit::kit_color(globals, "muted.foreground");
    // The cast holds because the constructor installs a `QHBoxLayout` and nothing here replaces
    // it.
    auto* box = static_cast<QHBoxLayout*>(row);
    box->addWidget(new design::IconView(recovery ? "icons/shield-alert.svg" : "icons/share-2.svg",
                                        recovery ? 18 : 16, foreground),
                   0, Qt::AlignVCenter);
    auto* column = new QWidget(this);
    column->setObjectName(QString::fromStdString(shown_->id + "-line"));
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    QLabel* title = banner_line(shown_->title, 15, 20, 500, foreground, column);
    title->setObjectName(QString::fromStdString(shown_->id + "-title"));
    QLabel* detail = banner_line(shown_->detail, 13, 18, 400, muted, column);
    detail->setObjectName(QString::fromStdString(shown_->id + "-detail"));
    lines->addWidget(title);
    lines->addWidget(detail);
    // The stretch of 1 gives the text column the spare width, which pushes the buttons to the
    // right edge.
    box->addWidget(column, 1);
    const QString button_id =
        recovery ? QStringLiteral("recovery-cancel") : QStringLiteral("received-open");
    auto* button =
        design::compact_button(context_, button_id, QString::fromStdString(shown_->button));
    box->addWidget(button, 0, Qt::AlignVCenter);
    // Queued: what a button does may replace this banner, the button among it.
    if (recovery) {
        connect(
            button, &QAbstractButton::clicked, this,
            [this] {
                if (handlers_.cancel_recovery) {
                    handlers_.cancel_recovery();
                }
            },
            Qt::QueuedConnection);
    } else {
        // `item_` is set here: texts without the recovery id come only from a received notice, for
        // which `show_notice` stores the item too. The handlers capture a copy, so a click still
        // waiting in the queue keeps the item it was made on even if the banner has moved to
        // another.
        const vault::ItemId id = *item_;
        connect(
            button, &QAbstractButton::clicked, this,
            [this, id] {
                if (handlers_.open_received) {
                    handlers_.open_received(id);
                }
            },
            Qt::QueuedConnection);
        auto* dismiss = design::borderless_button(context_, QStringLiteral("received-dismiss"), {});
        dismiss->row()->addWidget(new design::IconView("icons/x.svg", 16, muted));
        box->addWidget(dismiss, 0, Qt::AlignVCenter);
        connect(
            dismiss, &QAbstractButton::clicked, this,
            [this, id] {
                if (handlers_.dismiss_received) {
                    handlers_.dismiss_received(id);
                }
            },
            Qt::QueuedConnection);
    }
    // Comes after the children are added, since the height is taken from the layout's size hint.
    // Raising puts the card above siblings that were created later.
    place();
    show();
    raise();
}

// With a rem of 16 the side gap is 12 and the bottom gap 68, so in a parent of 600 by 400 a card
// 62 high lies at (12, 270) and is 576 wide. The height is at least 44, and the width and top edge
// stop at 0 in a tiny parent.
void NoticeBannerView::place() {
    QWidget* parent = parentWidget();
    if (parent == nullptr) {
        return;
    }
    const int side = static_cast<int>(std::lround(0.75 * rem_));
    const int width = std::max(0, parent->width() - 2 * side);
    const int height = std::max(layout()->sizeHint().height(), 44);
    const int bottom = static_cast<int>(std::lround(banner_bottom_rem * rem_));
    setGeometry(side, std::max(0, parent->height() - bottom - height), width, height);
}

bool NoticeBannerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    // Only observes the resize: passing the event on lets the parent handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void NoticeBannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp and
    // inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    const design::palette::Palette& colors = design::palette::palette(context_.globals());
    painter.fillPath(path, colors.card);
    painter.setPen(QPen(design::kit::kit_color(context_.globals(), "border"), 1));
    painter.drawPath(path);
}

}  // namespace vorlamen::command
