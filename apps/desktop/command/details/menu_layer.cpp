/*
 * Keeps the details page's menu slot in step with the controller's state. Keys, hovers and presses
 * change that state and ask the view to render; the render step registered in the constructor then
 * calls follow(), which shows, rebuilds or hides the menu box and the two cards. The widgets
 * therefore never decide by themselves what is open. Both confirmations share follow_card(), told
 * apart by its `field` argument, and place() sets the geometry after a resize or an opening.
 */
#include "command/details/menu_layer.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/details/item_actions.h"
#include "design/buttons.h"
#include "design/menu.h"
#include "design/palette.h"
#include "framework/key_context.h"

namespace vorlamen::command::details {

namespace {

// Pixels per layout unit: the menu is 17 * 16 = 272 pixels wide and ends 4 * 16 = 64 pixels above
// the layer's bottom edge.
constexpr int rem = 16;

QString text(std::string value) {
    return QString::fromStdString(value);
}

// Plain text is set explicitly because item titles and field labels end up in these labels; with
// Qt's automatic format, a title such as "<b>x</b>" would be drawn as markup.
QLabel* plain_label(const QString& value, int pixels, int weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setWordWrap(true);
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    return label;
}

// A card that keeps presses to itself.
class Card final : public QWidget {
  public:
    explicit Card(QWidget* parent) : QWidget(parent) {}

  protected:
    // Without the accept, Qt would pass the press on to the parent layer, whose handler closes an
    // open menu.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// The layer is a child of the view's menu slot, so Qt's parent ownership ends it with the slot.
// `context` is kept by reference and has to outlive it.
class MenuLayer final : public QWidget {
  public:
    MenuLayer(DetailsView& view, framework::AppContext& context)
        : QWidget(view.slot(DetailsSlot::Menu)), view_(&view), context_(context) {
        setObjectName(QStringLiteral("details-menu-layer"));
        // This layout belongs to the slot, not to the layer: it makes the layer fill the slot, and
        // each change of size comes back through resizeEvent().
        auto* fill = new QVBoxLayout(parentWidget());
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(this);
        box_ = new design::menu::MenuView(context.globals(), {}, this);
        box_->setObjectName(QStringLiteral("details-menu-box"));
        // The key handlers below are bound to the box, so it must be able to take the focus that
        // follow() gives it when the menu opens.
        box_->setFocusPolicy(Qt::StrongFocus);
        box_->installEventFilter(this);
        framework::set_key_context(box_, "CommandMenu");
        box_->hide();
        framework::KeyDispatcher& keys = context.keys();
        keys.on_action<command_window::SelectNext>(box_, [this](const command_window::SelectNext&) {
            controller().move_menu_selection(+1);
            view_->render();
            return framework::Handling::Handled;
        });
        keys.on_action<command_window::SelectPrevious>(
            box_, [this](const command_window::SelectPrevious&) {
                controller().move_menu_selection(-1);
                view_->render();
                return framework::Handling::Handled;
            });
        keys.on_action<command_window::Confirm>(box_, [this](const command_window::Confirm&) {
            // The codes are read again at the moment of the key press and the index is checked
            // against them, since the list may have become shorter. With nothing selected, Enter
            // runs nothing but still counts as handled.
            const std::vector<std::uint8_t> codes = controller().menu_codes();
            const std::optional<std::size_t> at = controller().state().menu_selected;
            if (at && *at < codes.size()) {
                run(codes[*at]);
            }
            return framework::Handling::Handled;
        });
        keys.on_action<command_window::Dismiss>(box_, [this](const command_window::Dismiss&) {
            close_menu();
            return framework::Handling::Handled;
        });
        keys.on_action<item_details::ToggleReveal>(
            box_, [](const item_details::ToggleReveal&) { return framework::Handling::Handled; });
        // The view keeps this step, so it holds a weak pointer and does nothing once the layer is
        // gone.
        QPointer<MenuLayer> self(this);
        view.add_render_step([self] {
            if (!self.isNull()) {
                self->follow();
            }
        });
    }

