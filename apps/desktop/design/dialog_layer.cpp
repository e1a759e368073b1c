/*
 * Covers a window with a translucent layer and centres a dialog's panel on it. The layer takes the
 * window's size when built and follows later resizes through an event filter on the window. Its
 * layout settles each item's width first, then the height for that width, then the centred
 * position. The corner radius is worked out afresh at each paint, while the fill colours of layer
 * and card are fixed at construction.
 */
#include "design/dialog_layer.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

#include "base/globals/standard_frame.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"

namespace vorlamen::design {
namespace {

// Centres each of its items both ways, as tall as its width asks. A layout aligned as a whole
// would size wrapped texts by their hint alone and cut a long title's last line.
class CentredLayout final : public QLayout {
  public:
    explicit CentredLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // Deletes the layout items it owns; takeAt returns null once the list is empty, which ends the
    // loop. Widgets belong to their parent widget, not to these items.
    ~CentredLayout() override {
        while (QLayoutItem* item = takeAt(0)) {
            delete item;
        }
    }

    void addItem(QLayoutItem* item) override { items_.emplace_back(item); }
    [[nodiscard]] int count() const override { return static_cast<int>(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    // The caller owns the returned item. An index out of range gives null, which Qt's own loops
    // over a layout rely on to stop.
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) {
            return nullptr;
        }
        QLayoutItem* item = items_[static_cast<std::size_t>(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    // Items share one centre instead of being stacked, so the hint is the largest width and the
    // largest height: 300x100 and 200x150 give 300x150.
    [[nodiscard]] QSize sizeHint() const override {
        QSize hint;
        for (const QLayoutItem* item : items_) {
            hint = hint.expandedTo(item->sizeHint());
        }
        return hint;
    }
    [[nodiscard]] QSize minimumSize() const override {
        QSize least;
        for (const QLayoutItem* item : items_) {
            least = least.expandedTo(item->minimumSize());
        }
        return least;
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        for (QLayoutItem* item : items_) {
            const int width =
                std::clamp(item->sizeHint().width(), item->minimumSize().width(), rect.width());
            // Wrapped text gets taller as it gets narrower, so the height can only be asked for
            // once the width is settled.
            const int wanted =
                item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            const int height = std::min(wanted, rect.height());
            // In an 800x600 area, an item 400 wide and 250 high lands at (200, 175).
            item->setGeometry(QRect(rect.x() + (rect.width() - width) / 2,
                                    rect.y() + (rect.height() - height) / 2, width, height));
        }
    }

  private:
    std::vector<QLayoutItem*> items_;
};

}  // namespace

int dialog_layer_radius(const QWidget& window) {
    if (is_standard_frame_window(&window)) {
        return 0;
    }
    return std::min(window.width(), window.height()) >= 96 ? 47 : 31;
}

DialogLayer::DialogLayer(framework::AppContext& context, QWidget* window) : QWidget(window) {
    fill_ = kit::kit_color(context.globals(), "background");
    // Scales the theme's alpha instead of replacing it: a background at 0.5 ends up at 0.4.
    fill_.setAlphaF(fill_.alphaF() * 0.8f);
    new CentredLayout(this);
    setAttribute(Qt::WA_TranslucentBackground);
    mark_overlay(*this);
    if (window != nullptr) {
        // The first size is set by hand, since the filter hears only of resizes that come later.
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    raise();
}

int DialogLayer::radius() const {
    return parentWidget() == nullptr ? 0 : dialog_layer_radius(*parentWidget());
}

bool DialogLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void DialogLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int r = radius();
    QPainterPath path;
    // Circular arcs; the large radius pairs with the frame's smoothed corners once those exist.
    path.addRoundedRect(QRectF(rect()), r, r);
    painter.fillPath(path, fill_);
}

DialogLayer* dialog_layer(framework::AppContext& context, QWidget* window) {
    return new DialogLayer(context, window);
}

DialogCard::DialogCard(const framework::AppGlobals& globals, QWidget* parent)
    : QFrame(parent), card_(palette::palette(globals).card) {
    setFixedWidth(400);
}

void DialogCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 32, 32);
    painter.fillPath(path, card_);
}

// The base handler would ignore the press, and Qt would then offer it to the parent layer.
void DialogCard::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

}  // namespace vorlamen::design
