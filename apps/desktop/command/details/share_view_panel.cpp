/*
 * Draws the panel for sharing an item: an input with a level button and a send button, the list of
 * grantees and invitations, suggestions under the input and a menu of options.
 * ItemShareView::render is the way in; it reads the controller's Details, syncs the rows, places
 * the card, then the suggestions and the menu, and masks the layer to what is drawn. The nested
 * row classes paint themselves and report hover and press to the controller through the panel.
 * Rows are numbered through both lists, grantees first, while a menu counts within its own
 * section, so several methods convert between the two. A change in the controller shows only after
 * another render.
 */
#include "command/details/share_view.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/details/share_view_parts.h"
#include "command/row_actions/share_level.h"
#include "design/element_id.h"
#include "design/elements/small_elements.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::details {

using namespace share_parts;

namespace {

using backup::ShareRow;

// The 24 px tile of a space or group.
class IconTile final : public QWidget {
  public:
    IconTile(const framework::AppGlobals& globals, QWidget* parent)
        : QWidget(parent), globals_(globals) {
        setFixedSize(24, 24);
    }
    // The comparison saves a repaint when a render brings the same colour again.
    void set(const QColor& fill) {
        if (fill != fill_) {
            fill_ = fill;
            update();
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(rect(), 8, 8);
        // An offset of 5 centres the 14 px icon in the 24 px tile, as (24 - 14) / 2 = 5.
        painter.drawPixmap(QPoint(5, 5),
                           icon(*this, "icons/users.svg", 14, kc(globals_, "foreground")));
    }

  private:
    const framework::AppGlobals& globals_;
    QColor fill_;
};

}  // namespace

// A grantee or invitation row.
class ItemShareView::Row final : public QWidget {
  public:
    // The parent is the list's inner widget, so the panel must have built list_ first. Tile and
    // avatar both sit in the layout and set() shows one of them; the hidden one takes no room.
    Row(const framework::AppGlobals& globals, ItemShareView& panel)
        : QWidget(panel.list_->widget()),
          globals_(globals),
          panel_(panel),
          tile_(new IconTile(globals, this)),
          avatar_(new ShareAvatar(globals, this)),
          lines_(new RowLines(globals, this)),
          chip_(new LevelChip(globals, this)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 0, 8, 0);
        layout->setSpacing(10);
        layout->addWidget(tile_);
        layout->addWidget(avatar_);
        layout->addWidget(lines_, 1);
        layout->addWidget(chip_);
        setCursor(Qt::PointingHandCursor);
    }
    // The overall index must be below the number of grantees plus invitations, because anything
    // past the grantees is looked up in sheet.invitations without a further check. A null access
    // means no list is there, so the count starts with the invitations at 0.
    void set(std::size_t overall, const DetailsShareSheet& sheet, const ShareAccess* access) {
        const std::size_t grantees = access ? access->grantees.size() : 0;
        // What the row shows; an unchanged row is left alone, so a moved highlight redraws two.
        const bool is_grantee = overall < grantees;
        Shown shown{overall,
                    false,
                    is_grantee ? std::optional(access->grantees[overall]) : std::nullopt,
                    is_grantee ? std::string() : sheet.invitations[overall - grantees].email,
                    access ? access->space_name : std::nullopt,
                    access ? access->space_people : 0};
        // The menu's row counts within its section. With 3 grantees, an invitation menu on row 1
        // belongs to the row with overall index 4.
        const bool menu_here =
            sheet.menu && ((overall < grantees && sheet.menu->section == MenuSection::Grantee &&
                            sheet.menu->row == overall) ||
                           (overall >= grantees && sheet.menu->section == MenuSection::Invitation &&
                            sheet.menu->row == overall - grantees));
        // Highlighted is filled in late because it depends on the menu test above, but it must be
        // set before the comparison, or a moved highlight would go unnoticed.
        shown.highlighted =
            menu_here || (sheet.focus == ShareFocus::Row && sheet.selected_row == overall);
        if (shown_ && *shown_ == shown) {
            return;
        }
        shown_ = shown;
        overall_ = overall;
        highlighted_ = shown.highlighted;
        const QColor raised = kc(globals_, "muted.background");
        const QColor line = kc(globals_, "border");
        if (overall < grantees) {
            const ShareRow& row = access->grantees[overall];
            QString id;
            // The space gets a fixed object name; groups and persons are told apart by their row
            // key.
            switch (row.kind) {
                case ShareRow::Kind::Space:
                    id = "share-space";
                    break;
                case ShareRow::Kind::Group:
                case ShareRow::Kind::Person:
                    id = "share-" + q(backup::share_row_key(row));
                    break;
            }
            setObjectName(id);
            const bool circle = row.kind != ShareRow::Kind::Person;
            tile_->setVisible(circle);
            avatar_->setVisible(!circle);
            // A highlighted row is filled with the muted background, which is also the tile's
            // usual colour. The tile switches to the border colour so that it still stands out.
            tile_->set(highlighted_ ? line : raised);
            if (circle) {
                lines_->set(row.kind == ShareRow::Kind::Space
                                ? q(i18n::translate("details.everyone"))
                                : q(row.label),
                            q(recipient_subtitle(row, *access)));
                setFixedHeight(52);
            } else {
                // A person with a blank label is shown by recipient alone: one line and 40 px
                // instead of two lines and 48.
                const bool named = !vault::is_blank(row.label);
                avatar_->set(named ? row.label : row.recipient, highlighted_);
                lines_->set(q(named ? row.label : row.recipient),
                            named ? q(row.recipient) : QString());
                setFixedHeight(named ? 48 : 40);
            }
            chip_->set_text(q(share_level_name(row.level)));
        } else {
            const auto& invitation = sheet.invitations[overall - grantees];
            setObjectName("share-invited-" + q(invitation.email));
            // The same widget may have shown a group before, so the tile and avatar are switched
            // here as well and not only in the grantee branch.
            tile_->hide();
            avatar_->show();
            avatar_->set(invitation.email, highlighted_);
            lines_->set(q(invitation.email), {});
            chip_->set_text(q(i18n::translate("backup.inviteSent")));
            setFixedHeight(40);
        }
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        fill_background(
            *this, highlighted_ ? std::optional(kc(globals_, "muted.background")) : std::nullopt,
            12);
    }
    void enterEvent(QEnterEvent*) override { panel_.share_->hover_share_row(overall_); }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() != Qt::LeftButton) {
            return;
        }
        const Details& d = panel_.share_->details();
        // The split is worked out again at the press from the current details. With 3 grantees,
        // overall index 4 opens the invitation menu on row 1.
        const std::size_t grantees = d.share_list ? d.share_list->grantees.size() : 0;
        if (overall_ < grantees) {
            panel_.share_->open_share_menu(MenuSection::Grantee, overall_);
        } else {
            panel_.share_->open_share_menu(MenuSection::Invitation, overall_ - grantees);
        }
    }

  private:
    // Whatever set() draws from its arguments has to have a member here. A value left out could
    // change without the row noticing, since equal values make set() return early. The space's
    // name and head count are included because subtitles are built from the access data.
    struct Shown {
        std::size_t overall = 0;
        bool highlighted = false;
        std::optional<ShareRow> grantee;
        std::string invited;
        std::optional<std::string> space_name;
        std::uint32_t space_people = 0;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    const framework::AppGlobals& globals_;
    ItemShareView& panel_;
    // Empty until the first set(), so a new row never takes the early return.
    std::optional<Shown> shown_;
    IconTile* tile_;
    ShareAvatar* avatar_;
    RowLines* lines_;
    LevelChip* chip_;
    std::size_t overall_ = 0;
    bool highlighted_ = false;
};

