/*
 * Turns the command window's record into the contents of its six menus and computes the rectangle
 * each menu box takes. command_menu sets the row list id, the highlight and the hover callback,
 * then hands a RowBuilder to the row function of the requested kind. That function adds rows in
 * drawing order while the builder numbers them, so a row's number is its position among the rows,
 * separators left out. A click reports the kind and that number, nothing else. Whatever handles it
 * has to count rows in the same order, and moving, adding or dropping a row here shifts the
 * numbers after it.
 */
#include "command/menus/menu_rows.h"

#include <array>
#include <string_view>

#include "base/actions/actions.h"
#include "base/globals/app_version.h"
#include "base/i18n/translate.h"
#include "command/details/item_actions.h"
#include "command/list_math/menu_addresses.h"
#include "command/menus/command_menus.h"
#include "command/window/key_hint.h"

namespace vorlamen::command {

namespace {

using design::menu::Menu;
using design::menu::MenuAccessory;
using design::menu::MenuItem;
using design::menu::MenuTone;
using design::menu::Separator;

// The menus' box widths and offsets, in rem.
constexpr double app_width = 17.0;
constexpr double submenu_width = 15.0;
// Counted from the app menu's left edge, not the window's: 0.25 rem more than app_width, which
// leaves a 4 px gap between the two boxes at 16 px per rem. Change it together with app_width, or
// the submenu overlaps the app menu or drifts away from it.
constexpr double submenu_left = 17.25;
constexpr double scope_width = 18.0;
constexpr double side_margin = 0.75;
// Gap between the scope menu's right edge and the window's. The item and bulk menus use
// side_margin there instead.
constexpr double scope_right = 1.5;
constexpr double scope_top = 3.75;
constexpr double bottom_gap = 4.0;
// The submenus' tops below the app menu's, level with their parent rows.
constexpr double learn_more_drop_px = 160.0;
constexpr double transfer_drop_px = 80.0;

QString text(std::string value) {
    return QString::fromStdString(value);
}

// Looks the keys up while the menu is being built and stores the labels in the accessory, so a
// menu already built keeps its hints if the keymap changes later.
MenuAccessory key_accessory(const framework::Keymap& keymap, const framework::Action& action) {
    MenuAccessory accessory;
    const std::vector<std::string> keys = keymap.keystroke_for(action, "CommandWindow");
    // An unbound action gets a default accessory, so the row is still added but without key caps.
    if (keys.empty()) {
        return accessory;
    }
    accessory.kind = MenuAccessory::Kind::Shortcut;
    // One cap per key, labelled as the list's key hints are.
    accessory.keys = key_cap_labels(keys);
    return accessory;
}

MenuAccessory mark(MenuAccessory::Kind kind) {
    MenuAccessory accessory;
    accessory.kind = kind;
    return accessory;
}

// Adds rows to one menu and numbers them. It holds references to the handlers and the menu, so it
// must not outlive the command_menu call that creates it; the callbacks it stores in the items
// copy what they need.
struct RowBuilder {
    const MenuRowHandlers& handlers;
    CommandMenuKind kind;
    Menu& menu;
    // Number of the next row. Only add advances it. In the app menu the lock row is therefore row
    // 5, although the separator before it makes it entry 6.
    std::size_t next = 0;

