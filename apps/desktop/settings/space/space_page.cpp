/*
 * Shows one space as a page of tabs and runs the actions that open, reload, change and close it.
 * The actions edit the page's state inside update_state; SpacePageView::refresh compares a key of
 * that state with the last one shown and rebuilds the content when they differ. A change that the
 * key does not cover has to raise revision to become visible. Callbacks that run later guard the
 * window and look the page up again, since it can be replaced or closed in between.
 * install_space_page publishes the entry points as hooks.
 */
#include "settings/space/space_page.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

#include "account/accounts.h"
#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/kit/text_input.h"
#include "design/kit/theme_set.h"
#include "design/notice_bar.h"
#include "design/palette.h"
#include "design/tracked_text.h"
#include "session/backup/api_task.h"
#include "session/session.h"
#include "settings/pages/pages.h"
#include "settings/space/activity_tab.h"
#include "settings/space/groups_tab.h"
#include "settings/space/invite_dialog.h"
#include "settings/space/people_section.h"
#include "settings/space/space_actions.h"
#include "settings/space/space_dialogs.h"
#include "settings/space/space_marks.h"
#include "settings/space/space_tabs.h"
#include "settings/stores/stores.h"
#include "settings/window/controls.h"
#include "settings/window/page_body.h"
#include "settings/window/settings_window.h"
#include "sync/keys/key_ring.h"
#include "sync/spaces/space_calls.h"

namespace vorlamen::settings::space {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// One tab of the bar: its label, the attention count after "People", filled when chosen.
class TabButton final : public QWidget {
  public:
    TabButton(SettingsWindow& window, SpaceTab tab) : window_(window), tab_(tab) {
        setObjectName(space_tab_id(tab));
        setFixedHeight(32);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(6);
        // Both labels start with no text and an invalid colour; they become usable with the first
        // call of set, which refresh makes right after creating the buttons.
        label_ = new design::TextLabel(
            {}, {.size_px = 14, .weight = 500, .line_height = 20, .color = QColor()}, this);
        count_ = new design::TextLabel(
            {}, {.size_px = 12, .weight = 600, .line_height = 16, .color = QColor()}, this);
        count_->setObjectName(QStringLiteral("tab-count"));
        row->addWidget(label_);
        row->addWidget(count_);
    }

