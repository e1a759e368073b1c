/*
 * Builds the settings page with the app version, two update switches and a status row whose button
 * follows the update phase. The constructor creates the cards and rows with empty texts, then
 * refresh() fills in the texts, the switch values and the button, and can be run again on the same
 * widgets. What refresh() shows comes from the window's state and the current phase reading.
 * Clicks look up their request in the app globals at that moment, so an action that is not set
 * makes the click do nothing.
 */
#include "settings/window/about_page.h"

#include <QHBoxLayout>

#include <utility>

#include "base/globals/app_version.h"
#include "base/i18n/translate.h"
#include "base/update_phase.h"
#include "design/buttons.h"
#include "design/elements/small_elements.h"
#include "design/kit/button.h"
#include "design/palette.h"
#include "design/tracked_text.h"
#include "settings/window/controls.h"
#include "settings/window/settings_window.h"
#include "shared/requests/app_requests.h"

namespace vorlamen::settings {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The status row's hint for a phase; none in Idle.
RowHint phase_hint(const UpdatePhaseReading& reading) {
    // A reading without a version puts an empty text into the two messages that name one.
    const std::string version = reading.version.value_or("");
    switch (reading.phase) {
        case UpdatePhase::Idle:
            return {};
        case UpdatePhase::Checking:
            return {RowHint::Kind::Hint, i18n::translate("settings.updateChecking")};
        case UpdatePhase::Installing:
            return {RowHint::Kind::Hint,
                    i18n::translate("settings.updateInstalling", {{"version", version}})};
        case UpdatePhase::UpToDate:
            return {RowHint::Kind::Hint, i18n::translate("settings.updateUpToDate")};
        case UpdatePhase::Ready:
            return {RowHint::Kind::Hint,
                    i18n::translate("settingsWindow.updateReady", {{"version", version}})};
        case UpdatePhase::Failed:
            return {RowHint::Kind::Hint, i18n::translate("settings.updateFailed")};
        case UpdatePhase::Unsupported:
            return {RowHint::Kind::Hint, i18n::translate("settings.updateUnsupported")};
    }
    // Reached when no case above matches; the row then shows no hint, as in Idle.
    return {};
}

// "Check now" starts a check exactly in these phases.
bool check_allowed(UpdatePhase phase) {
    // Ready need not be listed: refresh() asks this only for the check button, and in Ready the
    // restart button stands in its place.
    return phase == UpdatePhase::Idle || phase == UpdatePhase::UpToDate ||
           phase == UpdatePhase::Failed;
}

class AboutPage final : public PageView {
  public:
    explicit AboutPage(SettingsWindow& window) : PageView(SettingsPage::About), window_(window) {
        const auto& globals = window.context().globals();
        // The length is passed along with the data, so the version text needs no terminating null.
        auto* version = new design::TextLabel(
            QString::fromUtf8(app_version.data(), static_cast<qsizetype>(app_version.size())),
            {.family = QStringLiteral("JetBrains Mono"),
             .size_px = 14,
             .weight = 400,
             .line_height = 20,
             .color = design::palette::palette(globals).subtle_foreground});
        version->setObjectName(QStringLiteral("version"));
        // The label's full width becomes its minimum, which OptionRow respects when it places its
        // control, unless the row itself is narrower.
        version->setMinimumWidth(version->sizeHint().width());
        version_row_ = option_row(globals, {}, {}, version);
        // This title is fixed rather than translated, so refresh() leaves the card alone.
        product_ = settings_card(globals, QStringLiteral("Vorlamen"), nullptr, {version_row_});
        automatic_ = settings_switch(window, QStringLiteral("automatic-updates"),
                                     SwitchSetting::AutomaticUpdates);
        automatic_row_ = option_row(globals, {}, {}, automatic_);
        beta_ = settings_switch(window, QStringLiteral("beta-updates"), SwitchSetting::BetaUpdates);
        beta_row_ = option_row(globals, {}, {}, beta_);
        // An OptionRow keeps one control for life. This holder is that control, so the button
        // inside it can be swapped without touching the row.
        status_control_ = new QWidget;
        auto* holder = new QHBoxLayout(status_control_);
        holder->setContentsMargins(0, 0, 0, 0);
        status_row_ = option_row(globals, {}, {}, status_control_);
        updates_ = settings_card(globals, {}, nullptr, {automatic_row_, beta_row_, status_row_});
        set_cards({product_, updates_});
        // Must come last: refresh() uses the rows, cards and switches made above without testing
        // them for null. It also creates the first button.
        refresh();
    }

