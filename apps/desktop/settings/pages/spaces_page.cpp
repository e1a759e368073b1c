/*
 * Builds the settings page that lists a person's spaces and their pending invitations, with
 * separate views for loading, failure and having neither. A refresh takes a snapshot of what
 * shapes the page and compares it with the one last built. Only a difference deletes and rebuilds
 * the widgets, while texts that can change within the same shape are written into the existing
 * rows on every refresh. Clicks change nothing here: they go to the window, to the function that
 * starts an invitation answer, or to optional hooks found in the app globals.
 */
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/elements/small_elements.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/tracked_text.h"
#include "settings/elements/dates.h"
#include "settings/elements/person_rows.h"
#include "settings/elements/row_number.h"
#include "settings/pages/pages.h"
#include "settings/pages/row_controls.h"
#include "settings/stores/stores.h"
#include "settings/window/controls.h"
#include "settings/window/settings_window.h"
#include "sync/spaces/space_invites.h"

namespace vorlamen::settings {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The bytes run from the widest role to the narrowest: owner 0, admin 1, member 2. Member leaves
// the switch by `break`, so a value outside the enumerators also ends as 2 and is never labelled
// as owner or admin.
SpaceRoleByte role_byte(vault::SpaceRole role) {
    switch (role) {
        case vault::SpaceRole::Owner:
            return 0;
        case vault::SpaceRole::Admin:
            return 1;
        case vault::SpaceRole::Member:
            break;
    }
    return 2;
}

// Returns a reference, so the empty list is static: it has to outlive the call when no
// `sync::Invites` is registered. Callers can therefore iterate without a null check.
const std::vector<sync::SpaceInvitation>& invitations(const framework::AppGlobals& globals) {
    static const std::vector<sync::SpaceInvitation> none;
    const auto* invites = globals.find<sync::Invites>();
    return invites != nullptr ? invites->invitations : none;
}

// A 36 px tile, corners 10 px, with the initials of `name`.
class InitialsTile final : public QWidget {
  public:
    // Keeps a reference to `globals`, which must outlive the tile. The initials are computed once
    // here, while the colours are looked up at each paint, so a repaint uses whatever the theme
    // then gives.
    InitialsTile(const framework::AppGlobals& globals, const std::string& name)
        : globals_(globals), initials_(QString::fromStdString(initials(name))) {
        setFixedSize(36, 36);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(tile, design::kit::kit_color(globals_, "muted.background"));
        painter.setFont(design::design_font({.family = QStringLiteral("Rubik"),
                                             .size_px = 12,
                                             .weight = 600,
                                             .line_height = 16,
                                             .color = QColor()}));
        painter.setPen(design::kit::kit_color(globals_, "foreground"));
        painter.drawText(rect(), Qt::AlignCenter, initials_);
    }

  private:
    const framework::AppGlobals& globals_;
    QString initials_;
};

// The colour is resolved at the call, unlike the tile's, which is looked up while painting.
design::TextStyle small_style(const framework::AppGlobals& globals) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 12,
            .weight = 400,
            .line_height = 16,
            .color = design::kit::kit_color(globals, "muted.foreground")};
}

// Activity and Rules are offered only to owners and admins of a space that is not a family one. An
// admin of a family space gets the same two entries as a plain member.
std::vector<SpaceTab> menu_tabs(const Space& space) {
    if (space.role == vault::SpaceRole::Member || space.family) {
        return {SpaceTab::People, SpaceTab::Groups};
    }
    return {SpaceTab::People, SpaceTab::Groups, SpaceTab::Activity, SpaceTab::Rules};
}

// The switch has no default, which lets a compiler warn when a new tab is not handled. A value
// outside the enumerators gives an empty label.
std::string tab_label(SpaceTab tab) {
    switch (tab) {
        case SpaceTab::People:
            return i18n::translate("spaceWindow.people");
        case SpaceTab::Groups:
            return i18n::translate("spaceWindow.groups");
        case SpaceTab::Activity:
            return i18n::translate("spaceWindow.activity");
        case SpaceTab::Rules:
            return i18n::translate("spaceWindow.rules");
    }
    return {};
}

// Both the hooks object and the function in it may be missing; the click then does nothing.
void show_space(SettingsWindow& window, const vault::IdBytes& id) {
    const auto* hooks = window.context().globals().find<SettingsPagesHooks>();
    if (hooks != nullptr && hooks->show_space_page) {
        hooks->show_space_page(window, id);
    }
}