    // Called on each refresh for each button, so label text and colours are looked up anew every
    // time and the button itself can stay in place.
    void set(bool chosen, std::size_t count) {
        const auto& globals = window_.context().globals();
        chosen_ = chosen;
        label_->set_text(text(space_tab_labels(tab_)));
        const QColor colour =
            design::kit::kit_color(globals, chosen ? "foreground" : "muted.foreground");
        label_->set_color(colour);
        count_->set_color(colour);
        count_->set_text(count != 0 ? QString::number(count) : QString());
        count_->setVisible(count != 0);
        update();
    }
    [[nodiscard]] const design::TextLabel* count_label() const noexcept { return count_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        // Three looks: the chosen tab has the full fill, a hovered one the same colour at half
        // alpha, and the others no fill at all.
        if (!chosen_ && !underMouse()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = design::kit::kit_color(window_.context().globals(), "secondary.background");
        if (!chosen_) {
            fill.setAlphaF(0.5);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // paintEvent reads underMouse, so entering and leaving must each ask for a repaint or the
    // hover fill would lag behind the pointer.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release has to fall inside the button, so a press that is dragged away before
        // letting go does not switch tabs.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            select_tab(window_, tab_);
        }
    }

  private:
    SettingsWindow& window_;
    SpaceTab tab_;
    bool chosen_ = false;
    design::TextLabel* label_;
    design::TextLabel* count_;
};

QWidget* muted_text(const framework::AppGlobals& globals, const QString& value) {
    auto* label = new design::TextLabel(
        value, {.size_px = 14,
                .weight = 400,
                .line_height = 20,
                .color = design::kit::kit_color(globals, "muted.foreground")});
    return label;
}

QWidget* loading_block(const framework::AppGlobals& globals, SpaceTab tab) {
    // The layout number and row count handed to loading_rows. The People tab, for example, gets 4
    // rows of layout 3, while Rules falls through to the last case with 3 rows, as many as
    // rules_tab shows.
    struct Shape {
        int layout;
        std::size_t rows;
    };
    const Shape shape = tab == SpaceTab::People     ? Shape{3, 4}
                        : tab == SpaceTab::Groups   ? Shape{3, 3}
                        : tab == SpaceTab::Activity ? Shape{4, 5}
                                                    : Shape{5, 3};
    QWidget* block = space_loading_block(globals, std::nullopt, shape.layout, shape.rows);
    block->setObjectName(QStringLiteral("space-loading"));
    return block;
}

QWidget* failed_block(SettingsWindow& window) {
    const auto& globals = window.context().globals();
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(muted_text(globals, text(i18n::translate("settingsWindow.loadFailed"))));
    auto* again = design::compact_button(window.context(), QStringLiteral("space-try-again"),
                                         text(i18n::translate("settingsWindow.tryAgain")));
    // The block is the connection's context, so the connection ends when the block is deleted, and
    // the click itself checks that the window still exists.
    QObject::connect(again, &QAbstractButton::clicked, block,
                     [view = QPointer<SettingsWindow>(&window)] {
                         if (!view.isNull()) {
                             reload_space(*view);
                         }
                     });
    column->addWidget(again, 0, Qt::AlignLeft);
    return block;
}

// Returns null when there is nothing to say, and build_content then adds no widget, so no gap is
// left above the tab's content.
QWidget* notice_element(SettingsWindow& window, const SpacePageState& page,
                        const LoadedSpace& loaded) {
    const auto look = space_notice(page.notice, loaded, page.tab);
    if (!look) {
        return nullptr;
    }
    const auto& globals = window.context().globals();
    design::NoticeBar bar;
    bar.id = QStringLiteral("space-notice");
    bar.text = text(look->text);
    bar.icon = QString::fromUtf8(look->icon.data(), static_cast<qsizetype>(look->icon.size()));
    switch (look->tone) {
        case NoticeTone::Success:
            bar.icon_color = design::kit::kit_color(globals, "success.background");
            break;
        case NoticeTone::Warning:
            bar.icon_color = design::kit::kit_color(globals, "warning.background");
            break;
        case NoticeTone::Info:
            bar.icon_color = design::kit::kit_color(globals, "info.background");
            break;
        case NoticeTone::Error:
            // This colour comes from the palette, unlike the other three, which are theme colours
            // looked up by name.
            bar.icon_color = design::palette::palette(globals).error;
            break;
    }
    if (look->link != NoticeLink::None) {
        // With None ruled out above, whatever is not TryAgain is handled as SeeCode. A further
        // kind of link would need its own label and its own branch in the click handler.
        const bool again = look->link == NoticeLink::TryAgain;
        bar.actions.push_back(
            {.id = QStringLiteral("space-notice-link"),
             .label = text(again ? i18n::translate("spaceWindow.tryAgain")
                                 : i18n::translate("spaceWindow.seeCode")),
             .on_click = std::make_shared<std::function<void(QMouseEvent*)>>(
                 [view = QPointer<SettingsWindow>(&window), again, member = look->code_member,
                  name = look->code_member_name](QMouseEvent*) {
                     if (view.isNull()) {
                         return;
                     }
                     if (!again) {
                         open_compare_code(*view, member, name, false);
                         return;
                     }
                     // The addresses are copied out before the notice that owns them is reset, and
                     // the dialog opens after the state update has ended. If the stored notice is
                     // no longer a CreatedFailed, the list stays empty and no dialog opens.
                     std::vector<std::string> emails;
                     view->update_state([&](SettingsWindowState& state) {
                         if (SpacePage* open = open_space_page(state)) {
                             if (const auto* failed =
                                     open->state().notice
                                         ? std::get_if<CreatedFailed>(&*open->state().notice)
                                         : nullptr) {
                                 emails = failed->emails;
                             }
                             open->state().notice.reset();
                             // The notice is not part of the view's key, so without a new revision
                             // the cleared notice would stay on screen.
                             ++open->state().revision;
                         }
                     });
                     if (!emails.empty()) {
                         open_invite_dialog(*view, emails);
                     }
                 })});
    }
    return new design::NoticeBarView(globals, std::move(bar));
}

QWidget* rules_tab(SettingsWindow& window, const LoadedSpace& loaded) {
    const auto& globals = window.context().globals();
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(
        new design::TextLabel(text(i18n::translate("spaceWindow.rulesIntro")),
                              {.size_px = 14,
                               .weight = 400,
                               .line_height = 20,
                               .color = design::palette::palette(globals).subtle_foreground}));
    // One flag serves all three switches: the viewer either manages the space and can change each
    // rule, or sees them all disabled.
    const bool enabled = manages(loaded.viewer_role);
    // Each row carries the setter of its own rule. The switch hands that setter back on a toggle,
    // so one callback serves all rows, and a setter paired with the wrong row would change another
    // rule than the one shown.
    const std::vector<RuleRow> rows{
        {.not_first = false,
         .title = text(i18n::translate("spaceWindow.ruleConfirm")),
         .hint = text(i18n::translate("spaceWindow.ruleConfirmHint")),
         .id = QStringLiteral("rule-confirm"),
         .on = loaded.confirm_members,
         .enabled = enabled,
         .setter = &set_first_rule},
        {.not_first = true,
         .title = text(i18n::translate("spaceWindow.ruleExport")),
         .hint = text(i18n::translate("spaceWindow.ruleExportHint")),
         .id = QStringLiteral("rule-export"),
         .on = loaded.member_export,
         .enabled = enabled,
         .setter = &set_second_rule},
        {.not_first = true,
         .title = text(i18n::translate("spaceWindow.ruleDefault")),
         .hint = text(i18n::translate("spaceWindow.ruleDefaultHint")),
         .id = QStringLiteral("rule-default"),
         .on = loaded.default_to_space,
         .enabled = enabled,
         .setter = &set_third_rule},
    };
    std::vector<QWidget*> widgets;
    for (const RuleRow& row : rows) {
        widgets.push_back(rule_switch_row(
            globals, row, [view = QPointer<SettingsWindow>(&window)](RuleSetter setter, bool on) {
                if (!view.isNull()) {
                    toggle_space_rule(*view, setter, on);
                }
            }));
    }
    column->addWidget(
        settings_card(globals, text(space_tab_labels(SpaceTab::Rules)), nullptr, widgets));
    return tab;
}

// The body of the page: the tab bar, then the notice and the chosen tab's content. The bar
// refreshes in place; the content is built again only when what it shows changed.
class SpacePageView final : public PageView {
  public:
    explicit SpacePageView(SettingsWindow& window)
        : PageView(SettingsPage::Spaces), window_(window) {
        setObjectName(QStringLiteral("space-page"));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(32, 0, 32, 32);
        column_->setSpacing(16);
        bar_ = new QHBoxLayout;
        bar_->setSpacing(4);
        column_->addLayout(bar_);
        // The column now holds the bar at index 0 and this stretch at index 1. rebuild inserts the
        // content at index 1, which moves the stretch to 2 and keeps the content at the top.
        column_->addStretch(1);
        refresh();
    }