    void refresh() override {
        const SettingsWindowState& state = window_.state();
        version_row_->set_title(text(i18n::translate("settingsWindow.version")));
        updates_->set_title(text(i18n::translate("settingsWindow.updates")));
        const QString automatic = text(i18n::translate("settings.automaticUpdates"));
        automatic_row_->set_title(automatic);
        automatic_row_->set_hint(
            switch_hint(state.failed_switch, SwitchSetting::AutomaticUpdates,
                        i18n::translate("settingsWindow.automaticUpdatesHint")));
        automatic_->set(automatic, state.automatic_updates, true);
        const QString beta = text(i18n::translate("settingsWindow.betaUpdates"));
        beta_row_->set_title(beta);
        beta_row_->set_hint(switch_hint(state.failed_switch, SwitchSetting::BetaUpdates,
                                        i18n::translate("settingsWindow.betaUpdatesHint")));
        beta_->set(beta, state.beta_updates, true);

        // Read once, so that the hint, the kind of button and its enabled state agree with each
        // other within one refresh.
        const UpdatePhaseReading reading = current_update_phase(window_.context().globals());
        status_row_->set_title(text(i18n::translate("settingsWindow.updates")));
        status_row_->set_hint(phase_hint(reading));
        const bool ready = reading.phase == UpdatePhase::Ready;
        const QString restart_label = text(i18n::translate("settings.restartToUpdate"));
        const QString check_label = text(i18n::translate("settings.checkForUpdates"));
        const QString label = ready ? restart_label : check_label;
        // The button is kept while its kind and label stay the same. From Idle to Checking it is
        // only disabled; from Installing to Ready it is replaced, as it is when a new translation
        // changes the label.
        if (button_ == nullptr || ready != showing_restart_ || label != button_label_) {
            if (button_ != nullptr) {
                // The old button may be the sender of the click that led here: it goes later.
                button_->hide();
                // Until it is deleted the old button is still a child of the holder. Without its
                // name, a lookup by object name finds only the new one.
                button_->setObjectName(QString());
                button_->deleteLater();
            }
            auto& context = window_.context();
            if (ready) {
                auto* restart =
                    accent_button(context.globals(), QStringLiteral("restart-to-update"), label);
                // The button is also the context object, so the connection ends with it. The app
                // context is held by reference and must outlive the button.
                QObject::connect(restart, &QAbstractButton::clicked, restart,
                                 [&context] { restart_if_ready(context); });
                button_ = restart;
            } else {
                // Created enabled for now; the phase decides its real state at the end of
                // refresh().
                button_ = check_now_button(window_, true);
            }
            status_control_->layout()->addWidget(button_);
            button_->show();
            showing_restart_ = ready;
            button_label_ = label;
        }
        // Only the check button depends on the phase here. The restart button stays enabled, and
        // restart_if_ready() tests the phase again on the click.
        if (!ready) {
            button_->setEnabled(check_allowed(reading.phase));
        }
    }

  private:
    SettingsWindow& window_;
    SettingsCard* product_;
    OptionRow* version_row_;
    SettingsCard* updates_;
    SettingsSwitch* automatic_;
    OptionRow* automatic_row_;
    SettingsSwitch* beta_;
    OptionRow* beta_row_;
    QWidget* status_control_;
    OptionRow* status_row_;
    // Null until the first refresh(). The two fields below describe this button and must change
    // together with it, since refresh() compares against them.
    QWidget* button_ = nullptr;
    bool showing_restart_ = false;
    QString button_label_;
};

}  // namespace

QWidget* check_now_button(SettingsWindow& window, bool enabled) {
    auto& context = window.context();
    design::kit::Button* button =
        design::compact_button(context, QStringLiteral("check-for-updates"),
                               text(i18n::translate("settings.checkForUpdates")));
    button->setEnabled(enabled);
    QObject::connect(button, &QAbstractButton::clicked, button, [&context] {
        // An empty check_for_updates makes the click do nothing.
        if (const auto& check = requests::app_requests(context.globals()).check_for_updates) {
            check(context);
        }
    });
    return button;
}

void restart_if_ready(framework::AppContext& context) {
    // The phase may have moved on between showing the button and the click, so it is read afresh.
    if (current_update_phase(context.globals()).phase != UpdatePhase::Ready) {
        return;
    }
    if (const auto& restart = requests::app_requests(context.globals()).restart_into_update) {
        restart(context, false);
    }
}

PageView* about_page(SettingsWindow& window) {
    return new AboutPage(window);
}

}  // namespace vorlamen::settings
