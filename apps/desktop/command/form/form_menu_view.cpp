/*
 * Turns the form's popup state into three list widgets on a layer over the whole form, and turns
 * keys, clicks and pointer moves on them back into calls on the form. The state stays in the form:
 * refresh() reads it, rebuilds a list or only moves its highlight, then has place() position the
 * result. Arrow keys and hovering act at once, while steps that may close the popup go through
 * later(), which queues them so that this layer is not removed inside its own handler. Steps that
 * alter the form end in the port's changed().
 */
#include "command/form/form_menu_view.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>

#include <chrono>
#include <memory>
#include <string>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/window/key_hint.h"
#include "design/layout_roles.h"
#include "design/menu.h"
#include "framework/app_context.h"
#include "framework/key_context.h"

namespace vorlamen::command::form {

namespace {

using design::menu::Menu;
using design::menu::MenuAccessory;
using design::menu::MenuItem;
using design::menu::MenuView;

constexpr int list_width = 240;
// A space's name may be long: it is cut with "…" to what a row shows beside its mark.
constexpr int name_width = list_width - 64;
// The wait between a hover that hover_menu_row() answers with true and the pointer step it asks
// for.
constexpr std::chrono::milliseconds pointer_step_delay{250};

// Passes the length along, because a string_view need not end in a null character.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string action_text(FormAction action) {
    switch (action) {
        case FormAction::AddField:
            return i18n::translate("form.menuAddField");
        case FormAction::AddTag:
            return i18n::translate("form.menuAddTag");
        case FormAction::AddSite:
            return i18n::translate("form.menuAddSite");
        case FormAction::ChangeKind:
            return i18n::translate("form.changeKind");
        case FormAction::Discard:
            return i18n::translate("form.discardChanges");
    }
    return {};
}

const char* kind_icon(vault::ContentKind kind) {
    switch (kind) {
        case vault::ContentKind::Login:
            return "icons/key-round.svg";
        case vault::ContentKind::SecureNote:
            return "icons/file-text.svg";
        case vault::ContentKind::CreditCard:
            return "icons/credit-card.svg";
        case vault::ContentKind::Identity:
            return "icons/user.svg";
        case vault::ContentKind::ApiKey:
            return "icons/code.svg";
        case vault::ContentKind::Account:
            return "icons/shield-check.svg";
        case vault::ContentKind::Wifi:
            return "icons/wifi.svg";
    }
    return "icons/file-text.svg";
}

// Measures in Rubik at 14 px against 176 px (240 - 64). A name that fits comes back whole.
QString elided_name(const std::string& name) {
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(14);
    // Invalid UTF-8 reads as replacement characters; the name is drawn as plain text.
    return QFontMetrics(font).elidedText(qtext(name), Qt::ElideRight, name_width);
}

// The list starts empty and hidden and belongs to parent; refresh() fills it the first time its
// page shows.
MenuView* make_list(FormViewPort& port, const QString& id, QWidget* parent) {
    auto* list = new MenuView(port.context().globals(), Menu{}, parent);
    list->setObjectName(id);
    list->setFixedWidth(list_width);
    list->hide();
    return list;
}

}  // namespace

