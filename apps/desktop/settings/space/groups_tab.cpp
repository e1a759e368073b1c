/*
 * Builds the Groups tab from the page's state: a card for each group, or an empty state, plus the
 * menu behind a card's "more" button. Which card has its add field open and which suggestion is
 * highlighted live in `SpacePageState`, not in the widgets, so both outlast a rebuild of the
 * cards. `FieldInput` and `Suggestions` share one text input and run the same search, which ties
 * the highlighted row to what Enter adds. Handlers hold the window through a `QPointer` and groups
 * and people by id, and look the page up again when they run.
 */
#include "settings/space/groups_tab.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "account/accounts.h"
#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/chip_field.h"
#include "design/icon_pixmap.h"
#include "design/kit/text_input.h"
#include "design/kit/theme_set.h"
#include "design/text_style.h"
#include "design/tracked_text.h"
#include "session/backup/api_task.h"
#include "session/session.h"
#include "settings/elements/row_number.h"
#include "settings/space/group_suggestions.h"
#include "settings/space/people_order.h"
#include "settings/space/space_actions.h"
#include "settings/space/space_page.h"
#include "settings/window/controls.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"
#include "sync/spaces/space_calls.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings::space {
namespace {

QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

// Joins name and number with a colon, so "group-card" and 7 give "group-card:7". `open_group_menu`
// depends on this form to name the button its menu belongs to.
QString numbered(const char* name, std::uint64_t number) {
    return QString::fromLatin1(name) + u':' + QString::number(number);
}

bool busy(const SpacePageState& page, const vault::IdBytes& id) {
    return std::ranges::find(page.busy_ids, id) != page.busy_ids.end();
}

design::TextStyle text_style(const framework::AppGlobals& globals, int size, int weight,
                             double line_height, const char* colour) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = size,
            .weight = weight,
            .line_height = line_height,
            .color = design::kit::kit_color(globals, colour)};
}

// A box drawn with a 1 px rounded outline.
class Outlined final : public QWidget {
  public:
    Outlined(QColor edge, double radius, QColor fill = Qt::transparent)
        : edge_(std::move(edge)), fill_(std::move(fill)), radius_(radius) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(edge_, 1));
        painter.setBrush(fill_);
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole stroke inside
        // the widget and on full pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Caps the radius at half the box's height: a 28 px chip leaves a 27 px box, so its radius
        // of 14 becomes 13.5 and the ends are round.
        const double radius = std::min(radius_, box.height() / 2);
        painter.drawRoundedRect(box, radius, radius);
    }

  private:
    QColor edge_;
    QColor fill_;
    double radius_;
};

// A person's pill: the name, and the remove control when the viewer may take them out. The
// control takes its own press, so the box under it does not open the field.
QWidget* person_chip(const framework::AppGlobals& globals, const QString& id, const QString& name,
                     std::function<void()> remove) {
    auto* chip = new Outlined(design::kit::kit_color(globals, "input.border"), 14);
    chip->setObjectName(id);
    chip->setFixedHeight(28);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 0, remove ? 5 : 10, 0);
    row->setSpacing(6);
    row->addWidget(new design::TextLabel(name, text_style(globals, 14, 400, 20, "foreground")));
    // An empty `remove` means that the viewer may not take this person out, and the chip then has
    // no control.
    if (remove) {
        auto* button = new QPushButton;
        button->setObjectName(QStringLiteral("group-chip-remove"));
        button->setFixedSize(18, 18);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        auto* icon = new design::IconView("icons/x.svg", 14,
                                          design::kit::kit_color(globals, "muted.foreground"),
                                          design::IconView::Look::Tinted, button);
        icon->move(2, 2);
        // Moves `remove` away, so the tests of it above have to come before this line.
        QObject::connect(button, &QAbstractButton::clicked, button, std::move(remove));
        row->addWidget(button);
    }
    return chip;
}