// One invitation with its two answer buttons. The row has no setter: everything, including the
// button states, is read in the constructor. It stays correct because `PageSet` compares the
// invitations, the busy flag and the current answer, so a change in one of them replaces the row.
class InvitationRow final : public QWidget {
  public:
    InvitationRow(SettingsWindow& window, const sync::SpaceInvitation& invitation, bool first) {
        const auto& globals = window.context().globals();
        const std::uint64_t number = row_number(invitation.invitation_id);
        setObjectName(QStringLiteral("invitation:%1").arg(number));
        // The line is drawn at the top of each row but the first, so it appears between rows and
        // not against the card's edge.
        top_border_ = !first;
        globals_ = &globals;
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(12);
        layout->addWidget(new InitialsTile(globals, invitation.space_name));
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(person_rows::caption_text(globals, text(invitation.space_name)));
        // An expiry that does not parse leaves the date empty; the row and its buttons are still
        // shown.
        const std::optional<Instant> expiry = parse_offset_date_time(invitation.expiry_text);
        const std::string date = expiry ? format_date_with_year(*expiry) : std::string();
        const std::string role = space_role_label(role_byte(invitation.role));
        auto* line = new person_rows::OneLine(
            small_style(globals),
            text(i18n::translate(
                "settingsWindow.invitationLine",
                {{"email", invitation.invited_by}, {"role", role}, {"date", date}})));
        line->setObjectName(QStringLiteral("invitation-line"));
        column->addWidget(line);
        layout->addLayout(column, 1);

        const SettingsWindowState& state = window.state();
        // Marks the row whose invitation is being answered. With invitations A and B and a join of
        // A under way while the window is busy, A's join button shows loading and stays enabled,
        // A's decline button is disabled, and both of B's are disabled.
        const bool this_one =
            state.answering && state.answering->invitation == MenuId(invitation.invitation_id);
        const bool declining = this_one && !state.answering->join;
        const bool joining = this_one && state.answering->join;
        auto* decline = design::compact_button(
            window.context(), QStringLiteral("decline-space:%1").arg(number),
            text(i18n::translate(declining ? i18n::TextKey("common.declining")
                                           : i18n::TextKey("settingsWindow.declineSpace"))));
        decline->set_loading(declining);
        // Busy disables the button unless it is the one whose own answer is running. The join
        // button below follows the same rule.
        decline->setEnabled(!state.busy || declining);
        auto* join = accent_button(
            globals, QStringLiteral("join-space:%1").arg(number),
            text(i18n::translate(joining ? i18n::TextKey("common.joining")
                                         : i18n::TextKey("settingsWindow.joinSpace"))));
        join->set_loading(joining);
        join->setEnabled(!state.busy || joining);
        SettingsWindow* view = &window;
        // The id is copied because `invitation` is a reference into a list that can change after
        // the constructor returns, while the click handlers run later. Each handler has its button
        // as context object, so the connection ends with the button.
        const vault::IdBytes id = invitation.invitation_id;
        QObject::connect(decline, &QAbstractButton::clicked, decline,
                         [view, id] { start_invitation_answer(*view, id, false); });
        QObject::connect(join, &QAbstractButton::clicked, join,
                         [view, id] { start_invitation_answer(*view, id, true); });
        layout->addWidget(decline, 0, Qt::AlignVCenter);
        layout->addWidget(join, 0, Qt::AlignVCenter);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!top_border_) {
            return;
        }
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), design::kit::kit_color(*globals_, "border"));
    }

  private:
    bool top_border_ = false;
    const framework::AppGlobals* globals_ = nullptr;
};

// The main area of a space row: opens the space.
class OpenArea final : public QWidget {
  public:
    OpenArea(SettingsWindow& window, vault::IdBytes id) : window_(window), id_(id) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    // Acts on release, and only inside the area, so pressing and then dragging off cancels the
    // click. The initials tile handles no mouse events, so a release on it is passed up to this
    // widget with the position mapped to it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            show_space(window_, id_);
        }
    }

  private:
    SettingsWindow& window_;
    vault::IdBytes id_;
};