    // Runs in three steps: renew the tab buttons if the set of tabs changed, rebuild the content
    // if the key changed, then claim the popup of an open menu. The order matters, as the popups
    // are anchored to widgets inside the content that is current after the second step.
    void refresh() override {
        const SpacePage* page = open_space_page(window_.state());
        if (page == nullptr) {
            return;
        }
        const SpacePageState& state = page->state();
        const auto tabs = page_tabs(state);
        // The set of tabs depends on the page's state, so it can change while the page is open.
        // Buttons are replaced just in that case; otherwise the existing ones are updated below.
        if (tabs != shown_tabs_) {
            // A tab's click may have led here: the old ones go after the event.
            for (TabButton* button : tab_buttons_) {
                bar_->removeWidget(button);
                button->hide();
                button->deleteLater();
            }
            tab_buttons_.clear();
            // The stretch takes no clicks and can be deleted at once. It has to go before the new
            // buttons are added, or they would end up to its right. On the first pass the pointer
            // is null and the delete does nothing.
            delete bar_stretch_;
            for (const SpaceTab tab : tabs) {
                auto* button = new TabButton(window_, tab);
                bar_->addWidget(button);
                button->show();
                tab_buttons_.push_back(button);
            }
            bar_stretch_ = new QWidget;
            bar_->addWidget(bar_stretch_, 1);
            shown_tabs_ = tabs;
        }
        const std::size_t count = page_attention_count(state);
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            // Buttons and tabs share their index, because the buttons were made in the order of
            // tabs. Any tab but People gets a count of 0, which hides its number.
            tab_buttons_[i]->set(tabs[i] == state.tab, tabs[i] == SpaceTab::People ? count : 0);
        }
        // load.index() tells Loading, Failed and loaded apart, but it is the same for two
        // successive loaded results. New data of the same kind, a notice or a changed rule
        // therefore shows through revision. open_menu is included, so opening or closing a menu
        // also builds the content again.
        const auto key = std::make_tuple(state.load.index(), state.tab, state.revision,
                                         state.busy_ids, window_.state().open_menu);
        // The null check forces the first build even if the key equals the default one, and it
        // guarantees that content_ is set for the lookups below.
        if (content_ == nullptr || key != shown_key_) {
            shown_key_ = key;
            rebuild(state);
        }
        // The window hides a popup that no refresh claimed.
        if (auto menu = open_people_menu(window_, state)) {
            // The trigger is found by object name in the current content. If the rebuilt content
            // no longer has it, the popup is not claimed.
            if (auto* trigger = content_->findChild<QWidget*>(menu->trigger)) {
                window_.show_popup(*trigger, menu->id, std::move(menu->menu), menu->offset);
            }
        }
        if (auto menu = open_group_menu(window_, state)) {
            if (auto* trigger = content_->findChild<QWidget*>(menu->trigger)) {
                window_.show_popup(*trigger, menu->id, std::move(menu->menu), menu->offset);
            }
        }
        claim_activity_menus(*content_);
    }

