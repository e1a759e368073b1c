/*
 * Loads the settings window's state and carries each change from the window to storage, to the
 * running program and back to the view. Free functions turn the enum values into seconds, locales
 * and labels, and rewrite the settings file one field at a time. `SettingsController` builds on
 * them: a switch, lock or password choice is stored first, and only a success reaches the window's
 * state and `SettingEffects`. The language is the exception, applied before it is saved. The state
 * belongs to the caller and is passed to each operation, while the controller keeps only the
 * effects and the redraw callback.
 */
#include "settings/core/setting_changes.h"

#include <utility>

#include "base/i18n/translate.h"
#include "platform/log.h"

namespace vorlamen::settings {

namespace {

constexpr std::string_view save_failure = "could not save the settings";

// The hint under "Clear what was copied" names the clipboard's own wait.
constexpr std::string_view clipboard_clear_seconds = "90";

// Gives `toggle_setting` the place in `state` to write once the value is stored. The pointer is
// into the caller's state and lives no longer than it; a number outside the enum gives null, which
// the caller treats as a failed change.
bool* shown_value(SettingsWindowState& state, SwitchSetting setting) noexcept {
    switch (setting) {
        case SwitchSetting::QuickUnlock:
            return &state.quick_unlock;
        case SwitchSetting::LockWithComputer:
            return &state.lock_with_computer;
        case SwitchSetting::ClearClipboard:
            return &state.clear_clipboard;
        case SwitchSetting::BreachCheck:
            return &state.breach_check;
        case SwitchSetting::SubmitAfterFill:
            return &state.submit_after_fill;
        case SwitchSetting::OpenAtLogin:
            return &state.open_at_login;
        case SwitchSetting::AutomaticUpdates:
            return &state.automatic_updates;
        case SwitchSetting::BetaUpdates:
            return &state.beta_updates;
        case SwitchSetting::UsageAnalytics:
            return &state.usage_analytics;
        case SwitchSetting::CrashReports:
            return &state.crash_reports;
    }
    return nullptr;
}

// The settings-file field of a switch; null for the switches stored elsewhere.
bool Prefs::*file_field(SwitchSetting setting) noexcept {
    // The answer also picks the store: a field sends `toggle_setting` to the settings file, null
    // sends it to the switch's own call in `SettingEffects`. A new switch needs a case here and in
    // `shown_value`.
    switch (setting) {
        case SwitchSetting::LockWithComputer:
            return &Prefs::lock_with_computer;
        case SwitchSetting::ClearClipboard:
            return &Prefs::clear_clipboard;
        case SwitchSetting::SubmitAfterFill:
            return &Prefs::submit_after_fill;
        case SwitchSetting::AutomaticUpdates:
            return &Prefs::automatic_updates;
        case SwitchSetting::BetaUpdates:
            return &Prefs::beta_updates;
        case SwitchSetting::UsageAnalytics:
            return &Prefs::usage_analytics;
        case SwitchSetting::CrashReports:
            return &Prefs::crash_reports;
        case SwitchSetting::QuickUnlock:
        case SwitchSetting::BreachCheck:
        case SwitchSetting::OpenAtLogin:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

std::optional<std::chrono::seconds> lock_after_timeout(LockAfter value) noexcept {
    switch (value) {
        case LockAfter::OneMinute:
            return std::chrono::seconds(60);
        case LockAfter::FiveMinutes:
            return std::chrono::seconds(300);
        case LockAfter::TenMinutes:
            return std::chrono::seconds(600);
        case LockAfter::ThirtyMinutes:
            return std::chrono::seconds(1800);
        case LockAfter::OneHour:
            return std::chrono::seconds(3600);
        case LockAfter::FourHours:
            return std::chrono::seconds(14400);
        case LockAfter::Never:
            return std::nullopt;
    }
    // A number outside the enum acts like `Never`: no idle timeout.
    return std::nullopt;
}

// Whole days in seconds: 7 × 86400 = 604800, 14 days are 1209600, and a month counts as 30 days,
// 2592000. A number outside the enum falls back to two weeks.
std::uint64_t password_every_seconds(PasswordEvery value) noexcept {
    switch (value) {
        case PasswordEvery::Week:
            return 604800;
        case PasswordEvery::TwoWeeks:
            return 1209600;
        case PasswordEvery::Month:
            return 2592000;
    }
    return 1209600;
}

std::string resolve_locale(LanguageChoice choice, bool system_prefers_portuguese) {
    switch (choice) {
        case LanguageChoice::Portuguese:
            return "pt-BR";
        case LanguageChoice::English:
            return "en";
        case LanguageChoice::System:
            // Only the system choice reaches the last line, so `system_prefers_portuguese` has no
            // influence on an explicit language.
            break;
    }
    return system_prefers_portuguese ? "pt-BR" : "en";
}

std::string lock_after_label(LockAfter value) {
    switch (value) {
        case LockAfter::OneMinute:
            return i18n::translate("settingsWindow.lockAfterOneMinute");
        case LockAfter::FiveMinutes:
            return i18n::translate("settingsWindow.lockAfterMinutes", {{"count", "5"}});
        case LockAfter::TenMinutes:
            return i18n::translate("settingsWindow.lockAfterMinutes", {{"count", "10"}});
        case LockAfter::ThirtyMinutes:
            return i18n::translate("settingsWindow.lockAfterMinutes", {{"count", "30"}});
        case LockAfter::OneHour:
            return i18n::translate("settingsWindow.lockAfterOneHour");
        case LockAfter::FourHours:
            return i18n::translate("settingsWindow.lockAfterHours", {{"count", "4"}});
        case LockAfter::Never:
            return i18n::translate("settingsWindow.lockAfterNever");
    }
    // A number outside the enum gets an empty label.
    return {};
}

std::string password_every_label(PasswordEvery value) {
    switch (value) {
        case PasswordEvery::Week:
            return i18n::translate("settingsWindow.passwordEveryDays", {{"count", "7"}});
        case PasswordEvery::TwoWeeks:
            return i18n::translate("settingsWindow.passwordEveryDays", {{"count", "14"}});
        case PasswordEvery::Month:
            return i18n::translate("settingsWindow.passwordEveryDays", {{"count", "30"}});
    }
    return {};
}

std::string language_choice_label(LanguageChoice choice) {
    switch (choice) {
        case LanguageChoice::Portuguese:
            return i18n::translate("settingsWindow.languagePortuguese");
        case LanguageChoice::English:
            return i18n::translate("settingsWindow.languageEnglish");
        case LanguageChoice::System:
            break;
    }
    return i18n::translate("settings.languageSystem");
}

// The saved text is matched by prefix, so "pt-BR" and "pt" both read as Portuguese, while any
// other text, an empty one included, reads as English. Only a missing value means that the system
// is followed.
std::string saved_language_label(const std::optional<std::string>& language) {
    if (!language) {
        return language_choice_label(LanguageChoice::System);
    }
    return language_choice_label(language->starts_with("pt") ? LanguageChoice::Portuguese
                                                             : LanguageChoice::English);
}

std::string clear_clipboard_hint() {
    return i18n::translate("settingsWindow.clearClipboardHint",
                           {{"seconds", clipboard_clear_seconds}});
}

SettingsWindowState load_settings_window_state(SettingEffects& effects,
                                               std::shared_ptr<sync::AccountService> accounts,
                                               std::filesystem::path settings_file) {
    SettingsWindowState state;
    // The path is read here, before it is moved into the state at the end.
    const Prefs prefs = load_prefs(settings_file);
    // The record is looked at only when the file has quick unlock on; the switch shows on only if
    // both agree.
    state.quick_unlock = prefs.quick_unlock && effects.quick_unlock_record_reads();
    state.breach_check = effects.vault_breach_check().value_or(false);
    state.open_at_login = effects.open_at_login_enabled();
    state.lock_with_computer = prefs.lock_with_computer;
    state.clear_clipboard = prefs.clear_clipboard;
    state.submit_after_fill = prefs.submit_after_fill;
    state.automatic_updates = prefs.automatic_updates;
    state.beta_updates = prefs.beta_updates;
    state.usage_analytics = prefs.usage_analytics;
    state.crash_reports = prefs.crash_reports;
    state.lock_after = prefs.lock_after;
    state.password_every = prefs.password_every;
    state.accounts = std::move(accounts);
    state.settings_file = std::move(settings_file);
    return state;
}

bool save_setting(const std::filesystem::path& settings_file,
                  const std::function<void(Prefs&)>& set) {
    // Starts from the file as it is now, not from the window's state, so fields saved elsewhere
    // since the window opened keep their values. `set` runs exactly once, before the save.
    Prefs prefs = load_prefs(settings_file);
    set(prefs);
    if (auto saved = save_prefs(prefs, settings_file); !saved) {
        platform::log_failure(save_failure, saved.error().message());
        return false;
    }
    return true;
}

bool save_password_every(const std::filesystem::path& settings_file, SettingEffects& effects,
                         PasswordEvery value) {
    // Quick unlock hears of the new interval only after the save; on failure it keeps the one it
    // had.
    if (!save_setting(settings_file, [value](Prefs& prefs) { prefs.password_every = value; })) {
        return false;
    }
    effects.set_quick_unlock_period(password_every_seconds(value));
    return true;
}

// `effects` must not be null and `redraw` must hold a function: both are used without a check.
SettingsController::SettingsController(std::shared_ptr<SettingEffects> effects,
                                       std::function<void()> redraw)
    : effects_(std::move(effects)), redraw_(std::move(redraw)) {}

void SettingsController::toggle_setting(SettingsWindowState& state, SwitchSetting setting,
                                        bool value) {
    // Clears the failure of whichever switch had one, so at most one row shows the failure text.
    state.failed_switch.reset();
    // Stays false for a setting that no branch below handles, which then ends as a failure.
    bool stored = false;
    if (bool Prefs::*field = file_field(setting)) {
        stored = save_setting(state.settings_file,
                              [field, value](Prefs& prefs) { prefs.*field = value; });
    } else if (setting == SwitchSetting::QuickUnlock) {
        // This call and the two below both store and apply the value, so these switches have no
        // case in the second `switch`.
        stored = effects_->set_quick_unlock(value);
    } else if (setting == SwitchSetting::BreachCheck) {
        stored = effects_->set_breach_check(value);
    } else if (setting == SwitchSetting::OpenAtLogin) {
        stored = effects_->set_open_at_login(value);
    }
    bool* shown = shown_value(state, setting);
    // The shown value has not been touched yet, so after a failure the redraw puts the switch back
    // where it was.
    if (!stored || shown == nullptr) {
        state.failed_switch = setting;
        redraw_();
        return;
    }
    *shown = value;
    switch (setting) {
        case SwitchSetting::LockWithComputer:
            // The policy joins two settings, so the idle part comes from the state: with
            // `TenMinutes` shown and the switch turned on, it gets 600 s and true.
            // `save_lock_after` does the reverse.
            effects_->set_lock_policy(lock_after_timeout(state.lock_after), value);
            break;
        case SwitchSetting::ClearClipboard:
            effects_->set_clear_clipboard(value);
            break;
        case SwitchSetting::SubmitAfterFill:
            effects_->set_submit_after_fill(value);
            break;
        case SwitchSetting::UsageAnalytics:
            effects_->set_usage_analytics(value);
            break;
        case SwitchSetting::CrashReports:
            effects_->set_crash_reports(value);
            break;
        // The two update switches are only stored and shown; nothing is told to the running
        // program here.
        default:
            break;
    }
    redraw_();
}

// Highlight and menu go together, since the highlight is an index into the open menu's entries.
void SettingsController::close_menu(SettingsWindowState& state) {
    state.open_menu.reset();
    state.menu_highlight.reset();
    redraw_();
}

void SettingsController::save_lock_after(SettingsWindowState& state, LockAfter value) {
    close_menu(state);
    // The menu has already been redrawn as closed, so a failed save needs no further redraw: the
    // old value is still shown and the old policy still holds.
    if (!save_setting(state.settings_file, [value](Prefs& prefs) { prefs.lock_after = value; })) {
        return;
    }
    state.lock_after = value;
    effects_->set_lock_policy(lock_after_timeout(value), state.lock_with_computer);
    redraw_();
}

void SettingsController::choose_password_every(SettingsWindowState& state, PasswordEvery value) {
    close_menu(state);
    if (!save_password_every(state.settings_file, *effects_, value)) {
        return;
    }
    // Reached only after the save, so the window never shows an interval that the file did not
    // take.
    state.password_every = value;
    redraw_();
}

void SettingsController::set_language(SettingsWindowState& state, LanguageChoice choice) {
    close_menu(state);
    // The system is asked only for the `System` choice; for the others the second argument is
    // false without a call.
    const std::string locale = resolve_locale(
        choice, choice == LanguageChoice::System && effects_->system_prefers_portuguese());
    // Must come before the menus are rebuilt, because they take their words from the current
    // locale.
    effects_->apply_locale(locale);
    effects_->rebuild_menus();
    // Stays empty for `System`, so the file records "follow the system" and not today's result.
    // With Portuguese preferred, `System` applies and sends "pt-BR" but saves none; choosing
    // Portuguese saves "pt-BR" as well.
    std::optional<std::string> saved;
    if (choice != LanguageChoice::System) {
        saved = locale;
    }
    // A failed save is logged inside; the new locale stays for this run all the same.
    (void)save_setting(state.settings_file,
                       [&saved](Prefs& prefs) { prefs.language = std::move(saved); });
    effects_->send_locale(locale);
    redraw_();
}

void SettingsController::menu_key_action(SettingsWindowState& state, const OpenMenu& key) {
    // Kind and payload both count: with the menu of extension row 1 open, the key of row 2
    // switches straight to that menu, and the key of row 1 closes it. With no menu open the
    // comparison is false, so the menu opens.
    if (state.open_menu == key) {
        state.open_menu.reset();
    } else {
        state.open_menu = key;
    }
    // An index from the previous menu would point at an unrelated entry of the new one.
    state.menu_highlight.reset();
    redraw_();
}

void SettingsController::close_open_menu(SettingsWindowState& state) {
    close_menu(state);
}

void SettingsController::highlight_menu_item(SettingsWindowState& state, std::size_t index) {
    // With no highlight yet the comparison is false, so the first one is drawn. The index is not
    // checked against the menu's length.
    if (state.menu_highlight == index) {
        return;
    }
    state.menu_highlight = index;
    redraw_();
}

void SettingsController::select_page(SettingsWindowState& state, SettingsPage page) {
    state.page = page;
    // The fields are reset directly and not through `close_menu`, so the change of page is drawn
    // once, in its final form.
    state.open_space.reset();
    state.open_menu.reset();
    state.menu_highlight.reset();
    redraw_();
}

void SettingsController::reload(SettingsWindowState& state, std::span<const PairingRow> pairings) {
    // Replaces the whole list, so an ended pairing disappears; the list can be shorter than
    // `pairings`, as `extension_rows` leaves out times past its limit.
    state.extensions = extension_rows(pairings);
    redraw_();
}

}  // namespace vorlamen::settings
