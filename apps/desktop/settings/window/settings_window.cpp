#include "settings/window/settings_window.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>
#include <utility>

#include "account/accounts.h"
#include "base/actions/actions.h"
#include "base/entry/data_folder.h"
#include "base/globals/standard_frame.h"
#include "base/update_phase.h"
#include "design/dialog_layer.h"
#include "framework/key_context.h"
#include "session/session.h"
#include "settings/stores/stores.h"
#include "settings/window/controls.h"
#include "settings/window/frame.h"
#include "settings/window/page_body.h"
#include "shared/forward/forward.h"
#include "shared/shortcut/recorder.h"
#include "sync/account/account_service.h"
#include "sync/spaces/space_invites.h"
#include "window/frameless_window.h"
#include "window/press_listeners.h"
#include "window/title_bar.h"

namespace vorlamen::settings {

namespace {

constexpr QSize window_size{955, 827};
constexpr QSize minimum_size{640, 420};
constexpr int popup_width = 208;
constexpr int popup_inset = 8;

bool vault_open(const framework::AppGlobals& globals) {
    const auto* session = globals.find<Session>();
    return session != nullptr && session->vault != nullptr;
}

QWidget* open_window(const framework::AppGlobals& globals) {
    const auto* open = globals.find<OpenWindow>();
    if (open == nullptr || open->window.isNull()) {
        return nullptr;
    }
    // A handle is trusted only while its window is still one of the application's.
    const std::vector<QWidget*> windows = shell::app_windows(globals);
    QWidget* window = open->window.data();
    return std::find(windows.begin(), windows.end(), window) != windows.end() ? window : nullptr;
}

QSize fitted_size() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return window_size;
    }
    const QSize display = screen->size();
    return {std::min(window_size.width(), display.width()),
            std::min(window_size.height(), display.height())};
}

}  // namespace

void set_open_window(framework::AppContext& context, QWidget* window) {
    context.globals().set(OpenWindow{window});
}

SettingsWindow::SettingsWindow(framework::AppContext& context, SettingsWindowState state,
                               std::shared_ptr<SettingEffects> effects, QWidget* return_to)
    : context_(context),
      state_(std::move(state)),
      controller_(std::move(effects), [this] { refresh(); }),
      return_to_(return_to) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Sized before anything is built, so that the pages' texts are laid out once, at this width.
    setMinimumSize(minimum_size);
    resize(fitted_size());
    // Registered before the frame is built: the frame draws no title-bar buttons for it.
    register_standard_frame_window(this);
    framework::set_key_context(this, "SettingsWindow");
    setFocusPolicy(Qt::StrongFocus);

    frame_ = new Frame(*this);
    body_ = frame_->body();

    context.keys().on_action<settings_window::Dismiss>(this, [this](const auto&) {
        dismiss();
        return framework::Handling::Handled;
    });
    context.keys().on_action<settings_window::CloseWindow>(this, [this](const auto&) {
        close();
        return framework::Handling::Handled;
    });
    window::note_press_activity(*this, context);

    reload();

    // The window closes when the vault locks; it then brings nothing back.
    subscriptions_.push_back(context.globals().observe<Session>(this, [this](const Session& now) {
        if (now.vault == nullptr) {
            return_to_ = nullptr;
            close();
        }
    }));
    subscriptions_.push_back(
        context.globals().observe<Updates>(this, [this](const Updates&) { refresh(); }));
    subscriptions_.push_back(
        context.globals().observe<PersonStore>(this, [this](const PersonStore&) { refresh(); }));
    subscriptions_.push_back(
        context.globals().observe<DevicesStore>(this, [this](const DevicesStore&) { refresh(); }));
    subscriptions_.push_back(
        context.globals().observe<SpacesStore>(this, [this](const SpacesStore&) {
            refresh();
            // After the notification: the answer may drop the open page and its subscriptions.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const auto* filled = context_.globals().find<SpaceWindowSlots>();
                    if (filled != nullptr && filled->spaces_store_changed != nullptr) {
                        filled->spaces_store_changed(*this);
                    }
                },
                Qt::QueuedConnection);
        }));
    subscriptions_.push_back(context.globals().observe<sync::Invites>(
        this, [this](const sync::Invites&) { refresh(); }));
    refresh();
}

SettingsWindow::~SettingsWindow() {
    qApp->removeEventFilter(this);
    subscriptions_.clear();
    // Loads still running are dropped when they end.
    reset_settings_stores(context_);
    const auto* open = context_.globals().find<OpenWindow>();
    if (open != nullptr && (open->window.isNull() || open->window == this)) {
        set_open_window(context_, nullptr);
    }
    if (!return_to_.isNull() && vault_open(context_.globals())) {
        shell::bring_window_forward(*return_to_, context_);
    }
}