  private:
    // Replaces the content wholly. The old widget is taken out of the column first, which frees
    // index 1, and is hidden at once, as its deletion waits for the event loop.
    void rebuild(const SpacePageState& state) {
        if (content_ != nullptr) {
            // The content may hold the button whose click led here: it goes after the event.
            column_->removeWidget(content_);
            content_->hide();
            content_->deleteLater();
        }
        content_ = build_content(state);
        column_->insertWidget(1, content_);
        // A widget added to a shown layout appears only from a queued show; show it now so that
        // a click right after a change finds it.
        content_->show();
    }

    QWidget* build_content(const SpacePageState& state) {
        const auto& globals = window_.context().globals();
        if (std::holds_alternative<Loading>(state.load)) {
            return loading_block(globals, state.tab);
        }
        if (std::holds_alternative<Failed>(state.load)) {
            return failed_block(window_);
        }
        // Loading and Failed have returned above, so loaded() is expected to be non-null here. A
        // further load state would need its own branch before this line.
        const LoadedSpace& loaded = *state.loaded();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(state.tab == SpaceTab::People ? 24 : 16);
        if (QWidget* notice = notice_element(window_, state, loaded)) {
            column->addWidget(notice);
        }
        switch (state.tab) {
            case SpaceTab::People:
                for (QWidget* block : people_section(window_, state)) {
                    column->addWidget(block);
                }
                break;
            case SpaceTab::Rules:
                column->addWidget(rules_tab(window_, loaded));
                break;
            case SpaceTab::Activity:
                // The state parameter is const, so the page's own modifiable state is fetched
                // through the window. The page exists here, since refresh has just found it.
                column->addWidget(activity_tab(window_, open_space_page(window_.state())->state()));
                break;
            case SpaceTab::Groups:
                for (QWidget* block : groups_tab(window_, state)) {
                    column->addWidget(block);
                }
                break;
        }
        return content;
    }