// A suggestion: the tile, the label with its match in weight 600, the subtitle.
class ItemShareView::Suggestion final : public QWidget {
  public:
    // The index is fixed for the widget's life. That holds because render_suggestions() adds and
    // removes widgets only at the end.
    Suggestion(const framework::AppGlobals& globals, ItemShareView& panel, std::size_t index)
        : QWidget(panel.suggestions_), globals_(globals), panel_(panel), index_(index) {
        setObjectName(design::element_id("share-suggestion", index));
        setFixedHeight(48);
        setCursor(Qt::PointingHandCursor);
    }
    void set(const QString& before, const QString& match, const QString& after,
             const QString& subtitle, bool highlighted) {
        before_ = before;
        match_ = match;
        after_ = after;
        subtitle_ = subtitle;
        highlighted_ = highlighted;
        // The text is painted and not held in labels, so the accessible name is what gives it to
        // assistive tools.
        setAccessibleName(before + match + after);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        fill_background(*this, highlighted_ ? std::optional(kc(globals_, "border")) : std::nullopt,
                        8);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::palette::palette(globals_).card);
        // The tile is painted here instead of being a child widget: 24 px in a 48 px row leaves 12
        // above and below, and the icon again sits 5 px further in.
        painter.drawRoundedRect(QRect(8, 12, 24, 24), 8, 8);
        painter.drawPixmap(QPoint(13, 17),
                           icon(*this, "icons/users.svg", 14, kc(globals_, "foreground")));
        // Text starts at 42, after the 8 px margin, the tile and a 10 px gap. A row 300 px wide
        // leaves 300 - 42 - 8 = 250 px for it.
        const int left = 8 + 24 + 10;
        const int room = width() - left - 8;
        // The three runs below each get a rectangle of the full room from their own x, so a long
        // label would run past the right margin without this clip.
        painter.setClipRect(left, 0, room, height());
        int x = left;
        painter.setPen(kc(globals_, "foreground"));
        for (const auto& [text, weight] :
             {std::pair{before_, 400}, std::pair{match_, 600}, std::pair{after_, 400}}) {
            const QFont font = font_px(14, weight);
            painter.setFont(font);
            painter.drawText(QRect(x, 6, room, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
            // Each run is measured in the font it was drawn with, as weight 600 is usually wider
            // than 400; otherwise the parts would overlap or leave gaps.
            x += QFontMetrics(font).horizontalAdvance(text);
        }
        painter.setFont(font_px(12, 400));
        painter.setPen(kc(globals_, "muted.foreground"));
        // The subtitle is a single run, so it can be shortened with an ellipsis where the label is
        // simply cut off.
        painter.drawText(
            QRect(left, 26, room, 16), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(font_px(12, 400)).elidedText(subtitle_, Qt::ElideRight, room));
    }
    void enterEvent(QEnterEvent*) override { panel_.share_->hover_suggestion(index_); }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() == Qt::LeftButton) {
            panel_.share_->pick_share_suggestion(index_);
        }
    }

  private:
    const framework::AppGlobals& globals_;
    ItemShareView& panel_;
    std::size_t index_;
    QString before_, match_, after_, subtitle_;
    bool highlighted_ = false;
};

