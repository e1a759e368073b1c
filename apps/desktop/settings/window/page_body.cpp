/*
 * Builds the widget column for the settings window's current page and keeps the Security page in
 * step with the window's state. `render_page_body` picks a builder by the state's page: a direct
 * call for General, Security and About, and function pointers looked up in the globals for the
 * others, with an empty column when nothing fills the slot. The Security page creates its controls
 * once, in its constructor, and `refresh` then rewrites their texts and values in place. The
 * controls write back only through the window, whose state is what the next `refresh` shows.
 */
#include "settings/window/page_body.h"

#include "settings/window/dialog_slot.h"

#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "base/i18n/translate.h"
#include "session/session.h"
#include "settings/window/about_page.h"
#include "settings/window/controls.h"
#include "settings/window/general_page.h"
#include "settings/window/settings_window.h"
#include "sync/account/account_service.h"

namespace vorlamen::settings {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Stands in for a page that has no builder. It still carries the requested page's name, and its
// column holds nothing but the stretch, so `refresh` has nothing to set.
class EmptyPage final : public PageView {
  public:
    explicit EmptyPage(SettingsPage page) : PageView(page) { set_cards({}); }
    void refresh() override {}
};

// False both before a session exists and while the session has no vault, which is the locked
// state.
bool vault_open(const framework::AppGlobals& globals) {
    const auto* session = globals.find<Session>();
    return session != nullptr && session->vault != nullptr;
}

// Whether quick unlock can work on this device: the service's protector has an enrolment.
bool quick_unlock_possible(const SettingsWindowState& state) {
    // The null test comes first because the window can run without an account service; without one
    // the answer is no.
    return state.accounts != nullptr &&
           state.accounts->quick_unlock().protector().enrollment().has_value();
}

// The locking card holds two or three rows and the protection card two. All rows start with empty
// titles and hints; `refresh` is the single place that fills them, so a new row needs a line both
// there and in the constructor.
class SecurityPage final : public PageView {
  public:
    explicit SecurityPage(SettingsWindow& window)
        : PageView(SettingsPage::Security), window_(window) {
        const auto& globals = window.context().globals();
        lock_after_ =
            settings_menu_button(window, QStringLiteral("lock-after"),
                                 QStringLiteral("lock-after-menu"), menu_key(MenuKind::LockAfter));
        lock_after_row_ = option_row(globals, {}, {}, lock_after_);
        lock_with_computer_ = settings_switch(window, QStringLiteral("lock-with-computer"),
                                              SwitchSetting::LockWithComputer);
        lock_with_computer_row_ = option_row(globals, {}, {}, lock_with_computer_);
        std::vector<QWidget*> locking = {lock_after_row_, lock_with_computer_row_};
        // Decided once, when the page is built. An enrolment added or removed while the page is
        // showing changes the rows only when the page is built again, since `refresh` never adds
        // or removes a row.
        if (quick_unlock_possible(window.state())) {
            password_every_ = settings_menu_button(window, QStringLiteral("password-every"),
                                                   QStringLiteral("password-every-menu"),
                                                   menu_key(MenuKind::PasswordEvery));
            password_every_row_ = option_row(globals, {}, {}, password_every_);
            locking.push_back(password_every_row_);
        }
        locking_ = settings_card(globals, {}, nullptr, locking);
        clear_clipboard_ = settings_switch(window, QStringLiteral("clear-clipboard"),
                                           SwitchSetting::ClearClipboard);
        clear_clipboard_row_ = option_row(globals, {}, {}, clear_clipboard_);
        breach_check_ =
            settings_switch(window, QStringLiteral("breach-check"), SwitchSetting::BreachCheck);
        breach_check_row_ = option_row(globals, {}, {}, breach_check_);
        protection_ =
            settings_card(globals, {}, nullptr, {clear_clipboard_row_, breach_check_row_});
        // Puts both cards into the page's layout, which makes them children of the page, so they
        // are deleted with it.
        set_cards({locking_, protection_});
        // `SettingsWindow::build_page` does not refresh a page it has just built, so without this
        // call the rows would stay blank until the next change of state.
        refresh();
    }

