/*
 * Checks how a change in the settings window travels: SettingsController saves it to the settings
 * file, then updates the shown state, then calls the matching effect. RecordingEffects stands in
 * for the rest of the application and notes the calls in order, while the fixture counts redraws
 * and reads the file back. Settings kept outside the file follow the answer of their effect
 * instead. Most tests therefore compare three things after a change: saved(), state_ and
 * effects_->calls. The tests at the end check only the texts for the stored values.
 */
#include "settings/core/setting_changes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/i18n/translate.h"

namespace vorlamen::settings {
namespace {

using std::chrono::seconds;
// The idle timeout a lock policy call was given.
using Timeout = std::optional<std::optional<seconds>>;

// Records every effect; the answers of the changes that can fail are set by the test.
struct RecordingEffects final : SettingEffects {
    bool record_reads = true;
    // Empty stands for a locked vault, where the setting can't be read.
    std::optional<bool> breach = false;
    bool at_login = false;
    bool prefers_portuguese = false;
    // The answers of the three setters that can fail. A refused call is still recorded, so a test
    // can count the attempts.
    bool quick_unlock_works = true;
    bool breach_works = true;
    bool at_login_works = true;

    std::vector<std::string> calls;
    // Empty until a lock policy call is made. A call that means never locking leaves the outer
    // value set and the inner one empty, so the two can be told apart.
    Timeout idle_timeout;
    // These values stay empty until their effect is called, so "called with false" differs from
    // "not called".
    std::optional<bool> policy_with_computer;
    std::optional<bool> clear_clipboard;
    std::optional<bool> submit_after_fill;
    std::optional<bool> usage;
    std::optional<bool> crash;
    std::optional<std::uint64_t> period;
    std::optional<std::string> locale;
    std::optional<std::string> sent_locale;

    bool quick_unlock_record_reads() override { return record_reads; }
    std::optional<bool> vault_breach_check() override { return breach; }
    bool open_at_login_enabled() override { return at_login; }
    bool system_prefers_portuguese() override { return prefers_portuguese; }
    bool set_quick_unlock(bool) override {
        calls.push_back("quick unlock");
        return quick_unlock_works;
    }
    bool set_breach_check(bool) override {
        calls.push_back("breach check");
        return breach_works;
    }
    bool set_open_at_login(bool) override {
        calls.push_back("open at login");
        return at_login_works;
    }
    void set_lock_policy(std::optional<seconds> timeout, bool with_computer) override {
        calls.push_back("lock policy");
        idle_timeout = timeout;
        policy_with_computer = with_computer;
    }
    void set_clear_clipboard(bool on) override {
        calls.push_back("clear clipboard");
        clear_clipboard = on;
    }
    void set_submit_after_fill(bool on) override {
        calls.push_back("submit after fill");
        submit_after_fill = on;
    }
    void set_usage_analytics(bool on) override {
        calls.push_back("usage");
        usage = on;
    }
    void set_crash_reports(bool on) override {
        calls.push_back("crash reports");
        crash = on;
    }
    void set_quick_unlock_period(std::uint64_t seconds_) override {
        calls.push_back("period");
        period = seconds_;
    }
    // Takes a copy, as the text behind the view need not outlive the call.
    void apply_locale(std::string_view value) override {
        calls.push_back("locale");
        locale = std::string(value);
    }
    void rebuild_menus() override { calls.push_back("menus"); }
    void send_locale(std::string value) override {
        calls.push_back("send locale");
        sent_locale = std::move(value);
    }
};

class SettingChangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place; dir_ then takes
        // the finished name from it.
        char pattern[] = "/tmp/settings-core-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ / "settings.json";
        effects_ = std::make_shared<RecordingEffects>();
        // The count goes up before the hook runs. on_redraw_ is looked up at each redraw, so a
        // test can set it after the controller is built.
        controller_ = std::make_unique<SettingsController>(effects_, [this] {
            ++redraws_;
            if (on_redraw_) {
                on_redraw_();
            }
        });
        // There is no file yet, so the state starts from the defaults, among them a lock after one
        // hour and the password every two weeks.
        state_ = load_settings_window_state(*effects_, nullptr, file_);
        // The locale is shared by the whole process, and the label checks below expect English.
        i18n::set_current_locale("en");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A save that fails even as root: the temporary file's name is taken by a folder.
    void block_saves() { std::filesystem::create_directory(dir_ / "settings.tmp"); }
    // Takes the blocking folder away again, so the next save can create its temporary file. The
    // folder is empty, so a plain remove is enough.
    void unblock_saves() { std::filesystem::remove(dir_ / "settings.tmp"); }