// One space, built in two steps. The constructor lays out what is fixed for the row's life: the
// id, whether there is an owner, and the avatar. `set` then writes the name, member count, owner's
// name, role and menu. The texts are empty until the first `set`, which `refresh` calls right
// after a build.
class SpaceRow final : public QWidget {
  public:
    SpaceRow(SettingsWindow& window, const Space& space) : window_(window), id_(space.id) {
        const auto& globals = window.context().globals();
        const std::uint64_t number = row_number(space.id);
        setObjectName(QStringLiteral("space:%1").arg(number));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(12);
        auto* open = new OpenArea(window, space.id);
        open->setObjectName(QStringLiteral("space-open:%1").arg(number));
        auto* open_row = new QHBoxLayout(open);
        open_row->setContentsMargins(0, 0, 0, 0);
        open_row->setSpacing(12);
        open_row->addWidget(new InitialsTile(globals, space.name));
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        name_ = person_rows::caption_text(globals, {});
        column->addWidget(name_);
        members_ = new person_rows::OneLine(small_style(globals), {});
        members_->setObjectName(QStringLiteral("space-members"));
        column->addWidget(members_);
        open_row->addLayout(column, 1);
        layout->addWidget(open, 1);

        // The owner column keeps its fixed width even when the space has no owner, so the role and
        // the menu button line up from row to row.
        auto* owner = new QWidget;
        owner->setFixedWidth(132);
        auto* owner_row = new QHBoxLayout(owner);
        owner_row->setContentsMargins(0, 0, 0, 0);
        owner_row->setSpacing(8);
        if (space.owner) {
            const auto& name = space.owner->profile.name;
            owner_row->addWidget(person_avatar(
                globals, space.owner->email,
                name ? std::optional<std::string_view>(*name) : std::nullopt, space.owner_picture,
                {.diameter = 24, .font_px = 10, .line_height = 12}));
            // Created only for a space with an owner. Otherwise the pointer stays null, and `set`
            // uses that to skip the name.
            owner_name_ = new person_rows::OneLine(hint_style(globals), {});
            owner_name_->setObjectName(QStringLiteral("space-owner"));
            owner_row->addWidget(owner_name_, 1);
        }
        layout->addWidget(owner);
        access_ = new person_rows::OneLine(hint_style(globals), {});
        access_->setFixedWidth(88);
        layout->addWidget(access_);
        more_ = new RowMoreButton(window, QStringLiteral("space-more:%1").arg(number),
                                  OpenMenu{MenuKind::SpaceRow, MenuId(space.id)}, 28);
        layout->addWidget(more_, 0, Qt::AlignVCenter);
    }

    // Runs on every refresh, so it must only update existing widgets. `space` must be the one the
    // row was built for, with an owner if it had one then.
    void set(const Space& space) {
        name_->set_text(text(space.name));
        // Only a count of exactly 1 takes the singular text; 0 uses the plural one with its count.
        members_->set_text(space.members == 1
                               ? text(i18n::translate("settingsWindow.membersOne"))
                               : text(i18n::translate("settingsWindow.members",
                                                      {{"count", std::to_string(space.members)}})));
        if (owner_name_ != nullptr) {
            // `space.owner` is read without a check of its own. A non-null label means the row was
            // built with an owner, and `PageSet` records whether each space has one, so losing the
            // owner rebuilds the row before this line could run. An owner without a profile name
            // is shown by email.
            owner_name_->set_text(text(space.owner->profile.name.value_or(space.owner->email)));
        }
        access_->set_text(text(space_role_label(role_byte(space.role))));
        // The entries are made anew each time because the role decides the tabs. A member promoted
        // to admin in a space that is not a family one goes from two entries to four without the
        // row being rebuilt.
        std::vector<MenuChoice> entries;
        SettingsWindow* window = &window_;
        for (const SpaceTab tab : menu_tabs(space)) {
            // The action captures the window, id and tab by value and not the row itself, so it
            // does not depend on a row that a rebuild may have deleted.
            entries.push_back({tab_label(tab), std::nullopt,
                               std::make_shared<std::function<void()>>([window, id = id_, tab] {
                                   window->close_open_menu();
                                   // The space is shown before the tab is chosen:
                                   // `select_space_tab` receives no space id, so the order is what
                                   // ties the tab to this space.
                                   show_space(*window, id);
                                   const auto* hooks =
                                       window->context().globals().find<SettingsPagesHooks>();
                                   if (hooks != nullptr && hooks->select_space_tab) {
                                       hooks->select_space_tab(*window, tab);
                                   }
                               }),
                               false});
        }
        more_->set(QStringLiteral("space-menu"), std::move(entries), 32);
    }

  private:
    SettingsWindow& window_;
    vault::IdBytes id_;
    person_rows::OneLine* name_;
    person_rows::OneLine* members_;
    person_rows::OneLine* owner_name_ = nullptr;
    person_rows::OneLine* access_;
    RowMoreButton* more_;
};

