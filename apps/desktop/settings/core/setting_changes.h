#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/core/settings_state.h"

namespace vorlamen::settings {

// The language menu's choices. Fixed numbers: never renumber.
enum class LanguageChoice : std::uint8_t { Portuguese = 0, English = 1, System = 2 };

// What a setting change reads from and applies to the running program, outside the settings
// file. The program's implementation calls the shell, the session, the vault, the account
// service and the bridge; tests record the calls. Main thread.
class SettingEffects {
  public:
    virtual ~SettingEffects() = default;

    // Reads when the window opens.
    // Whether the quick-unlock record reads as one.
    [[nodiscard]] virtual bool quick_unlock_record_reads() = 0;
    // The breach-check switch of the open vault's security record; none while locked.
    [[nodiscard]] virtual std::optional<bool> vault_breach_check() = 0;
    [[nodiscard]] virtual bool open_at_login_enabled() = 0;
    // Whether the first of the user's languages that is Portuguese or English is Portuguese.
    [[nodiscard]] virtual bool system_prefers_portuguese() = 0;

    // Changes that can fail; false leaves the switch where it was.
    // Enrols or removes quick unlock and saves "quickUnlock".
    [[nodiscard]] virtual bool set_quick_unlock(bool on) = 0;
    // Sets the open vault's breach check under the vault's lock and, after a success, notices
    // the vault change. False with no open vault.
    [[nodiscard]] virtual bool set_breach_check(bool on) = 0;
    // Writes or removes the autostart entry.
    [[nodiscard]] virtual bool set_open_at_login(bool on) = 0;

    // Applying a saved value.
    virtual void set_lock_policy(std::optional<std::chrono::seconds> idle_timeout,
                                 bool lock_with_computer) = 0;
    virtual void set_clear_clipboard(bool on) = 0;
    virtual void set_submit_after_fill(bool on) = 0;
    virtual void set_usage_analytics(bool on) = 0;
    virtual void set_crash_reports(bool on) = 0;
    virtual void set_quick_unlock_period(std::uint64_t seconds) = 0;
    // Makes `locale` the translations' current locale and Qt's, and reads again what the
    // server words in it (the devices).
    virtual void apply_locale(std::string_view locale) = 0;
    // Rebuilds the menu bar and the tray menu in the current locale.
    virtual void rebuild_menus() = 0;
    // Tells the server the account's locale; its answer is dropped.
    virtual void send_locale(std::string locale) = 0;
};

// The idle timeout of a lock-after value; none for `Never`.
[[nodiscard]] std::optional<std::chrono::seconds> lock_after_timeout(LockAfter value) noexcept;
// The master-password interval of a password-every value, in seconds.
[[nodiscard]] std::uint64_t password_every_seconds(PasswordEvery value) noexcept;
// The locale a language choice selects.
[[nodiscard]] std::string resolve_locale(LanguageChoice choice, bool system_prefers_portuguese);

// The lock-after values in menu order, and each one's label in the current locale.
inline constexpr std::array<LockAfter, 7> lock_after_values = {
    LockAfter::OneMinute, LockAfter::FiveMinutes, LockAfter::TenMinutes, LockAfter::ThirtyMinutes,
    LockAfter::OneHour,   LockAfter::FourHours,   LockAfter::Never,
};
[[nodiscard]] std::string lock_after_label(LockAfter value);

inline constexpr std::array<PasswordEvery, 3> password_every_values = {
    PasswordEvery::Week, PasswordEvery::TwoWeeks, PasswordEvery::Month};
// "Every 7 days" and the others in the current locale.
[[nodiscard]] std::string password_every_label(PasswordEvery value);

// The language menu's choices in menu order, and the label of the saved `language`: "System
// default" for none, "Português (Brasil)" for a text starting with "pt", else "English".
inline constexpr std::array<LanguageChoice, 3> language_choices = {
    LanguageChoice::System, LanguageChoice::Portuguese, LanguageChoice::English};
[[nodiscard]] std::string language_choice_label(LanguageChoice choice);
[[nodiscard]] std::string saved_language_label(const std::optional<std::string>& language);

// The hint under "Clear what was copied", naming the clipboard's 90 seconds.
[[nodiscard]] std::string clear_clipboard_hint();

// The window's state at opening: the switch values from `settings_file` (defaults for no
// usable file), quick unlock on only when the record reads too, the breach check from the open
// vault (off while locked) and open at login from the autostart entry.
[[nodiscard]] SettingsWindowState load_settings_window_state(
    SettingEffects& effects, std::shared_ptr<sync::AccountService> accounts,
    std::filesystem::path settings_file);

// Loads the settings file, sets one field with `set` and saves it. A failed save is logged
// "vorlamen: could not save the settings: <error>" and answers false.
bool save_setting(const std::filesystem::path& settings_file,
                  const std::function<void(Prefs&)>& set);

// Saves `passwordEvery` and, once saved, hands its interval to the quick unlock. False when the
// save failed (logged).
bool save_password_every(const std::filesystem::path& settings_file, SettingEffects& effects,
                         PasswordEvery value);

// The operations behind the window's switches, menus and navigation, over the window's state.
// Each ends by calling `redraw` (the view's refresh); the menu choices close the menu and
// redraw before they save.
class SettingsController {
  public:
    SettingsController(std::shared_ptr<SettingEffects> effects, std::function<void()> redraw);

    [[nodiscard]] SettingEffects& effects() const noexcept { return *effects_; }

    // Clears `failed_switch`, stores the new value (the settings file, or the switch's own
    // store); on success shows and applies it, on failure names the switch in `failed_switch`.
    void toggle_setting(SettingsWindowState& state, SwitchSetting setting, bool value);
    // Closes the menu, saves `lockAfter` and, once saved, shows it and installs the lock policy
    // with the window's lock-with-computer value. A failed save keeps the old value.
    void save_lock_after(SettingsWindowState& state, LockAfter value);
    // Closes the menu and `save_password_every`; shows the value once saved.
    void choose_password_every(SettingsWindowState& state, PasswordEvery value);
    // Closes the menu, switches the locale (translations and Qt), rebuilds the menus, saves
    // `language` ("pt-BR", "en", or null to follow the system; a failure is only logged) and
    // sends the resolved locale to the server.
    void set_language(SettingsWindowState& state, LanguageChoice choice);

    // Opens the menu of `key`, or closes it when it is the open one; clears the highlight.
    void menu_key_action(SettingsWindowState& state, const OpenMenu& key);
    void close_open_menu(SettingsWindowState& state);
    // Highlights entry `index` of the open menu; redraws only when it changes.
    void highlight_menu_item(SettingsWindowState& state, std::size_t index);
    // Shows `page`, closing the space page and any menu.
    void select_page(SettingsWindowState& state, SettingsPage page);
    // The extension rows from `pairings` (the bridge's; empty without a bridge).
    void reload(SettingsWindowState& state, std::span<const PairingRow> pairings);

  private:
    void close_menu(SettingsWindowState& state);

    std::shared_ptr<SettingEffects> effects_;
    std::function<void()> redraw_;
};

}  // namespace vorlamen::settings
