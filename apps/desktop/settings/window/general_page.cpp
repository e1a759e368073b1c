/*
 * Builds the General page's cards once and fills in their texts and values at each refresh. The
 * constructor makes every control, wraps it in a row and the rows in cards, all without titles,
 * then calls refresh, which translates the texts and copies the switch values from the window's
 * state. Changes do not pass through the page's own fields: a language choice calls the window,
 * and the next refresh shows the result. The keyboard card depends on a slot registered in the
 * globals.
 */
#include "settings/window/general_page.h"

#include <memory>
#include <utility>

#include "base/i18n/translate.h"
#include "settings/window/controls.h"
#include "settings/window/page_body.h"
#include "settings/window/settings_window.h"

namespace vorlamen::settings {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

class GeneralPage final : public PageView {
  public:
    // Each step needs the one before it: a row takes its finished control and a card its finished
    // rows. The titles are left empty because refresh sets them all.
    explicit GeneralPage(SettingsWindow& window)
        : PageView(SettingsPage::General), window_(window) {
        const auto& globals = window.context().globals();
        language_ =
            settings_menu_button(window, QStringLiteral("language"),
                                 QStringLiteral("language-menu"), menu_key(MenuKind::Language));
        language_row_ = option_row(globals, {}, {}, language_);
        open_at_login_ =
            settings_switch(window, QStringLiteral("open-at-login"), SwitchSetting::OpenAtLogin);
        open_at_login_row_ = option_row(globals, {}, {}, open_at_login_);
        app_ = settings_card(globals, {}, nullptr, {language_row_, open_at_login_row_});
        usage_ = settings_switch(window, QStringLiteral("usage-analytics"),
                                 SwitchSetting::UsageAnalytics);
        usage_row_ = option_row(globals, {}, {}, usage_);
        crash_ =
            settings_switch(window, QStringLiteral("crash-reports"), SwitchSetting::CrashReports);
        crash_row_ = option_row(globals, {}, {}, crash_);
        privacy_ = settings_card(globals, {}, nullptr, {usage_row_, crash_row_});
        const auto* filled = globals.find<SettingsPageSlots>();
        // Both the slots and their function must be there. Otherwise the two keyboard members stay
        // null and the page has two cards instead of three, with privacy last in either case.
        if (filled != nullptr && filled->keyboard_row != nullptr) {
            keyboard_row_ = filled->keyboard_row(window);
            keyboard_ = settings_card(globals, {}, nullptr, {keyboard_row_});
            set_cards({app_, keyboard_, privacy_});
        } else {
            set_cards({app_, privacy_});
        }
        // Comes last because refresh uses the members without testing them, apart from the
        // keyboard card.
        refresh();
    }

    // Every text is translated again here, so a refresh after a change of language is enough to
    // relabel the page.
    void refresh() override {
        const SettingsWindowState& state = window_.state();
        app_->set_title(text(i18n::translate("settingsWindow.app")));
        language_row_->set_title(text(i18n::translate("settings.language")));
        std::vector<MenuChoice> choices;
        for (const LanguageChoice choice : language_choices) {
            // `choice` is captured by value, since the loop variable is gone when the user picks
            // an entry. `this` is captured too, so the page must still exist when the entry runs.
            choices.push_back({language_choice_label(choice), std::nullopt,
                               std::make_shared<std::function<void()>>(
                                   [this, choice] { window_.set_language(choice); }),
                               false});
        }
        language_->set(text(saved_language_label(load_prefs(state.settings_file).language)),
                       std::move(choices));

        // The same text titles the row and is handed to the switch, so the two cannot drift apart.
        const QString at_login = text(i18n::translate("settings.openAtLogin"));
        open_at_login_row_->set_title(at_login);
        // The three switches share one failed_switch, so each row must pass the setting its own
        // switch was made with; a mismatch would put the hint for a failure on the wrong row.
        open_at_login_row_->set_hint(
            switch_hint(state.failed_switch, SwitchSetting::OpenAtLogin,
                        i18n::translate("settingsWindow.openAtLoginHint")));
        open_at_login_->set(at_login, state.open_at_login, true);

        // Testing the card covers the row as well, since the constructor sets both or neither.
        if (keyboard_ != nullptr) {
            keyboard_->set_title(text(i18n::translate("settingsWindow.keyboard")));
            keyboard_row_->refresh();
        }
        privacy_->set_title(text(i18n::translate("settingsWindow.privacy")));
        const QString usage = text(i18n::translate("settingsWindow.usageAnalytics"));
        usage_row_->set_title(usage);
        usage_row_->set_hint(switch_hint(state.failed_switch, SwitchSetting::UsageAnalytics,
                                         i18n::translate("settingsWindow.usageAnalyticsHint")));
        usage_->set(usage, state.usage_analytics, true);
        const QString crash = text(i18n::translate("settingsWindow.crashReports"));
        crash_row_->set_title(crash);
        crash_row_->set_hint(switch_hint(state.failed_switch, SwitchSetting::CrashReports,
                                         i18n::translate("settingsWindow.crashReportsHint")));
        crash_->set(crash, state.crash_reports, true);
    }

  private:
    SettingsWindow& window_;
    SettingsCard* app_;
    SettingsMenuButton* language_;
    OptionRow* language_row_;
    SettingsSwitch* open_at_login_;
    OptionRow* open_at_login_row_;
    // Null by default, unlike the other pointers, which the constructor always sets.
    SettingsCard* keyboard_ = nullptr;
    RowView* keyboard_row_ = nullptr;
    SettingsCard* privacy_;
    SettingsSwitch* usage_;
    OptionRow* usage_row_;
    SettingsSwitch* crash_;
    OptionRow* crash_row_;
};

}  // namespace

// Nothing here gives the page a parent or frees it, so that falls to the caller.
PageView* general_page(SettingsWindow& window) {
    return new GeneralPage(window);
}

}  // namespace vorlamen::settings