  protected:
    // Only a left press closes the menu, but every press is accepted, so none goes on to the
    // widgets behind the layer. While just a confirmation is open, a press beside its card changes
    // nothing.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && controller().state().menu_open) {
            close_menu();
        }
        event->accept();
    }
    // A press on the box's own surface, such as its padding, ends here. Otherwise it could go up
    // to the layer and close the menu as if it had landed outside.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_ && event->type() == QEvent::MouseButtonPress) {
            event->accept();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }

  private:
    DetailsController& controller() { return view_->controller(); }

    void run(std::uint8_t code) {
        controller().run_menu_action(code);
        if (!view_.isNull()) {
            view_->render();
        }
    }

    // The render comes first because it hides the box, and hiding a focused widget makes Qt move
    // the focus on its own. Setting the focus afterwards leaves it on the view.
    void close_menu() {
        controller().state().menu_open = false;
        controller().state().menu_selected.reset();
        view_->render();
        view_->setFocus();
    }

    // Brings the widgets in line with the state; it runs at every render, so it must cost little
    // and change nothing when the state is the same.
    void follow() {
        const Details& details = controller().state();
        const bool shown = details.menu_open || details.confirm_trash || details.removing_field;
        // The slot is shown before the box is examined: isVisible() is false for a child of a
        // hidden widget, so the test below depends on this order. With nothing open, the slot is
        // hidden and the page gets its presses back.
        parentWidget()->setVisible(shown);
        if (details.menu_open) {
            const std::vector<std::uint8_t> codes = controller().menu_codes();
            // The menu is rebuilt only when it opens or its codes change. Moving the selection
            // takes the other branch, which keeps the existing entries and the focus.
            if (!box_->isVisible() || codes != shown_codes_) {
                shown_codes_ = codes;
                QPointer<MenuLayer> self(this);
                design::menu::Menu menu =
                    actions_menu(codes, details.model.action_flags(), context_.keymap(),
                                 [self](std::uint8_t code) {
                                     if (!self.isNull()) {
                                         self->run(code);
                                     }
                                 });
                menu.selected = details.menu_selected;
                // Hover events of two neighbours can arrive in either order. If entry 3 is entered
                // before entry 2 is left, the selection is already 3 and leaving 2 does not clear
                // it. Rendering only on a real change avoids needless redraws while the pointer
                // moves.
                menu.on_hover = std::make_shared<std::function<void(std::size_t, bool)>>(
                    [self](std::size_t entry, bool entered) {
                        if (self.isNull()) {
                            return;
                        }
                        std::optional<std::size_t>& selected =
                            self->controller().state().menu_selected;
                        const std::optional<std::size_t> before = selected;
                        if (entered) {
                            selected = entry;
                        } else if (selected == entry) {
                            selected.reset();
                        }
                        if (selected != before) {
                            self->view_->render();
                        }
                    });
                // place() skips a box that is not visible, so the box has to be shown before it is
                // positioned.
                box_->set_menu(std::move(menu));
                box_->show();
                place();
                box_->setFocus();
            } else {
                box_->set_selected(details.menu_selected);
            }
        } else {
            box_->hide();
        }
        follow_card(trash_card_, details.confirm_trash, false);
        follow_card(field_card_, details.removing_field.has_value(), true);
        if (shown) {
            parentWidget()->raise();
        }
    }

