#include "command/form/item_form_view.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

#include "base/i18n/translate.h"
#include "command/form/form_confirmation_view.h"
#include "command/form/form_frame_view.h"
#include "command/form/form_menu_view.h"
#include "command/form/form_rows_view.h"
#include "command/form/item_form_view_ports.h"
#include "command/form/save_in_button.h"
#include "command/form/site_icon_lookup.h"
#include "command/form/tag_popover.h"
#include "command/list/list_scrollbar.h"
#include "design/element_id.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "framework/app_context.h"
#include "framework/key_context.h"

namespace vorlamen::command::form {

using vault::FieldId;

namespace {

// Raising restacks the widget and sends it an event, even when it is already on top.
void keep_on_top(QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    if (parent == nullptr || parent->children().constLast() != &widget) {
        widget.raise();
    }
}

// The bar's track stops this many rem short of the rows' top and bottom edges.
constexpr double form_scrollbar_inset = 0.25;

// The hooks that make the lists under inputs, in the order of `list_layers_`.
constexpr std::array<decltype(&ItemFormHooks::email_list), 3> list_hooks{
    &ItemFormHooks::email_list, &ItemFormHooks::address_list, &ItemFormHooks::country_list};

}  // namespace

ItemFormView::ItemFormView(framework::AppContext& context, ItemForm form, QWidget* parent)
    : QWidget(parent), context_(context), form_(std::move(form)) {
    setObjectName(QStringLiteral("item-form"));
    framework::set_key_context(this, "ItemForm");
    // The form takes the focus only when told to: a click on a chip, a button or a list row
    // must not take it from the input it serves (an open list would close before its pick).
    setFocusPolicy(Qt::NoFocus);
    stash_ = new QWidget(this);
    stash_->hide();
    panel_owner_ = std::make_unique<PanelOwner>(*this);
    password_target_ = std::make_unique<FormPasswordTarget>(form_, [this] { redraw_generator(); });
    phone_port_ = std::make_unique<PhonePort>(*this);
    email_port_ = std::make_unique<EmailPort>(*this);
    address_port_ = std::make_unique<AddressPort>(*this);
    for (std::size_t i = 0; i < list_hooks.size(); ++i) {
        list_layers_[i].own = form_.hooks.*(list_hooks[i]) != nullptr;
    }
    own_save_in_ = form_.hooks.save_in_control != nullptr;
    install_view_hooks();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new FormHeader(*this, this);
    layout->addWidget(header_);
    rows_scroll_ = new QScrollArea(this);
    rows_scroll_->setObjectName(QStringLiteral("form-rows"));
    rows_scroll_->setWidgetResizable(true);
    rows_scroll_->setFrameShape(QFrame::NoFrame);
    rows_scroll_->setFocusPolicy(Qt::NoFocus);
    rows_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_ = new FormRowsView(*this);
    rows_scroll_->setWidget(rows_);
    layout->addWidget(rows_scroll_, 1);
    // The command window's own bar over the rows, as over its list, in place of the area's.
    rows_scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_scrollbar(*rows_scroll_->verticalScrollBar(), *rows_scroll_, form_scrollbar_inset,
                   form_scrollbar_inset, 0)
        ->setObjectName(QStringLiteral("form-scrollbar"));
    footer_ = new FormFooter(*this, this);
    layout->addWidget(footer_);
    popover_ = new TagPopover(*this, this);

    connect(
        qApp, &QApplication::focusChanged, this,
        [this](QWidget* old_widget, QWidget* new_widget) { focus_moved(old_widget, new_widget); });
    connect(rows_scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { popover_->show_for(rows_->tag_pill()); });
    install_actions();
    render();
}

void ItemFormView::install_view_hooks() {
    if (!form_.hooks.address_list) {
        form_.hooks.address_list = [this](ItemForm&, QWidget* parent) {
            return address_port_->make_list(parent);
        };
    }
    if (!form_.hooks.email_list) {
        form_.hooks.email_list = [this](ItemForm&, QWidget* parent) {
            return email_port_->make_list(parent);
        };
    }
    if (!form_.hooks.bulk_subtitle) {
        form_.hooks.bulk_subtitle = [this](ItemForm& shown, QWidget* parent) -> QWidget* {
            if (!shown.bulk) {
                return nullptr;
            }
            auto* count = new QLabel(parent);
            count->setObjectName(QStringLiteral("bulk-count"));
            count->setTextFormat(Qt::PlainText);
            QFont font(QStringLiteral("Rubik"));
            font.setPixelSize(14);
            count->setFont(font);
            QPalette muted = count->palette();
            muted.setColor(QPalette::WindowText,
                           design::kit::kit_color(context_.globals(), "muted.foreground"));
            count->setPalette(muted);
            count->setText(QString::fromStdString(i18n::translate(
                "bulk.itemCount", {{"count", std::to_string(shown.bulk->items.size())}})));
            return count;
        };
    }
    if (!form_.hooks.bulk_badge) {
        form_.hooks.bulk_badge = [this](ItemForm&, QWidget* parent) -> QWidget* {
            // 2.25 rem with 0.5 rem corners holding the 1.25 rem layers icon.
            auto* badge = new QWidget(parent);
            badge->setObjectName(QStringLiteral("bulk-badge"));
            badge->setFixedSize(36, 36);
            badge->setAttribute(Qt::WA_StyledBackground);
            badge->setStyleSheet(
                QStringLiteral("#bulk-badge { background: %1; border-radius: 8px; }")
                    .arg(design::kit::kit_color(context_.globals(), "muted.background")
                             .name(QColor::HexArgb)));
            auto* icon =
                new design::IconView("icons/layers.svg", 20,
                                     design::kit::kit_color(context_.globals(), "muted.foreground"),
                                     design::IconView::Look::Tinted, badge);
            icon->move(8, 8);
            return badge;
        };
    }
    if (!form_.hooks.lookup_site_icon) {
        form_.hooks.lookup_site_icon = [this](ItemForm&, const std::string& site) {
            site_picture_ = QImage();
            return lookup_form_site_icon(site, QPointer<ItemFormView>(this), context_);
        };
    }
    if (!form_.hooks.confirmation_layer) {
        form_.hooks.confirmation_layer = [this](ItemForm& shown, QWidget* parent) -> QWidget* {
            return new FormConfirmationView(
                context_, parent,
                [this] {
                    form_.keep_editing();
                    render();
                },
                [this] {
                    form_.accept_confirmation();
                    render();
                },
                shown.confirmation ? shown.confirmation->tag : FormConfirmation::Discard);
        };
    }
    if (!form_.hooks.open_menu) {
        form_.hooks.open_menu = [this](ItemForm& shown, std::uint8_t page, bool from_keyboard) {
            if (page > static_cast<std::uint8_t>(FormMenuPage::SaveIn)) {
                return false;
            }
            return shown.open_menu(static_cast<FormMenuPage>(page), from_keyboard, focused_entry());
        };
    }
    if (!form_.hooks.menu_layer) {
        form_.hooks.menu_layer = [this](ItemForm&, QWidget* parent) -> QWidget* {
            return new FormMenuView(*this, parent);
        };
    }
    if (!form_.hooks.save_in_control) {
        form_.hooks.save_in_control = [this](ItemForm&, QWidget* parent) -> QWidget* {
            auto* button = new SaveInButton(*this, parent);
            save_in_button_ = button;
            return button;
        };
    }
    if (!form_.hooks.dismiss_rest) {
        form_.hooks.dismiss_rest = [this](ItemForm&) { return dismiss_lists(); };
    }
    if (!form_.hooks.toggle_country_picker) {
        form_.hooks.toggle_country_picker = [this](ItemForm&) {
            toggle_country_picker(*phone_port_);
        };
    }
}

ItemFormView::~ItemFormView() {
    // Nothing redraws while the widgets go; the panel owner outlives the panel widget.
    rendering_ = true;
    disconnect(qApp, nullptr, this, nullptr);
    discard_country_picker(*phone_port_);
    // The lookup's call stops before what it would write into goes.
    address_port_->state.lookup = framework::ForegroundTask();
    delete rows_scroll_;
    rows_scroll_ = nullptr;
}

void ItemFormView::show_form(ItemForm form) {
    // Nothing redraws, and no focus event reaches either form, while the old one goes.
    rendering_ = true;
    if (isAncestorOf(QApplication::focusWidget())) {
        setFocus(Qt::OtherFocusReason);
    }
    discard_country_picker(*phone_port_);
    address_port_->state.lookup = framework::ForegroundTask();
    delete menu_layer_.data();
    delete confirmation_layer_.data();
    // A list made by a form's own hook goes with that form; the view's own lists serve the next.
    for (std::size_t i = 0; i < list_hooks.size(); ++i) {
        ListLayer& layer = list_layers_[i];
        const bool own = form.hooks.*(list_hooks[i]) != nullptr;
        if (layer.own || own) {
            delete layer.widget.data();
            layer = ListLayer{};
        }
        layer.own = own;
    }
    // A save-in control made by a form's own hook goes with that form too.
    const bool own_save_in = form.hooks.save_in_control != nullptr;
    header_->forget_form(own_save_in || own_save_in_);
    own_save_in_ = own_save_in;
    if (form.kind != form_.kind) {
        rows_->drop_rows();
    }
    form_ = std::move(form);
    email_port_->forget_known();
    site_picture_ = QImage();
    // No undo step of the form that went survives; the texts are written by the redraw.
    writing_ = true;
    for (const auto& [key, widget] : widgets_) {
        if (auto* line = qobject_cast<QLineEdit*>(widget);
            line != nullptr && (line->isUndoAvailable() || line->isRedoAvailable())) {
            // A line edit forgets its steps only when its text is set.
            const QSignalBlocker quiet(line);
            line->setText(QString());
        } else if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) {
            notes->document()->clearUndoRedoStacks();
        }
    }
    writing_ = false;
    install_view_hooks();
    shown_generation_ = form_.inputs_generation;
    rendering_ = false;
    if (panel_owner_->panel) {
        panel_owner_->panel->render();
    }
    render();
    rows_scroll_->verticalScrollBar()->setValue(0);
}

