/*
 * Builds and paints a rounded strip with an icon, a message and underlined text actions. The
 * constructor turns the description into child widgets once, and the bar's own painting is just
 * the card fill behind them. An action paints its own text and runs a shared callback when the
 * left button is released over it. The disabled state is settled at construction, through the
 * colour and a dropped callback, so showing another state takes a new bar.
 */
#include "design/notice_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/tracked_text.h"

namespace vorlamen::design {

namespace {

// An underlined text that runs its action on a left click, unless disabled.
class ActionText final : public QWidget {
  public:
    ActionText(const NoticeAction& action, QColor color, bool disabled)
        : label_(action.label),
          color_(std::move(color)),
          on_click_(disabled ? nullptr : action.on_click) {
        setObjectName(action.id);
        if (!disabled) {
            setCursor(Qt::PointingHandCursor);
        }
        // Uses `color_`, not the parameter, which has already been handed over by std::move.
        QFont font = design_font(TextStyle{QStringLiteral("Rubik"), 14, 500, 20, color_});
        font.setUnderline(true);
        setFont(font);
        // The font has to be set first, since fontMetrics() measures the current one. A label with
        // an advance of 80 px gets a widget of 81 x 20.
        setFixedSize(fontMetrics().horizontalAdvance(label_) + 1, 20);
    }

    [[nodiscard]] const QColor& color() const noexcept { return color_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color_);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
    }
    // Taken, so that the release comes here and the list beneath never sees the click.
    void mousePressEvent(QMouseEvent* event) override {
        // Presses of other buttons stay ignored, so Qt offers them to the parent widget.
        event->setAccepted(event->button() == Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (on_click_ && event->button() == Qt::LeftButton) {
            // The local copy keeps the function alive while it runs, even if the callback causes
            // `on_click_` to go away.
            auto on_click = on_click_;
            (*on_click)(event);
        }
    }

  private:
    QString label_;
    QColor color_;
    std::shared_ptr<std::function<void(QMouseEvent*)>> on_click_;
};

}  // namespace

NoticeBarView::NoticeBarView(const framework::AppGlobals& globals, NoticeBar bar, QWidget* parent)
    : QWidget(parent), globals_(globals) {
    setObjectName(bar.id);
    setMinimumHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new IconView(bar.icon.toStdString(), 18, bar.icon_color));
    auto* message = new TextLabel(bar.text, TextStyle{QStringLiteral("Rubik"), 14, 400, 20,
                                                      palette::palette(globals).subtle_foreground});
    message->setObjectName(bar.id + QStringLiteral("-text"));
    // Stretch 1 gives the message the spare width, which pushes the actions to the right end.
    row->addWidget(message, 1);
    if (!bar.actions.empty()) {
        auto* actions = new QHBoxLayout;
        actions->setSpacing(16);
        const QColor color = bar.disabled ? palette::palette(globals).disabled_foreground
                                          : kit::kit_color(globals, "foreground");
        for (const NoticeAction& action : bar.actions) {
            actions->addWidget(new ActionText(action, color, bar.disabled));
        }
        row->addLayout(actions);
    }
}

void NoticeBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    // Looked up at each paint, so a repaint is enough to pick up a newly installed palette.
    painter.fillPath(path, palette::palette(globals_).card);
}

}  // namespace vorlamen::design