    // Appends one row and returns a reference to it inside menu.entries, so that a caller can fill
    // in further fields such as the description. Use the reference before the next add or
    // separator, since growing the entries may move them.
    MenuItem& add(QString label, std::optional<QString> icon, MenuAccessory accessory,
                  MenuTone tone = MenuTone::Normal, bool inert = false) {
        MenuItem item;
        item.label = std::move(label);
        item.icon = std::move(icon);
        item.accessory = std::move(accessory);
        item.tone = tone;
        // An inert row gets no action at all, so a click on it has nothing to run.
        if (!inert) {
            const std::size_t row = next;
            // The function, the kind and the row number are copied into the callback, because the
            // menu is returned and used after this builder is gone. The number is taken before
            // next advances.
            const auto click = handlers.click;
            const CommandMenuKind of = kind;
            item.action = std::make_shared<std::function<void()>>([click, of, row] {
                // The click handler may be unset; the row then has an action that does nothing.
                if (click) {
                    click(of, row);
                }
            });
        }
        // Inert rows are counted too, so the rows below Move keep the same numbers whether or not
        // it can be clicked.
        ++next;
        menu.entries.emplace_back(std::move(item));
        return std::get<MenuItem>(menu.entries.back());
    }
    void separator() { menu.entries.emplace_back(Separator{}); }
};

// The rows are fixed: settings 0, extension 1, transfer 2, feedback 3, learn more 4 and lock 5.
// Transfer and learn more carry the submenu mark, and menu_box_rect places their boxes with
// transfer_drop_px and learn_more_drop_px, so those two constants depend on this order.
void app_rows(RowBuilder& rows, const framework::Keymap& keymap) {
    rows.add(text(i18n::translate("command.settings")), QStringLiteral("icons/settings-2.svg"),
             key_accessory(keymap, OpenSettings{}));
    rows.add(text(i18n::translate("command.installExtension")), QStringLiteral("icons/puzzle.svg"),
             mark(MenuAccessory::Kind::External));
    rows.add(text(i18n::translate("command.transferData")),
             QStringLiteral("icons/arrow-down-up.svg"), mark(MenuAccessory::Kind::Submenu));
    rows.add(text(i18n::translate("command.feedback")), QStringLiteral("icons/message-square.svg"),
             {});
    rows.add(text(i18n::translate("command.learnMore")),
             QStringLiteral("icons/circle-question-mark.svg"), mark(MenuAccessory::Kind::Submenu));
    rows.separator();
    rows.add(text(i18n::translate("command.lockVault")), QStringLiteral("icons/lock.svg"),
             key_accessory(keymap, LockVault{}));
}

void learn_more_rows(RowBuilder& rows) {
    rows.add(text(i18n::translate("command.whatsNew")), QStringLiteral("icons/sparkles.svg"),
             mark(MenuAccessory::Kind::External));
    rows.add(text(i18n::translate("command.manual")), QStringLiteral("icons/book-open.svg"),
             mark(MenuAccessory::Kind::External));
    MenuAccessory version = mark(MenuAccessory::Kind::Text);
    // app_version is passed with its length, so it needs no terminating null. The version appears
    // as the row's accessory text, beside the label rather than in it.
    version.text =
        QStringLiteral("v") +
        QString::fromUtf8(app_version.data(), static_cast<qsizetype>(app_version.size()));
    rows.add(text(i18n::translate("command.about")), QStringLiteral("icons/info.svg"), version);
}

void transfer_rows(RowBuilder& rows) {
    rows.add(text(i18n::translate("nativeMenu.import")), QStringLiteral("icons/download.svg"), {});
    rows.add(text(i18n::translate("nativeMenu.export")), QStringLiteral("icons/upload.svg"), {});
}

// Adds exactly one row per choice, the empty one included, so the loop index i is also the row's
// number. That is what allows comparing i with the row current_scope_row reports.
void scope_rows(RowBuilder& rows, const CommandWindow& window, const framework::Keymap& keymap) {
    const std::size_t current = current_scope_row(window);
    const std::vector<std::optional<ScopeChoice>> choices = scope_menu_rows(window.spaces);
    // Index of the next space to name. The n-th one-space choice takes the n-th entry of
    // window.spaces, so scope_menu_rows must list these choices in the order of the spaces, and no
    // more of them than there are spaces.
    std::size_t space = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // A choice without a value stands for the new space row. It takes a row number like the
        // others, while the separator after it takes none.
        if (!choices[i]) {
            rows.add(text(i18n::translate("command.newSpace")), QStringLiteral("icons/plus.svg"),
                     {});
            rows.separator();
            continue;
        }
        const ScopeChoice& choice = *choices[i];
        // Both tests are needed: a reported row whose scope differs from the window's is not drawn
        // as the one in force.
        const bool in_force = i == current && choice.scope == window.scope;
        QString label;
        QString icon;
        switch (choice.scope) {
            case ListScope::All:
                icon = QStringLiteral("icons/layers.svg");
                break;
            case ListScope::Mine:
                icon = QStringLiteral("icons/user-round.svg");
                break;
            case ListScope::SharedWithMe:
                icon = QStringLiteral("icons/share-2.svg");
                break;
            case ListScope::SharedByMe:
                icon = QStringLiteral("icons/share.svg");
                break;
            case ListScope::OneSpace:
                icon = QStringLiteral("icons/users.svg");
                break;
            case ListScope::Archived:
                icon = QStringLiteral("icons/archive.svg");
                break;
            case ListScope::Trash:
                icon = QStringLiteral("icons/trash.svg");
                break;
        }
        // All has its own menu text and a single space shows its own name; the remaining scopes
        // share the wording scope_label gives. Only the one-space branch advances the space index.
        if (choice.scope == ListScope::All) {
            label = text(i18n::translate("command.allSpaces"));
        } else if (choice.scope == ListScope::OneSpace) {
            label = QString::fromStdString(window.spaces[space++].name);
        } else {
            label = QString::fromStdString(scope_label(window.spaces, choice.scope, {}).text());
        }
        MenuTone tone = MenuTone::Normal;
        // Being in force is tested first, so the trash row is drawn Primary while the trash is
        // shown and Danger otherwise.
        if (in_force) {
            tone = MenuTone::Primary;
        } else if (choice.scope == ListScope::Trash) {
            tone = MenuTone::Danger;
        }
        MenuAccessory accessory;
        // Only numbered choices have a ChooseSpace action to look up; the others show no keys.
        if (choice.number) {
            accessory = key_accessory(keymap, command_window::ChooseSpace{*choice.number});
        }
        rows.add(label, icon, accessory, tone);
    }
}

// Adds the rows in the order item_menu_actions returns the actions. The row numbers follow from
// that list, so a click handler must derive its action from the same subject and the same order.
void item_rows(RowBuilder& rows, const ItemMenuSubject& subject, const framework::Keymap& keymap) {
    for (const ItemAction action : details::item_menu_actions(subject)) {
        switch (action) {
            case ItemAction::SaveSiteAndFill: {
                // Without a site to save, the label is still built, with an empty site name in it.
                const std::string site =
                    subject.site_to_save ? site_to_save_label(subject.site_to_save->href()) : "";
                rows.add(text(i18n::translate("command.saveSiteAndFill", {{"site", site}})),
                         std::nullopt, {});
                break;
            }
            case ItemAction::Edit:
                rows.add(text(i18n::translate("details.edit")), std::nullopt,
                         key_accessory(keymap, item_details::Edit{}));
                break;
            // Fill adds no row and takes no number, so the actions after it are numbered as if it
            // were not in the list.
            case ItemAction::Fill:
                break;
            case ItemAction::ToggleFavorite:
                rows.add(subject.flags.favorite != 0 ? text(i18n::translate("details.unfavorite"))
                                                     : text(i18n::translate("details.favorite")),
                         std::nullopt, key_accessory(keymap, item_details::ToggleFavorite{}));
                break;
            case ItemAction::Share:
                rows.add(text(i18n::translate("details.share")), std::nullopt,
                         key_accessory(keymap, item_share::Share{}));
                break;
            case ItemAction::Move: {
                // A move_rule of 1 keeps the row visible but inert and adds a description that
                // says why. Other values leave it clickable, without a description.
                const bool inert = subject.flags.move_rule == 1;
                MenuItem& row = rows.add(text(i18n::translate("details.moveTo")), std::nullopt, {},
                                         MenuTone::Normal, inert);
                if (inert) {
                    row.description = text(i18n::translate("details.moveOnlyManagers"));
                }
                break;
            }
            case ItemAction::History:
                rows.add(text(i18n::translate("details.history")), std::nullopt, {});
                break;
            case ItemAction::ToggleArchive:
                // The separator sits in the action's own case, so it appears only when the archive
                // row does. The restore row below brings its own in the same way.
                rows.separator();
                rows.add(subject.flags.archived != 0 ? text(i18n::translate("details.restore"))
                                                     : text(i18n::translate("details.archive")),
                         std::nullopt, key_accessory(keymap, command_window::ToggleArchive{}));
                break;
            case ItemAction::Trash:
                // This row and the one for deleting forever look up the same Delete action, so
                // both show the same keys. Both are drawn in the Danger tone.
                rows.add(text(i18n::translate("trash.moveTo")), QStringLiteral("icons/trash.svg"),
                         key_accessory(keymap, command_window::Delete{true}), MenuTone::Danger);
                break;
            case ItemAction::Restore:
                rows.separator();
                rows.add(text(i18n::translate("trash.restore")), std::nullopt, {});
                break;
            case ItemAction::DeleteForGood:
                rows.add(text(i18n::translate("trash.deleteForever")),
                         QStringLiteral("icons/trash.svg"),
                         key_accessory(keymap, command_window::Delete{true}), MenuTone::Danger);
                break;
        }
    }
}

// The counterpart of item_rows for several selected items: the order comes from bulk_action_list,
// and the labels depend on what holds for the whole selection.
void bulk_rows(RowBuilder& rows, const SelectionSummary& subject, const framework::Keymap& keymap) {
    for (const BulkAction action : bulk_action_list(subject)) {
        switch (action) {
            case BulkAction::BulkEdit:
                rows.add(text(i18n::translate("bulk.edit")), std::nullopt,
                         key_accessory(keymap, item_details::Edit{}));
                break;
            case BulkAction::BulkFavorite:
                // The label offers to remove the favorite mark only when all_favorite is set;
                // otherwise it offers to add it.
                rows.add(subject.all_favorite ? text(i18n::translate("details.unfavorite"))
                                              : text(i18n::translate("details.favorite")),
                         std::nullopt, key_accessory(keymap, item_details::ToggleFavorite{}));
                break;
            case BulkAction::BulkMove: {
                // With no ids to move, the row stays in its place but inert, with the same
                // explanation as in the item menu. If at least one id can be moved, the row is
                // clickable.
                const bool inert = subject.move_ids.empty();
                MenuItem& row = rows.add(text(i18n::translate("details.moveTo")), std::nullopt, {},
                                         MenuTone::Normal, inert);
                if (inert) {
                    row.description = text(i18n::translate("details.moveOnlyManagers"));
                }
                break;
            }
            case BulkAction::BulkArchive:
                rows.separator();
                // Only ArchiveState::All turns the label into restore; any other state, such as a
                // mixed selection, reads archive.
                rows.add(subject.all_archived == ArchiveState::All
                             ? text(i18n::translate("details.restore"))
                             : text(i18n::translate("details.archive")),
                         std::nullopt, key_accessory(keymap, command_window::ToggleArchive{}));
                break;
            case BulkAction::BulkTrash:
                rows.add(text(i18n::translate("trash.moveTo")), QStringLiteral("icons/trash.svg"),
                         key_accessory(keymap, command_window::Delete{true}), MenuTone::Danger);
                break;
        }
    }
}

// Indexed by the numeric value of CommandMenuKind, so the ids must stand in the order of its
// enumerators. A new kind needs an entry here as well as a case in command_menu and menu_box_rect.
constexpr std::array<std::string_view, 6> row_list_ids{
    "app-menu-items",   "learn-more-menu-items", "transfer-menu-items",
    "scope-menu-items", "item-menu-items",       "many-menu-items"};

}  // namespace