generator::GeneratedPasswordTarget& ItemFormView::password_target() noexcept {
    return *password_target_;
}

void ItemFormView::redraw_generator() {
    if (panel_owner_->panel) {
        panel_owner_->panel->render();
    }
    render();
}

QWidget* ItemFormView::generator_panel(QWidget* parent) {
    auto* panel =
        new generator::GeneratorPanel(context_.globals(), form_.generator, *panel_owner_, parent);
    panel->setObjectName(QStringLiteral("generator-panel"));
    panel_owner_->panel = panel;
    panel->render();
    return panel;
}

void ItemFormView::sync_layers() {
    if (frame_.menu && !menu_layer_ && form_.hooks.menu_layer) {
        menu_layer_ = form_.hooks.menu_layer(form_, this);
    } else if (!frame_.menu && menu_layer_) {
        delete menu_layer_.data();
    }
    // Another question needs its own buttons.
    if (auto* shown = qobject_cast<FormConfirmationView*>(confirmation_layer_.data());
        shown != nullptr && form_.confirmation && shown->tag() != form_.confirmation->tag) {
        delete shown;
    }
    if (frame_.confirmation && !confirmation_layer_ && form_.hooks.confirmation_layer) {
        confirmation_layer_ = form_.hooks.confirmation_layer(form_, this);
    } else if (!frame_.confirmation && confirmation_layer_) {
        delete confirmation_layer_.data();
    }
    // The e-mail list under the user name or e-mail, the address list under address line 1,
    // the country list under the phone: child layers over the rows, made once and placed by
    // `place_list_layers`. Whether one shows is its filler's to say.
    for (std::size_t i = 0; i < list_hooks.size(); ++i) {
        ListLayer& layer = list_layers_[i];
        const auto& hook = form_.hooks.*(list_hooks[i]);
        if (!layer.made && hook) {
            layer.made = true;
            layer.widget = hook(form_, this);
        }
    }
    if (auto* shown = qobject_cast<FormConfirmationView*>(confirmation_layer_.data());
        shown != nullptr && form_.confirmation) {
        shown->setGeometry(rect());
        shown->show_confirmation(form_, *form_.confirmation);
    }
    if (auto* shown = qobject_cast<FormMenuView*>(menu_layer_.data())) {
        shown->refresh();
    }
    if (save_in_button_) {
        save_in_button_->refresh(form_);
    }
    // The menu, then the confirmation, above everything else.
    for (QWidget* layer : {menu_layer_.data(), confirmation_layer_.data()}) {
        if (layer != nullptr) {
            keep_on_top(*layer);
        }
    }
}