    using Key = std::tuple<std::size_t, SpaceTab, std::uint64_t, std::vector<vault::IdBytes>,
                           std::optional<OpenMenu>>;

    SettingsWindow& window_;
    QVBoxLayout* column_;
    QHBoxLayout* bar_;
    QWidget* bar_stretch_ = nullptr;
    std::vector<TabButton*> tab_buttons_;
    std::vector<SpaceTab> shown_tabs_;
    QWidget* content_ = nullptr;
    // Must list its parts in the same order as the tuple made in refresh.
    Key shown_key_;
};

// Makes the same choice as reload_space, so reads and changes go through the same accounts.
sync::Accounts service_of(const SettingsWindow& window) {
    return window.state().accounts != nullptr ? window.state().accounts
                                              : account_service(window.context().globals());
}

}  // namespace

SpacePage::SpacePage(SettingsWindow& window, SpacePageState state)
    : window_(window), state_(std::move(state)) {
    // It acts after the notification: closing the page drops this subscription.
    auto later = [view = QPointer<SettingsWindow>(&window)](void (*act)(SettingsWindow&)) {
        // The call is queued on the window, and the pointer is tested again when it runs, because
        // the window may be gone by then. What is carried over is a plain function pointer, so
        // nothing in the queue refers to this page, which may have been closed or replaced.
        QMetaObject::invokeMethod(
            view.data(),
            [view, act] {
                if (!view.isNull()) {
                    act(*view);
                }
            },
            Qt::QueuedConnection);
    };
    framework::AppGlobals& globals = window.context().globals();
    subscriptions_.push_back(globals.observe<SpacesRevision>(
        &window, [later](const SpacesRevision&) { later(&reload_open_space_page); }));
}

// The view is given the window and not this page. It finds the open page anew at each refresh and
// does nothing when there is none.
QWidget* SpacePage::body() {
    return new SpacePageView(window_);
}

// Returns 0 while the space is not loaded, so a caller can't take 0 to mean that the space has no
// owner.
std::size_t SpacePage::owner_count() const {
    const LoadedSpace* loaded = state_.loaded();
    if (loaded == nullptr) {
        return 0;
    }
    return static_cast<std::size_t>(std::ranges::count_if(
        loaded->members, [](const SpaceMember& m) { return m.role == vault::SpaceRole::Owner; }));
}

QWidget* SpacePage::render_space_dialog(SettingsWindow& window, const SpaceDialog& dialog) {
    // The input is null unless make_invite_input has created one, so space_dialogs has to cope
    // with a null pointer for the other dialogs.
    return space_dialogs(window, dialog, window.dialog_panel(), invite_input_.data());
}

void SpacePage::submit_space_dialog(SettingsWindow& window, const SpaceDialog& dialog) {
    // The submission may close this page: it works on its own copy and on the window only.
    submit_dialog(window, SpaceDialog(dialog));
}

// Can be called at any time, also when there is no input or it was already deleted with its
// parent, since the guarded pointer is then null. The text is cleared right away because
// deleteLater leaves the widget alive until the event loop gets to it.
void SpacePage::clear_dialog_state() {
    if (!invite_input_.isNull()) {
        invite_input_->clear();
        invite_input_->hide();
        invite_input_->deleteLater();
    }
    invite_input_ = nullptr;
}

void SpacePage::make_invite_input() {
    // An input left from an earlier dialog is dropped first, so each dialog starts with an empty
    // field.
    clear_dialog_state();
    // The namespace is needed here: inside the class the plain name would find this member
    // function instead of the free one.
    invite_input_ = space::make_invite_input(window_);
    invite_input_->setFocus(Qt::OtherFocusReason);
}

std::size_t SpacePage::person_count() const {
    const LoadedSpace* loaded = state_.loaded();
    return loaded != nullptr ? loaded->members.size() : 0;
}

