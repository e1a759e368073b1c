/*
 * Builds styled push buttons and the rows that hold them. The main, design and compact builders
 * start from new_button, which sets id, colours, radius and height; the builder then adds the
 * focus ring, size policy and row contents. Colours are looked up in the globals while a button is
 * built and are not looked up again here. A label is a separate widget inside the button's row, so
 * recolouring the button does not recolour its label: compact buttons attach an event filter for
 * that. Buttons and rows are returned without a parent, so they belong to the caller until a
 * layout or parent takes them.
 */
#include "design/buttons.h"

#include <QEvent>
#include <QHBoxLayout>

#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"

namespace vorlamen::design {

namespace {

// The values are positional: size 16, weight 500, then a line height of 16 that equals the size.
TextStyle label_style(QColor color) {
    return TextStyle{QStringLiteral("Rubik"), 16, 500, 16, std::move(color)};
}

kit::Button* new_button(const QString& id, const kit::ButtonColors& colors,
                        const kit::ButtonColors& disabled, int height) {
    auto* button = new kit::Button;
    button->setObjectName(id);
    button->set_colors(colors, disabled);
    button->set_radius(12);
    button->setFixedHeight(height);
    return button;
}

// Keeps a button's label in the colour of its enabled or disabled state, however the state
// changes later.
class LabelFollowsEnabled final : public QObject {
  public:
    // The filter is a child of the button, so it is destroyed with it and nobody has to keep the
    // pointer.
    LabelFollowsEnabled(kit::Button* button, TrackedText* label)
        : QObject(button), button_(button), label_(label) {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends EnabledChange after the state has changed, so isEnabled() already gives the new
        // one. It also arrives when a parent widget is disabled or enabled, not just on a direct
        // setEnabled call.
        if (watched == button_ && event->type() == QEvent::EnabledChange) {
            label_->set_color(button_->isEnabled() ? button_->colors().label
                                                   : button_->disabled_colors().label);
        }
        // Returning false passes the event on, so the button still reacts to its own state change.
        return false;
    }

  private:
    kit::Button* button_;
    TrackedText* label_;
};

// Disabled, a compact button keeps its place but takes the muted plate and the disabled text
// colour, as the main button does.
kit::Button* compact(framework::AppContext& context, const QString& id, const QString& label,
                     kit::ButtonColors colors) {
    // The first three colours of the disabled set are equal, so the plate looks the same at rest,
    // under the pointer and pressed.
    const auto& globals = context.globals();
    const QColor muted = kit::kit_color(globals, "muted.background");
    const kit::ButtonColors off{muted, muted, muted, palette::palette(globals).disabled_foreground,
                                muted};
    auto* button = new_button(id, colors, off, 36);
    button->set_focus_ring(kit::kit_color(globals, "ring"));
    button->row()->setContentsMargins(14, 0, 14, 0);
    QWidget* text = section_title_text(label, colors.label);
    button->row()->addWidget(text);
    // The colour can be updated later only on a TrackedText; any other label widget keeps the
    // enabled colour it was created with.
    if (auto* tracked = qobject_cast<TrackedText*>(text)) {
        new LabelFollowsEnabled(button, tracked);
    }
    // Fixed in both directions keeps the button at its content's width, where the 48 px buttons
    // expand to fill their row.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

}  // namespace

kit::ButtonColors design_button_colors(const framework::AppGlobals& globals,
                                       DesignButtonKind kind) {
    const auto kit = [&](const char* key) { return kit::kit_color(globals, key); };
    // Switching on the number rather than the enumerators lets an out-of-range value reach the
    // default branch.
    switch (static_cast<std::uint8_t>(kind)) {
        case 0:
            return {kit("muted.background"), kit("border"), kit("border"), kit("foreground"),
                    kit("muted.background")};
        case 1: {
            const palette::Palette& colors = palette::palette(globals);
            return {colors.key, colors.key_hover, colors.key_hover, colors.key_foreground,
                    colors.key};
        }
        default: {
            const QColor danger = kit("danger.background");
            QColor softer = danger;
            // The hover and pressed plate scales the existing alpha instead of setting it to 0.9,
            // so a translucent theme colour stays in proportion: 1.0 becomes 0.9, and 0.5 becomes
            // 0.45.
            softer.setAlphaF(danger.alphaF() * 0.9f);
            return {danger, softer, softer, kit("danger.foreground"), danger};
        }
    }
}

// One colour set is passed for both the enabled and the disabled state. The icon goes into the row
// before the label, because the row shows its items in the order they are added.
kit::Button* design_button(framework::AppContext& context, const QString& id, const QString& label,
                           DesignButtonKind kind, std::optional<std::string_view> icon) {
    const kit::ButtonColors colors = design_button_colors(context.globals(), kind);
    auto* button = new_button(id, colors, colors, 48);
    button->set_focus_ring(kit::kit_color(context.globals(), "ring"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (icon) {
        button->row()->addWidget(new IconView(*icon, 18, colors.label));
    }
    button->row()->addWidget(new TrackedText(label, label_style(colors.label), design_tracking));
    return button;
}

kit::Button* main_button(framework::AppContext& context, const QString& id, const QString& label,
                         bool enabled) {
    const auto& globals = context.globals();
    const palette::Palette& colors = palette::palette(globals);
    const QColor muted = kit::kit_color(globals, "muted.background");
    const kit::ButtonColors on{colors.key, colors.key_hover, colors.key_active,
                               colors.key_foreground, colors.key};
    const kit::ButtonColors off{muted, muted, muted, colors.disabled_foreground, muted};
    auto* button = new_button(id, on, off, 48);
    button->set_focus_ring(kit::kit_color(context.globals(), "ring"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setEnabled(enabled);
    // The label's colour is picked from the `enabled` argument to match the plate the button
    // starts with.
    button->row()->addWidget(
        new TrackedText(label, label_style(enabled ? on.label : off.label), design_tracking));
    return button;
}

// `label_color` applies to the enabled state; while disabled, the label takes the palette's
// disabled colour set up in compact().
kit::Button* compact_button(framework::AppContext& context, const QString& id, const QString& label,
                            std::optional<QColor> label_color) {
    const auto& globals = context.globals();
    const QColor muted = kit::kit_color(globals, "muted.background");
    const QColor border = kit::kit_color(globals, "border");
    return compact(context, id, label,
                   {muted, border, border,
                    label_color.value_or(kit::kit_color(globals, "foreground")), muted});
}

// When disabled it gets the same muted plate as the other compact buttons, so it is not
// transparent then.
kit::Button* borderless_button(framework::AppContext& context, const QString& id,
                               const QString& label) {
    const auto& globals = context.globals();
    const QColor clear(Qt::transparent);
    const QColor muted = kit::kit_color(globals, "muted.background");
    return compact(context, id, label,
                   {clear, muted, muted, kit::kit_color(globals, "foreground"), clear});
}

// Equal stretch factors split the width evenly: at 412 px each button gets (412 - 12) / 2 = 200
// px. Both widgets are required, and the layout makes them children of the returned box.
QWidget* dialog_button_row(QWidget* first, QWidget* second) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(first, 1);
    row->addWidget(second, 1);
    return box;
}

QWidget* footer_row(QWidget* first, QWidget* second) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(12);
    // The leading stretch takes all spare width, which pushes the items to the end.
    row->addStretch(1);
    row->addWidget(first);
    if (second != nullptr) {
        row->addWidget(second);
    }
    return box;
}

}  // namespace vorlamen::design