    // A missing file gives an empty string. Binary mode keeps the bytes as they are for the exact
    // comparisons.
    [[nodiscard]] std::string file_bytes() const {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Reads through load_prefs, so a test sees what the next opening of the settings would see.
    [[nodiscard]] Prefs saved() const { return load_prefs(file_); }

    std::filesystem::path dir_;
    std::filesystem::path file_;
    std::shared_ptr<RecordingEffects> effects_;
    std::unique_ptr<SettingsController> controller_;
    SettingsWindowState state_;
    int redraws_ = 0;
    std::function<void()> on_redraw_;
};

TEST_F(SettingChangesTest, EachFileSwitchSavesShowsAndApplies) {
    const struct {
        const char* name;
        SwitchSetting setting;
        bool value;
        // The two member pointers name the same setting in the file's Prefs and in the window's
        // state, so one loop can check both for each switch.
        bool Prefs::*field;
        bool SettingsWindowState::*shown;
        // Empty for the two update switches: they are saved and shown, but no effect is called.
        std::vector<std::string> calls;
    } rows[] = {
        {"lock with computer",
         SwitchSetting::LockWithComputer,
         false,
         &Prefs::lock_with_computer,
         &SettingsWindowState::lock_with_computer,
         {"lock policy"}},
        {"clear clipboard",
         SwitchSetting::ClearClipboard,
         false,
         &Prefs::clear_clipboard,
         &SettingsWindowState::clear_clipboard,
         {"clear clipboard"}},
        {"submit after fill",
         SwitchSetting::SubmitAfterFill,
         false,
         &Prefs::submit_after_fill,
         &SettingsWindowState::submit_after_fill,
         {"submit after fill"}},
        {"automatic updates",
         SwitchSetting::AutomaticUpdates,
         false,
         &Prefs::automatic_updates,
         &SettingsWindowState::automatic_updates,
         {}},
        {"beta updates",
         SwitchSetting::BetaUpdates,
         true,
         &Prefs::beta_updates,
         &SettingsWindowState::beta_updates,
         {}},
        {"usage analytics",
         SwitchSetting::UsageAnalytics,
         false,
         &Prefs::usage_analytics,
         &SettingsWindowState::usage_analytics,
         {"usage"}},
        {"crash reports",
         SwitchSetting::CrashReports,
         false,
         &Prefs::crash_reports,
         &SettingsWindowState::crash_reports,
         {"crash reports"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The effects are shared by all rows, so the calls of the row before must go first.
        effects_->calls.clear();
        const int redraws = redraws_;
        controller_->toggle_setting(state_, row.setting, row.value);
        EXPECT_EQ(saved().*row.field, row.value);
        EXPECT_EQ(state_.*row.shown, row.value);
        EXPECT_EQ(effects_->calls, row.calls);
        EXPECT_EQ(state_.failed_switch, std::nullopt);
        // One redraw for one change; no menu is open here that would need a redraw of its own.
        EXPECT_EQ(redraws_, redraws + 1);
    }
    // A plain false equals the optional only when it holds false, so these lines also prove that
    // each effect was called.
    EXPECT_EQ(effects_->clear_clipboard, false);
    EXPECT_EQ(effects_->submit_after_fill, false);
    EXPECT_EQ(effects_->usage, false);
    EXPECT_EQ(effects_->crash, false);
}

TEST_F(SettingChangesTest, LockPoliciesCombineTheOtherShownValue) {
    // Set in the window's state only and not saved, so the 600 seconds below show that the policy
    // is built from the shown value and not from the file.
    state_.lock_after = LockAfter::TenMinutes;
    controller_->toggle_setting(state_, SwitchSetting::LockWithComputer, false);
    EXPECT_EQ(effects_->idle_timeout, Timeout(seconds(600)));
    EXPECT_EQ(effects_->policy_with_computer, false);

    controller_->save_lock_after(state_, LockAfter::FourHours);
    EXPECT_EQ(effects_->idle_timeout, Timeout(seconds(14400)));
    // The switch turned off above goes along with the new timeout: the effect takes both parts in
    // one call, so changing one must not reset the other.
    EXPECT_EQ(effects_->policy_with_computer, false);
    EXPECT_EQ(state_.lock_after, LockAfter::FourHours);
    EXPECT_EQ(saved().lock_after, LockAfter::FourHours);
    EXPECT_NE(file_bytes().find("\"fourHours\""), std::string::npos);

    controller_->save_lock_after(state_, LockAfter::Never);
    // A call was made, and its timeout is empty: the session never locks for being idle.
    EXPECT_EQ(effects_->idle_timeout, Timeout(std::optional<seconds>()));
}

TEST_F(SettingChangesTest, MenuChoicesCloseTheMenuBeforeTheySave) {
    std::vector<std::string> seen;
    // Runs inside each redraw and notes what the user would see at that moment, and whether the
    // file exists yet.
    on_redraw_ = [&] {
        seen.push_back(std::string(state_.open_menu ? "open" : "closed") + " " +
                       std::string(std::filesystem::exists(file_) ? "saved" : "unsaved"));
    };
    controller_->menu_key_action(state_, menu_key(MenuKind::LockAfter));
    controller_->highlight_menu_item(state_, 5);
    controller_->save_lock_after(state_, LockAfter::FourHours);
    // The first two redraws come from opening the menu and from the highlight. save_lock_after
    // makes the other two: one with the menu closed and still no file, then one after the save, so
    // a slow disk can't hold the menu open.
    EXPECT_EQ(seen, (std::vector<std::string>{"open unsaved", "open unsaved", "closed unsaved",
                                              "closed saved"}));
    EXPECT_EQ(state_.menu_highlight, std::nullopt);
}

TEST_F(SettingChangesTest, AFailedSaveNamesTheSwitchUntilTheNextChange) {
    block_saves();
    ::testing::internal::CaptureStderr();
    controller_->toggle_setting(state_, SwitchSetting::ClearClipboard, false);
    // The first attempt failed and left the switch on, so the same request is a real change again
    // and must log again.
    controller_->toggle_setting(state_, SwitchSetting::ClearClipboard, false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(state_.failed_switch, SwitchSetting::ClearClipboard);
    EXPECT_TRUE(state_.clear_clipboard);
    // The effect was not called: a change that could not be saved must not be applied either.
    EXPECT_EQ(effects_->clear_clipboard, std::nullopt);
    const std::string line = "vorlamen: could not save the settings: ";
    // A search backwards from position 0 can match only at the start of the log.
    ASSERT_EQ(log.rfind(line, 0), 0u) << log;
    // Searching from 1 skips the first line. The second must begin right after the first line
    // break, with nothing between the two.
    EXPECT_EQ(log.find(line, 1), log.find('\n') + 1) << "one line per attempt: " << log;

    // Only the switch that failed shows the failure text; any other keeps its usual hint.
    EXPECT_EQ(switch_hint(state_.failed_switch, SwitchSetting::ClearClipboard, "hint"),
              (RowHint{RowHint::Kind::Failure, "Couldn't change it. Try again."}));
    EXPECT_EQ(switch_hint(state_.failed_switch, SwitchSetting::BreachCheck, "hint"),
              (RowHint{RowHint::Kind::Hint, "hint"}));

    // The next change of any switch clears it, and a new failure names the new switch.
    ::testing::internal::CaptureStderr();
    // Saves are still blocked, so the failure moves from the clipboard switch to this one.
    controller_->toggle_setting(state_, SwitchSetting::CrashReports, false);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(state_.failed_switch, SwitchSetting::CrashReports);
    unblock_saves();
    // A different switch succeeds here, and that is enough to clear the failure of the one before.
    controller_->toggle_setting(state_, SwitchSetting::UsageAnalytics, false);
    EXPECT_EQ(state_.failed_switch, std::nullopt);
    EXPECT_FALSE(state_.usage_analytics);
}

TEST_F(SettingChangesTest, AFailedMenuSaveKeepsTheValueAndShowsNoText) {
    block_saves();
    ::testing::internal::CaptureStderr();
    controller_->save_lock_after(state_, LockAfter::FiveMinutes);
    controller_->choose_password_every(state_, PasswordEvery::Month);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Both menus keep their defaults. failed_switch can name only switches, so a menu's failure
    // shows up in the log alone.
    EXPECT_EQ(state_.lock_after, LockAfter::OneHour);
    EXPECT_EQ(state_.password_every, PasswordEvery::TwoWeeks);
    EXPECT_EQ(state_.failed_switch, std::nullopt);
    // Neither the lock policy nor the quick unlock period is handed on when its save fails.
    EXPECT_EQ(effects_->calls, std::vector<std::string>{});
    EXPECT_NE(log.find("could not save the settings"), std::string::npos);
}

// The interval is whole days in seconds: 7 × 86400 = 604800, 14 × 86400 = 1209600 and 30 × 86400 =
// 2592000.
TEST_F(SettingChangesTest, PasswordEveryHandsItsIntervalToQuickUnlock) {
    const struct {
        PasswordEvery value;
        std::uint64_t seconds;
        const char* label;
    } rows[] = {
        {PasswordEvery::Week, 604800, "Every 7 days"},
        {PasswordEvery::TwoWeeks, 1209600, "Every 14 days"},
        {PasswordEvery::Month, 2592000, "Every 30 days"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        controller_->choose_password_every(state_, row.value);
        EXPECT_EQ(effects_->period, row.seconds);
        EXPECT_EQ(state_.password_every, row.value);
        EXPECT_EQ(saved().password_every, row.value);
        EXPECT_EQ(password_every_label(row.value), row.label);
    }
}

TEST_F(SettingChangesTest, SwitchesStoredElsewhereNeverWriteTheFile) {
    const struct {
        const char* name;
        SwitchSetting setting;
        // Names the answer in RecordingEffects that decides whether this row's change succeeds.
        bool RecordingEffects::*works;
        bool SettingsWindowState::*shown;
        const char* call;
    } rows[] = {
        {"quick unlock", SwitchSetting::QuickUnlock, &RecordingEffects::quick_unlock_works,
         &SettingsWindowState::quick_unlock, "quick unlock"},
        {"breach check", SwitchSetting::BreachCheck, &RecordingEffects::breach_works,
         &SettingsWindowState::breach_check, "breach check"},
        {"open at login", SwitchSetting::OpenAtLogin, &RecordingEffects::at_login_works,
         &SettingsWindowState::open_at_login, "open at login"},
    };
    // Writes a file first, so the comparison in the loop has real content to hold on to.
    controller_->toggle_setting(state_, SwitchSetting::BetaUpdates, true);
    const std::string before = file_bytes();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        effects_->calls.clear();
        const bool old = state_.*row.shown;
        // shared_ptr has no ->* operator, so the member pointer needs the raw pointer.
        effects_.get()->*row.works = false;
        ::testing::internal::CaptureStderr();
        controller_->toggle_setting(state_, row.setting, !old);
        // Nothing was written to the file, so the line about saving the settings must not appear;
        // the failure shows only at the switch.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(state_.failed_switch, row.setting);
        EXPECT_EQ(state_.*row.shown, old);

        effects_.get()->*row.works = true;
        controller_->toggle_setting(state_, row.setting, !old);
        EXPECT_EQ(state_.failed_switch, std::nullopt);
        EXPECT_EQ(state_.*row.shown, !old);
        // Two calls, the refused attempt and the one that worked.
        EXPECT_EQ(effects_->calls, (std::vector<std::string>{row.call, row.call}));
        EXPECT_EQ(file_bytes(), before);
    }
}

TEST_F(SettingChangesTest, LanguageChoices) {
    // A chosen language wins over the system: English stays "en" even when the system prefers
    // Portuguese. The system choice stores no language and works out the locale from that
    // preference.
    const struct {
        const char* name;
        LanguageChoice choice;
        bool prefers_portuguese;
        std::string locale;
        std::optional<std::string> saved;
    } rows[] = {
        {"Portuguese", LanguageChoice::Portuguese, false, "pt-BR", "pt-BR"},
        {"English", LanguageChoice::English, true, "en", "en"},
        {"system, Portuguese first", LanguageChoice::System, true, "pt-BR", std::nullopt},
        {"system, neither", LanguageChoice::System, false, "en", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        effects_->calls.clear();
        effects_->prefers_portuguese = row.prefers_portuguese;
        state_.open_menu = menu_key(MenuKind::Language);
        controller_->set_language(state_, row.choice);
        // The order matters: the locale must be in place before the menus are rebuilt with its
        // texts.
        EXPECT_EQ(effects_->calls, (std::vector<std::string>{"locale", "menus", "send locale"}));
        EXPECT_EQ(effects_->locale, row.locale);
        EXPECT_EQ(effects_->sent_locale, row.locale);
        // The file lives on from row to row, so the empty value in the system rows shows that the
        // "en" saved before them was taken out.
        EXPECT_EQ(saved().language, row.saved);
        EXPECT_EQ(state_.open_menu, std::nullopt);
    }
}

TEST_F(SettingChangesTest, AFailedLanguageSaveStillSwitchesAndSends) {
    block_saves();
    ::testing::internal::CaptureStderr();
    controller_->set_language(state_, LanguageChoice::Portuguese);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("could not save the settings"),
              std::string::npos);
    // Language is the exception among the file's settings: a failed save still switches the
    // running application and sends the locale, while failed_switch stays empty.
    EXPECT_EQ(effects_->locale, "pt-BR");
    EXPECT_EQ(effects_->sent_locale, "pt-BR");
    EXPECT_EQ(state_.failed_switch, std::nullopt);
}

TEST_F(SettingChangesTest, ABadFileIsRewrittenFromTheDefaultsPlusTheChange) {
    {
        std::ofstream out(file_, std::ios::binary);
        // The text ends after a comma with no closing brace, so it is not valid JSON. The stream's
        // block ends before the load, which closes the file and writes it out.
        out << R"({"clearClipboard": false, "lockAfter": "fourHours",)";
    }
    state_ = load_settings_window_state(*effects_, nullptr, file_);
    // The broken text says false and fourHours, yet the defaults are shown: nothing is picked out
    // of a file that can't be parsed.
    EXPECT_TRUE(state_.clear_clipboard);
    EXPECT_EQ(state_.lock_after, LockAfter::OneHour);
    controller_->toggle_setting(state_, SwitchSetting::BetaUpdates, true);
    // The rewritten file starts from no_usable_file() and adds the one change. The byte comparison
    // proves that no part of the broken text came through.
    Prefs expected = Prefs::no_usable_file();
    expected.beta_updates = true;
    EXPECT_EQ(file_bytes(), format_prefs(expected));
}

TEST_F(SettingChangesTest, OpeningReadsTheFileTheVaultAndTheAutostartEntry) {
    Prefs prefs;
    prefs.quick_unlock = true;
    prefs.clear_clipboard = false;
    prefs.lock_after = LockAfter::ThirtyMinutes;
    prefs.password_every = PasswordEvery::Month;
    prefs.beta_updates = true;
    ASSERT_TRUE(save_prefs(prefs, file_));
    effects_->breach = true;
    effects_->at_login = true;
    // The file says that quick unlock is on, but its record can't be read, so the window must show
    // it as off.
    effects_->record_reads = false;
    SettingsWindowState state = load_settings_window_state(*effects_, nullptr, file_);
    EXPECT_FALSE(state.quick_unlock) << "no quick-unlock record";
    EXPECT_FALSE(state.clear_clipboard);
    EXPECT_TRUE(state.beta_updates);
    EXPECT_EQ(state.lock_after, LockAfter::ThirtyMinutes);
    EXPECT_EQ(state.password_every, PasswordEvery::Month);
    EXPECT_TRUE(state.breach_check);
    EXPECT_TRUE(state.open_at_login);
    EXPECT_EQ(state.page, SettingsPage::General);
    EXPECT_EQ(state.settings_file, file_);

    effects_->record_reads = true;
    // The vault's answer is missing now, and the switch falls back to off, although it was on at
    // the opening before.
    effects_->breach = std::nullopt;
    state = load_settings_window_state(*effects_, nullptr, file_);
    EXPECT_TRUE(state.quick_unlock);
    EXPECT_FALSE(state.breach_check) << "locked";
}

TEST_F(SettingChangesTest, OneMenuIsOpenAtATime) {
    const OpenMenu language = menu_key(MenuKind::Language);
    const OpenMenu lock_after = menu_key(MenuKind::LockAfter);
    controller_->menu_key_action(state_, language);
    EXPECT_EQ(state_.open_menu, language);
    // Gives the first menu a highlight, so the check below can show that switching menus drops it.
    controller_->highlight_menu_item(state_, 1);
    controller_->menu_key_action(state_, lock_after);
    EXPECT_EQ(state_.open_menu, lock_after);
    EXPECT_EQ(state_.menu_highlight, std::nullopt) << "a new menu starts with no highlight";
    // The key of the menu that is already open closes it; the key of another one replaced the open
    // menu above.
    controller_->menu_key_action(state_, lock_after);
    EXPECT_EQ(state_.open_menu, std::nullopt);

    // Row menus are told apart by their payload.
    MenuId first{};
    MenuId second{};
    // The ids differ only in their last byte, so the whole id has to be compared. Otherwise the
    // second row's key would count as the same menu and close it.
    second[15] = 1;
    controller_->menu_key_action(state_, {MenuKind::DeviceRow, first});
    controller_->menu_key_action(state_, {MenuKind::DeviceRow, second});
    EXPECT_EQ(state_.open_menu, (OpenMenu{MenuKind::DeviceRow, second}));
    // Extension rows carry an index in place of an id, and it must count in the comparison too.
    EXPECT_NE((OpenMenu{MenuKind::ExtensionRow, std::size_t{0}}),
              (OpenMenu{MenuKind::ExtensionRow, std::size_t{1}}));
}

TEST_F(SettingChangesTest, TheHighlightRedrawsOnlyWhenItMoves) {
    controller_->menu_key_action(state_, menu_key(MenuKind::Language));
    const int redraws = redraws_;
    controller_->highlight_menu_item(state_, 2);
    // The same item again changes nothing, so the two calls give one redraw.
    controller_->highlight_menu_item(state_, 2);
    EXPECT_EQ(redraws_, redraws + 1);
    controller_->close_open_menu(state_);
    EXPECT_EQ(state_.open_menu, std::nullopt);
    EXPECT_EQ(state_.menu_highlight, std::nullopt);
}

// The least that an open space needs. The page test only checks that it is let go, so the answers
// are fixed and there is no widget behind body().
struct FakeSpace final : OpenSpace {
    std::string name() const override { return "Home"; }
    bool family() const override { return true; }
    std::uint8_t role() const override { return 0; }
    bool details_loaded() const override { return false; }
    std::size_t attention_count() const override { return 0; }
    std::vector<SpaceTab> tabs() const override { return {SpaceTab::People}; }
    QWidget* body() override { return nullptr; }
};

TEST_F(SettingChangesTest, SelectingAPageClosesTheSpacePageAndTheMenu) {
    state_.page = SettingsPage::Spaces;
    state_.open_space = std::make_unique<FakeSpace>();
    state_.open_menu = menu_key(MenuKind::SpaceName);
    // Item 0 is a real highlight and not the same as none, so the state must come back empty and
    // not zero.
    state_.menu_highlight = 0;
    state_.busy = true;
    controller_->select_page(state_, SettingsPage::Devices);
    EXPECT_EQ(state_.page, SettingsPage::Devices);
    EXPECT_EQ(state_.open_space, nullptr);
    EXPECT_EQ(state_.open_menu, std::nullopt);
    EXPECT_EQ(state_.menu_highlight, std::nullopt);
    // Changing the page resets only what belongs to the view. Clearing busy here would make an
    // unfinished operation look done.
    EXPECT_TRUE(state_.busy) << "an operation runs on";
}

TEST(SettingLabels, LockAfterLabels) {
    // These tests run without the fixture, so they set the locale for themselves.
    i18n::set_current_locale("en");
    const struct {
        LockAfter value;
        const char* label;
        // Empty means that there is no timeout, which is how Never reaches the lock policy.
        std::optional<seconds> timeout;
    } rows[] = {
        {LockAfter::OneMinute, "1 minute", seconds(60)},
        {LockAfter::FiveMinutes, "5 minutes", seconds(300)},
        {LockAfter::TenMinutes, "10 minutes", seconds(600)},
        {LockAfter::ThirtyMinutes, "30 minutes", seconds(1800)},
        {LockAfter::OneHour, "1 hour", seconds(3600)},
        {LockAfter::FourHours, "4 hours", seconds(14400)},
        {LockAfter::Never, "Never", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(lock_after_label(row.value), row.label);
        EXPECT_EQ(lock_after_timeout(row.value), row.timeout);
    }
    // The text names 90 seconds itself, so it has to change together with the clipboard's clearing
    // delay.
    EXPECT_EQ(clear_clipboard_hint(), "Passwords and codes leave the clipboard after 90 seconds.");
}

// A text that begins with "pt" counts as Portuguese, so "pt-PT" gets the Brazilian label too,
// while "p" is too short and falls to English. No stored language means the system default, which
// an empty text does not.
TEST(SettingLabels, SavedLanguageLabels) {
    i18n::set_current_locale("en");
    const struct {
        const char* name;
        std::optional<std::string> language;
        const char* label;
    } rows[] = {
        {"null", std::nullopt, "System default"},
        {"pt", "pt", "Português (Brasil)"},
        {"pt-BR", "pt-BR", "Português (Brasil)"},
        {"pt-PT", "pt-PT", "Português (Brasil)"},
        {"a single p", "p", "English"},
        {"empty", "", "English"},
        {"en", "en", "English"},
        {"another language", "de", "English"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(saved_language_label(row.language), row.label);
    }
}

}  // namespace
}  // namespace vorlamen::settings