// Builds the fixed parts once and leaves the view hidden. List rows, suggestions and menu options
// are created later, when a render needs them.
ItemShareView::ItemShareView(const framework::AppGlobals& globals,
                             std::shared_ptr<ShareController> share, QWidget* layer)
    : QWidget(layer), globals_(globals), share_(std::move(share)) {
    setObjectName("share-panel");
    card_ = new QFrame(this);
    card_->setObjectName("share-card");
    card_->setFixedWidth(panel_width);
    card_->setStyleSheet(QString("#share-card { background: %1; border: 1px solid %2; "
                                 "border-radius: 16px; }")
                             .arg(design::palette::palette(globals).card.name(QColor::HexArgb),
                                  kc(globals, "border").name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    auto* input_row = new QWidget(card_);
    auto* input_layout = new QHBoxLayout(input_row);
    input_layout->setContentsMargins(0, 0, 0, 0);
    input_layout->setSpacing(8);
    input_ = new QLineEdit;
    input_->setObjectName("share-input");
    input_->setPlaceholderText(q(i18n::translate("details.shareWith")));
    field_ = recipient_field(globals, input_, kc(globals, "input.border"), input_row);
    input_layout->addWidget(field_, 1);
    level_ = new design::kit::Button(input_row);
    level_->setObjectName("share-level");
    level_->setFixedHeight(40);
    level_->set_radius(12);
    level_->row()->setContentsMargins(12, 0, 8, 0);
    level_->row()->setSpacing(6);
    level_text_ = new QLabel(level_);
    level_text_->setFont(font_px(14, 500));
    auto* chevron = new QLabel(level_);
    chevron->setPixmap(icon(*this, "icons/chevron-down.svg", 16, kc(globals, "muted.foreground")));
    level_->row()->addWidget(level_text_);
    level_->row()->addWidget(chevron);
    // For this section render_menu() hangs the menu on the level button and does not read the row,
    // so 0 is only a filler.
    connect(level_, &QAbstractButton::clicked, this,
            [this] { share_->open_share_menu(MenuSection::NextShare, 0); });
    input_layout->addWidget(level_);
    send_ = send_button(globals, "share-send", q(i18n::translate("common.send")), false, false,
                        input_row);
    send_->on_click = [this] { share_->submit_share_input(); };
    input_layout->addWidget(send_);
    column->addWidget(input_row);
    error_ = sheet_error_line(card_, "share-error", design::palette::palette(globals).error);
    column->addWidget(error_);
    list_separator_ = separator(globals, card_);
    column->addWidget(list_separator_);
    list_ = sheet_row_list(card_, "share-list", rows_layout_);
    column->addWidget(list_);
    // The placeholder brings its own separator, because the list's separator is hidden whenever
    // there are no rows and that is the only time the placeholder shows.
    loading_ = new QWidget(card_);
    loading_->setObjectName("share-loading");
    auto* loading_layout = new QVBoxLayout(loading_);
    loading_layout->setContentsMargins(0, 0, 0, 0);
    loading_layout->setSpacing(0);
    loading_layout->addWidget(separator(globals, loading_));
    for (QWidget* bar : settings::loading_rows(globals, 6, 3)) {
        loading_layout->addWidget(bar);
    }
    column->addWidget(loading_);
    // This layer is a child of the card and covers just the card. A press outside the panel does
    // not reach it, since the layer's mask ends there.
    closing_layer_ = new PressStop(card_, [this] { share_->close_share_menu(); });
    design::mark_overlay(*closing_layer_);
    closing_layer_->hide();

    // Suggestions and menu belong to the view and not to the card, so they can hang over the
    // card's lower edge and lie above its closing layer.
    suggestions_ = menu_surface(globals, this);
    suggestions_->setObjectName("share-suggestions");
    design::mark_overlay(*suggestions_);
    menu_ = menu_surface(globals, this);
    menu_->setObjectName("share-menu");
    design::mark_overlay(*menu_);
    hide();
}

// The row, suggestion, option and divider widgets are kept as plain pointers but have Qt parents
// inside the view, which delete them with it.
ItemShareView::~ItemShareView() = default;

void ItemShareView::focus_input() {
    input_->setFocus();
}

void ItemShareView::focus_menu() {
    menu_->setFocus();
}

// Takes the overall index. A row that is not built yet is skipped, so a call before the render
// that adds it has no effect.
void ItemShareView::scroll_to_row(std::size_t row) {
    if (row < rows_.size()) {
        list_->ensureWidgetVisible(rows_[row], 0, 0);
    }
}

void ItemShareView::bind_keys(framework::KeyDispatcher& keys) {
    // The page's up and down move the selection; Enter and tab in the input are the panel's.
    keys.on_action<command_window::Confirm>(input_, [this](const command_window::Confirm&) {
        share_->on_share_input_enter();
        return framework::Handling::Handled;
    });
    keys.on_action<item_share::PickLevel>(input_, [this](const item_share::PickLevel&) {
        share_->open_share_menu(MenuSection::NextShare, 0);
        return framework::Handling::Handled;
    });
    // These keys are bound to the menu surface, so they depend on focus_menu() having moved the
    // keyboard there.
    bind_menu_keys(
        keys, menu_,
        {[this](int step) { share_->step_share_menu(step); },
         [this] { share_->confirm_share_menu(); }, [this] { share_->close_share_menu(); }});
}

// Needs an open share_sheet. It must run before the card is sized, because it sets the list's
// height, and before render_menu(), which looks up its anchor in rows_.
void ItemShareView::render_rows() {
    const Details& d = share_->details();
    const DetailsShareSheet& sheet = *d.share_sheet;
    const ShareAccess* access = d.share_list ? &*d.share_list : nullptr;
    const std::size_t count = (access ? access->grantees.size() : 0) + sheet.invitations.size();
    // Widgets are matched to entries by position, so only the tail is deleted or added. When an
    // entry in the middle goes, the later rows are refilled with their new neighbours' data.
    while (rows_.size() > count) {
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < count) {
        auto* row = new Row(globals_, *this);
        // Inserting at the number of rows, instead of appending, keeps the rows ahead of any other
        // item the layout may hold.
        rows_layout_->insertWidget(static_cast<int>(rows_.size()), row);
        rows_.push_back(row);
    }
    int height = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->set(i, sheet, access);
        // Read after set(), which fixes the height. A group of 52, a named person of 48 and an
        // invitation of 40 add up to 140 px, limited by list_cap.
        height += rows_[i]->height();
    }
    list_->setFixedHeight(std::min(height, list_cap));
    list_->setVisible(count > 0);
    list_separator_->setVisible(count > 0);
    const DetailsModel& m = d.model;
    const bool first_load = m.account_role == 2 && m.access == 2 && !m.trashed && m.on_server;
    // The placeholder needs both an empty count and no list at all. A list that arrived empty, or
    // a failed load, shows no bars.
    loading_->setVisible(count == 0 && !access && !d.share_list_state.failed && first_load);
}

// Needs an open share_sheet for the highlight. With an empty list the first loop deletes all
// widgets and the surface is hidden.
void ItemShareView::render_suggestions(const ShareSuggestionList& list) {
    while (suggestion_rows_.size() > list.size()) {
        delete suggestion_rows_.back();
        suggestion_rows_.pop_back();
    }
    while (suggestion_rows_.size() < list.size()) {
        auto* row = new Suggestion(globals_, *this, suggestion_rows_.size());
        suggestions_->column()->addWidget(row);
        suggestion_rows_.push_back(row);
    }
    const Details& d = share_->details();
    const std::size_t highlighted = d.share_sheet->highlighted_suggestion;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const auto& item = list.items[k];
        const std::string& label = item.candidate->label;
        const auto& recipient = item.candidate->recipient;
        std::uint32_t people = recipient.kind == account::sharing::RecipientKind::Space
                                   ? d.share_list->space_people
                                   : 0;
        // begin and end are byte offsets into the label, and begin must not lie past its end, or
        // substr throws. For "Design team" with 7 and 11 the parts are "Design ", "team" and an
        // empty rest.
        suggestion_rows_[k]->set(
            q(std::string_view(label).substr(0, item.begin)),
            q(std::string_view(label).substr(item.begin, item.end - item.begin)),
            q(std::string_view(label).substr(item.end)),
            q(recipient_subtitle(recipient.kind, people, d.share_list->space_name.value_or(""),
                                 recipient.name)),
            k == highlighted);
    }
    suggestions_->setVisible(!list.empty());
    if (list.empty()) {
        return;
    }
    // As wide as the field's outer edge, 2 px under it.
    const QPoint at = field_->mapTo(this, QPoint(0, field_->height() + 2));
    // The width is fixed before adjustSize(), so only the height is left to follow from the number
    // of rows.
    suggestions_->setFixedWidth(field_->width());
    suggestions_->adjustSize();
    suggestions_->move(at);
    suggestions_->raise();
}

