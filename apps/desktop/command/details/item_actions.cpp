/*
 * Decides which actions an item offers and builds the menu and buttons that present them. One rule
 * walks the item's flags and emits numeric codes in menu order; the code list, the typed list and
 * the single-action question all run it, so they cannot disagree. The menu builder is given its
 * codes and turns each known one into a label, an optional shortcut and a callback that receives
 * the same code. Codes are cast straight to `ItemAction`, so the numbers here and the enum's
 * values must stay in step.
 */
#include "command/details/item_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/window/key_hint.h"
#include "design/keycap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"

namespace vorlamen::command::details {

namespace {

// Access levels as the flags carry them. The level between these two, 1, has no name here: it
// passes the "not view" test and so gets code 1, but none of the codes that need manage.
constexpr std::uint8_t access_view = 0;
constexpr std::uint8_t access_manage = 2;
constexpr std::uint8_t kind_account_code = 5;

QString text_of(i18n::TextKey key) {
    return QString::fromStdString(i18n::translate(key));
}

// A button that says whether a key press or the pointer clicked it.
class ActionButton final : public QWidget {
  public:
    ActionButton(const framework::AppGlobals& globals, std::function<void(bool)> clicked,
                 QWidget* parent)
        : QWidget(parent), globals_(globals), clicked_(std::move(clicked)) {
        // Only Tab gives the button focus; a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

  protected:
    // The muted background; hovered, or pressed while its menu is open, the colour of the list's
    // selected quick-action circle.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // "pressed" is a dynamic property set from outside, and reads as false until then. Setting
        // it does not repaint by itself, so whoever changes it must also ask for an update.
        const bool lit = underMouse() || property("pressed").toBool();
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::kit::kit_color(globals_, lit ? "border" : "muted.background"));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acting on release lets the user cancel by dragging off the button first. The false
        // passed on means the pointer, the true in the key handler a key press.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            clicked_) {
            clicked_(false);
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && clicked_) {
            clicked_(true);
            return;
        }
        // Keys not handled here go to the base class, which ignores them so that the parent can
        // see them. A handled key returns earlier and stops at the button.
        QWidget::keyPressEvent(event);
    }

  private:
    // Kept by reference and read on each paint, so it must outlive the button.
    const framework::AppGlobals& globals_;
    std::function<void(bool)> clicked_;
};

// Calls `offer` with each action code `flags` offers, in menu order: the one rule, written once
// for the lists and for the single questions.
template <typename Offer>
void for_each_action_code(const ItemActionFlags& flags, Offer&& offer) {
    // Just the lowest bit of each flag counts; higher bits are ignored.
    const bool trashed = (flags.trashed & 1) != 0;
    const bool archived = (flags.archived & 1) != 0;
    // Roles 0 and 1 settle the list here, without looking at access, kind or move rule. Role 0
    // with an archived item gives 4, 7; role 1 with a trashed item gives nothing.
    switch (flags.account_role) {
        case 0:
            if (trashed) {
                offer(9);
            } else {
                offer(4);
                if (archived) {
                    offer(7);
                }
            }
            return;
        case 1:
            if (!trashed && archived) {
                offer(7);
            }
            return;
        default:
            break;
    }
    const bool manage = flags.access == access_manage;
    // Kind 5 is never offered codes 8 and 10, even with manage access, though a trashed one can
    // still get 9.
    const bool trashable = manage && flags.kind != kind_account_code;
    // Trashed wins over archived: the archive flag has no effect from here on.
    if (trashed) {
        offer(6);
        if (manage) {
            offer(9);
        }
        if (trashable) {
            offer(10);
        }
        return;
    }
    if (flags.access != access_view) {
        offer(1);
    }
    // With manage access, a move rule of 0 and a kind other than 5, an item that is not archived
    // gets 1 to 8 in order, and an archived one just 1, 6, 7, 8.
    if (!archived) {
        offer(2);
        offer(3);
        if (manage) {
            offer(4);
        }
        // Rule 2 hides the move entirely. Other nonzero rules still offer it, and the menu then
        // shows it with an explanation in place of an action.
        if (flags.move_rule != 2) {
            offer(5);
        }
    }
    // These two need no particular access, so an item that can only be viewed gets them as well.
    offer(6);
    offer(7);
    if (trashable) {
        offer(8);
    }
}

}  // namespace

std::vector<std::uint8_t> item_action_codes(const ItemActionFlags& flags) {
    std::vector<std::uint8_t> codes;
    for_each_action_code(flags, [&codes](std::uint8_t code) { codes.push_back(code); });
    return codes;
}

bool item_offers(const ItemActionFlags& flags, ItemAction action) {
    bool offered = false;
    for_each_action_code(flags, [&offered, action](std::uint8_t code) {
        // The walk cannot be stopped early, so a match is remembered while the remaining codes
        // pass by.
        offered = offered || code == static_cast<std::uint8_t>(action);
    });
    return offered;
}

std::vector<ItemAction> item_action_list(const ItemActionFlags& flags) {
    std::vector<ItemAction> actions;
    for (const std::uint8_t code : item_action_codes(flags)) {
        actions.push_back(static_cast<ItemAction>(code));
    }
    return actions;
}

