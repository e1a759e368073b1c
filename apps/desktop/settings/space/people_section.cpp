/*
 * Builds the widgets of the People tab and the menus that open from its rows. people_section draws
 * the cards from the loaded space and the order computed beforehand in page.people; a press on a
 * row's trigger goes to the window as an OpenMenu key, and open_people_menu turns the window's
 * open key back into a menu with its actions. Row and menu meet through that key and through names
 * made by `numbered`, so both sides must build them alike. Callbacks hold the window weakly and
 * copy the ids and texts they need, because a new load or a redraw can replace the data and
 * widgets they came from.
 */
#include "settings/space/people_section.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "design/elements/small_elements.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/tracked_text.h"
#include "settings/elements/dates.h"
#include "settings/elements/person_rows.h"
#include "settings/elements/row_number.h"
#include "settings/space/space_actions.h"
#include "settings/window/controls.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings::space {
namespace {

namespace rows = person_rows;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// A row number of 3 under "member-role" gives "member-role:3". A trigger and the first field of
// its PeopleMenu are made from the same name and id; change one and the two no longer match.
QString numbered(const char* name, const vault::IdBytes& id) {
    return QString::fromLatin1(name) + u':' + QString::number(row_number(id));
}

// The widget owns the effect and holds just one at a time, so a second call replaces the first
// opacity instead of adding to it.
void set_opacity(QWidget* widget, double opacity) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

// busy_ids holds ids of different kinds in one list: member rows ask with a user id, invitation
// rows with an invitation id.
bool busy(const SpacePageState& page, const vault::IdBytes& id) {
    return std::ranges::find(page.busy_ids, id) != page.busy_ids.end();
}

// The switch has no default, so that a compiler can warn when a state is added. Group leaves by
// the break and takes the return at the end, which also gives every path a value. waiting_action
// has the same shape and must get the same new cases.
std::string waiting_text(WaitingState state) {
    switch (state) {
        case WaitingState::Key:
            return i18n::translate("spaceWindow.waitingKey");
        case WaitingState::Confirm:
            return i18n::translate("spaceWindow.waitingConfirm");
        case WaitingState::Group:
            break;
    }
    return i18n::translate("spaceWindow.waitingGroup");
}

std::string waiting_action(WaitingState state) {
    switch (state) {
        case WaitingState::Key:
            return i18n::translate("spaceWindow.giveKey");
        case WaitingState::Confirm:
            return i18n::translate("spaceWindow.confirm");
        case WaitingState::Group:
            break;
    }
    return i18n::translate("spaceWindow.putInGroup");
}

// A flat text button, underlined, that does nothing while its person is busy.
QPushButton* text_action(const framework::AppGlobals& globals, const QString& id,
                         const QString& label, bool inert) {
    // Made without a parent; the layout it is added to gives it one. The colour comes from the
    // palette's ButtonText, which is why the font style carries an empty QColor.
    auto* button = new QPushButton(label);
    button->setObjectName(id);
    button->setFlat(true);
    QFont font = design::design_font({.family = QStringLiteral("Rubik"),
                                      .size_px = 14,
                                      .weight = 500,
                                      .line_height = 20,
                                      .color = QColor()});
    font.setUnderline(true);
    button->setFont(font);
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, design::kit::kit_color(globals, "foreground"));
    button->setPalette(colours);
    button->setCursor(inert ? Qt::ArrowCursor : Qt::PointingHandCursor);
    button->setEnabled(!inert);
    if (inert) {
        set_opacity(button, 0.5);
    }
    return button;
}

// A press on a row's menu trigger opens its menu, or closes it when it is open. The press, not
// the click: a press that closes another row's menu draws the rows anew, and its release then
// meets a new trigger.
void toggles(SettingsWindow& window, QAbstractButton* trigger, OpenMenu key) {
    // The trigger is also the connection's context, so the connection ends when a redraw deletes
    // the trigger. The window is held by a QPointer, which turns null if the window goes first.
    QObject::connect(trigger, &QAbstractButton::pressed, trigger,
                     [view = QPointer<SettingsWindow>(&window), key] {
                         if (!view.isNull()) {
                             view->menu_key_action(key);
                         }
                     });
}

using Action = std::shared_ptr<std::function<void()>>;

// An item that closes the menu, then runs `then` on the window.
Action item_action(SettingsWindow& window, std::function<void(SettingsWindow&)> then) {
    // The menu is closed before `then` runs, so `then` must own whatever it uses and may not refer
    // to the open menu's state. An empty `then` is allowed and makes an item that only closes the
    // menu.
    return std::make_shared<std::function<void()>>(
        [view = QPointer<SettingsWindow>(&window), then = std::move(then)] {
            if (view.isNull()) {
                return;
            }
            view->close_open_menu();
            if (then) {
                then(*view);
            }
        });
}