void ItemFormView::place_list_layers() {
    // Each list goes under its input's box, or above it when the rows end first.
    const std::array<std::vector<FieldId>, 3> served{
        {{FieldId::Username, FieldId::Email}, {FieldId::AddressLine1}, {FieldId::Phone}}};
    const std::optional<FormFocus> focused = focused_entry();
    const int rows_bottom = rows_scroll_->geometry().bottom();
    for (std::size_t i = 0; i < served.size(); ++i) {
        QWidget* list = list_layers_[i].widget.data();
        if (list == nullptr) {
            continue;
        }
        QWidget* under = nullptr;
        for (const FieldId id : served[i]) {
            QWidget* input = input_widget(InputKey::field(id));
            if (input == nullptr || input->parentWidget() == stash_) {
                continue;
            }
            if (under == nullptr || focused == FormFocus::input(InputKey::field(id))) {
                under = input->parentWidget();
            }
        }
        if (under == nullptr) {
            continue;
        }
        if (list->isVisibleTo(this)) {
            scroll_list_into_view(*rows_scroll_, *this, *under, list->height(), true);
        }
        const QPoint top = under->mapTo(this, QPoint(0, 0));
        int y = top.y() + under->height() + 4;
        if (y + list->height() > rows_bottom && top.y() - 4 - list->height() >= 0) {
            y = top.y() - 4 - list->height();
        }
        list->setFixedWidth(under->width());
        list->move(top.x(), y);
        keep_on_top(*list);
    }
    // The menu, then the confirmation, stay above the lists.
    for (QWidget* layer : {menu_layer_.data(), confirmation_layer_.data()}) {
        if (layer != nullptr) {
            keep_on_top(*layer);
        }
    }
}

