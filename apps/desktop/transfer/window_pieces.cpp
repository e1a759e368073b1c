/*
 * Builds and paints the widgets the transfer windows are put together from. The cards, ruled rows,
 * destination picker and format cards keep a reference to the globals and look up their painted
 * colours at each paint, while text and icon colours are fixed when the labels are made. Rows and
 * cards are created without a parent, so the layout they are added to takes them over. The
 * password inputs are the exception: they belong to an owner, are lent to a field view, and must
 * be handed back before that view goes.
 */
#include "transfer/window_pieces.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <string>

#include "design/dialog_field.h"
#include "design/icon_pixmap.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"

namespace vorlamen::transfer {
namespace {

// Fractions of this are integer arithmetic, so the multiplication has to come first: rem * 3 / 4
// is 48 / 4 = 12, while rem * (3 / 4) would be 0.
constexpr int rem = 16;

QColor kit(const framework::AppGlobals& globals, std::string_view key) {
    return design::kit::kit_color(globals, key);
}

// A rounded outline drawn inside `rect` so that a pen of `width` stays whole.
QPainterPath rounded(const QRect& rect, double radius, double width) {
    QPainterPath path;
    // A pen is centred on its path, so half of it falls outside. A width of 1.5 moves each edge in
    // by 0.75, and the stroke then ends at the widget's edge instead of being clipped.
    const double inset = width / 2;
    path.addRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), radius, radius);
    return path;
}

design::TextLabel* label(const QString& text, const design::TextStyle& style) {
    // The label has no parent yet; adding it to a layout gives it one.
    return new design::TextLabel(text, style);
}

// A full-round plate behind a short text.
class Badge final : public QWidget {
  public:
    explicit Badge(QColor color) : color_(std::move(color)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half the height makes the ends full half circles: a plate 20 high gets a radius of 10.
        const double radius = height() / 2.0;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(path, color_);
    }

  private:
    QColor color_;
};

}  // namespace

design::TextStyle rubik(int size, int weight, double line, QColor color) {
    return design::TextStyle{QStringLiteral("Rubik"), size, weight, line, std::move(color)};
}

Card::Card(const framework::AppGlobals& globals, int vertical_padding, int horizontal_padding)
    : globals_(globals) {
    column_ = new QVBoxLayout(this);
    // Qt takes left, top, right, bottom, so the horizontal padding goes first although the
    // constructor takes the vertical one first.
    column_->setContentsMargins(horizontal_padding, vertical_padding, horizontal_padding,
                                vertical_padding);
    column_->setSpacing(0);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline's width must match the pen's below, since it decides the inset.
    const QPainterPath path = rounded(rect(), rem, 1);
    painter.fillPath(path, design::palette::palette(globals_).card);
    painter.setPen(QPen(kit(globals_, "border"), 1));
    painter.drawPath(path);
}

RuledRow::RuledRow(const framework::AppGlobals& globals, bool rule)
    : globals_(globals), rule_(rule) {}

void RuledRow::paintEvent(QPaintEvent*) {
    if (!rule_) {
        return;
    }
    QPainter painter(this);
    // A filled rectangle one unit high covers the top edge evenly; a 1 px pen line would depend on
    // how the pen is aligned. The children's margins keep the text clear of it.
    painter.fillRect(QRect(0, 0, width(), 1), kit(globals_, "border"));
}