    void refresh() override {
        const SettingsWindowState& state = window_.state();
        locking_->set_title(text(i18n::translate("settingsWindow.locking")));
        lock_after_row_->set_title(text(i18n::translate("settingsWindow.lockAfter")));
        lock_after_row_->set_hint(
            {RowHint::Kind::Hint, i18n::translate("settingsWindow.lockAfterHintPassword")});
        // The menu's entries are made anew on each refresh, which keeps their labels in the
        // current language. Each callback captures its own `value` and a bare pointer to this
        // page, so it must not run once the page is gone.
        std::vector<MenuChoice> choices;
        for (const LockAfter value : lock_after_values) {
            choices.push_back({lock_after_label(value), std::nullopt,
                               std::make_shared<std::function<void()>>(
                                   [this, value] { window_.save_lock_after(value); }),
                               false});
        }
        // The button's text comes from the state and not from the entry last clicked, so it shows
        // what the window holds after a choice was handled.
        lock_after_->set(text(lock_after_label(state.lock_after)), std::move(choices));

        const QString with_computer = text(i18n::translate("settingsWindow.lockWithComputer"));
        lock_with_computer_row_->set_title(with_computer);
        // Gets the switch that failed last as well as this row's own switch, so the hint can
        // differ on the row the failure belongs to.
        lock_with_computer_row_->set_hint(
            switch_hint(state.failed_switch, SwitchSetting::LockWithComputer,
                        i18n::translate("settingsWindow.lockWithComputerHint")));
        lock_with_computer_->set(with_computer, state.lock_with_computer, true);

        // The button and its row are created together, so testing one pointer covers both.
        if (password_every_ != nullptr) {
            password_every_row_->set_title(text(i18n::translate("settingsWindow.passwordEvery")));
            password_every_row_->set_hint(
                {RowHint::Kind::Hint, i18n::translate("settingsWindow.passwordEveryHint")});
            std::vector<MenuChoice> every;
            for (const PasswordEvery value : password_every_values) {
                every.push_back({password_every_label(value), std::nullopt,
                                 std::make_shared<std::function<void()>>(
                                     [this, value] { window_.choose_password_every(value); }),
                                 false});
            }
            password_every_->set(text(password_every_label(state.password_every)),
                                 std::move(every));
        }

        protection_->set_title(text(i18n::translate("settingsWindow.protection")));
        const QString clear = text(i18n::translate("settingsWindow.clearClipboard"));
        clear_clipboard_row_->set_title(clear);
        clear_clipboard_row_->set_hint(switch_hint(
            state.failed_switch, SwitchSetting::ClearClipboard, clear_clipboard_hint()));
        clear_clipboard_->set(clear, state.clear_clipboard, true);

        const QString breach = text(i18n::translate("settings.breachCheck"));
        breach_check_row_->set_title(breach);
        breach_check_row_->set_hint(switch_hint(state.failed_switch, SwitchSetting::BreachCheck,
                                                i18n::translate("settingsWindow.breachCheckHint")));
        // This switch alone has a condition on its enabled flag: its setting is stored in the
        // vault, so it cannot be read or saved without an open one. The test runs again on every
        // refresh.
        breach_check_->set(breach, state.breach_check, vault_open(window_.context().globals()));
    }

  private:
    SettingsWindow& window_;
    SettingsCard* locking_;
    SettingsMenuButton* lock_after_;
    OptionRow* lock_after_row_;
    SettingsSwitch* lock_with_computer_;
    OptionRow* lock_with_computer_row_;
    // These two start as null because the constructor may skip them; the other widget pointers are
    // all assigned before the first `refresh`.
    SettingsMenuButton* password_every_ = nullptr;
    OptionRow* password_every_row_ = nullptr;
    SettingsCard* protection_;
    SettingsSwitch* clear_clipboard_;
    OptionRow* clear_clipboard_row_;
    SettingsSwitch* breach_check_;
    OptionRow* breach_check_row_;
};

}  // namespace

// Call it once per page: it installs the page's layout, and a widget accepts only one. Adding a
// card hands it to the page as a child. The top margin is 0, while the sides and the bottom get 32
// px; two cards have one 24 px gap between them.
void PageView::set_cards(const std::vector<QWidget*>& cards) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 0, 32, 32);
    column->setSpacing(24);
    for (QWidget* card : cards) {
        column->addWidget(card);
    }
    // Takes up spare height when the body is taller than the cards, so that they keep to the top
    // instead of being spread out.
    column->addStretch(1);
}

// The page is returned without a parent; `build_page` gives it to the scroll area, which then owns
// it.
PageView* security_page(SettingsWindow& window) {
    return new SecurityPage(window);
}

// A case that finds its slot empty leaves the switch and ends at the empty page. The slots are
// looked up on each call, so one filled later takes effect the next time a page is built.
PageView* render_page_body(SettingsWindow& window) {
    switch (window.state().page) {
        case SettingsPage::General:
            return general_page(window);
        case SettingsPage::Security:
            return security_page(window);
        case SettingsPage::About:
            return about_page(window);
        case SettingsPage::Account:
            if (const auto* filled = window.context().globals().find<SettingsDialogSlots>();
                filled != nullptr && filled->account_page != nullptr) {
                return filled->account_page(window);
            }
            break;
        case SettingsPage::Spaces:
            // An open space takes the place of the spaces list. The cast gives null when the body
            // is missing or is not a `PageView`, and the list's slot is then tried below.
            if (window.state().open_space != nullptr) {
                if (auto* page = qobject_cast<PageView*>(window.state().open_space->body())) {
                    return page;
                }
            }
            [[fallthrough]];
        case SettingsPage::AutoFill:
        case SettingsPage::Devices:
            if (const auto* filled = window.context().globals().find<SettingsPageSlots>()) {
                // Only AutoFill, Spaces and Devices reach this point, so the last arm can only
                // mean Devices.
                const auto page = window.state().page == SettingsPage::AutoFill ? filled->autofill
                                  : window.state().page == SettingsPage::Spaces ? filled->spaces
                                                                                : filled->devices;
                if (page != nullptr) {
                    return page(window);
                }
            }
            break;
    }
    return new EmptyPage(window.state().page);
}

}  // namespace vorlamen::settings