// The parent must not be null: its events are filtered and its rectangle is copied here.
FormMenuView::FormMenuView(FormViewPort& port, QWidget* parent) : QWidget(parent), port_(port) {
    setObjectName(QStringLiteral("form-menu"));
    design::mark_overlay(*this);
    handle_ = new QWidget(this);
    handle_->setObjectName(QStringLiteral("form-menu-lists"));
    // The lists share this one widget as keyboard holder, so going from actions to kinds needs no
    // change of focus.
    handle_->setFocusPolicy(Qt::StrongFocus);
    framework::set_key_context(handle_, "CommandMenu");
    auto* row = new QHBoxLayout(handle_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    kinds_ = make_list(port_, QStringLiteral("form-kinds"), handle_);
    actions_ = make_list(port_, QStringLiteral("form-actions"), handle_);
    spaces_ = make_list(port_, QStringLiteral("form-spaces"), handle_);
    // Kinds and actions share their lower edge because they stand above the actions button; the
    // save-in list hangs below its control and is held at the top.
    row->addWidget(kinds_, 0, Qt::AlignBottom);
    row->addWidget(actions_, 0, Qt::AlignBottom);
    row->addWidget(spaces_, 0, Qt::AlignTop);
    install_keys();
    // A child gets no event when its parent changes size, so the filter is what keeps the layer as
    // large as the form.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    // Needed because a child made after its parent is on screen stays hidden until it is shown.
    show();
    raise();
}

void FormMenuView::install_keys() {
    framework::KeyDispatcher& keys = port_.context().keys();
    using framework::Handling;
    keys.on_action<command_window::SelectNext>(handle_, [this](const command_window::SelectNext&) {
        // Moving the highlight leaves the popup open, so this runs directly and not through
        // later().
        port_.form().move_menu_choice(+1);
        port_.changed();
        return Handling::Handled;
    });
    keys.on_action<command_window::SelectPrevious>(handle_,
                                                   [this](const command_window::SelectPrevious&) {
                                                       port_.form().move_menu_choice(-1);
                                                       port_.changed();
                                                       return Handling::Handled;
                                                   });
    // Tab would leave the popup open with the keyboard in a field behind it.
    keys.on_action<item_form::NextField>(
        handle_, [](const item_form::NextField&) { return Handling::Handled; });
    // Taken without effect, like the forward step above.
    keys.on_action<item_form::PreviousField>(
        handle_, [](const item_form::PreviousField&) { return Handling::Handled; });
    keys.on_action<command_window::Confirm>(handle_, [this](const command_window::Confirm&) {
        later([](ItemForm& form, const std::optional<FormFocus>& current) {
            form.confirm_menu_choice(current);
        });
        return Handling::Handled;
    });
    keys.on_action<command_window::Dismiss>(handle_, [this](const command_window::Dismiss&) {
        later([](ItemForm& form, const std::optional<FormFocus>& current) {
            // From the kinds list this goes back one page; from the other pages it closes the
            // popup.
            form.menu_back(current);
        });
        return Handling::Handled;
    });
}

// The queued call holds the port and the step but not this view, so it still works when the view
// is gone by the time it runs. A step must therefore not capture this view unguarded.
template <class Step>
void FormMenuView::later(Step step) {
    FormViewPort* port = &port_;
    // Queued on the form's view, which outlives this layer: the step may drop it.
    auto* owner = parentWidget();
    // With the form's view as context, Qt discards the queued call if that view is destroyed
    // first.
    QMetaObject::invokeMethod(
        owner,
        [port, step = std::move(step)] {
            // The focus is read when the step runs, not when the key or click came in, so an
            // earlier queued step is taken into account.
            step(port->form(), port->focused_entry());
            port->changed();
        },
        Qt::QueuedConnection);
}

std::shared_ptr<std::function<void(std::size_t, bool)>> FormMenuView::hover_callback(
    FormMenuList list) {
    // The pointer turns null when the view is destroyed, so a callback still held elsewhere then
    // does nothing.
    QPointer<FormMenuView> self(this);
    return std::make_shared<std::function<void(std::size_t, bool)>>(
        [self, list](std::size_t row, bool entered) {
            if (!self.isNull()) {
                self->hovered(list, row, entered);
            }
        });
}

std::shared_ptr<std::function<void()>> FormMenuView::choice_callback(FormMenuPage page,
                                                                     std::size_t row) {
    QPointer<FormMenuView> self(this);
    return std::make_shared<std::function<void()>>([self, page, row] {
        if (!self.isNull()) {
            self->later([page, row](ItemForm& shown, const std::optional<FormFocus>& current) {
                // Tested when the step runs. Of two quick clicks on a save-in row, the first
                // closes the popup, and the second finds another state and does nothing.
                if (shown.menu.menu == page) {
                    shown.choose_menu_entry(row, current);
                }
            });
        }
    });
}

void FormMenuView::hovered(FormMenuList list, std::size_t row, bool entered) {
    ItemForm& form = port_.form();
    // Taken before hover_menu_row(), which may change both; the comparison at the end needs the
    // old values.
    const std::optional<std::size_t> choice_before = form.menu.menu_choice;
    const std::optional<FormMenuPage> page_before = form.menu.menu;
    if (form.hover_menu_row(list, row, entered)) {
        FormViewPort* port = &port_;
        // Kept in the form and not here, so that a key move, a closing popup or a later hover can
        // abandon the wait by replacing the task. The callback uses the port, which outlives this
        // view.
        form.menu_task =
            port_.context().scheduler().after(pointer_step_delay, parentWidget(), [port] {
                port->form().fire_menu_step();
                port->changed();
            });
    }
    // Pointer events come in quick succession; redrawing is asked for only when the highlight or
    // the page changed.
    if (form.menu.menu_choice != choice_before || form.menu.menu != page_before) {
        port_.changed();
    }
}

void FormMenuView::refresh() {
    const ItemForm& form = port_.form();
    const FormMenuState& state = form.menu;
    // The actions list stays up while the kinds list is open beside it.
    const bool actions_shown =
        state.menu == FormMenuPage::Actions || state.menu == FormMenuPage::Kinds;
    const bool kinds_shown = state.menu == FormMenuPage::Kinds;
    const bool spaces_shown = state.menu == FormMenuPage::SaveIn;

    if (actions_shown) {
        // The key cap of "Discard changes" follows the bindings as they are now.
        const QStringList dismiss_keys =
            key_hint(port_.context().keymap(), command_window::Dismiss{}, "CommandWindow");
        std::vector<QString> texts;
        for (const FormAction action : state.actions) {
            texts.push_back(qtext(action_text(action)));
        }
        // This last entry is no row label. It is in the comparison so that a changed key binding
        // rebuilds the list even when all labels are the same.
        texts.push_back(dismiss_keys.join(QLatin1Char('+')));
        // With the kinds list open, menu_choice counts rows of that list, so here the row that
        // opened it is highlighted instead.
        const std::optional<std::size_t> highlight =
            kinds_shown ? state.change_kind_row() : state.menu_choice;
        // A change of language alters the texts too and so needs no signal of its own. The stored
        // texts outlive hiding: reopening with equal texts only moves the highlight.
        if (texts != actions_shown_) {
            actions_shown_ = texts;
            Menu menu;
            menu.id = QStringLiteral("form-actions");
            for (std::size_t i = 0; i < state.actions.size(); ++i) {
                const FormAction action = state.actions[i];
                MenuItem item;
                item.label = texts[i];
                auto self = QPointer<FormMenuView>(this);
                // Does not use choice_callback(), which would refuse the click while the kinds
                // page is open; click_action_row() accepts both pages. The index is captured by
                // value because the loop variable is gone when the click comes.
                item.action = std::make_shared<std::function<void()>>([self, i] {
                    if (!self.isNull()) {
                        self->later([i](ItemForm& shown, const std::optional<FormFocus>& current) {
                            shown.click_action_row(i, current);
                        });
                    }
                });
                if (action == FormAction::ChangeKind) {
                    item.accessory.kind = MenuAccessory::Kind::Submenu;
                }
                if (action == FormAction::Discard) {
                    // Added before the item itself, which puts the line directly above the row.
                    menu.entries.emplace_back(design::menu::Separator{});
                    if (!dismiss_keys.isEmpty()) {
                        item.accessory.kind = MenuAccessory::Kind::Shortcut;
                        item.accessory.keys = dismiss_keys;
                    }
                }
                menu.entries.emplace_back(std::move(item));
            }
            menu.selected = highlight;
            menu.on_hover = hover_callback(FormMenuList::Actions);
            actions_->set_menu(std::move(menu));
        } else {
            actions_->set_selected(highlight);
        }
    }
    actions_->setVisible(actions_shown);

    if (kinds_shown) {
        std::vector<QString> texts;
        for (const vault::ContentKind each : state.kinds) {
            texts.push_back(qtext(i18n::kind_label(each)));
        }
        if (texts != kinds_shown_) {
            kinds_shown_ = texts;
            Menu menu;
            menu.id = QStringLiteral("form-kinds");
            for (std::size_t i = 0; i < state.kinds.size(); ++i) {
                MenuItem item;
                item.label = texts[i];
                item.icon = QString::fromLatin1(kind_icon(state.kinds[i]));
                // The row number is the index into state.kinds, which choose_menu_entry() looks up
                // again and checks against the size at that time.
                item.action = choice_callback(FormMenuPage::Kinds, i);
                menu.entries.emplace_back(std::move(item));
            }
            menu.selected = state.menu_choice;
            menu.on_hover = hover_callback(FormMenuList::Kinds);
            kinds_->set_menu(std::move(menu));
        } else {
            kinds_->set_selected(state.menu_choice);
        }
    }
    kinds_->setVisible(kinds_shown);

    if (spaces_shown) {
        // Index 0 is the heading, 1 the personal row, and the spaces follow from 2.
        std::vector<QString> texts{qtext(i18n::translate("form.saveIn")),
                                   qtext(i18n::translate("form.personal"))};
        for (const SpaceChoice& space : form.spaces) {
            // The cut name is compared, so a rename that changes only the hidden part does not
            // rebuild the list.
            texts.push_back(elided_name(space.name));
        }
        // Not drawn as text: the dot is set only while building, so a moved mark has to count as a
        // difference. Row 2 marked adds "2"; no mark adds an empty string.
        texts.push_back(state.marked_row ? QString::number(*state.marked_row) : QString());
        if (texts != spaces_shown_) {
            spaces_shown_ = texts;
            Menu menu;
            menu.id = QStringLiteral("form-spaces");
            menu.entries.emplace_back(design::menu::Heading{texts[0]});
            // One row more than there are spaces. With 2 spaces, rows 0 to 2 take texts[1] to
            // texts[3], and texts[4] is the mark's entry.
            for (std::size_t i = 0; i <= form.spaces.size(); ++i) {
                MenuItem item;
                item.label = texts[i + 1];
                // An empty marked_row equals no index, so no row gets the dot.
                if (state.marked_row == i) {
                    item.accessory.kind = MenuAccessory::Kind::Dot;
                }
                item.action = choice_callback(FormMenuPage::SaveIn, i);
                menu.entries.emplace_back(std::move(item));
            }
            menu.selected = state.menu_choice;
            menu.on_hover = hover_callback(FormMenuList::SaveIn);
            spaces_->set_menu(std::move(menu));
        } else {
            spaces_->set_selected(state.menu_choice);
        }
    }
    spaces_->setVisible(spaces_shown);
    // Comes after the visibility changes, because hidden lists take no part in the size measured
    // there.
    place();
}

void FormMenuView::place() {
    QWidget* form_view = parentWidget();
    // The layer covers the form from its corner (0, 0), so points mapped into the form's view can
    // be used unchanged for the lists.
    setGeometry(form_view->rect());
    handle_->adjustSize();
    const QSize size = handle_->sizeHint();
    // The place used when no visible actions button is found: 12 px from the right edge and 64 px
    // from the bottom.
    QPoint at(width() - size.width() - 12, height() - size.height() - 64);
    // Asks whether the list would show within handle_, which holds even while the layer itself is
    // not on screen; isVisible() would be false then.
    if (spaces_->isVisibleTo(handle_)) {
        if (const auto* control = form_view->findChild<QWidget*>(QStringLiteral("save-in"))) {
            const QPoint below = control->mapTo(form_view, QPoint(0, control->height() + 4));
            // Starts 4 px below the control, and is moved left where it would come nearer than 12
            // px to the right edge. In a form 500 px wide with a 240 px list, a control at x 300
            // gives 248.
            at = QPoint(std::min(below.x(), width() - size.width() - 12), below.y());
        } else {
            at = QPoint(width() - size.width() - 12, 56);
        }
    } else if (const auto* button = form_view->findChild<QWidget*>(QStringLiteral("actions"));
               button != nullptr && button->isVisible()) {
        const QPoint top = button->mapTo(form_view, QPoint(button->width(), 0));
        // The right edges line up, so opening the kinds list widens the popup to the left and the
        // actions list stays in place. A button ending at x 600 with its top at y 440 puts a 240
        // by 200 popup at (360, 234).
        at = QPoint(top.x() - size.width(), top.y() - size.height() - 6);
    }
    // In a form smaller than the popup the upper left corner stays in view and the rest is cut
    // off.
    handle_->setGeometry(QRect(QPoint(std::max(at.x(), 0), std::max(at.y(), 0)), size));
    raise();
}

void FormMenuView::mousePressEvent(QMouseEvent* event) {
    // An accepted press is not passed on to the form's view underneath.
    event->accept();
    // The whole rectangle counts as inside, including the 8 px between two lists and the space
    // above the shorter one, so a press there keeps the popup open.
    if (handle_->geometry().contains(event->position().toPoint())) {
        return;
    }
    later(
        [](ItemForm& form, const std::optional<FormFocus>& current) { form.close_menu(current); });
}

bool FormMenuView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    // The resize is only observed; the form's view still handles it itself.
    return QWidget::eventFilter(watched, event);
}

}  // namespace vorlamen::command::form