void open_dialog(SettingsWindow& window, SpaceDialog dialog) {
    new_dialog_input(window, SettingsDialog(std::move(dialog)));
}

// What the menu offers depends on both roles. An owner viewing gets the three roles, a separator
// and the removal; an admin viewing another admin gets the change to member, a separator and the
// removal; an admin viewing a plain member gets the removal alone.
design::menu::Menu role_menu(SettingsWindow& window, const LoadedSpace& loaded,
                             const SpaceMember& member) {
    design::menu::Menu menu;
    menu.id = QStringLiteral("member-role-menu");
    const auto role_item = [&](vault::SpaceRole role, std::string hint) {
        design::menu::MenuItem item;
        item.label = text(space_role_label(page_rank(role)));
        item.description = text(hint);
        if (role == member.role) {
            item.icon = QStringLiteral("icons/check.svg");
        }
        // Captures a copy of the member, not the reference, since the loaded space may be replaced
        // before the item is picked. For the role with the check mark choose_role gives nothing,
        // so that pick just closes the menu.
        item.action = item_action(window, [member, role](SettingsWindow& view) {
            if (auto dialog = choose_role(member, role)) {
                open_dialog(view, *dialog);
            }
        });
        menu.entries.emplace_back(std::move(item));
    };
    if (loaded.viewer_role == vault::SpaceRole::Owner) {
        role_item(vault::SpaceRole::Member, i18n::translate("spaceWindow.roleMemberHint"));
        role_item(vault::SpaceRole::Admin, i18n::translate("spaceWindow.roleAdminHint"));
        role_item(vault::SpaceRole::Owner, i18n::translate("spaceWindow.roleOwnerHint"));
        // Added inside each branch and not once before the removal, so that a menu with the
        // removal alone does not start with a separator.
        menu.entries.emplace_back(design::menu::Separator{});
    } else if (member.role == vault::SpaceRole::Admin) {
        design::menu::MenuItem item;
        item.label = text(i18n::translate("spaceWindow.changeToMember"));
        item.action = item_action(
            window, [member](SettingsWindow& view) { open_dialog(view, make_member(member)); });
        menu.entries.emplace_back(std::move(item));
        menu.entries.emplace_back(design::menu::Separator{});
    }
    design::menu::MenuItem remove;
    remove.label = text(i18n::translate("spaceWindow.removeFromSpace"));
    remove.tone = design::menu::MenuTone::Danger;
    // The item removes nobody itself: it opens the RemovePerson dialog with the name as it was
    // when the menu was built.
    remove.action = item_action(window, [member](SettingsWindow& view) {
        open_dialog(view, RemovePerson{.name = display_name(member), .user_id = member.user_id});
    });
    menu.entries.emplace_back(std::move(remove));
    return menu;
}

// Lists the groups in load order with a check mark on those the person is in, then the item for a
// new group. A space without groups gets that last item alone, with no separator above it.
design::menu::Menu group_menu(SettingsWindow& window, const LoadedSpace& loaded,
                              const SpaceMember& member) {
    design::menu::Menu menu;
    menu.id = QStringLiteral("put-in-group-menu");
    for (const SpaceGroup& group : loaded.groups) {
        design::menu::MenuItem item;
        item.label = text(group.name);
        const bool in =
            std::ranges::find(group.member_ids, member.user_id) != group.member_ids.end();
        if (in) {
            item.icon = QStringLiteral("icons/check.svg");
        }
        // A group the person is in already does nothing.
        item.action = item_action(
            window, in ? std::function<void(SettingsWindow&)>()
                       : [group = group.group_id, user = member.user_id](SettingsWindow& view) {
                             put_in_group(view, group, user);
                         });
        menu.entries.emplace_back(std::move(item));
    }
    if (!loaded.groups.empty()) {
        menu.entries.emplace_back(design::menu::Separator{});
    }
    design::menu::MenuItem fresh;
    fresh.label = text(i18n::translate("spaceWindow.newGroupMenu"));
    // Passes the person's id on to the NewGroup dialog, so that the dialog knows for whom it was
    // opened.
    fresh.action = item_action(window, [id = member.user_id](SettingsWindow& view) {
        open_dialog(view, NewGroup{.user_id = id});
    });
    menu.entries.emplace_back(std::move(fresh));
    return menu;
}

}  // namespace