shell::shortcut::Recorder* SettingsWindow::recorder() {
    if (recorder_ == nullptr) {
        recorder_ = new shell::shortcut::Recorder(context_, this);
        recorder_->hide();
        connect(recorder_, &shell::shortcut::Recorder::changed, this, [this] { refresh(); });
    }
    return recorder_;
}

void SettingsWindow::select_page(SettingsPage page) {
    if (recorder_ != nullptr) {
        recorder_->cancel_recording();
    }
    controller_.select_page(state_, page);
    body_->verticalScrollBar()->setValue(0);
}

void SettingsWindow::reload() {
    state_.failed_removal.reset();
    reload_settings_stores(context_);
    const auto* hooks = context_.globals().find<SettingsBridgeHooks>();
    if (hooks != nullptr && hooks->pairings) {
        const std::vector<PairingRow> pairings = hooks->pairings();
        controller_.reload(state_, pairings);
    } else {
        controller_.reload(state_, {});
    }
}

void SettingsWindow::toggle_setting(SwitchSetting setting, bool value) {
    controller_.toggle_setting(state_, setting, value);
}

void SettingsWindow::menu_key_action(const OpenMenu& key) {
    controller_.menu_key_action(state_, key);
}

void SettingsWindow::close_open_menu() {
    controller_.close_open_menu(state_);
}

void SettingsWindow::highlight_menu_item(std::size_t index) {
    controller_.highlight_menu_item(state_, index);
}

void SettingsWindow::save_lock_after(LockAfter value) {
    controller_.save_lock_after(state_, value);
}

void SettingsWindow::choose_password_every(PasswordEvery value) {
    controller_.choose_password_every(state_, value);
}

void SettingsWindow::set_language(LanguageChoice choice) {
    controller_.set_language(state_, choice);
}

void SettingsWindow::dismiss() {
    if (dialog_fields_.dialog) {
        if (!state_.busy) {
            close_settings_dialog(*this);
        }
        return;
    }
    if (state_.open_menu) {
        close_open_menu();
        return;
    }
    close();
}

void SettingsWindow::update_state(const std::function<void(SettingsWindowState&)>& change) {
    change(state_);
    refresh();
}

void SettingsWindow::build_page() {
    PageView* page = render_page_body(*this);
    body_->setWidget(page);  // deletes the page it replaces
    page->show();
    page_view_ = page;
    built_page_ = state_.page;
    built_space_ = state_.open_space.get();
    ++page_builds_;
    body_->verticalScrollBar()->setValue(0);
}

void SettingsWindow::refresh() {
    if (frame_ == nullptr || refreshing_) {
        return;
    }
    refreshing_ = true;
    popup_claimed_ = false;
    frame_->refresh();
    if (!shown_) {
        // Laid out before the window has its size, a page would be laid out twice.
    } else if (built_page_ != state_.page || built_space_ != state_.open_space.get()) {
        // A new page refreshes itself as it is built.
        build_page();
    } else {
        page_view_->refresh();
    }
    // A dialog's own menu (the invite role) is claimed while the dialog is drawn.
    render_dialog();
    if (!popup_claimed_) {
        hide_popup();
    }
    refreshing_ = false;
}

void SettingsWindow::render_dialog() {
    QWidget* panel = nullptr;
    if (dialog_fields_.dialog) {
        if (const space::SpaceDialog* space = as_space_dialog(*dialog_fields_.dialog)) {
            if (state_.open_space != nullptr) {
                panel = state_.open_space->render_space_dialog(*this, *space);
            }
        } else if (const auto* filled = context_.globals().find<SettingsDialogSlots>();
                   filled != nullptr && filled->render != nullptr) {
            panel = filled->render(*this, dialog_panel_);
        }
    }
    if (panel == nullptr) {
        delete dialog_layer_.data();  // with the panel in it
        dialog_layer_ = nullptr;
        dialog_panel_ = nullptr;
        setMinimumSize(minimum_size);
        return;
    }
    if (dialog_layer_.isNull()) {
        dialog_layer_ = design::dialog_layer(context_, this);
    }
    if (panel != dialog_panel_) {
        delete dialog_panel_.data();
        dialog_layer_->layout()->addWidget(panel);
        dialog_panel_ = panel;
    }
    dialog_layer_->show();
    dialog_layer_->raise();
    panel->show();
    // A dialog taller than the window (the phone's code at the least height) would lose its
    // buttons under the window's edge: while it is open the window is at least as tall as it.
    const int needed =
        std::max(minimum_size.height(), dialog_layer_->layout()->totalMinimumSize().height());
    setMinimumHeight(needed);
    if (height() < needed) {
        resize(width(), needed);
    }
    if (!popup_.isNull()) {
        popup_->raise();
    }
}

