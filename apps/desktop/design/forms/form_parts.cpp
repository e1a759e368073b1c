/*
 * Provides the pieces of a form that change in place: a message line, a labelled field, a button's
 * label and the Tab order. The setters compare with the current state first, so repeating a call
 * with the same values does little or nothing; a changed text on a field label or a button
 * replaces the label widget in its layout. The Tab order comes from a walk through nested layouts,
 * and it has to be set again after controls are added or shown.
 */
#include "design/forms/form_parts.h"

#include <QLayout>
#include <QLayoutItem>
#include <QVBoxLayout>

#include <QHBoxLayout>

#include <vector>

#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_styles.h"

namespace vorlamen::auth {

namespace {

QColor line_colour(framework::AppContext& context, LineKind kind) {
    return kind == LineKind::Error ? design::palette::palette(context.globals()).error
                                   : design::kit::kit_color(context.globals(), "muted.foreground");
}

}  // namespace

TextLine::TextLine(framework::AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    label_ = new design::TextLabel(QString(),
                                   {.family = QStringLiteral("Rubik"),
                                    .size_px = 14,
                                    .weight = 400,
                                    .line_height = 18,
                                    .color = line_colour(context, kind_)},
                                   this);
    column->addWidget(label_);
    // Hidden until show_text gets a text, so an empty line takes no room in the layout.
    hide();
}

void TextLine::show_text(const std::optional<QString>& text, LineKind kind) {
    if (kind != kind_) {
        kind_ = kind;
        label_->set_color(line_colour(context_, kind));
    }
    if (text && *text != label_->text()) {
        label_->set_text(*text);
    }
    // Without a text the line is hidden but keeps its last string, so text() still returns it.
    setVisible(text.has_value());
}

const QString& TextLine::text() const {
    return label_->text();
}

LabelledField::LabelledField(framework::AppContext& context, const QString& label,
                             design::field::Field field, bool with_line)
    : context_(context), label_text_(label), invalid_(field.invalid) {
    if (with_line) {
        line_ = new TextLine(context);
    }
    // The line, or null without `with_line`, becomes the `below` widget of the column.
    box_ =
        design::field::labelled_field(context.globals(), label, std::move(field), invalid_, line_);
    QLayout* column = box_->layout();
    // Relies on the order in which labelled_field fills the column: label at 0, field at 1, then
    // the line.
    label_ = qobject_cast<design::TrackedText*>(column->itemAt(0)->widget());
    field_ = qobject_cast<design::field::FieldView*>(column->itemAt(1)->widget());
    if (line_ != nullptr) {
        // The field's own column shows the line only while it has text.
        line_->setVisible(false);
    }
}

void LabelledField::set_label(const QString& label) {
    if (label != label_text_) {
        label_text_ = label;
        rebuild_label();
    }
}

void LabelledField::set_invalid(bool invalid) {
    if (invalid == invalid_) {
        return;
    }
    // The flag is stored as well as passed on, because rebuild_label reads it for a new label's
    // colour.
    invalid_ = invalid;
    if (field_ != nullptr) {
        field_->set_invalid(invalid);
    }
    if (label_ != nullptr) {
        label_->set_color(invalid ? design::palette::palette(context_.globals()).error
                                  : design::kit::kit_color(context_.globals(), "foreground"));
    }
}

void LabelledField::rebuild_label() {
    auto* column = qobject_cast<QVBoxLayout*>(box_->layout());
    if (column == nullptr || label_ == nullptr) {
        return;
    }
    const QColor colour = invalid_ ? design::palette::palette(context_.globals()).error
                                   : design::kit::kit_color(context_.globals(), "foreground");
    auto* label = new design::TrackedText(label_text_,
                                          {.family = QStringLiteral("Rubik"),
                                           .size_px = 14,
                                           .weight = 500,
                                           .line_height = 18,
                                           .color = colour},
                                          -0.01);
    // replaceWidget hands back the old layout item and leaves the old widget alive, so both are
    // deleted here. `label_` must then point to the new one for set_invalid.
    delete column->replaceWidget(label_, label);
    delete label_;
    label_ = label;
}

namespace {

// First tracked text directly in the button's row, or null if there is no row or no such widget;
// nested layouts are not searched.
design::TrackedText* tracked_label(const design::kit::Button& button) {
    QHBoxLayout* row = button.row();
    for (int i = 0; row != nullptr && i < row->count(); ++i) {
        if (auto* label = qobject_cast<design::TrackedText*>(row->itemAt(i)->widget())) {
            return label;
        }
    }
    return nullptr;
}

}  // namespace

void set_button_label(design::kit::Button& button, const QString& label, bool enabled) {
    // Chosen by the `enabled` argument, since the button itself may still be in the other state
    // here.
    const QColor colour = enabled ? button.colors().label : button.disabled_colors().label;
    design::TrackedText* old = tracked_label(button);
    if (button.isEnabled() != enabled) {
        button.setEnabled(enabled);
    }
    if (old != nullptr && old->text() == label && old->style().color == colour) {
        return;
    }
    // Only the colour differs, as when the button is enabled or disabled: the widget stays.
    if (old != nullptr && old->text() == label) {
        old->set_color(colour);
        return;
    }
    auto* fresh = new design::TrackedText(label,
                                          {.family = QStringLiteral("Rubik"),
                                           .size_px = 16,
                                           .weight = 500,
                                           .line_height = 16,
                                           .color = colour},
                                          design::design_tracking);
    if (old != nullptr) {
        delete button.row()->replaceWidget(old, fresh);
        delete old;
    } else {
        button.row()->addWidget(fresh);
    }
}

QString button_label(const design::kit::Button& button) {
    const design::TrackedText* label = tracked_label(button);
    return label != nullptr ? label->text() : QString();
}

namespace {

// Declared ahead because this function and collect_layout call each other.
void collect_controls(QWidget& widget, const QWidget* owner, const QWidget& root,
                      std::vector<QWidget*>& out);

// `owner` is the widget `layout` lays out, already found shown with the root.
void collect_layout(const QLayout& layout, const QWidget& owner, const QWidget& root,
                    std::vector<QWidget*>& out) {
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (QWidget* widget = item->widget()) {
            collect_controls(*widget, &owner, root, out);
        } else if (const QLayout* inner = item->layout()) {
            // A nested layout puts no widget in between, so the owner stays the same.
            collect_layout(*inner, owner, root, out);
        }
    }
}

// Whether `widget` itself was hidden on purpose.
bool hidden_on_purpose(const QWidget& widget) {
    // isHidden() is also true for a child that was never shown. Qt sets the explicit flag on
    // show() or hide(), which tells the two apart; a window does not appear with its parent, so
    // for it being hidden is enough.
    return widget.isHidden() &&
           (widget.testAttribute(Qt::WA_WState_ExplicitShowHide) || widget.isWindow());
}

// Whether `widget` shows with `root`: nothing between them was hidden on purpose. A widget just
// added to a shown layout is shown only on the next turn of the event loop (a reveal toggle made
// as the text changes), yet it takes its place in the order now.
bool shows_with(const QWidget& widget, const QWidget& root) {
    for (const QWidget* w = &widget; w != nullptr && w != &root; w = w->parentWidget()) {
        if (hidden_on_purpose(*w)) {
            return false;
        }
    }
    return true;
}

// `owner`, when given, is the widget whose layout holds `widget` and was found shown with the
// root: a child of it needs only its own check, so the walk stays linear in the widgets.
void collect_controls(QWidget& widget, const QWidget* owner, const QWidget& root,
                      std::vector<QWidget*>& out) {
    // The root is not tested or collected itself, so a form can be ordered before it is shown.
    if (&widget != &root) {
        const bool shown = owner != nullptr && widget.parentWidget() == owner
                               ? !hidden_on_purpose(widget)
                               : shows_with(widget, root);
        if (!shown) {
            // Leaves out everything inside a hidden widget too.
            return;
        }
        // Qt::StrongFocus contains the TabFocus bit and Qt::ClickFocus does not, so a checkbox row
        // counts while a field's reveal toggle is passed over.
        if ((widget.focusPolicy() & Qt::TabFocus) != 0 && widget.isEnabled()) {
            out.push_back(&widget);
        }
    }
    if (const QLayout* layout = widget.layout()) {
        collect_layout(*layout, widget, root, out);
    }
}

}  // namespace

void set_reading_focus_order(QWidget& root) {
    std::vector<QWidget*> controls;
    collect_controls(root, nullptr, root, controls);
    // Links neighbours from front to back: for A, B, C it sets A then B, then B then C. With fewer
    // than two controls nothing changes.
    for (std::size_t i = 1; i < controls.size(); ++i) {
        QWidget::setTabOrder(controls[i - 1], controls[i]);
    }
}

bool kit_theme_dark(const framework::AppGlobals& globals) {
    const auto* active = globals.find<design::kit::ActiveKitTheme>();
    // Without an active kit theme the answer is false, as for a light theme.
    return active != nullptr && active->theme.dark;
}

}  // namespace vorlamen::auth