// Gives none when no menu is open, the page has not loaded, another tab is shown, or the key's
// payload is not a MenuId. It also gives none when the id is no longer in the loaded space, for
// instance after a load in which the member has left. The menu is built from the current data on
// each call, so its check marks and items follow the latest load.
std::optional<PeopleMenu> open_people_menu(SettingsWindow& window, const SpacePageState& page) {
    const auto& open = window.state().open_menu;
    const LoadedSpace* loaded = page.loaded();
    if (!open || loaded == nullptr || page.tab != SpaceTab::People) {
        return std::nullopt;
    }
    const auto* id = std::get_if<MenuId>(&open->payload);
    if (id == nullptr) {
        return std::nullopt;
    }
    // Looked up ahead of the switch because two kinds need it. For an invitation or an outsider
    // the result goes unused, and those cases search their own lists.
    const auto member = std::ranges::find(loaded->members, *id, &SpaceMember::user_id);
    switch (open->kind) {
        case MenuKind::MemberRole:
            if (member != loaded->members.end()) {
                return PeopleMenu{numbered("member-role", *id), QStringLiteral("member-role-menu"),
                                  role_menu(window, *loaded, *member), 36};
            }
            break;
        case MenuKind::PutInGroup:
            if (member != loaded->members.end()) {
                // The name is the one member_list gives the button beside the waiting text, so
                // this menu belongs to that button and not to the role trigger at the end of the
                // row.
                return PeopleMenu{numbered("member-waiting", *id),
                                  QStringLiteral("put-in-group-menu"),
                                  group_menu(window, *loaded, *member), 24};
            }
            break;
        case MenuKind::Invitation:
            if (const auto sent =
                    std::ranges::find(loaded->invitations, *id, &SentInvitation::invitation_id);
                sent != loaded->invitations.end()) {
                design::menu::Menu menu;
                menu.id = QStringLiteral("invitation-menu");
                design::menu::MenuItem resend;
                resend.label = text(i18n::translate("spaceWindow.resendInvitation"));
                // Resending starts the operation at once, with the address and role the invitation
                // was sent with; no dialog comes between.
                resend.action = item_action(
                    window, [email = sent->email, role = sent->role](SettingsWindow& view) {
                        run_space_operation(view, email, role);
                    });
                design::menu::MenuItem cancel;
                cancel.label = text(i18n::translate("spaceWindow.cancelInvitation"));
                cancel.tone = design::menu::MenuTone::Danger;
                // `id` points into the window's open menu, and item_action closes that menu before
                // this runs, so the id itself is copied into the callback.
                cancel.action = item_action(
                    window, [id = *id](SettingsWindow& view) { run_people_operation(view, id); });
                menu.entries.emplace_back(std::move(resend));
                menu.entries.emplace_back(std::move(cancel));
                // Braces evaluate from left to right, so menu.id is read before `menu` is moved
                // from. Keep the id ahead of the menu; the outsider case relies on the same order.
                return PeopleMenu{numbered("invitation", *id), menu.id, std::move(menu), 36};
            }
            break;
        case MenuKind::Outsider:
            if (const auto person =
                    std::ranges::find(loaded->outside, *id, &OutsidePerson::user_id);
                person != loaded->outside.end()) {
                design::menu::Menu menu;
                menu.id = QStringLiteral("outsider-menu");
                design::menu::MenuItem remove;
                remove.label = text(i18n::translate("spaceWindow.removeFromAllItems"));
                remove.tone = design::menu::MenuTone::Danger;
                // Like the removal of a member, this opens a dialog first; address and id are
                // copied because `person` points into the loaded space.
                remove.action = item_action(
                    window, [email = person->email, user = person->user_id](SettingsWindow& view) {
                        open_dialog(view, RemoveOutside{.email = email, .user_id = user});
                    });
                menu.entries.emplace_back(std::move(remove));
                return PeopleMenu{numbered("outsider", *id), menu.id, std::move(menu), 36};
            }
            break;
        default:
            break;
    }
    return std::nullopt;
}

QWidget* row_text(const framework::AppGlobals& globals, const QString& value) {
    auto* label = new design::TextLabel(
        value, {.size_px = 14,
                .weight = 400,
                .line_height = 20,
                .color = design::kit::kit_color(globals, "muted.foreground")});
    return label;
}

// Without an expiry the line is the role label alone, in its own case. With one, the label is
// lower-cased to stand inside the translated sentence: "Admin" goes in as "admin". `lowered` is a
// named local so that its view stays valid during the translate call.
std::string invitation_line(const SentInvitation& invitation) {
    const std::string role = space_role_label(page_rank(invitation.role));
    if (!invitation.expires_at) {
        return role;
    }
    const std::string date = short_day_month(*invitation.expires_at);
    const auto lowered = vault::to_lower_case(role);
    return i18n::translate("spaceWindow.invitationLine",
                           {{"role", lowered.view()}, {"date", date}});
}

