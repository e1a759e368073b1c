/*
 * Shows a list of values as chips followed by a text input, wrapped over as many lines as the
 * width needs. The owner keeps the list: remove clicks and Backspace are passed to its callbacks,
 * and the chips change when it calls apply with a new value. apply reuses the leading chips that
 * still match and rebuilds the rest. place does both measuring and moving, so the reported height
 * agrees with the real positions. Whether the input is visible depends on focus, its text and a
 * flag, so a change of focus or text triggers a new layout.
 */
#include "design/chip_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "design/element_id.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_style.h"

namespace vorlamen::design {

namespace {

constexpr int chip_height = 28;
constexpr int gap = 6;
constexpr int pad_v = 6;
constexpr int pad_h = 8;
constexpr int min_height = 44;
constexpr int input_min_width = 140;
constexpr int remove_px = 18;
constexpr int remove_icon_px = 14;

TextStyle chip_text_style(const framework::AppGlobals& globals) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 14,
            .weight = 400,
            .line_height = 20,
            .color = kit::kit_color(globals, "foreground")};
}

// A chip: its text, and the remove button when it has one; painted pill with a 1 px border.
class ChipView final : public QWidget {
  public:
    ChipView(const framework::AppGlobals& globals, const Chip& chip, bool removable)
        : globals_(globals), chip_(chip), removable_(removable) {
        setFont(design_font(chip_text_style(globals)));
        const int text = QFontMetrics(font()).horizontalAdvance(chip.text);
        // The right side is either 10 px of padding or gap, button and 6 px of margin. For 50 px
        // of text that is 10 + 50 + 10 = 70 without a button and 10 + 50 + 6 + 18 + 6 = 90 with
        // one.
        setFixedSize(10 + text + (removable ? gap + remove_px + 6 : 10), chip_height);
    }

    // The index is not compared, because apply compares chips at equal positions; a chip that is
    // kept therefore keeps its index.
    [[nodiscard]] bool same_as(const Chip& chip, bool removable) const {
        return chip.text == chip_.text && chip.invalid == chip_.invalid && removable == removable_;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor edge = chip_.invalid ? palette::palette(globals_).error
                                          : kit::kit_color(globals_, "input.border");
        painter.setPen(QPen(edge, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel of inset puts the 1 px border on pixel centres and inside the widget.
        const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(chip_text_style(globals_).color);
        // Plain text: drawText never reads markup.
        painter.drawText(QRect(10, 0, width() - 10, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, chip_.text);
    }

  private:
    const framework::AppGlobals& globals_;
    Chip chip_;
    bool removable_;
};

// The remove button: a press does not reach the frame, so the input keeps its focus state.
class RemoveButton final : public QPushButton {
  public:
    RemoveButton(const framework::AppGlobals& globals, QWidget* parent)
        : QPushButton(parent), globals_(globals) {
        setFixedSize(remove_px, remove_px);
        // Taking focus here would pull it from the input, and an empty input may hide when it
        // loses focus.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        QPushButton::mousePressEvent(event);
        // The base class ignores presses of buttons other than the left one, so accepting
        // afterwards stops those from reaching the parent too.
        event->accept();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kit::kit_color(globals_, "muted.background"));
            painter.drawEllipse(rect());
        }
        const QPixmap icon =
            icon_pixmap("icons/x.svg", QSize(remove_icon_px, remove_icon_px),
                        palette::palette(globals_).subtle_foreground, devicePixelRatioF());
        painter.drawPixmap((remove_px - remove_icon_px) / 2, (remove_px - remove_icon_px) / 2,
                           icon);
    }

  private:
    const framework::AppGlobals& globals_;
};

}  // namespace