QWidget* source_row(const framework::AppGlobals& globals, std::size_t position, const QString& name,
                    const QString& hint) {
    auto* row = new RuledRow(globals, position > 0);
    row->setObjectName(QStringLiteral("source-row"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(rem, 14, rem, 14);
    line->setSpacing(rem * 3 / 4);
    auto* title = label(name, rubik(14, 500, 20, kit(globals, "foreground")));
    // The fixed width lines the hints up across rows: each starts at 16 + 96 + 12 = 124 px from
    // the row's left edge.
    title->setFixedWidth(96);
    line->addWidget(title, 0, Qt::AlignTop);
    auto* how = label(hint, rubik(14, 400, 20, kit(globals, "muted.foreground")));
    how->setMinimumWidth(0);
    line->addWidget(how, 1, Qt::AlignTop);
    return row;
}

QWidget* count_row(const framework::AppGlobals& globals, vault::ContentKind kind,
                   const QString& text, std::uint64_t count) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("count-row"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(rem, rem / 2, rem, rem / 2);
    line->setSpacing(rem * 3 / 4);
    design::kind_icon::KindIcon icon;
    icon.kind = kind;
    line->addWidget(new design::kind_icon::KindIconView(globals, icon), 0, Qt::AlignVCenter);
    auto* name = label(text, rubik(14, 400, 20, kit(globals, "foreground")));
    name->setMinimumWidth(0);
    // The stretch of 1 gives the name the spare width, which pushes the count to the right edge.
    line->addWidget(name, 1, Qt::AlignVCenter);
    line->addWidget(label(QString::number(count),
                          rubik(14, 500, 20, design::palette::palette(globals).subtle_foreground)),
                    0, Qt::AlignVCenter);
    return row;
}

QWidget* passkeys_line(const framework::AppGlobals& globals, const QString& text) {
    // The top margin sits outside the rule, the padding inside it.
    auto* outer = new QWidget;
    // RuledRow paints its line at its own top edge, so a margin set on the row would fall below
    // the line. The outer widget's 4 px margin puts the gap above it.
    auto* spacing = new QVBoxLayout(outer);
    spacing->setContentsMargins(0, rem / 4, 0, 0);
    auto* row = new RuledRow(globals, true);
    row->setObjectName(QStringLiteral("passkeys-line"));
    auto* line = new QVBoxLayout(row);
    line->setContentsMargins(rem, 10, rem, rem / 2);
    line->addWidget(label(text, rubik(14, 400, 20, kit(globals, "muted.foreground"))));
    spacing->addWidget(row);
    return outer;
}

// The open state is fixed here and has no setter: showing the menu as opened or closed takes a new
// picker.
TargetPicker::TargetPicker(const framework::AppGlobals& globals, const QString& text, bool open)
    : globals_(globals), open_(open) {
    setObjectName(QStringLiteral("import-space"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    auto* name = label(text, rubik(14, 400, 20, kit(globals, "foreground")));
    name->setMinimumWidth(0);
    row->addWidget(name, 1, Qt::AlignVCenter);
    row->addWidget(
        new design::IconView("icons/chevron-down.svg", rem, kit(globals, "muted.foreground")), 0,
        Qt::AlignVCenter);
}

// Focus is left out of this colour; paintEvent adds it.
QColor TargetPicker::border_color() const {
    return open_ ? design::palette::palette(globals_).key_mark : kit(globals_, "input.border");
}

void TargetPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = rounded(rect(), rem * 3 / 4, 1.5);
    painter.fillPath(path, kit(globals_, "background"));
    // The focus ring shows only while the picker is closed. Focused and open gives the mark
    // colour, focused and closed the ring, unfocused and closed the input border.
    painter.setPen(QPen(hasFocus() && !open_ ? kit(globals_, "ring") : border_color(), 1.5));
    painter.drawPath(path);
}

FormatCard::FormatCard(const framework::AppGlobals& globals, const QString& id,
                       const QString& title, const std::optional<QString>& badge,
                       const QString& hint, bool chosen)
    : globals_(globals), chosen_(chosen) {
    setObjectName(id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(true);
    // The check state starts out equal to chosen_, but painting and border_color() go by chosen_,
    // which stays as constructed.
    setChecked(chosen);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const design::palette::Palette& colors = design::palette::palette(globals);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(rem, 14, rem, 14);
    column->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(rem / 2);
    heading->addWidget(label(title, rubik(14, 500, 20, kit(globals, "foreground"))), 0,
                       Qt::AlignVCenter);
    if (badge) {
        auto* pill = new Badge(colors.key);
        pill->setObjectName(id + QStringLiteral("-badge"));
        auto* inside = new QHBoxLayout(pill);
        inside->setContentsMargins(8, 2, 8, 2);
        inside->addWidget(label(*badge, rubik(12, 500, 16, colors.key_foreground)));
        heading->addWidget(pill, 0, Qt::AlignVCenter);
    }
    // The stretch keeps title and badge at the left and moves the check mark, if there is one, to
    // the right end.
    heading->addStretch(1);
    if (chosen) {
        heading->addWidget(new design::IconView("icons/check-bold.svg", rem, colors.key_mark), 0,
                           Qt::AlignVCenter);
    }
    column->addLayout(heading);
    auto* line = label(hint, rubik(14, 400, 20, kit(globals, "muted.foreground")));
    line->setMinimumWidth(0);
    column->addWidget(line);
}

QColor FormatCard::border_color() const {
    return chosen_ ? design::palette::palette(globals_).key_mark : kit(globals_, "border");
}

void FormatCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One width serves both the outline's inset and the pen, so the thicker border of a chosen
    // card still fits inside the widget.
    const double width = chosen_ ? 1.5 : 1;
    const QPainterPath path = rounded(rect(), rem * 3 / 4, width);
    painter.fillPath(
        path, chosen_ ? design::palette::palette(globals_).card : kit(globals_, "background"));
    // Focus wins over the chosen state here, unlike in TargetPicker: a focused chosen card has the
    // ring colour but keeps its 1.5 px width.
    painter.setPen(QPen(hasFocus() ? kit(globals_, "ring") : border_color(), width));
    painter.drawPath(path);
}

QWidget* password_field(const framework::AppGlobals& globals, design::kit::TextInput& input,
                        const QString& text, const std::optional<QString>& message, bool error,
                        const QString& message_id) {
    design::DialogField field;
    field.input = &input;
    field.label = text;
    // An input that is unmasked but empty does not count as revealed below, so clearing the text
    // also ends the revealed state for the next view.
    field.masked = true;
    // The inputs are made masked: one shown now was shown by its toggle.
    field.revealed = !input.masked() && !input.text().isEmpty();
    field.invalid = error;
    // An error keeps its message even when the text is empty; an empty hint is dropped. Without a
    // message there is no line, though `error` still marks the field invalid.
    if (message && (error || !message->isEmpty())) {
        field.message = std::pair(*message, error);
    }
    auto* view = new design::DialogFieldView(globals, std::move(field));
    if (!message_id.isEmpty()) {
        // The line is looked up by the name the view gave it; when none is found there is nothing
        // to rename.
        if (auto* line = view->findChild<QWidget*>(QStringLiteral("dialog-field-message"))) {
            line->setObjectName(message_id);
        }
    }
    // release_field hides the input explicitly, and a new parent does not undo that, so it has to
    // be shown again here.
    input.show();
    return view;
}

void release_field(design::kit::TextInput& input, QWidget& owner) {
    // An input that already sits directly under its owner, or has no parent, has no view to let go
    // of and is only reparented and hidden.
    if (QWidget* frame = input.parentWidget(); frame != nullptr && frame != &owner) {
        // The view and its frame are dropped later: they stop following the input now.
        for (QObject* up = frame; up != nullptr && up != &owner; up = up->parent()) {
            // Each ancestor below the owner loses its connections from the input and its event
            // filter on it. Connections to other objects stay, so the owner's own handlers keep
            // working.
            QObject::disconnect(&input, nullptr, up, nullptr);
            input.removeEventFilter(up);
        }
    }
    // Once reparented, the input is no longer deleted along with the old view. The explicit hide
    // keeps it out of sight even when the owner is shown later.
    input.setParent(&owner);
    input.hide();
}

QAbstractButton* footer_button(framework::AppContext& context, const QString& id,
                               const QString& label, design::DesignButtonKind kind, bool active) {
    auto* button = design::design_button(context, id, label, kind);
    button->row()->setContentsMargins(20, 0, 20, 0);
    // Fixed in both directions, the button keeps the size its content asks for and does not
    // stretch with the footer.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    set_button_active(*button, active);
    return button;
}

void set_button_active(QAbstractButton& button, bool active) {
    button.setEnabled(active);
    if (active) {
        // The button owns its effect, so clearing it also deletes it; with none set this does
        // nothing.
        button.setGraphicsEffect(nullptr);
        return;
    }
    // Repeated calls with `active` clear keep the one effect instead of building a new one each
    // time.
    if (button.graphicsEffect() == nullptr) {
        auto* faded = new QGraphicsOpacityEffect(&button);
        faded->setOpacity(0.5);
        button.setGraphicsEffect(faded);
    }
}

}  // namespace vorlamen::transfer