// Builds one member's row: avatar, title, a detail line and the role at the end. The page must
// have loaded, as the pointer is dereferenced without a test. `waiting` must be the entry for this
// same member, since it decides whether the detail shows what is waited for, with its button, or
// the e-mail.
QWidget* member_list(SettingsWindow& window, const SpacePageState& page, const SpaceMember& member,
                     const std::optional<WaitingState>& waiting) {
    const auto& globals = window.context().globals();
    const LoadedSpace& loaded = *page.loaded();
    const bool is_busy = busy(page, member.user_id);
    // Copying the QImage out of the shared picture is cheap: QImage shares its pixels until one of
    // the copies is changed.
    std::optional<QImage> picture;
    if (member.avatar) {
        picture = *member.avatar;
    }
    QWidget* avatar = person_avatar(globals, member.email, member.name, picture,
                                    {.diameter = 36, .font_px = 12, .line_height = 16.2});
    QString title = text(display_name(member));
    if (member.is_self) {
        title += QStringLiteral(" · ") + text(i18n::translate("spaceWindow.you"));
    }
    QWidget* detail = nullptr;
    if (waiting) {
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(rows::detail_line(globals, text(waiting_text(*waiting))));
        QPushButton* action = text_action(globals, numbered("member-waiting", member.user_id),
                                          text(waiting_action(*waiting)), is_busy);
        // Acts on the click, unlike the menu triggers, which act on the press. The kind is
        // captured as drawn, so the action matches the label the person saw. While the member is
        // busy the button is disabled and sends no click.
        QObject::connect(
            action, &QAbstractButton::clicked, action,
            [view = QPointer<SettingsWindow>(&window), kind = *waiting, user = member.user_id] {
                if (!view.isNull()) {
                    waiting_state_action(*view, kind, user);
                }
            });
        row->addWidget(action);
        row->addStretch(1);
        detail = line;
    } else {
        detail = rows::detail_line(globals, text(member.email));
    }
    const QString role = text(space_role_label(page_rank(member.role)));
    QWidget* trailing = nullptr;
    // The rule of may_change_role with one more condition, that the member is not busy; a change
    // to one belongs in the other too. For an admin viewing, an owner's row ends in plain role
    // text and an admin's row in a trigger.
    const bool menu =
        manages(loaded.viewer_role) && !member.is_self && !is_busy &&
        (loaded.viewer_role == vault::SpaceRole::Owner || member.role != vault::SpaceRole::Owner);
    if (menu) {
        // Compares kind and id together, so one row at most is drawn as open. The key must equal
        // the one handed to `toggles` below, or the trigger would not show its own menu as open.
        const bool open =
            window.state().open_menu &&
            *window.state().open_menu == OpenMenu{MenuKind::MemberRole, MenuId(member.user_id)};
        QAbstractButton* trigger = rows::row_menu_trigger(
            globals, numbered("member-role", member.user_id), role, true, open);
        toggles(window, trigger, OpenMenu{MenuKind::MemberRole, MenuId(member.user_id)});
        trailing = trigger;
    } else {
        trailing = rows::detail_line(globals, role);
    }
    QWidget* line = rows::person_line(avatar, rows::caption_text(globals, title), detail, trailing);
    line->setObjectName(numbered("member", member.user_id));
    if (is_busy) {
        set_opacity(line, 0.6);
    }
    return line;
}