// `field.input` must not be null, as it is used at once. It becomes a child of this view and is
// destroyed with it.
ChipFieldView::ChipFieldView(const framework::AppGlobals& globals, ChipField field, QWidget* parent)
    : QWidget(parent), globals_(globals) {
    setCursor(Qt::IBeamCursor);
    setMinimumHeight(min_height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    field.input->setParent(this);
    field.input->setFrame(false);
    field.input->setFont(design_font(chip_text_style(globals)));
    field.input->setTextMargins(4, 0, 4, 0);
    field.input->setFixedHeight(chip_height);
    field.input->setMinimumWidth(input_min_width);
    QPalette input_palette = field.input->palette();
    // A transparent base lets the background painted by the field show through the input.
    input_palette.setColor(QPalette::Base, Qt::transparent);
    input_palette.setColor(QPalette::Text, kit::kit_color(globals, "foreground"));
    field.input->setPalette(input_palette);
    // The filter and the signal are attached once, here, so every later value given to apply must
    // carry this same input.
    field.input->installEventFilter(this);
    connect(field.input, &QLineEdit::textChanged, this, [this] { refresh_input(); });
    apply(std::move(field));
}

// Going from chips a, b, c to a, c keeps a and drops b and c; c is then built again at index 1, so
// its remove button reports the new position. If removability changes, the first comparison
// already fails and all chips are rebuilt.
void ChipFieldView::apply(ChipField field) {
    const bool removable = field.on_remove != nullptr && !field.disabled;
    // Chips are matched in order; the first that differs and everything after it are rebuilt.
    std::size_t same = 0;
    while (same < field.chips.size() && same < chips_.size() &&
           static_cast<ChipView*>(chips_[same])->same_as(field.chips[same], removable)) {
        ++same;
    }
    for (std::size_t i = same; i < chips_.size(); ++i) {
        // Hiding takes effect at once, while deletion waits for the event loop: the click being
        // handled may come from a button inside this very chip.
        chips_[i]->hide();
        chips_[i]->deleteLater();
    }
    chips_.resize(same);
    // The new value must be stored before make_chip runs, which reads the id from field_.
    field_ = std::move(field);
    for (std::size_t i = same; i < field_.chips.size(); ++i) {
        chips_.push_back(make_chip(i, field_.chips[i], removable));
    }
    field_.input->setEnabled(!field_.disabled);
    refresh_input();
    // The number of lines may have changed, so the parent layout has to ask for the height again.
    updateGeometry();
    place(width(), true);
    update();
}

QWidget* ChipFieldView::make_chip(std::size_t index, const Chip& chip, bool removable) {
    auto* view = new ChipView(globals_, chip, removable);
    view->setParent(this);
    view->setObjectName(element_id(field_.id.toStdString(), index));
    view->setCursor(Qt::ArrowCursor);
    if (removable) {
        auto* remove = new RemoveButton(globals_, view);
        remove->setObjectName(QStringLiteral("remove"));
        remove->move(view->width() - 6 - remove_px, (chip_height - remove_px) / 2);
        // The index is fixed when the chip is built, but the callback is read from field_ at click
        // time, so a reused chip calls the latest one.
        connect(remove, &QPushButton::clicked, this, [this, index] {
            if (field_.on_remove) {
                field_.on_remove(index);
            }
        });
    }
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    view->show();
    return view;
}

// Also null for an index past the last chip.
QWidget* ChipFieldView::remove_button(std::size_t index) const {
    if (index >= chips_.size()) {
        return nullptr;
    }
    return chips_[index]->findChild<QWidget*>(QStringLiteral("remove"));
}

bool ChipFieldView::ring_shown() const {
    return !field_.disabled && field_.input->hasFocus();
}

// Text keeps the input visible without focus, so something half typed does not vanish when the
// user clicks elsewhere.
bool ChipFieldView::input_shown() const {
    return ring_shown() || field_.show_input || !field_.input->text().isEmpty();
}

void ChipFieldView::refresh_input() {
    field_.input->setVisible(input_shown());
    place(width(), true);
}

// Items go left to right and wrap when they would pass the right padding. At width 360 the right
// limit is 352: two 150 px chips sit at 8 and 164, leaving x at 320. The input has just 32 px
// there, so it asks for the full 344, wraps to y = 40, and the height is 40 + 28 + 6 = 74. A
// single line needs 40 and is raised to the minimum of 44.
int ChipFieldView::place(int width, bool move) const {
    const int right = width - pad_h;
    int x = pad_h;
    int y = pad_v;
    const auto put = [&](QWidget* widget, int w) {
        // The first item of a line is not wrapped even if it is too wide, since a new line would
        // give it no more room.
        if (x > pad_h && x + w > right) {
            x = pad_h;
            y += chip_height + gap;
        }
        if (move) {
            widget->setGeometry(x, y, w, chip_height);
        }
        x += w + gap;
    };
    for (QWidget* chip : chips_) {
        put(chip, chip->width());
    }
    if (input_shown()) {
        const int room = right - x;
        // With enough room the input fills the rest of the line; otherwise it asks for a full
        // line, which makes put wrap it.
        const int w = room >= input_min_width ? room : std::max(input_min_width, right - pad_h);
        put(field_.input, w);
    }
    return std::max(min_height, y + chip_height + pad_v);
}

int ChipFieldView::heightForWidth(int width) const {
    return place(width, false);
}

QSize ChipFieldView::sizeHint() const {
    return {360, heightForWidth(360)};
}

void ChipFieldView::resizeEvent(QResizeEvent*) {
    place(width(), true);
}

bool ChipFieldView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_.input) {
        // The key is reported but not consumed, and Backspace in an empty input changes nothing.
        // With text present, the key just edits it.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace &&
            field_.input->text().isEmpty() && field_.on_backspace) {
            field_.on_backspace();
        }
        // hasFocus() already gives the new state when these events arrive, so visibility and ring
        // colour can be worked out here.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            refresh_input();
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChipFieldView::mousePressEvent(QMouseEvent* event) {
    if (!field_.disabled && event->button() == Qt::LeftButton) {
        // A hidden widget cannot take focus right away, so the input is shown first. The focus
        // event then runs refresh_input, which gives it its place.
        field_.input->setVisible(true);
        field_.input->setFocus(Qt::MouseFocusReason);
    }
    QWidget::mousePressEvent(event);
}

void ChipFieldView::paintEvent(QPaintEvent*) {
    const palette::Palette& colors = palette::palette(globals_);
    QColor edge = kit::kit_color(globals_, "input.border");
    // The error colour takes precedence over the focus ring, so an invalid field stays marked
    // while it is being edited.
    if (field_.invalid) {
        edge = colors.error;
    } else if (ring_shown()) {
        edge = kit::kit_color(globals_, "ring");
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    painter.fillPath(path, field_.background.value_or(colors.card));
    painter.setPen(QPen(edge, 1.5));
    painter.drawPath(path);
}

}  // namespace vorlamen::design
