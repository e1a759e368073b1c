/*
 * Makes the button that shows or hides a password input's text, and swaps it in a row without
 * losing keyboard focus. A button is a snapshot of the mask at the time it is made: its click
 * flips the input's mask but leaves its own icon and tooltip alone. To update those, the caller
 * makes a new button and passes it with the old one to `replace_reveal_toggle`.
 */
#include "design/reveal_toggle.h"

#include <QHBoxLayout>

#include "base/i18n/translate.h"
#include "design/element_id.h"
#include "design/icon_pixmap.h"
#include "design/kit/button.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"

namespace vorlamen::design::field {

QString reveal_toggle_id(const kit::TextInput& input, const std::optional<QString>& id) {
    if (id) {
        return *id + QStringLiteral("-reveal");
    }
    return element_id("reveal-password", input.entity_id());
}

QWidget* reveal_toggle(const framework::AppGlobals& globals, kit::TextInput* input,
                       const std::optional<QString>& id) {
    if (input->text().isEmpty()) {
        // Clearing a shown password hides it again, so it never comes back shown.
        if (!input->masked()) {
            input->set_masked(true);
        }
        // Null can go straight to `replace_reveal_toggle` as `made`, which then just removes the
        // old toggle.
        return nullptr;
    }
    const QColor clear(Qt::transparent);
    const QColor muted = kit::kit_color(globals, "muted.background");
    auto* button = new kit::Button;
    button->setObjectName(reveal_toggle_id(*input, id));
    button->set_colors({clear, muted, muted, kit::kit_color(globals, "foreground"), clear},
                       {clear, clear, clear, kit::kit_color(globals, "foreground"), clear});
    button->set_radius(8);
    button->set_focus_ring(kit::kit_color(globals, "ring"));
    button->setFixedSize(32, 32);
    button->row()->setContentsMargins(0, 0, 0, 0);
    const bool masked = input->masked();
    const QColor icon_color = palette::palette(globals).subtle_foreground;
    button->row()->addWidget(
        new IconView(masked ? "icons/eye.svg" : "icons/eye-off.svg", 18, icon_color));
    button->setToolTip(QString::fromStdString(masked ? i18n::translate("setup.showPassword")
                                                     : i18n::translate("setup.hidePassword"))
                           .toHtmlEscaped());
    // With `input` as the context object, Qt drops the connection when the input is destroyed, so
    // the lambda never runs on a dangling pointer.
    QObject::connect(button, &QAbstractButton::clicked, input,
                     [input] { input->set_masked(!input->masked()); });
    return button;
}

QWidget* replace_reveal_toggle(QHBoxLayout& row, QWidget* old, QWidget* made) {
    // Read before the row changes, as hiding the old toggle would clear its focus.
    const bool had_focus = old != nullptr && old->hasFocus();
    if (made != nullptr) {
        row.addWidget(made);
        if (had_focus) {
            // Before the old one goes: hiding a focused widget moves the focus on to the next.
            made->show();
            made->setFocus(Qt::OtherFocusReason);
        }
    }
    if (old != nullptr) {
        row.removeWidget(old);
        // Leaving the layout does not hide a widget; it would stay visible in its parent until
        // deleted.
        old->hide();
        // Deferred, so that a swap started by the old button's own click does not destroy it in
        // the middle of its signal.
        old->deleteLater();
    }
    return made;
}

}  // namespace vorlamen::design::field