// Returns the tab's blocks from top to bottom: the member card, the note on a full family, the
// sent invitations, the outside people and the note on how a family is counted. A plain member
// gets the first alone. The page must have loaded, and page.people must come from that same load,
// because its indexes are used on loaded.members without a check.
std::vector<QWidget*> people_section(SettingsWindow& window, const SpacePageState& page) {
    const auto& globals = window.context().globals();
    const LoadedSpace& loaded = *page.loaded();
    const bool managing = manages(loaded.viewer_role);
    std::vector<QWidget*> member_rows;
    if (managing) {
        auto* invite = new QPushButton(text(i18n::translate("spaceWindow.invitePeople")));
        invite->setObjectName(QStringLiteral("invite-people"));
        invite->setFlat(true);
        invite->setFixedHeight(60);
        invite->setIcon(QIcon(design::icon_pixmap("icons/plus.svg", QSize(16, 16),
                                                  design::kit::kit_color(globals, "foreground"),
                                                  invite->devicePixelRatioF())));
        invite->setFont(design::design_font({.family = QStringLiteral("Rubik"),
                                             .size_px = 14,
                                             .weight = 500,
                                             .line_height = 20,
                                             .color = QColor()}));
        // The button stays visible but disabled when the family is full. Cancelling an invitation
        // can free a place as well as removing a member, since both count.
        if (family_full(loaded)) {
            invite->setEnabled(false);
            set_opacity(invite, 0.4);
        }
        QObject::connect(invite, &QAbstractButton::clicked, invite,
                         [view = QPointer<SettingsWindow>(&window)] {
                             if (!view.isNull()) {
                                 open_invite_dialog(*view, {});
                             }
                         });
        member_rows.push_back(invite);
    }
    // `order` holds member indexes, and `waiting` is looked up by the same index, not by the
    // position of the row.
    for (const std::size_t index : page.people.order) {
        member_rows.push_back(
            member_list(window, page, loaded.members[index], page.people.waiting[index]));
    }
    std::vector<QWidget*> blocks;
    blocks.push_back(settings_card(globals, text(page.people.title), nullptr, member_rows));
    // Stops here for a plain member. The invitations are copied into the loaded space for any
    // viewer, so it is this return that keeps them off the page.
    if (!managing) {
        return blocks;
    }
    if (family_full(loaded)) {
        blocks.push_back(row_text(globals, text(i18n::translate("spaceWindow.familyFull"))));
    }
    if (!loaded.invitations.empty()) {
        std::vector<QWidget*> invitation_rows;
        for (const SentInvitation& invitation : loaded.invitations) {
            const bool open = window.state().open_menu &&
                              *window.state().open_menu ==
                                  OpenMenu{MenuKind::Invitation, MenuId(invitation.invitation_id)};
            QAbstractButton* trigger = rows::row_menu_trigger(
                globals, numbered("invitation", invitation.invitation_id),
                text(i18n::translate("spaceWindow.invitationSent")), true, open);
            // A busy invitation keeps its trigger, disabled and not connected to a menu, whereas a
            // busy member's trigger is replaced by plain role text.
            const bool dimmed = busy(page, invitation.invitation_id);
            if (dimmed) {
                trigger->setEnabled(false);
            } else {
                toggles(window, trigger,
                        OpenMenu{MenuKind::Invitation, MenuId(invitation.invitation_id)});
            }
            QWidget* row = rows::person_line(
                rows::mail_badge(globals), rows::caption_text(globals, text(invitation.email)),
                rows::detail_line(globals, text(invitation_line(invitation))), trigger);
            row->setObjectName(numbered("invitation-row", invitation.invitation_id));
            if (dimmed) {
                set_opacity(row, 0.6);
            }
            invitation_rows.push_back(row);
        }
        blocks.push_back(settings_card(globals,
                                       text(i18n::translate("spaceWindow.invitationsWaiting")),
                                       nullptr, invitation_rows));
    }
    if (!loaded.outside.empty()) {
        std::vector<QWidget*> outside_rows;
        for (const OutsidePerson& person : loaded.outside) {
            // One item has its own text; other counts, zero included, go through the text with a
            // number.
            const std::string items =
                person.item_count == 1
                    ? i18n::translate("spaceWindow.itemOne")
                    : i18n::translate("spaceWindow.itemMany",
                                      {{"count", std::to_string(person.item_count)}});
            const bool open =
                window.state().open_menu &&
                *window.state().open_menu == OpenMenu{MenuKind::Outsider, MenuId(person.user_id)};
            QAbstractButton* trigger = rows::row_menu_trigger(
                globals, numbered("outsider", person.user_id), text(items), true, open);
            toggles(window, trigger, OpenMenu{MenuKind::Outsider, MenuId(person.user_id)});
            outside_rows.push_back(rows::person_line(
                rows::initials_badge(globals, text(person.email)),
                rows::caption_text(globals, text(person.email)),
                rows::detail_line(globals, text(i18n::translate("spaceWindow.outsideLine"))),
                trigger));
        }
        blocks.push_back(settings_card(globals, text(i18n::translate("spaceWindow.outside")),
                                       nullptr, outside_rows));
    }
    // Shown only while invitations wait, when the number in the card's title can be lower than the
    // number of places taken: 3 members and 2 invitations read 3 of 6 with 5 places used.
    if (loaded.family && !loaded.invitations.empty()) {
        blocks.push_back(row_text(globals, text(i18n::translate("spaceWindow.familyCounted"))));
    }
    return blocks;
}

}  // namespace vorlamen::settings::space