void SettingsWindow::submit_dialog() {
    if (!dialog_fields_.dialog || state_.busy) {
        return;
    }
    if (const space::SpaceDialog* space = as_space_dialog(*dialog_fields_.dialog)) {
        if (state_.open_space != nullptr) {
            state_.open_space->submit_space_dialog(*this, *space);
        }
        return;
    }
    if (const auto* filled = context_.globals().find<SettingsDialogSlots>();
        filled != nullptr && filled->submit != nullptr) {
        filled->submit(*this);
    }
}

void SettingsWindow::show_popup(QWidget& button, const QString& menu_id, design::menu::Menu menu,
                                int offset) {
    popup_claimed_ = true;
    if (popup_.isNull() || popup_owner_ != &button) {
        hide_popup();
        // Presses anywhere in the window are watched only while a menu is open.
        qApp->installEventFilter(this);
        popup_ = new design::menu::MenuView(context_.globals(), std::move(menu), this);
        popup_->setObjectName(menu_id);
        popup_->setFixedWidth(popup_width);
        popup_owner_ = &button;
    } else if (popup_->menu().selected != menu.selected ||
               popup_->menu().entries.size() != menu.entries.size()) {
        // A shown menu places and shows its rebuilt rows at once.
        popup_->set_menu(std::move(menu));
    }
    popup_->adjustSize();
    QPoint at = button.mapTo(this, QPoint(0, offset));
    at.setX(std::clamp(at.x(), popup_inset,
                       std::max(popup_inset, width() - popup_inset - popup_->width())));
    at.setY(std::clamp(at.y(), popup_inset,
                       std::max(popup_inset, height() - popup_inset - popup_->height())));
    popup_->move(at);
    popup_->show();
    popup_->raise();
}

void SettingsWindow::hide_popup() {
    if (!popup_.isNull()) {
        qApp->removeEventFilter(this);
        // A click on one of its entries may be running: it goes later.
        popup_->hide();
        popup_->setObjectName(QString());
        popup_->deleteLater();
    }
    popup_ = nullptr;
    popup_owner_ = nullptr;
}

void SettingsWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        refresh();
    }
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !state_.open_menu || popup_.isNull()) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    // A press on the open menu's own button is left to the button, whose click closes it. The
    // place is what counts: a press the button ignores reaches its parents too.
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    const auto inside = [at](const QWidget* area) {
        return area != nullptr && area->isVisible() &&
               QRect(area->mapToGlobal(QPoint(0, 0)), area->size()).contains(at);
    };
    if (inside(popup_) || inside(popup_owner_)) {
        return false;
    }
    close_open_menu();
    return false;
}

namespace {

// Brings the open window forward and shows `page` there, or builds a new window on `page`
// (General when none), so that a new window builds only the page it shows.
void open_on(framework::AppContext& context, QWidget* return_to, std::optional<SettingsPage> page) {
    auto accounts = account_service(context.globals());
    if (QWidget* open = open_window(context.globals())) {
        shell::bring_window_forward(*open, context);
        if (auto* view = qobject_cast<SettingsWindow*>(open); view != nullptr && page) {
            view->select_page(*page);
        }
        return;
    }
    const auto* installed = context.globals().find<SettingsEffectsGlobal>();
    std::shared_ptr<SettingEffects> effects = installed != nullptr && installed->effects
                                                  ? installed->effects
                                                  : program_setting_effects(context);
    const std::filesystem::path file =
        accounts ? accounts->settings_path() : settings_path(app_data_dir());
    SettingsWindowState state = load_settings_window_state(*effects, accounts, file);
    state.page = page.value_or(SettingsPage::General);
    auto* view = new SettingsWindow(context, std::move(state), std::move(effects), return_to);
    window::set_window_title(*view);
    context.globals().set(OpenSettingsView{view});
    // Placement is never fatal: where the platform cannot move a window it stays put.
    window::place_on_cursor_monitor(*view, view->height());
    set_open_window(context, view);
    view->show();
    view->raise();
    view->activateWindow();
}

}  // namespace

void open_settings_window(framework::AppContext& context, QWidget* return_to) {
    open_on(context, return_to, std::nullopt);
}

void open_settings_page(framework::AppContext& context, QWidget* return_to, std::string_view page) {
    open_on(context, return_to, settings_page_named(page));
}

}  // namespace vorlamen::settings
