/*
 * Builds the form's small clickable widgets: a self-painted pill chip that widens when selected,
 * and an icon button for website rows. The builders bind the value a widget stands for into its
 * click handler, so the caller's callback receives that value and not the chip's state. A click
 * changes no selection here; the chip looks different once `set_selected` is called on it.
 */
#include "command/form/chips/chips.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "base/i18n/translate.h"
#include "design/element_id.h"
#include "design/icon_pixmap.h"
#include "design/kit/button.h"
#include "design/kit/theme_set.h"

namespace vorlamen::command::form::chips {
namespace {

constexpr int chip_height = 36;  // 2.25 rem
constexpr int check_px = 16;
constexpr int chip_gap = 6;

QFont chip_font() {
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    return font;
}

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

ChoiceChip::ChoiceChip(const framework::AppGlobals& globals, const QString& id,
                       const QString& label, QWidget* parent)
    : QAbstractButton(parent), globals_(globals) {
    setObjectName(id);
    setText(label);
    setFont(chip_font());
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, so choosing a chip does not take the caret
    // out of a text field.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The selected chip is wider, so a change has to tell the layout as well as repaint. An equal
// value returns early, which keeps a refresh that changes nothing free of layout work.
void ChoiceChip::set_selected(bool selected) {
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    updateGeometry();
    update();
}

QSize ChoiceChip::sizeHint() const {
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(text());
    // Selected: 12 px, the check, the gap, the label, 16 px; else 16 px each side.
    const qreal width = selected_ ? 12 + check_px + chip_gap + advance + 16 : 16 + advance + 16;
    // Rounded up so that the label is not cut by a fraction of a pixel: an advance of 40.3 gives
    // 90.3, so 91, when selected and 72.3, so 73, otherwise.
    return {static_cast<int>(std::ceil(width)), chip_height};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor foreground = design::kit::kit_color(globals_, "foreground");
    const QColor background = design::kit::kit_color(globals_, "background");
    // Inset by half the 1.5 px pen, which is drawn centred on its path; without it the outer half
    // of the outline would fall outside the widget and be clipped.
    const QRectF plate = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal radius = plate.height() / 2;
    qreal x = 16;
    QColor label = foreground;
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(foreground);
        // No pen here, so the fill takes the full rectangle and not the inset one.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The device pixel ratio is passed along so that the check can be rendered for the
        // screen's real pixels.
        const QPixmap check = design::icon_pixmap("icons/check.svg", {check_px, check_px},
                                                  background, devicePixelRatioF());
        painter.drawPixmap(QPointF(12, (height() - check_px) / 2.0), check);
        // The label starts at 12 + 16 + 6 = 34 px. These offsets must agree with the widths added
        // up in `sizeHint`, or the label loses its right margin.
        x = 12 + check_px + chip_gap;
        label = background;
    } else {
        painter.setPen(QPen(design::kit::kit_color(globals_, "input.border"), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(plate, radius, radius);
    }
    painter.setPen(label);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

ChoiceChip* identity_kind_chip(const framework::AppGlobals& globals, bool company,
                               std::function<void(bool)> on_click, QWidget* parent) {
    auto* chip = new ChoiceChip(
        globals, company ? QStringLiteral("company") : QStringLiteral("person"),
        qtext(company ? i18n::translate("form.company") : i18n::translate("form.person")), parent);
    // The chip is the connection's context object, so the handler goes away with the chip. The
    // callback is moved into the closure, which owns it from then on.
    QObject::connect(chip, &QAbstractButton::clicked, chip,
                     [company, on_click = std::move(on_click)] { on_click(company); });
    return chip;
}

ChoiceChip* wifi_security_chip(const framework::AppGlobals& globals, vault::WifiSecurity value,
                               std::function<void(vault::WifiSecurity)> on_click, QWidget* parent) {
    QString id;
    QString label;
    switch (value) {
        case vault::WifiSecurity::Wpa2:
            id = QStringLiteral("wifi-wpa2");
            label = QStringLiteral("WPA2");
            break;
        case vault::WifiSecurity::Wpa3:
            id = QStringLiteral("wifi-wpa3");
            label = QStringLiteral("WPA3");
            break;
        case vault::WifiSecurity::Wep:
            id = QStringLiteral("wifi-wep");
            label = QStringLiteral("WEP");
            break;
        // Takes in every value without a case of its own above, so the chip always has an id and a
        // label.
        default:
            id = QStringLiteral("wifi-open");
            label = qtext(i18n::translate("fields.wifiOpen"));
            break;
    }
    auto* chip = new ChoiceChip(globals, id, label, parent);
    QObject::connect(chip, &QAbstractButton::clicked, chip,
                     [value, on_click = std::move(on_click)] { on_click(value); });
    return chip;
}

design::kit::Button* site_icon_button(const framework::AppGlobals& globals, bool add,
                                      std::uint32_t row, std::function<void()> on_click,
                                      QWidget* parent) {
    auto* button = new design::kit::Button(parent);
    // `row` counts just for the remove button, whose id has to differ from row to row; with `add`
    // set it is ignored.
    button->setObjectName(add ? QStringLiteral("add-site")
                              : design::element_id("remove-site", row));
    button->setFixedSize(44, 44);  // 2.75 rem
    button->set_radius(12);        // 0.75 rem
    const QColor muted = design::kit::kit_color(globals, "muted.background");
    const QColor border = design::kit::kit_color(globals, "border");
    const QColor foreground = design::kit::kit_color(globals, "foreground");
    button->set_colors({muted, border, border, foreground, border},
                       {muted, muted, muted, foreground, border});
    button->setToolTip(
        qtext(add ? i18n::translate("form.addSite") : i18n::translate("form.removeSite")));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    auto* icon = new design::IconView(add ? "icons/plus.svg" : "icons/x.svg", 18, foreground,
                                      design::IconView::Look::Tinted, button);
    // The margins are cleared so that the 18 px icon is centred in the whole 44 px square.
    button->row()->setContentsMargins(0, 0, 0, 0);
    button->row()->addWidget(icon, 0, Qt::AlignCenter);
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [on_click = std::move(on_click)] { on_click(); });
    return button;
}

}  // namespace vorlamen::command::form::chips