Menu command_menu(const CommandWindow& window, const framework::Keymap& keymap,
                  CommandMenuKind kind, std::optional<std::size_t> highlight,
                  const MenuRowHandlers& handlers) {
    Menu menu;
    const std::string_view id = row_list_ids[static_cast<std::size_t>(kind)];
    menu.id = QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
    menu.selected = highlight;
    // Copied, so the callback stays usable after the caller's handlers are gone. As with clicks,
    // an unset function makes it do nothing.
    const auto hover = handlers.hover;
    menu.on_hover = std::make_shared<std::function<void(std::size_t, bool)>>(
        [hover, kind](std::size_t row, bool entered) {
            if (hover) {
                hover(kind, row, entered);
            }
        });
    RowBuilder rows{handlers, kind, menu};
    switch (kind) {
        case CommandMenuKind::App:
            app_rows(rows, keymap);
            break;
        case CommandMenuKind::LearnMore:
            learn_more_rows(rows);
            break;
        case CommandMenuKind::Transfer:
            transfer_rows(rows);
            break;
        case CommandMenuKind::Scope:
            scope_rows(rows, window, keymap);
            break;
        case CommandMenuKind::Item:
            // The subject is optional and must be tested before it is read. Without it the menu is
            // still returned with its id, highlight and hover callback.
            if (window.item_subject) {
                item_rows(rows, *window.item_subject, keymap);
            }
            break;
        case CommandMenuKind::Bulk:
            if (window.bulk_subject) {
                bulk_rows(rows, *window.bulk_subject, keymap);
            }
            break;
    }
    return menu;
}