std::vector<ItemAction> item_menu_actions(const ItemMenuSubject& subject) {
    std::vector<ItemAction> actions;
    if (subject.site_to_save) {
        actions.push_back(ItemAction::SaveSiteAndFill);
    }
    for (const ItemAction action : item_action_list(subject.flags)) {
        // Fill is left out of this menu whether or not the save-and-fill entry was added above;
        // the other actions keep their order.
        if (action != ItemAction::Fill) {
            actions.push_back(action);
        }
    }
    return actions;
}

QStringList bound_keys(const framework::Keymap& keymap, const framework::Action& action,
                       std::string_view context) {
    return key_hint(keymap, action, context);
}

design::menu::Menu actions_menu(std::span<const std::uint8_t> codes, const ItemActionFlags& flags,
                                const framework::Keymap& keymap,
                                std::function<void(std::uint8_t)> run) {
    using design::menu::MenuAccessory;
    using design::menu::MenuItem;
    design::menu::Menu menu;
    menu.id = QStringLiteral("details-menu");
    const bool favorite = (flags.favorite & 1) != 0;
    const bool archived = (flags.archived & 1) != 0;
    for (const std::uint8_t code : codes) {
        MenuItem item;
        QStringList keys;
        switch (code) {
            case 1:
                item.label = text_of("details.edit");
                keys = bound_keys(keymap, item_details::Edit{}, "ItemDetails");
                break;
            case 2:
                item.label = text_of("details.fill");
                keys = bound_keys(keymap, item_details::Fill{}, "ItemDetails");
                break;
            case 3:
                item.label = text_of(favorite ? i18n::TextKey("details.unfavorite")
                                              : i18n::TextKey("details.favorite"));
                keys = bound_keys(keymap, item_details::ToggleFavorite{}, "ItemDetails");
                break;
            case 4:
                item.label = text_of("details.share");
                keys = bound_keys(keymap, item_share::Share{}, "ItemDetails");
                break;
            case 5:
                item.label = text_of("details.moveTo");
                break;
            case 6:
                item.label = text_of("details.history");
                break;
            case 7:
                // Code 7 is a toggle: the archive bit changes the label, while the code and its
                // shortcut stay the same.
                item.label = text_of(archived ? i18n::TextKey("details.restore")
                                              : i18n::TextKey("details.archive"));
                keys = bound_keys(keymap, command_window::ToggleArchive{}, "CommandWindow");
                break;
            case 8:
                item.label = text_of("trash.moveTo");
                // The same action as for code 10, but its keys are looked up in the item's own
                // context instead of the window's.
                keys = bound_keys(keymap, command_window::Delete{true}, "ItemDetails");
                break;
            case 9:
                item.label = text_of("trash.restore");
                break;
            case 10:
                item.label = text_of("trash.deleteForever");
                keys = bound_keys(keymap, command_window::Delete{true}, "CommandWindow");
                break;
            default:
                // Continues the loop, not just the switch, so an unknown code leaves neither an
                // entry nor a separator.
                continue;
        }
        // Codes 7 and 9 each begin a new group: for 6, 7, 8 the separator falls between 6 and 7.
        if (code == 7 || code == 9) {
            menu.entries.emplace_back(design::menu::Separator{});
        }
        // An action with no key bound gets no shortcut accessory at all.
        if (!keys.isEmpty()) {
            item.accessory = MenuAccessory{MenuAccessory::Kind::Shortcut, keys, {}};
        }
        if (code == 8 || code == 10) {
            item.icon = QStringLiteral("icons/trash.svg");
            item.tone = design::menu::MenuTone::Danger;
        }
        // Under a nonzero move rule the entry stays visible but carries no action, only the
        // reason. With an empty `run` no entry has an action.
        if (code == 5 && flags.move_rule != 0) {
            item.description = text_of("details.moveOnlyManagers");
        } else if (run) {
            // Each entry captures its own copy of `run` and its code, so the menu can be used
            // after this function's arguments are gone.
            item.action = std::make_shared<std::function<void()>>([run, code] { run(code); });
        }
        menu.entries.emplace_back(std::move(item));
    }
    return menu;
}

QWidget* action_button(const framework::AppGlobals& globals, const QString& id,
                       const QString& label, const QStringList& keys,
                       std::function<void(bool from_keyboard)> clicked, QWidget* parent) {
    auto* button = new ActionButton(globals, std::move(clicked), parent);
    button->setObjectName(id);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(8, 4, 4, 4);
    row->setSpacing(6);
    auto* text = new QLabel(label, button);
    text->setObjectName(id + QStringLiteral("-label"));
    // Plain text keeps Qt from reading a label that contains markup characters as rich text.
    text->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.14);
    text->setFont(font);
    row->addWidget(text);
    // One keycap for each key, in the order given; with an empty list the button holds just its
    // label.
    for (const QString& key : keys) {
        row->addWidget(new design::KeycapView(globals, design::Keycap{key, false}, button));
    }
    return button;
}

}  // namespace vorlamen::command::details