// The people box: a press on it opens the group's field, when it reacts at all.
class PeopleBox final : public QWidget {
  public:
    PeopleBox(std::function<void()> open) : open_(std::move(open)) {
        // Reads the member, not the parameter, which has already been moved from. An empty `open_`
        // marks a box that does not react and keeps the arrow cursor.
        setCursor(open_ ? Qt::IBeamCursor : Qt::ArrowCursor);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (open_ && event->button() == Qt::LeftButton) {
            open_();
        }
        QWidget::mousePressEvent(event);
    }

  private:
    std::function<void()> open_;
};

// The open field's input: Enter adds the highlighted suggestion, and leaving it empty closes it.
class FieldInput final : public QObject {
  public:
    // Parented to the input, so it needs no other owner and goes away with it. The group is kept
    // by id because the loaded groups can change while the field is open.
    FieldInput(SettingsWindow& window, design::kit::TextInput& input, vault::IdBytes group)
        : QObject(&input), window_(&window), input_(&input), group_(group) {
        input.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                enter();
                // Consumes the key, so neither the line edit nor a default button of the window
                // also acts on Enter.
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut) {
            // A rebuild hides the input and moves the focus: only a real leave closes it.
            QTimer::singleShot(0, this, [this] { left(); });
        }
        // Focus loss is only observed; the input still has to process the event itself.
        return false;
    }

  private:
    // Looks up the page, its loaded space and the group afresh, since any of them may be gone
    // since the field was built; Enter then does nothing.
    void enter() {
        if (window_.isNull()) {
            return;
        }
        SpacePage* page = open_space_page(window_->state());
        const LoadedSpace* loaded = page != nullptr ? page->state().loaded() : nullptr;
        if (loaded == nullptr) {
            return;
        }
        const auto group = std::ranges::find(loaded->groups, group_, &SpaceGroup::group_id);
        if (group == loaded->groups.end()) {
            return;
        }
        // The same query and search as in `Suggestions::show_for`, so a position in `offered`
        // means the same row as on screen while the members are unchanged.
        const auto typed = vault::to_lower_case(input_->text().toStdString());
        const auto offered = suggest_for_group(loaded->members, *group, typed.view());
        if (offered.empty()) {
            return;
        }
        // Read before the input is cleared: clearing emits `textChanged`, whose handler in
        // `Suggestions` sets the highlight back to 0.
        const std::uint64_t at = page->state().group_suggestion;
        // A highlight past the end falls back to the first entry: position 4 among 2 offers picks
        // entry 0. The reference stays valid through the clear below because `offered` is local.
        const GroupSuggestion& chosen = at < offered.size() ? offered[at] : offered.front();
        input_->clear();
        put_in_group(*window_, group_, chosen.user_id);
    }

    // Runs one event loop turn after the focus loss. A hidden input means a rebuild, a focused one
    // means the focus came back, and typed text keeps the field open.
    void left() {
        if (window_.isNull() || input_.isNull() || !input_->isVisible() || input_->hasFocus() ||
            !input_->text().isEmpty()) {
            return;
        }
        // A local copy, so the state change below does not read the id through this object.
        const vault::IdBytes group = group_;
        window_->update_state([&](SettingsWindowState& state) {
            // Closes the field only if it still belongs to this group. When the focus left because
            // another group's field was opened, `group_field` already names that group and must
            // stay.
            if (SpacePage* page = open_space_page(state);
                page && page->state().group_field == group) {
                page->state().group_field.reset();
                ++page->state().revision;
            }
        });
    }

    QPointer<SettingsWindow> window_;
    QPointer<design::kit::TextInput> input_;
    vault::IdBytes group_;
};