QRectF menu_box_rect(CommandMenuKind kind, QSizeF window_size, double rem_px, double box_height,
                     double app_height) {
    // A rem size of zero or less falls back to 16 px, so the box never collapses or flips.
    const double rem = rem_px > 0 ? rem_px : 16.0;
    // Top of the app menu, worked out for the submenus too, since they hang from it. In a window
    // 800 px high at 16 px per rem with an app menu of 300 px, it is 800 - 64 - 300 = 436.
    const double app_top = window_size.height() - bottom_gap * rem - app_height;
    switch (kind) {
        case CommandMenuKind::App:
            // The top comes from app_height and the height from box_height, so the box ends
            // bottom_gap above the window's bottom edge only when the caller passes the same value
            // for both.
            return {side_margin * rem, app_top, app_width * rem, box_height};
        case CommandMenuKind::LearnMore:
            // At 16 px per rem the left edge is (0.75 + 17.25) * 16 = 288, while the app menu ends
            // at 284. The drop is added in plain px: an app menu top of 436 puts this box at 596
            // and the transfer box at 516.
            return {(side_margin + submenu_left) * rem, app_top + learn_more_drop_px,
                    submenu_width * rem, box_height};
        case CommandMenuKind::Transfer:
            return {(side_margin + submenu_left) * rem, app_top + transfer_drop_px,
                    submenu_width * rem, box_height};
        case CommandMenuKind::Scope:
            // Placed from the window's right edge but from its top: in a window 1000 px wide at 16
            // px per rem, the left edge is 1000 - 19.5 * 16 = 688 and the top is 60.
            return {window_size.width() - (scope_right + scope_width) * rem, scope_top * rem,
                    scope_width * rem, box_height};
        case CommandMenuKind::Item:
        case CommandMenuKind::Bulk:
            // Both menus share the bottom right corner and grow upwards. With a height of 200 in a
            // window of 1000 by 800 at 16 px per rem, the box starts at 716, 536 and ends 64 px
            // above the bottom.
            return {window_size.width() - (side_margin + app_width) * rem,
                    window_size.height() - bottom_gap * rem - box_height, app_width * rem,
                    box_height};
    }
    // Reached only for a value outside the enumerators; the rectangle is then empty.
    return {};
}

}  // namespace vorlamen::command
