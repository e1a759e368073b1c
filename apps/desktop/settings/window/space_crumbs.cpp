/*
 * Builds the header of an open space page and keeps its texts and its name menu in step with the
 * window's state. The constructor lays out empty labels, and `refresh` fills them and, while the
 * state names the space-name menu as open, hands the window a newly built popup. Clicks change no
 * widget here: they go to the window, as a state update or a menu key. Both the highlight and the
 * popup read `open_menu`, so neither keeps a flag of its own.
 */
#include "settings/window/space_crumbs.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/menu.h"
#include "design/tracked_text.h"
#include "settings/core/settings_state.h"
#include "settings/window/controls.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"

namespace vorlamen::settings {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

design::TextStyle crumb_style(const framework::AppGlobals& globals, int weight) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 20,
            .weight = weight,
            .line_height = 28,
            .color = design::kit::kit_color(globals, "foreground")};
}

// A label that runs `clicked` on a left click released over it.
class ClickLabel final : public QWidget {
  public:
    // `addWidget` puts the label under this widget, which then owns it; the caller's own pointer
    // to the label is good only while this widget lives. `clicked` must not be empty, because the
    // release handler calls it without a check.
    ClickLabel(design::TextLabel* label, std::function<void()> clicked)
        : clicked_(std::move(clicked)) {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(label);
    }

  protected:
    // Taken here, so that the header does not start moving the window and keep the release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that took the press even when the pointer has left
        // it, so the position is checked: pressing, dragging off and letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            clicked_();
        }
    }

  private:
    std::function<void()> clicked_;
};

}  // namespace

// The space's name and its chevron; a click opens or closes the space-name menu, which shows
// a highlight behind the name while it is open.
class NameButton final : public QWidget {
  public:
    NameButton(SettingsWindow& window) : window_(window) {
        setObjectName(QStringLiteral("space-name"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 0, 6, 0);
        row->setSpacing(4);
        label_ = new design::TextLabel({}, crumb_style(window.context().globals(), 700));
        label_->setObjectName(QStringLiteral("space-name-text"));
        row->addWidget(label_);
        row->addWidget(
            new design::IconView("icons/chevron-down.svg", 18,
                                 design::kit::kit_color(window.context().globals(), "foreground")),
            0, Qt::AlignVCenter);
    }

    void set_name(const QString& name) {
        if (label_->text() != name) {
            label_->set_text(name);
        }
        // Runs even when the name is unchanged, since the highlight depends on the open menu and
        // not on the text; without it, opening or closing the menu could leave the old background.
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // Read from the state at paint time. The plate is drawn by the parent, before its child
        // widgets, and so lies behind the name and the chevron.
        if (window_.state().open_menu != menu_key(MenuKind::SpaceName)) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(plate,
                         design::kit::kit_color(window_.context().globals(), "muted.background"));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The same key goes out whether the menu is open or closed; this button does not track
            // which it is.
            window_.menu_key_action(menu_key(MenuKind::SpaceName));
        }
    }

  private:
    SettingsWindow& window_;
    design::TextLabel* label_;
};

SpaceCrumbs::SpaceCrumbs(SettingsWindow& window) : window_(window) {
    setObjectName(QStringLiteral("space-crumbs"));
    const auto& globals = window.context().globals();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    spaces_ = new design::TextLabel({}, crumb_style(globals, 500));
    // The short texts keep their width; only the name gives way to a narrow window.
    spaces_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Captures the window's address and not this widget, so the window has to outlive the crumb.
    auto* back = new ClickLabel(spaces_, [view = &window] {
        // Back to the list: no page, no menu, the body at its top (a new page is built).
        view->update_state([](SettingsWindowState& state) {
            // All three are reset in one update: a menu key or highlight left over would belong to
            // a page that is no longer open.
            state.open_space.reset();
            state.open_menu.reset();
            state.menu_highlight.reset();
        });
    });
    back->setObjectName(QStringLiteral("spaces-crumb"));
    line->addWidget(back);
    slash_ = new design::TextLabel(QStringLiteral("/"), crumb_style(globals, 500));
    slash_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    line->addWidget(slash_);
    name_ = new NameButton(window);
    line->addWidget(name_);
    // The stretch takes the spare width, which keeps the crumbs together at the leading edge.
    line->addStretch(1);
    column->addLayout(line);
    kind_role_ =
        new design::TextLabel({}, {.family = QStringLiteral("Rubik"),
                                   .size_px = 12,
                                   .weight = 400,
                                   .line_height = 16,
                                   .color = design::kit::kit_color(globals, "muted.foreground")});
    kind_role_->setObjectName(QStringLiteral("space-kind-role"));
    column->addWidget(kind_role_);
}

void SpaceCrumbs::refresh(const OpenSpace& space) {
    const QString spaces = text(i18n::translate("spaceWindow.spaces"));
    // A label is set only when its text differs, so a refresh that changes nothing leaves it
    // alone.
    if (spaces_->text() != spaces) {
        spaces_->set_text(spaces);
    }
    name_->set_name(text(space.name()));
    const std::string role = space_role_label(space.role());
    const QString kind_role =
        text(space.family() ? i18n::translate("spaceWindow.familyAndRole", {{"role", role}})
                            : i18n::translate("spaceWindow.kindAndRole", {{"role", role}}));
    if (kind_role_->text() != kind_role) {
        kind_role_->set_text(kind_role);
    }
    // With the menu closed the work ends here. While it is open, each call builds the menu again
    // from the current role and highlight, so a change to either shows only after another refresh.
    if (window_.state().open_menu != menu_key(MenuKind::SpaceName)) {
        return;
    }
    // Each entry's opener closes the menu first.
    SettingsWindow* window = &window_;
    // The callable holds copies of the window pointer and of the function pointer, nothing of this
    // widget or of `refresh`'s locals, so it stays usable after this call returns.
    const auto opener = [window](void (*open)(SettingsWindow&)) {
        return std::make_shared<std::function<void()>>([window, open] { open(*window); });
    };
    // A lower number means more rights, and an owner also counts as a manager. Role 0 gets rename,
    // leave and delete; role 1 gets rename and leave; role 2 gets leave alone.
    const bool owner = space.role() == 0;
    const bool manager = space.role() <= 1;
    std::vector<MenuChoice> choices;
    if (manager) {
        choices.push_back({i18n::translate("spaceWindow.renameSpaceMenu"), std::nullopt,
                           opener(&open_rename_space_dialog), false});
    }
    choices.push_back({i18n::translate("spaceWindow.leaveSpaceMenu"), std::nullopt,
                       opener(&open_leave_space_dialog), true});
    if (owner) {
        choices.push_back({i18n::translate("spaceWindow.deleteSpaceMenu"), std::nullopt,
                           opener(&open_delete_space_dialog), true});
    }
    const QString id = QStringLiteral("space-name-menu");
    design::menu::Menu menu =
        settings_popup_menu(window_, window_.state().menu_highlight, id, choices);
    if (manager) {
        // Counts on rename being the first entry, which holds only for a manager, hence the
        // condition. For role 0 the order becomes rename, separator, leave, delete.
        menu.entries.insert(menu.entries.begin() + 1, design::menu::Separator{});
    }
    window_.show_popup(*name_, id, std::move(menu), 36);
}

}  // namespace vorlamen::settings
