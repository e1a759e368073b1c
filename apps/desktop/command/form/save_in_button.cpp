/*
 * Draws the button from state kept in the form and hands clicks on to the form's `open_menu` hook.
 * `refresh` copies the name and the selected state out of the form, and measuring and painting
 * work from those copies, so a change of the form shows only after the next `refresh`. The release
 * handler and the click handler share one flag that tells a pointer click from any other.
 */
#include "command/form/save_in_button.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "base/i18n/translate.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "framework/app_context.h"

namespace vorlamen::command::form {

namespace {

constexpr int chevron_px = 16;
constexpr int padding = 10;
constexpr int gap = 6;
constexpr int widest_name = 180;

QFont name_font() {
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace

// An id that no listed space has ends at the personal name, just as no id does.
std::string save_in_name(const ItemForm& form) {
    if (form.save_in) {
        const auto found = std::ranges::find_if(
            form.spaces, [&form](const SpaceChoice& space) { return space.id == *form.save_in; });
        if (found != form.spaces.end()) {
            return found->name;
        }
    }
    return i18n::translate("form.personal");
}

SaveInButton::SaveInButton(FormViewPort& port, QWidget* parent)
    : QAbstractButton(parent), port_(port) {
    setObjectName(QStringLiteral("save-in"));
    setToolTip(QString::fromStdString(i18n::translate("form.saveIn")));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(32);
    // The base class emits `clicked` from within its release handling, so the flag still reads
    // true here for a pointer click. A click raised another way, such as by `click()`, finds it
    // false and is passed on as a keyboard one.
    connect(this, &QAbstractButton::clicked, this, [this] {
        const bool from_keyboard = !pointer_click_;
        pointer_click_ = false;
        ItemForm& form = port_.form();
        if (form.hooks.open_menu) {
            form.hooks.open_menu(form, static_cast<std::uint8_t>(FormMenuPage::SaveIn),
                                 from_keyboard);
            port_.changed();
        }
    });
    refresh(port_.form());
}

void SaveInButton::refresh(const ItemForm& form) {
    const std::string name = save_in_name(form);
    const QString shown = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const bool selected = form.menu.menu == FormMenuPage::SaveIn;
    // Skips the new layout and repaint when neither the name nor the selected look changed.
    if (shown == text() && selected == selected_) {
        return;
    }
    setText(shown);
    selected_ = selected;
    updateGeometry();
    update();
}

QSize SaveInButton::sizeHint() const {
    // A name 60 px wide gives 10 + 60 + 2 + 6 + 16 + 10 = 104; one of 300 px counts as 180 and
    // gives 224.
    const int name = std::min(QFontMetrics(name_font()).horizontalAdvance(text()), widest_name);
    // A pixel beside the measure: eliding rounds the other way.
    return {padding + name + 2 + gap + chevron_px + padding, 32};
}

void SaveInButton::mouseReleaseEvent(QMouseEvent* event) {
    pointer_click_ = true;
    QAbstractButton::mouseReleaseEvent(event);
    // A release outside the button emits no click, so the flag is cleared here too and can't mark
    // a later click as the pointer's.
    pointer_click_ = false;
}

void SaveInButton::paintEvent(QPaintEvent*) {
    const framework::AppGlobals& globals = port_.context().globals();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_ || underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::kit::kit_color(globals, "muted.background"));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const QColor foreground = design::kit::kit_color(globals, "foreground");
    painter.setFont(name_font());
    painter.setPen(foreground);
    // The inverse of `sizeHint`: at 104 px wide this leaves 62 for a 60 px name. A button squeezed
    // below 42 px makes it negative, hence the clamps to 0 below.
    const int name_room = width() - 2 * padding - gap - chevron_px;
    // Names come from other people: drawn as plain text, cut with "…".
    const QString name =
        QFontMetrics(name_font()).elidedText(text(), Qt::ElideRight, std::max(name_room, 0));
    painter.drawText(QRect(padding, 0, std::max(name_room, 0), height()), Qt::AlignVCenter, name);
    const QPixmap chevron = design::icon_pixmap(
        "icons/chevron-down.svg", QSize(chevron_px, chevron_px), foreground, devicePixelRatioF());
    painter.drawPixmap(width() - padding - chevron_px, (height() - chevron_px) / 2, chevron);
}

}  // namespace vorlamen::command::form