// Gives null both when no page is open and when the open one is of another type. The page it
// returns can be modified although the state is const, so changes still belong inside
// update_state, where the callers here make them.
SpacePage* open_space_page(const SettingsWindowState& state) {
    return dynamic_cast<SpacePage*>(state.open_space.get());
}

// Opens the page with what the list of spaces already knows and then starts the full read. Nothing
// happens if the list is not loaded or does not hold the id.
void show_space_page(SettingsWindow& window, const vault::IdBytes& space_id) {
    const auto& globals = window.context().globals();
    const auto* spaces = std::get_if<std::vector<Space>>(&store_value<std::vector<Space>>(globals));
    if (spaces == nullptr) {
        return;
    }
    const auto found =
        std::ranges::find_if(*spaces, [&](const Space& space) { return space.id == space_id; });
    if (found == spaces->end()) {
        return;
    }
    SpacePageState state;
    state.space_id = space_id;
    state.name = found->name;
    state.family = found->family;
    state.role = found->role;
    // The cached entry knows the kind as this device last saw it; a failure keeps the list's.
    if (const auto* session = globals.find<Session>(); session != nullptr && session->vault) {
        // The vault lock is held just for this lookup and is released before the window's state is
        // updated. If the lock or the lookup fails, family keeps the value from the list.
        if (auto guard = session->vault->lock()) {
            if (auto entry = sync::find_space_entry(guard->store(), space_id)) {
                state.family = entry->family;
            }
        }
    }
    window.update_state([&](SettingsWindowState& shown) {
        // Assigning the new page destroys the one open before, along with its subscriptions. The
        // menu state is reset with it, because it referred to the page being replaced.
        shown.open_space = std::make_unique<SpacePage>(window, std::move(state));
        shown.open_menu.reset();
        shown.menu_highlight.reset();
    });
    // Must come after the update, since reload_space takes the space id from the open page.
    reload_space(window);
}

// Also reachable through the hooks, so it checks for itself that a page is open and that the tab
// is offered; otherwise the state stays as it is.
void select_tab(SettingsWindow& window, SpaceTab tab) {
    bool first_visit = false;
    window.update_state([&](SettingsWindowState& state) {
        SpacePage* page = open_space_page(state);
        if (page == nullptr) {
            return;
        }
        const auto tabs = page_tabs(page->state());
        if (std::ranges::find(tabs, tab) == tabs.end()) {
            return;
        }
        // Going to another tab discards the group field, while choosing the current tab again
        // keeps it. Open menus are closed in both cases.
        if (page->state().tab != tab) {
            page->state().group_field.reset();
        }
        page->state().tab = tab;
        state.open_menu.reset();
        state.menu_highlight.reset();
        // Activity is read when its tab is chosen rather than with the page. The flag is worked
        // out inside the update and used after it, so load_activity starts once the new tab is in
        // place.
        first_visit = tab == SpaceTab::Activity && !page->state().activity.loaded;
    });
    if (first_visit) {
        load_activity(window, false);
    }
}