// The suggestions under an open field, following its text in place.
class Suggestions final : public QWidget {
  public:
    Suggestions(SettingsWindow& window, const SpacePageState& page, const SpaceGroup& group,
                design::kit::TextInput& input)
        : window_(&window), group_(group) {
        setObjectName(QStringLiteral("group-suggestions"));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 4, 0, 4);
        column_->setSpacing(0);
        if (const LoadedSpace* loaded = page.loaded()) {
            // Keeps its own copy of the members to search while typing. Without a loaded space the
            // list stays empty and nothing is offered.
            members_ = clone_people(loaded->members);
        }
        QObject::connect(&input, &QLineEdit::textChanged, this, [this](const QString& typed) {
            if (SpacePage* open = open_space_page(window_->state())) {
                // The highlight goes back to the first row before the list is redrawn, because
                // `show_for` reads it; in the other order the mark would stay on the old position.
                open->state().group_suggestion = 0;
            }
            show_for(typed);
        });
        // Fills the list before anything is typed; an empty text offers the first members who are
        // not in the group.
        show_for(input.text());
    }

  private:
    void show_for(const QString& typed) {
        // `takeAt` hands over the layout item, and deleting that item does not delete its widget,
        // so both are deleted here.
        while (QLayoutItem* item = column_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const auto query = vault::to_lower_case(typed.toStdString());
        const auto offered = suggest_for_group(members_, group_, query.view());
        const auto& globals = window_->context().globals();
        const SpacePage* page = open_space_page(window_->state());
        const std::uint64_t highlighted = page != nullptr ? page->state().group_suggestion : 0;
        for (std::size_t i = 0; i < offered.size(); ++i) {
            auto* entry = new QPushButton(qtext(offered[i].name));
            entry->setObjectName(numbered("group-suggestions", i));
            entry->setFlat(true);
            entry->setCursor(Qt::PointingHandCursor);
            entry->setFont(design::design_font(text_style(globals, 14, 400, 20, "foreground")));
            // A single suggestion carries no mark, as there is nothing to tell it apart from;
            // Enter picks it all the same.
            if (offered.size() > 1) {
                // Every entry keeps the mark's room, so the names line up.
                QPixmap mark = design::icon_pixmap("icons/check.svg", QSize(16, 16),
                                                   design::kit::kit_color(globals, "foreground"),
                                                   entry->devicePixelRatioF());
                if (i != highlighted) {
                    mark.fill(Qt::transparent);
                }
                entry->setIcon(QIcon(mark));
            }
            // Captures the ids by value, since `offered` is gone by the time of a click.
            QObject::connect(entry, &QAbstractButton::clicked, entry,
                             [view = window_, group = group_.group_id, user = offered[i].user_id] {
                                 if (!view.isNull()) {
                                     put_in_group(*view, group, user);
                                 }
                             });
            column_->addWidget(entry, 0, Qt::AlignLeft);
        }
        // Hidden when nothing matches, so that the empty list and its margins take no room in the
        // card.
        setVisible(!offered.empty());
    }

    QPointer<SettingsWindow> window_;
    // A snapshot from when the card was built: people added to the group later are left out of the
    // offers only once a rebuild makes a new `Suggestions`.
    SpaceGroup group_;
    std::vector<SpaceMember> members_;
    QVBoxLayout* column_;
};

// `managing` picks both the note and whether the button is there: a viewer who cannot manage reads
// that groups are for admins and gets no way to create one.
QWidget* empty_state(SettingsWindow& window, bool managing) {
    const auto& globals = window.context().globals();
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("groups-empty"));
    block->setMaximumWidth(380);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(8);
    const QColor fill = design::kit::kit_color(globals, "secondary.background");
    // Edge and fill share one colour, which makes the outlined box a solid rounded tile.
    auto* square = new Outlined(fill, 16, fill);
    square->setFixedSize(56, 56);
    auto* icon =
        new design::IconView("icons/network.svg", 24, design::kit::kit_color(globals, "foreground"),
                             design::IconView::Look::Tinted, square);
    // Centres the 24 px icon in the 56 px tile: (56 - 24) / 2 = 16.
    icon->move(16, 16);
    column->addWidget(square, 0, Qt::AlignHCenter);
    column->addWidget(new design::TextLabel(qtext(i18n::translate("spaceWindow.groupsEmptyTitle")),
                                            text_style(globals, 18, 600, 28, "foreground")),
                      0, Qt::AlignHCenter);
    const QString note = qtext(managing ? i18n::translate("spaceWindow.groupsEmptyText")
                                        : i18n::translate("spaceWindow.groupsOnlyAdmins"));
    column->addWidget(
        new design::TextLabel(note, text_style(globals, 14, 400, 20, "muted.foreground")), 0,
        Qt::AlignHCenter);
    if (managing) {
        auto* button = design::design_button(window.context(), QStringLiteral("new-group-empty"),
                                             qtext(i18n::translate("spaceWindow.newGroup")),
                                             design::DesignButtonKind::Primary);
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [view = QPointer<SettingsWindow>(&window)] {
                             if (!view.isNull()) {
                                 new_dialog_input(*view, SettingsDialog(SpaceDialog(NewGroup{})));
                             }
                         });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    return block;
}

}  // namespace