    // Brings one card in line with its flag: makes it when first wanted, raises it on later
    // renders, and removes it when no longer wanted. The title and field label are read when the
    // card is made, so a later render does not change the text of an open card.
    void follow_card(QPointer<QWidget>& card, bool wanted, bool field) {
        if (!wanted) {
            // Closed from a click on its own button: Qt still delivers that click (and the focus
            // and accessibility updates) to the card's widgets, so they go once it has returned.
            if (QWidget* closed = card.data()) {
                card.clear();
                closed->setObjectName(QString());  // a card opened meanwhile is the one found
                closed->hide();
                closed->deleteLater();
            }
            return;
        }
        if (!card.isNull()) {
            card->raise();
            return;
        }
        const Details& details = controller().state();
        const std::string title(details.model.title.view());
        auto* made = new Card(this);
        made->setObjectName(field ? QStringLiteral("remove-field-card")
                                  : QStringLiteral("trash-card"));
        made->setFixedWidth(400);
        made->setAutoFillBackground(true);
        QPalette colors = made->palette();
        colors.setColor(QPalette::Window, design::palette::palette(context_.globals()).card);
        made->setPalette(colors);
        auto* column = new QVBoxLayout(made);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(24);
        QString heading;
        QString description;
        if (field) {
            // The label stays empty when no row of the model has the field's reference any more.
            std::string label;
            for (const FieldRow& row : details.model.rows) {
                if (details.removing_field && row.ref() == details.removing_field->field) {
                    label = std::string(row.label.view());
                    break;
                }
            }
            heading = text(i18n::translate("details.removeFieldTitle", {{"field", label}}));
            description =
                text(i18n::translate("details.removeFieldDescription", {{"title", title}}));
        } else {
            heading = text(i18n::translate("item.deleteTitle"));
            description = text(i18n::translate("item.deleteDescription", {{"title", title}}));
        }
        column->addWidget(plain_label(heading, 20, 700, made));
        column->addWidget(plain_label(description, 14, 400, made));
        auto* cancel = design::design_button(
            context_,
            field ? QStringLiteral("remove-field-cancel") : QStringLiteral("trash-cancel"),
            text(i18n::translate("common.cancel")), design::DesignButtonKind::Secondary);
        auto* confirm = design::design_button(
            context_,
            field ? QStringLiteral("remove-field-confirm") : QStringLiteral("trash-confirm"),
            field ? text(i18n::translate("details.removeField"))
                  : text(i18n::translate("trash.move")),
            design::DesignButtonKind::Danger, "icons/trash.svg");
        column->addWidget(design::dialog_button_row(cancel, confirm));
        QPointer<MenuLayer> self(this);
        // Cancel only clears its own flag; the render that follows reaches follow_card(), which
        // takes the card away while this click is still being delivered.
        connect(cancel, &QAbstractButton::clicked, this, [self, field] {
            if (self.isNull()) {
                return;
            }
            Details& state = self->controller().state();
            if (field) {
                state.removing_field.reset();
            } else {
                state.confirm_trash = false;
            }
            self->view_->render();
        });
        // Confirm changes no state and does not render here. The card stays until a render finds
        // its flag cleared, and without a hook the button does nothing.
        connect(confirm, &QAbstractButton::clicked, this, [self, field] {
            if (self.isNull()) {
                return;
            }
            const DetailsHooks& hooks = self->controller().hooks();
            const auto& hook = field ? hooks.confirm_field_removal : hooks.trash_shown_item;
            if (hook) {
                hook();
            }
        });
        // `card` refers to the member trash_card_ or field_card_, which place() reads, so it must
        // be set before that call or the new card would get no position.
        card = made;
        made->show();
        place();
    }

    // Puts the box at the lower right and the cards in the middle. In a layer of 800 by 600, a box
    // 200 high goes to x = 800 - 272 - 12 = 516 and y = 600 - 64 - 200 = 336; a card 160 high goes
    // to x = 200 and y = 220.
    void place() {
        if (box_->isVisible()) {
            const int width = 17 * rem;
            // At the box's own width, where a long description wraps.
            const int height = box_->fitting_height(width);
            box_->setGeometry(this->width() - width - 12, this->height() - 4 * rem - height, width,
                              height);
        }
        for (QWidget* card : {trash_card_.data(), field_card_.data()}) {
            if (card != nullptr) {
                const QSize size(400, card->sizeHint().height());
                card->setGeometry(QRect(
                    QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
            }
        }
        // Should both cards be open, the one for the field ends up on top.
        if (!field_card_.isNull()) {
            field_card_->raise();
        }
    }

    QPointer<DetailsView> view_;
    framework::AppContext& context_;
    design::menu::MenuView* box_ = nullptr;
    // The codes the box's menu was last built from. They are not cleared on closing, because an
    // opening rebuilds the menu whatever they are.
    std::vector<std::uint8_t> shown_codes_;
    // Weak pointers, as the layer owns the cards through Qt. follow_card() clears them before the
    // delayed deletion, so a card that is on its way out is neither placed nor taken for an open
    // one.
    QPointer<QWidget> trash_card_;
    QPointer<QWidget> field_card_;
};

}  // namespace

// Not a leak: the constructor hands the layer to the menu slot as its Qt parent.
void install_menu_layer(DetailsView& view, framework::AppContext& context) {
    (void)new MenuLayer(view, context);
}

}  // namespace vorlamen::command::details