void ItemFormView::render() {
    if (rendering_) {
        return;
    }
    rendering_ = true;
    // Rebuilt inputs (another draft or kind) close an open country picker.
    if (form_.inputs_generation != shown_generation_) {
        shown_generation_ = form_.inputs_generation;
        discard_country_picker(*phone_port_);
    }
    frame_ = form_.render(focused_entry());
    header_->show_header(frame_.header);
    rows_->show_body(frame_.body);
    footer_->show_footer(frame_.footer);
    sync_inputs();
    popover_->show_for(rows_->tag_pill());
    sync_layers();
    phone_port_->refresh();
    email_port_->refresh();
    address_port_->refresh();
    place_list_layers();
    rendering_ = false;
    apply_pending_focus();
}

void ItemFormView::apply_pending_focus() {
    if (!form_.pending_focus || !isVisible()) {
        return;
    }
    const FormFocus target = *form_.pending_focus;
    form_.pending_focus.reset();
    QWidget* widget = nullptr;
    switch (target.target) {
        case FormFocus::Target::Input:
            widget = input_widget(target.key);
            if (target.key.role() == InputRole::Tag) {
                rows_scroll_->verticalScrollBar()->setValue(
                    rows_scroll_->verticalScrollBar()->maximum());
            }
            break;
        case FormFocus::Target::OptionsButton:
            widget = findChild<QWidget*>(QStringLiteral("generator-options"));
            break;
        case FormFocus::Target::ConfirmPasskey:
            if (form_.passkey_question) {
                widget = findChild<QWidget*>(
                    design::element_id("confirm-remove-passkey", *form_.passkey_question));
            }
            break;
        case FormFocus::Target::Form:
            widget = this;
            break;
        case FormFocus::Target::Confirmation:
            if (auto* shown = qobject_cast<FormConfirmationView*>(confirmation_layer_.data())) {
                widget = shown->focus_handle();
            }
            break;
        case FormFocus::Target::Menu:
            if (auto* shown = qobject_cast<FormMenuView*>(menu_layer_.data())) {
                widget = shown->focus_handle();
            }
            break;
        case FormFocus::Target::PanelControl:
            if (const std::vector<QWidget*> controls = panel_controls();
                target.control < controls.size()) {
                widget = controls[target.control];
            }
            break;
    }
    if (widget != nullptr) {
        // Moving into a line edit goes to the end of its text, where typing goes on.
        if (auto* line = qobject_cast<QLineEdit*>(widget); line != nullptr && !line->hasFocus()) {
            line->end(false);
        }
        widget->setFocus(Qt::OtherFocusReason);
        if (target.target == FormFocus::Target::Input) {
            rows_scroll_->ensureWidgetVisible(widget);
        }
    }
}