// Returns the blocks from top to bottom without a parent, so the caller has to place them in a
// layout or delete them. The list is empty until a space is loaded.
std::vector<QWidget*> groups_tab(SettingsWindow& window, const SpacePageState& page) {
    const LoadedSpace* loaded = page.loaded();
    if (loaded == nullptr) {
        return {};
    }
    const bool managing = manages(loaded->viewer_role);
    if (loaded->groups.empty()) {
        // The empty state brings its own button for a new group, so the one below the cards is not
        // added as well.
        return {empty_state(window, managing)};
    }
    std::vector<QWidget*> blocks;
    for (const SpaceGroup& group : loaded->groups) {
        blocks.push_back(group_card(window, page, group));
    }
    if (managing) {
        auto* button = design::compact_button(window.context(), QStringLiteral("new-group"),
                                              qtext(i18n::translate("spaceWindow.newGroup")));
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [view = QPointer<SettingsWindow>(&window)] {
                             if (!view.isNull()) {
                                 new_dialog_input(*view, SettingsDialog(SpaceDialog(NewGroup{})));
                             }
                         });
        // The holder's stretch takes the spare width, which keeps the button at its own size on
        // the left.
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(button);
        row->addStretch(1);
        blocks.push_back(holder);
    }
    return blocks;
}

