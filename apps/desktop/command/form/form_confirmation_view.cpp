/*
 * Builds the overlay that covers the item form while it asks whether to discard the input or
 * change the kind. The constructor lays out a card with texts and two buttons, wires the buttons
 * to the caller's callbacks and shows the view; `show_confirmation` then fills in the texts. The
 * tag given to the constructor fixes the second button and whether the label list is visible, so
 * the confirmation passed later has to carry the same tag.
 */
#include "command/form/form_confirmation_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/dialog_layer.h"
#include "design/layout_roles.h"
#include "framework/key_context.h"

namespace vorlamen::command::form {

namespace {

QString qtext(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Plain text is set because a QLabel otherwise guesses the format by itself, and an item title
// such as "<b>x</b>" would be drawn as markup.
QLabel* plain_label(int pixels, int weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    return label;
}

}  // namespace

FormConfirmationView::FormConfirmationView(framework::AppContext& context, QWidget* form_view,
                                           std::function<void()> keep, std::function<void()> accept,
                                           FormConfirmation::Tag tag)
    : QWidget(form_view), tag_(tag) {
    setObjectName(QStringLiteral("form-confirmation"));
    design::mark_overlay(*this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    design::DialogLayer* layer = design::dialog_layer(context, this);
    outer->addWidget(layer);
    // The dialog sits on its card, so that the form does not show around its texts.
    handle_ = new design::DialogCard(context.globals(), layer);
    handle_->setObjectName(QStringLiteral("confirmation-panel"));
    // A plain widget takes no focus by default; the card needs it to hold the keyboard through
    // `focus_handle`.
    handle_->setFocusPolicy(Qt::StrongFocus);
    framework::set_key_context(handle_, "CommandMenu");
    auto* content = new QVBoxLayout(handle_);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(12);
    title_ = plain_label(20, 700, handle_);
    description_ = plain_label(14, 400, handle_);
    labels_ = plain_label(14, 400, handle_);
    labels_->setObjectName(QStringLiteral("confirmation-labels"));
    labels_->setVisible(tag_ == FormConfirmation::ChangeKind);
    content->addWidget(title_);
    content->addWidget(description_);
    content->addWidget(labels_);
    auto* keep_button = design::design_button(context, QStringLiteral("keep-editing"),
                                              qtext(i18n::translate("form.keepEditing")),
                                              design::DesignButtonKind::Secondary);
    auto* confirm_button =
        tag_ == FormConfirmation::ChangeKind
            ? design::design_button(context, QStringLiteral("confirm-ask"),
                                    qtext(i18n::translate("editor.changeKind")),
                                    design::DesignButtonKind::Primary)
            : design::design_button(context, QStringLiteral("confirm-ask"),
                                    qtext(i18n::translate("form.discard")),
                                    design::DesignButtonKind::Danger, "icons/trash.svg");
    content->addWidget(design::dialog_button_row(keep_button, confirm_button));
    // Qt refuses a second layout on a widget, so a layout the layer already has is used as it
    // stands.
    if (layer->layout() == nullptr) {
        auto* centre = new QVBoxLayout(layer);
        centre->setAlignment(Qt::AlignCenter);
    }
    layer->layout()->addWidget(handle_);
    // Queued: a click's handler may drop this view.
    connect(keep_button, &QAbstractButton::clicked, this, std::move(keep), Qt::QueuedConnection);
    // `this` is the context object of both connections: Qt drops a queued call if the view is
    // destroyed before it runs.
    connect(confirm_button, &QAbstractButton::clicked, this, std::move(accept),
            Qt::QueuedConnection);
    context.keys().on_action<command_window::Confirm>(
        handle_, [](const command_window::Confirm&) { return framework::Handling::Handled; });
    // A child made while its parent is on screen stays hidden until `show`, and `raise` lifts it
    // above its siblings, here the form's own inputs.
    setGeometry(form_view->rect());
    show();
    raise();
}

void FormConfirmationView::show_confirmation(const ItemForm& form,
                                             const FormConfirmation& confirmation) {
    // The discard case leaves `labels_` alone, since the constructor hid it for that tag.
    switch (confirmation.tag) {
        case FormConfirmation::Discard:
            title_->setText(qtext(i18n::translate("form.discardTitle")));
            description_->setText(qtext(i18n::translate("form.discardDescription",
                                                        {{"title", form.confirmation_title()}})));
            break;
        case FormConfirmation::ChangeKind: {
            title_->setText(qtext(i18n::translate("form.changeKindTitle")));
            description_->setText(qtext(i18n::translate(
                "editor.changeKindDescription", {{"kind", i18n::kind_label(confirmation.kind)}})));
            // The labels "PIN" and "IBAN" give the two lines "• PIN" and "• IBAN"; with no labels
            // the text is empty.
            QStringList lines;
            for (const std::string& label : confirmation.labels) {
                lines << QStringLiteral("• ") + qtext(label);
            }
            labels_->setText(lines.join(QLatin1Char('\n')));
            break;
        }
    }
}

}  // namespace vorlamen::command::form