// Fills and places the menu of the open section. It needs an open share_sheet, rows_ in step with
// the lists and the card at its final place, because the menu's position is mapped from a widget
// inside the card.
void ItemShareView::render_menu() {
    const Details& d = share_->details();
    const DetailsShareSheet& sheet = *d.share_sheet;
    closing_layer_->setVisible(sheet.menu.has_value());
    closing_layer_->setGeometry(card_->rect());
    // Raising it puts it over the card's other children, including the input and the rows, while a
    // menu is open.
    closing_layer_->raise();
    if (!sheet.menu) {
        menu_->hide();
        // Forgetting the section makes the next opening build its options afresh, even for the
        // same section.
        shown_menu_.reset();
        return;
    }
    const RowMenu& menu = *sheet.menu;
    const auto options = share_menu_options(menu.section);
    // Options are rebuilt only when the section changes. Moving the highlight or going to another
    // row of the same section reuses the widgets and only sets their texts and marks again.
    if (!shown_menu_ || shown_menu_->section != menu.section) {
        for (QWidget* w : options_) {
            delete w;
        }
        for (QWidget* w : dividers_) {
            delete w;
        }
        options_.clear();
        dividers_.clear();
        for (std::size_t i = 0; i < options.size(); ++i) {
            // A divider goes above the removing entries. Dividers are kept in their own list so
            // that options_[i] still matches options[i] in the loop below.
            if (options[i] == ShareMenuOption::Remove ||
                options[i] == ShareMenuOption::CancelInvitation) {
                QWidget* divider = separator(globals_, menu_);
                divider->layout()->setContentsMargins(4, 4, 4, 4);
                menu_->column()->addWidget(divider);
                dividers_.push_back(divider);
            }
            auto* row = new MenuOptionRow(globals_, menu_);
            row->setObjectName(design::element_id("share-level-option", i));
            const MenuSection section = menu.section;
            const ShareMenuOption option = options[i];
            row->on_hover = [this, i] { share_->hover_menu_option(i); };
            row->on_click = [this, section, option] {
                // Section and option are fixed for this widget, but the row is read at the press.
                // If the menu went from grantee 0 to grantee 2 without a rebuild, a captured row
                // would still say 0.
                const auto& open = share_->details().share_sheet;
                if (open && open->menu) {
                    share_->run_share_menu_option(section, open->menu->row, option);
                }
            };
            menu_->column()->addWidget(row);
            options_.push_back(row);
        }
    }
    shown_menu_ = menu;
    const vault::ItemPermission highest = share_->open_menu_highest_level();
    // Stays empty when no level applies, as for invitations, and then no option is marked.
    std::optional<vault::ItemPermission> current;
    const QWidget* hang = level_;
    int hang_height = 40;
    if (menu.section == MenuSection::NextShare) {
        current = sheet.level;
    } else if (menu.section == MenuSection::Grantee && d.share_list &&
               menu.row < d.share_list->grantees.size()) {
        current = d.share_list->grantees[menu.row].level;
        hang = menu.row < rows_.size() ? rows_[menu.row] : nullptr;
    } else if (menu.section == MenuSection::Invitation) {
        // The section's row is turned back into an overall index: with 3 grantees, invitation 1
        // hangs on rows_[4].
        const std::size_t overall = (d.share_list ? d.share_list->grantees.size() : 0) + menu.row;
        hang = overall < rows_.size() ? rows_[overall] : nullptr;
    }
    const design::palette::Palette& palette = design::palette::palette(globals_);
    for (std::size_t i = 0; i < options.size(); ++i) {
        const ShareMenuOption option = options[i];
        const bool allowed = option_allowed(option, highest);
        const auto level = option_level(option);
        QString label;
        QColor colour = kc(globals_, "foreground");
        switch (option) {
            case ShareMenuOption::Remove:
                label = q(i18n::translate("details.shareRemove"));
                colour = palette.error;
                break;
            case ShareMenuOption::Resend:
                label = q(i18n::translate("backup.resend"));
                break;
            case ShareMenuOption::CancelInvitation:
                label = q(i18n::translate("backup.cancelInvite"));
                colour = palette.error;
                break;
            default:
                // option_level must give a value for each option that lands here. A new option
                // without a level needs its own case above, or this reads an empty optional.
                label = q(share_level_name(*level));
                if (!allowed) {
                    colour = kc(globals_, "muted.foreground");
                }
        }
        // Testing level first matters: for options without a level both sides could be empty, and
        // two empty optionals compare equal.
        const bool marked = level && menu.section != MenuSection::Invitation && current == level;
        // An option above the highest allowed level is never drawn highlighted, even if the
        // highlight stands on it.
        options_[i]->set(label, colour, marked, allowed && i == menu.highlighted, !allowed);
    }
    if (hang == nullptr) {
        menu_->hide();  // the lists changed under it
        return;
    }
    hang_height = hang->height();
    // The labels are set by now, so the size is final and the menu's right edge can be lined up
    // with that of the widget it hangs on.
    menu_->adjustSize();
    const QPoint right = hang->mapTo(this, QPoint(hang->width(), hang_height));
    menu_->move(right.x() - menu_->width(), right.y());
    keep_inside(*menu_);
    menu_->show();
    menu_->raise();
}