// Needs a page with a loaded space, which `groups_tab` has checked before it calls this. The card
// is a snapshot, so later changes show only when it is built again.
QWidget* group_card(SettingsWindow& window, const SpacePageState& page, const SpaceGroup& group) {
    const auto& globals = window.context().globals();
    const LoadedSpace& loaded = *page.loaded();
    const bool managing = manages(loaded.viewer_role);
    const bool group_busy = busy(page, group.group_id);
    // Derived from the group's id, not its position, so the card's widgets keep their names when
    // groups are added or reordered.
    const std::uint64_t number = row_number(group.group_id);
    // These pointers lead into `loaded.members` and serve only while the card is built; the
    // handlers below copy the user ids instead.
    const auto people = group_people(loaded.members, group);

    auto* card = new Outlined(design::kit::kit_color(globals, "border"), 12);
    card->setObjectName(numbered("group-card", number));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(
        new design::TextLabel(qtext(group.name), text_style(globals, 14, 500, 20, "foreground")));
    auto* count = new design::TextLabel(qtext(group_count_text(group)),
                                        text_style(globals, 12, 400, 16, "muted.foreground"));
    count->setObjectName(QStringLiteral("group-count"));
    titles->addWidget(count);
    header->addLayout(titles, 1);
    if (managing) {
        auto* more = new QPushButton;
        more->setObjectName(numbered("group-more", number));
        more->setFixedSize(28, 28);
        more->setFlat(true);
        more->setCursor(Qt::PointingHandCursor);
        auto* icon = new design::IconView("icons/ellipsis-vertical.svg", 16,
                                          design::kit::kit_color(globals, "foreground"),
                                          design::IconView::Look::Tinted, more);
        icon->move(6, 6);
        QObject::connect(more, &QAbstractButton::clicked, more,
                         [view = QPointer<SettingsWindow>(&window), id = group.group_id] {
                             if (!view.isNull()) {
                                 // Passes only the menu's kind and the group's id;
                                 // `open_group_menu` builds the menu itself from the window's
                                 // state.
                                 view->menu_key_action(OpenMenu{MenuKind::GroupRow, id});
                             }
                         });
        header->addWidget(more, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    // Gives the action behind a chip's remove control, or an empty function when the viewer cannot
    // manage or the group is busy, which makes `person_chip` leave the control out.
    const auto remover = [&](const SpaceMember* person) -> std::function<void()> {
        if (!managing || group_busy) {
            return nullptr;
        }
        return [view = QPointer<SettingsWindow>(&window), group = group.group_id,
                user = person->user_id] {
            if (!view.isNull()) {
                take_out_of_group(*view, group, user);
            }
        };
    };

    // The page holds a single optional id, so at most one group has its field open, and an unset
    // one matches no group.
    if (page.group_field == group.group_id) {
        auto* input = new design::kit::TextInput;
        input->setObjectName(numbered("group-field-input", number));
        input->setPlaceholderText(qtext(i18n::translate("spaceWindow.addPerson")));
        design::ChipField field;
        field.id = numbered("group-field", number);
        field.input = input;
        field.show_input = true;
        for (const SpaceMember* person : people) {
            field.chips.push_back({qtext(display_name(*person)), false});
        }
        // The field reports a removed chip by its index, so the ids are copied in the same order
        // as the chips were added above. Sorting or filtering one list without the other would
        // take out the wrong person.
        field.on_remove = [view = QPointer<SettingsWindow>(&window), group = group.group_id,
                           ids = [&] {
                               std::vector<vault::IdBytes> out;
                               for (const SpaceMember* person : people) {
                                   out.push_back(person->user_id);
                               }
                               return out;
                           }()](std::size_t index) {
            if (!view.isNull() && index < ids.size()) {
                take_out_of_group(*view, group, ids[index]);
            }
        };
        // `back()` needs a non-empty list. The last chip is the last by name, not the person added
        // most recently.
        if (!people.empty()) {
            field.on_backspace = [view = QPointer<SettingsWindow>(&window), group = group.group_id,
                                  last = people.back()->user_id] {
                if (!view.isNull()) {
                    take_out_of_group(*view, group, last);
                }
            };
        }
        auto* view = new design::ChipFieldView(globals, std::move(field));
        view->setObjectName(numbered("group-field", number));
        column->addWidget(view);
        // Not a leak: the object makes itself a child of the input in its constructor.
        new FieldInput(window, *input, group.group_id);
        column->addWidget(new Suggestions(window, page, group, *input));
        // Focus waits for the next event loop turn, as the card is not yet in the window at this
        // point. With `input` as context the call is dropped if the input is destroyed first.
        QTimer::singleShot(0, input, [input] { input->setFocus(Qt::OtherFocusReason); });
    } else {
        // A box that does not react gets an empty function, which also decides its cursor and,
        // further down, the text shown for an empty group.
        const bool reacts = managing && !group_busy;
        auto* box =
            new PeopleBox(reacts ? std::function<void()>([view = QPointer<SettingsWindow>(&window),
                                                          id = group.group_id] {
                if (!view.isNull()) {
                    open_group_field(*view, id);
                }
            })
                                 : std::function<void()>());
        box->setObjectName(numbered("group-people", number));
        auto* chips = new QHBoxLayout(box);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(6);
        for (std::size_t i = 0; i < people.size(); ++i) {
            // Mixing the position with the card's number keeps names distinct within a card:
            // number 6 turns positions 0, 1 and 2 into 6, 7 and 4.
            chips->addWidget(person_chip(globals, numbered("group-chip", i ^ number),
                                         qtext(display_name(*people[i])), remover(people[i])));
        }
        if (people.empty()) {
            chips->addWidget(
                new design::TextLabel(qtext(reacts ? i18n::translate("spaceWindow.addPerson")
                                                   : i18n::translate("spaceWindow.nobodyYet")),
                                      text_style(globals, 14, 400, 20, "muted.foreground")));
        }
        chips->addStretch(1);
        column->addWidget(box);
    }
    // With fewer than two members there is hardly anyone to put in a group, so a manager is told
    // that this comes after invitations are accepted.
    if (managing && loaded.members.size() < 2) {
        column->addWidget(
            new design::TextLabel(qtext(i18n::translate("spaceWindow.groupsAfterAccepting")),
                                  text_style(globals, 14, 400, 20, "muted.foreground")));
    }
    // This only dims the card, its children included. Removing people and opening the field are
    // withheld separately, through `remover` and `reacts`.
    if (group_busy) {
        auto* effect = new QGraphicsOpacityEffect(card);
        effect->setOpacity(0.6);
        card->setGraphicsEffect(effect);
    }
    return card;
}

void open_group_field(SettingsWindow& window, const vault::IdBytes& group_id) {
    window.update_state([&](SettingsWindowState& state) {
        SpacePage* page = open_space_page(state);
        // A field that is already open is left alone, so its highlight is not reset and the
        // revision does not move. Opening another group's field replaces the id and thereby closes
        // the first.
        if (page == nullptr || page->state().group_field == group_id) {
            return;
        }
        page->state().group_field = group_id;
        page->state().group_suggestion = 0;
        ++page->state().revision;
    });
}

// Turns the window's open-menu state into the menu to show, or none when that state belongs to
// another tab or kind of menu, or carries no id.
std::optional<PeopleMenu> open_group_menu(SettingsWindow& window, const SpacePageState& page) {
    const auto& open = window.state().open_menu;
    const LoadedSpace* loaded = page.loaded();
    if (!open || loaded == nullptr || page.tab != SpaceTab::Groups ||
        open->kind != MenuKind::GroupRow) {
        return std::nullopt;
    }
    const auto* id = std::get_if<MenuId>(&open->payload);
    if (id == nullptr) {
        return std::nullopt;
    }
    const auto group = std::ranges::find(loaded->groups, *id, &SpaceGroup::group_id);
    // The group may have been deleted while its menu was open; there is then nothing to rename or
    // delete.
    if (group == loaded->groups.end()) {
        return std::nullopt;
    }
    // Wraps a dialog into a menu action that owns its copy of the group's name and id, so it does
    // not depend on `group` after this function returns. The menu is closed before the dialog
    // opens.
    const auto opener = [&](SpaceDialog dialog) {
        return std::make_shared<std::function<void()>>(
            [view = QPointer<SettingsWindow>(&window), dialog = std::move(dialog)] {
                if (!view.isNull()) {
                    view->close_open_menu();
                    new_dialog_input(*view, SettingsDialog(dialog));
                }
            });
    };
    design::menu::Menu menu;
    menu.id = QStringLiteral("group-menu");
    design::menu::MenuItem rename;
    rename.label = qtext(i18n::translate("spaceWindow.renameGroupMenu"));
    rename.action = opener(RenameGroup{group->name, group->group_id});
    design::menu::MenuItem remove;
    remove.label = qtext(i18n::translate("spaceWindow.deleteGroupMenu"));
    remove.tone = design::menu::MenuTone::Danger;
    remove.action = opener(DeleteGroup{group->name, group->group_id});
    menu.entries.emplace_back(std::move(rename));
    menu.entries.emplace_back(design::menu::Separator{});
    menu.entries.emplace_back(std::move(remove));
    // The first field repeats the object name that `group_card` gives the "more" button, so the
    // two must change together. Braced initialisers run from left to right, so `menu.id` is read
    // before `menu` is moved.
    return PeopleMenu{numbered("group-more", row_number(*id)), menu.id, std::move(menu), 32};
}

}  // namespace vorlamen::settings::space