// What decides whether the page is built again: the store's state, the spaces' ids and owners'
// pictures, the invitations, the busy answer and the language.
struct PageSet {
    // No index of the store's few alternatives reaches 99, so a default `PageSet` differs from any
    // real one and the first refresh always builds.
    std::size_t state = 99;
    // Holds the id, whether there is an owner, and whether there is an owner's picture, in list
    // order, so a reordering also counts as a change. Names, member counts and roles are left out
    // on purpose of the comparison: `SpaceRow::set` updates them in place.
    std::vector<std::tuple<vault::IdBytes, bool, bool>> spaces;
    std::vector<sync::SpaceInvitation> invitations;
    bool busy = false;
    std::optional<Answering> answering;
    std::string locale;
    bool operator==(const PageSet& other) const {
        // Two absent answers are equal. The fields are read only once both sides are known to hold
        // an answer, so neither optional is dereferenced while empty.
        const auto same_answer =
            answering.has_value() == other.answering.has_value() &&
            (!answering || (answering->invitation == other.answering->invitation &&
                            answering->join == other.answering->join));
        return state == other.state && spaces == other.spaces && invitations == other.invitations &&
               busy == other.busy && same_answer && locale == other.locale;
    }
};

// The page itself. `content_` is handed to the base once and stays; what changes is the set of
// widgets in its layout.
class SpacesPage final : public PageView {
  public:
    explicit SpacesPage(SettingsWindow& window) : PageView(SettingsPage::Spaces), window_(window) {
        content_ = new QWidget;
        content_layout_ = new QVBoxLayout(content_);
        content_layout_->setContentsMargins(0, 0, 0, 0);
        content_layout_->setSpacing(24);
        set_cards({content_});
        // Must come last, since building needs `content_layout_`. The class is final, so the
        // virtual call made from the constructor reaches this class's own `refresh`.
        refresh();
    }

    // Takes the snapshot, rebuilds if it differs from the last, then writes the row texts. If only
    // a member count changes from 3 to 4, the snapshot is equal, the widgets stay, and `set` alone
    // changes the text.
    void refresh() override {
        const auto& globals = window_.context().globals();
        const StoreValue<std::vector<Space>>& value = store_value<std::vector<Space>>(globals);
        PageSet set;
        set.state = value.index();
        const auto* spaces = std::get_if<std::vector<Space>>(&value);
        // Spaces and invitations enter the snapshot only once the list is loaded. The loading and
        // failed views show neither, so a change in the invitations does not rebuild them.
        if (spaces != nullptr) {
            for (const Space& space : *spaces) {
                set.spaces.emplace_back(space.id, space.owner.has_value(),
                                        space.owner_picture.has_value());
            }
            set.invitations = invitations(globals);
        }
        set.busy = window_.state().busy;
        set.answering = window_.state().answering;
        set.locale = i18n::current_locale();
        // `shown_` is replaced only after the build, so it describes the widgets now in the
        // layout.
        if (!(set == shown_)) {
            build(value);
            shown_ = std::move(set);
        }
        if (spaces != nullptr) {
            // Indexing both lists with `i` relies on `rows_` matching `*spaces` in length and
            // order. Either `build` has just made the rows from this same value, or the equal
            // snapshot proves the ids are the same and in the same order.
            for (std::size_t i = 0; i < rows_.size(); ++i) {
                rows_[i]->set((*spaces)[i]);
            }
        }
    }