// Sizes and places the card. An anchor whose bottom right corner lies at (700, 40) in the layer
// puts the card's top right corner at (700, 46). With no visible anchor it goes 12 px in from the
// right edge and 72 px down, and the left edge never goes below 0.
void ItemShareView::place(const QWidget* anchor) {
    QWidget* layer = parentWidget();
    setGeometry(layer->rect());
    card_->adjustSize();
    QPoint top_right(layer->width() - 12, 72);
    if (anchor != nullptr && anchor->isVisible()) {
        top_right = layer->mapFromGlobal(
            anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() + 6)));
    }
    card_->move(std::max(0, top_right.x() - card_->width()), top_right.y());
}

// Shows the controller's current state, or hides the panel if no share_sheet is open. The methods
// called from here rely on that check and dereference the sheet without their own.
void ItemShareView::render(const QWidget* anchor) {
    const Details& d = share_->details();
    QWidget* layer = parentWidget();
    if (!d.share_sheet) {
        // Only a panel that was visible clears the mask and hides the layer; one already hidden
        // leaves them untouched.
        if (isVisible()) {
            hide();
            layer->clearMask();
            layer->hide();
        }
        return;
    }
    const DetailsShareSheet& sheet = *d.share_sheet;
    // The text is set only if it differs, since setText() moves the cursor to the end and would
    // disturb typing in the middle of a word.
    if (input_->text().toStdString() != share_->share_input()) {
        input_->setText(q(share_->share_input()));
    }
    const design::palette::Palette& palette = design::palette::palette(globals_);
    // An invalid entry wins over focus. The ring also stays while a menu is open, though
    // focus_menu() has taken the keyboard from the input.
    field_->set_border(sheet.invalid                      ? palette.error
                       : input_->hasFocus() || sheet.menu ? kc(globals_, "ring")
                                                          : kc(globals_, "input.border"));
    level_text_->setText(q(share_level_name(sheet.level)));
    // The level button changes its fill only for its own menu, not for one opened on a row.
    const QColor level_fill = kc(
        globals_, sheet.menu && sheet.menu->section == MenuSection::NextShare ? "border"
                                                                              : "muted.background");
    const design::kit::ButtonColors level_colors{level_fill, level_fill, level_fill,
                                                 kc(globals_, "foreground"), level_fill};
    level_->set_colors(level_colors, level_colors);
    // The first flag is set only for work that began with the send button; the second covers any
    // work under way.
    send_->set_state(sheet.busy && sheet.from_send, sheet.busy);
    error_->setText(sheet.error ? q(*sheet.error) : QString());
    error_->setVisible(sheet.error.has_value());
    // Rows come first because they decide the card's height. The card is then placed, and only
    // after that can the suggestions and the menu take their positions from the field and the
    // rows.
    render_rows();
    show();
    place(anchor);
    render_suggestions(share_->current_share_suggestions());
    render_menu();
    // The layer takes presses only where the panel draws.
    QRegion region(card_->geometry());
    if (suggestions_->isVisible()) {
        region += suggestions_->geometry();
    }
    if (menu_->isVisible()) {
        // The masked area reaches 24 px below the menu. One that starts at y 200 and is 120 px
        // high keeps the layer open down to 344.
        region += menu_->geometry().adjusted(0, 0, 0, 24);
    }
    layer->setMask(region);
    layer->show();
    layer->raise();
}

}  // namespace vorlamen::command::details