// Applies the rule on screen first and sends it afterwards. set_space_rule changes the page, puts
// the old rules into previous and returns the rules to send, or nothing if there is nothing to
// send. When a switch is turned on and the call fails, the old rules come back and an error notice
// appears; on success the state is left as already shown.
void toggle_space_rule(SettingsWindow& window, RuleSetter setter, bool on) {
    SpacePage* page = open_space_page(window.state());
    const auto* session = window.context().globals().find<Session>();
    const sync::Accounts service = service_of(window);
    // Checks the role in the page's state, which show_space_page first took from the list, whereas
    // the switches are enabled by the loaded viewer_role.
    if (page == nullptr || session == nullptr || session->vault == nullptr || service == nullptr ||
        !manages(page->state().role)) {
        return;
    }
    sync::PoliciesJson previous;
    std::optional<sync::PoliciesJson> rules;
    const vault::IdBytes space_id = page->state().space_id;
    window.update_state(
        [&](SettingsWindowState&) { rules = set_space_rule(page->state(), setter, on, previous); });
    if (!rules) {
        return;
    }
    auto future = backup::on_api_runtime<sync::SpaceChange>(
        service, [call = sync::SpaceCallContext{*service, session->vault, nullptr}, space_id,
                  sent = *rules] { return sync::update_space_rules(call, space_id, sent); });
    std::move(future)
        .then(&window,
              [view = QPointer<SettingsWindow>(&window), space_id,
               previous](framework::TaskResult<backup::AccountResult<sync::SpaceChange>> result) {
                  auto outcome = backup::settled(std::move(result));
                  // Success needs no further change here, and without a window there is nothing to
                  // restore.
                  if (view.isNull() || outcome) {
                      return;
                  }
                  view->update_state([&](SettingsWindowState& state) {
                      SpacePage* open = open_space_page(state);
                      // By the time the answer arrives the user may have opened another space,
                      // whose rules must not be overwritten with those of this one.
                      if (open == nullptr || !open->shows(space_id) ||
                          open->state().loaded() == nullptr) {
                          return;
                      }
                      restore_space_rules(open->state(), space_id, previous);
                      open->state().notice = Error{settings_error_text(outcome.error())};
                      // Makes both the restored switches and the error notice visible, as neither
                      // is part of the view's key.
                      ++open->state().revision;
                  });
              })
        .detach();
}

// Does two things when the list of spaces changes: it closes the page of a space that is no longer
// listed, and it opens a pending space as soon as that one is listed. Until the list is loaded it
// does neither, so a missing list is not mistaken for an empty one.
void spaces_store_changed(SettingsWindow& window) {
    const auto* spaces = std::get_if<std::vector<Space>>(
        &store_value<std::vector<Space>>(window.context().globals()));
    if (spaces == nullptr) {
        return;
    }
    const auto listed = [&](const vault::IdBytes& id) {
        return std::ranges::any_of(*spaces, [&](const Space& space) { return space.id == id; });
    };
    if (const SpacePage* page = open_space_page(window.state());
        page != nullptr && !listed(page->state().space_id)) {
        window.update_state([](SettingsWindowState& state) {
            state.open_space.reset();
            state.open_menu.reset();
            state.menu_highlight.reset();
        });
    }
    // Taken as a copy, because the original is reset before its id and notice are used below.
    const std::optional<PendingSpace> pending = window.state().pending_space;
    if (!pending || !listed(pending->space)) {
        return;
    }
    // Cleared before the page opens, so a later change of the list does not open the same space
    // again.
    window.update_state([](SettingsWindowState& state) { state.pending_space.reset(); });
    show_space_page(window, pending->space);
    window.update_state([&](SettingsWindowState& state) {
        SpacePage* open = open_space_page(state);
        // show_space_page can return without opening a page, so the notice is stored only if the
        // open page shows this space.
        if (open == nullptr || !open->shows(pending->space) || !pending->notice) {
            return;
        }
        // The pending notice is held in a different variant type, so whichever alternative it has
        // is taken out and wrapped as a SpaceNotice.
        open->state().notice =
            std::visit([](const auto& notice) { return SpaceNotice(notice); }, *pending->notice);
        ++open->state().revision;
    });
}

// Target of the queued call from the SpacePage constructor. The page that queued it may have
// closed since, in which case there is nothing to reload.
void reload_open_space_page(SettingsWindow& window) {
    if (open_space_page(window.state()) != nullptr) {
        reload_space(window);
    }
}

void install_space_page(framework::AppContext& context) {
    const auto* filled = context.globals().find<SettingsPagesHooks>();
    // Starts from the hooks already installed and changes two of them, because set stores the
    // whole struct and a fresh one would drop what other pages put there.
    SettingsPagesHooks hooks = filled != nullptr ? *filled : SettingsPagesHooks{};
    hooks.show_space_page = &show_space_page;
    hooks.select_space_tab = &select_tab;
    context.globals().set(std::move(hooks));
    context.globals().set(SpaceWindowSlots{.spaces_store_changed = &spaces_store_changed});
}

}  // namespace vorlamen::settings::space