  private:
    // Deleting a layout item does not delete its widget, so both are deleted, the widget first
    // while the item can still name it. `rows_` holds plain pointers to descendants of those
    // widgets and must be emptied with them.
    void clear() {
        while (QLayoutItem* item = content_layout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        rows_.clear();
    }

    // Replaces the whole content with the view for the store's state: loading, failed, or the
    // loaded lists. It clears first in every case, so two views never stand together.
    void build(const StoreValue<std::vector<Space>>& value) {
        const auto& globals = window_.context().globals();
        clear();
        if (std::holds_alternative<StoreLoading>(value)) {
            auto* wrapper = new QWidget;
            wrapper->setObjectName(QStringLiteral("spaces-loading"));
            auto* column = new QVBoxLayout(wrapper);
            column->setContentsMargins(0, 0, 0, 0);
            std::vector<QWidget*> rows = {spaces_header_row(globals)};
            for (QWidget* row : loading_rows(globals, 2, 3)) {
                rows.push_back(row);
            }
            column->addWidget(settings_card(
                globals, text(i18n::translate("settingsWindow.yourSpaces")), nullptr, rows));
            content_layout_->addWidget(wrapper);
            wrapper->show();
            return;
        }
        if (std::holds_alternative<StoreFailed>(value)) {
            auto* failed = new QWidget;
            failed->setObjectName(QStringLiteral("spaces-failed"));
            auto* column = new QVBoxLayout(failed);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            auto* message = new design::TextLabel(
                text(i18n::translate("settingsWindow.loadFailed")), hint_style(globals));
            message->setObjectName(QStringLiteral("load-failed"));
            column->addWidget(message);
            auto* again = design::compact_button(window_.context(), QStringLiteral("try-again"),
                                                 text(i18n::translate("settingsWindow.tryAgain")));
            // The button is the context object, so the handler that captures `this` is
            // disconnected when a rebuild deletes the button.
            QObject::connect(again, &QAbstractButton::clicked, again, [this] { window_.reload(); });
            column->addWidget(again, 0, Qt::AlignLeft);
            content_layout_->addWidget(failed);
            failed->show();
            return;
        }
        // `std::get` throws for any alternative but the list, so a state added to the store value
        // needs its own branch above.
        const auto& spaces = std::get<std::vector<Space>>(value);
        const auto& invited = invitations(globals);
        if (!invited.empty()) {
            std::vector<QWidget*> rows;
            for (std::size_t i = 0; i < invited.size(); ++i) {
                rows.push_back(new InvitationRow(window_, invited[i], i == 0));
            }
            show_in_content(settings_card(
                globals, text(i18n::translate("settingsWindow.spaceInvitations")), nullptr, rows));
        }
        if (!spaces.empty()) {
            // The header goes into the card's `rows` only. Adding it to `rows_` would shift every
            // index that `refresh` uses.
            std::vector<QWidget*> rows = {spaces_header_row(globals)};
            for (const Space& space : spaces) {
                rows_.push_back(new SpaceRow(window_, space));
                rows.push_back(rows_.back());
            }
            show_in_content(settings_card(
                globals, text(i18n::translate("settingsWindow.yourSpaces")), nullptr, rows));
        } else if (invited.empty()) {
            show_in_content(no_space());
        }
    }

    // Shown now: a layout shows a child added to a visible parent only from a queued call.
    void show_in_content(QWidget* widget) {
        content_layout_->addWidget(widget);
        widget->show();
    }

    // Returns a block without a parent; the caller must add it to a layout, which gives it one.
    // The stretches at the top and bottom of the column keep the content centred in the minimum
    // height.
    QWidget* no_space() {
        const auto& globals = window_.context().globals();
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("no-space"));
        block->setMinimumHeight(380);
        auto* column = new QVBoxLayout(block);
        column->setSpacing(20);
        column->addStretch(1);
        auto* tile = platform_icon_tile(globals, "icons/users.svg");
        tile->setFixedSize(56, 56);
        column->addWidget(tile, 0, Qt::AlignHCenter);
        auto* texts = new QWidget;
        texts->setFixedWidth(340);
        auto* text_column = new QVBoxLayout(texts);
        text_column->setContentsMargins(0, 0, 0, 0);
        text_column->setSpacing(6);
        auto* title =
            new design::TextLabel(text(i18n::translate("settingsWindow.noSpaceTitle")),
                                  {.family = QStringLiteral("Rubik"),
                                   .size_px = 18,
                                   .weight = 600,
                                   .line_height = 28,
                                   .color = design::kit::kit_color(globals, "foreground")});
        title->setObjectName(QStringLiteral("no-space-title"));
        text_column->addWidget(title);
        text_column->addWidget(new design::TextLabel(
            text(i18n::translate("settingsWindow.noSpaceDescription")), hint_style(globals)));
        // Centred between stretches rather than by alignment, so that the column's wrapped
        // lines get the height they need at its width.
        auto* centred = new QHBoxLayout;
        centred->addStretch(1);
        centred->addWidget(texts);
        centred->addStretch(1);
        column->addLayout(centred);
        auto* create = accent_button(globals, QStringLiteral("create-space"),
                                     text(i18n::translate("settingsWindow.createSpace")));
        QObject::connect(create, &QAbstractButton::clicked, create, [this] {
            // An open menu is closed first, whether or not a hook then opens the window for
            // creating a space.
            window_.close_open_menu();
            const auto* hooks = window_.context().globals().find<SettingsPagesHooks>();
            if (hooks != nullptr && hooks->open_create_space_window) {
                hooks->open_create_space_window(window_);
            }
        });
        column->addWidget(create, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return block;
    }

    SettingsWindow& window_;
    QWidget* content_;
    QVBoxLayout* content_layout_;
    PageSet shown_;
    // Not owned: the widgets belong to their Qt parents under `content_` and are deleted through
    // them in `clear`.
    std::vector<SpaceRow*> rows_;
};

}  // namespace

// The page is created without a parent, so the caller takes it over. It keeps a reference to
// `window`, which must outlive it.
PageView* spaces_page(SettingsWindow& window) {
    return new SpacesPage(window);
}

}  // namespace vorlamen::settings