QWidget* ItemFormView::country_panel() const {
    return phone_port_->panel();
}

void ItemFormView::focus() {
    // A question or the popup over the form keeps the keyboard; so does the open country
    // search, since losing it closes the picker.
    if (const QWidget* panel = country_panel();
        panel != nullptr && panel->isAncestorOf(QApplication::focusWidget())) {
        return;
    }
    if (form_.confirmation) {
        form_.pending_focus = FormFocus::of(FormFocus::Target::Confirmation);
    } else if (form_.menu.shown()) {
        form_.pending_focus = FormFocus::of(FormFocus::Target::Menu);
    } else {
        form_.refocus(focused_entry());
    }
    apply_pending_focus();
}

void ItemFormView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    apply_pending_focus();
}

void ItemFormView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    popover_->show_for(rows_->tag_pill());
}

void ItemFormView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void ItemFormView::retranslate() {
    if (rendering_) {
        return;
    }
    // The rows, the header's and footer's texts and the menu or question over the form are
    // made in the language of their build; the inputs are the view's and stay, with their text.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (!isAncestorOf(focused)) {
        focused = nullptr;
    }
    const std::optional<FormFocus> entry = focused_entry();
    auto* line = qobject_cast<QLineEdit*>(focused.data());
    const int cursor = line != nullptr ? line->cursorPosition() : 0;
    const int selection_start = line != nullptr ? line->selectionStart() : -1;
    const auto selection_length =
        line != nullptr ? static_cast<int>(line->selectedText().size()) : 0;
    // No focus event reaches the form while its rows are made again: the focus waits on the
    // form itself rather than wandering out of it.
    rendering_ = true;
    if (focused) {
        setFocus(Qt::OtherFocusReason);
    }
    rows_->drop_rows();
    form_.translate_placeholders();
    header_->retranslate();
    footer_->retranslate();
    delete menu_layer_.data();
    delete confirmation_layer_.data();
    rendering_ = false;
    render();
    if (focused && focused->isVisibleTo(this)) {
        rendering_ = true;
        focused->setFocus(Qt::OtherFocusReason);
        rendering_ = false;
        if (line != nullptr && selection_start < 0) {
            line->setCursorPosition(cursor);
        } else if (line != nullptr) {
            // The selection keeps the end the cursor was at.
            const bool cursor_first = cursor == selection_start;
            line->setSelection(cursor_first ? selection_start + selection_length : selection_start,
                               cursor_first ? -selection_length : selection_length);
        }
        render();
    } else if (entry) {
        // A control made again (the generator's) takes it back by its place.
        form_.pending_focus = entry;
        render();
    }
}

}  // namespace vorlamen::command::form
