/*
 * Builds the settings row that shows the global shortcut and lets the user record, cancel or reset
 * it. The row reads the recorder and the stored shortcut afresh in each `refresh()`, sets its text
 * lines, and rebuilds the box only if its content differs from what was last shown. What it tracks
 * itself is which modifiers are held: presses come from the key dispatcher, releases from an event
 * filter on the application, and each change leads back to `refresh()`. The buttons in the box act
 * on the window's recorder.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/hot_key/shortcut_texts.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/elements/small_elements.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/shortcut_box.h"
#include "design/tracked_text.h"
#include "platform/executable_path.h"
#include "settings/pages/pages.h"
#include "settings/pages/row_texts.h"
#include "settings/window/controls.h"
#include "settings/window/settings_window.h"
#include "shared/shortcut/recorder.h"
#include "shared/shortcut/shortcuts.h"

namespace vorlamen::settings {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The modifiers currently down, as far as this row has seen. Left and right keys share one flag,
// since Qt reports both with the same key code or they are mapped together below.
struct Held {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    bool operator==(const Held&) const = default;
};

// Gives press and release handling one common mapping from key to flag. The pointer leads into the
// caller's `held`, and null means the key is not a modifier. AltGr counts as Alt.
bool* held_flag(Held& held, int key) {
    switch (key) {
        case Qt::Key_Control:
            return &held.control;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return &held.alt;
        case Qt::Key_Shift:
            return &held.shift;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return &held.super;
        default:
            return nullptr;
    }
}

// Repacks the shell's current shortcut into the type the onboarding text helpers work with. An
// empty result means there is no current shortcut, which differs from one without a combination.
std::optional<onboarding::StoredShortcut> stored(const framework::AppGlobals& globals) {
    const auto current = shell::shortcut::current_shortcut(globals);
    if (!current) {
        return std::nullopt;
    }
    return onboarding::StoredShortcut{current->combination, current->registered,
                                      current->supported};
}

// What the box shows; it is built again only when this changes.
struct BoxContent {
    bool recording = false;
    std::vector<std::string> caps;
    bool reset = false;
    bool change_enabled = true;
    // Part of the comparison because the box's texts are translated when it is built; without it,
    // a change of language would leave the old texts standing.
    std::string locale;
    bool operator==(const BoxContent&) const = default;
};

class ShortcutRow final : public RowView {
  public:
    // Leaves the labels empty and the box slot unfilled; the first `refresh()` supplies both.
    explicit ShortcutRow(SettingsWindow& window) : window_(window) {
        setObjectName(QStringLiteral("shortcut-row"));
        const auto& globals = window.context().globals();
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(12);
        auto* upper = new QVBoxLayout;
        upper->setSpacing(2);
        label_ =
            new design::TextLabel({}, {.family = QStringLiteral("Rubik"),
                                       .size_px = 14,
                                       .weight = 500,
                                       .line_height = 20,
                                       .color = design::kit::kit_color(globals, "foreground")});
        upper->addWidget(label_);
        first_ = new design::TextLabel({}, hint_style(globals));
        first_->setObjectName(QStringLiteral("shortcut-first-line"));
        upper->addWidget(first_);
        column->addLayout(upper);
        box_slot_ = new QVBoxLayout;
        box_slot_->setSpacing(8);
        column->addLayout(box_slot_);
        second_ = new design::TextLabel({}, hint_style(globals));
        second_->setObjectName(QStringLiteral("shortcut-second-line"));
        column->addWidget(second_);

        // A recording takes every press before any widget sees it: presses come from the key
        // dispatcher's observers, releases through the application's filter.
        presses_ = window.context().keys().add_keystroke_observer([this](const QKeyEvent& key) {
            // Key repeat of a held modifier finds its flag already set, so it causes no further
            // refresh.
            if (bool* flag = held_flag(held_, key.key()); flag != nullptr && !*flag) {
                *flag = true;
                refresh();
            }
        });
        qApp->installEventFilter(this);
    }

    // Takes the filter off before the members are destroyed, as `eventFilter` uses `held_` and
    // `refresh()` uses the labels.
    ~ShortcutRow() override { qApp->removeEventFilter(this); }

    // Can be called at any time and as often as needed, since everything shown is worked out again
    // from the current state.
    void refresh() override {
        const auto& globals = window_.context().globals();
        const shell::shortcut::Recorder* recorder = window_.recorder();
        const bool recording = recorder != nullptr && recorder->recording();
        const std::optional<onboarding::StoredShortcut> shortcut = stored(globals);
        const bool unavailable = shortcut && !shortcut->supported;
        // The shortcut is set and supported here but could not be registered. The state is left
        // out while recording, when the old combination is about to be replaced.
        const bool taken = shortcut && shortcut->supported && shortcut->combination && !recording &&
                           !shortcut->registered;
        std::optional<std::string> alert;
        // A failed attempt to save takes precedence over the notice that the stored shortcut is
        // taken, so one alert at most is shown.
        if (recorder != nullptr &&
            recorder->status() != shell::shortcut::SetShortcutOutcome::Saved) {
            alert = onboarding::shortcut_error_text(recorder->status() ==
                                                    shell::shortcut::SetShortcutOutcome::NotSaved);
        } else if (taken) {
            alert = i18n::translate("settings.shortcutTaken");
        }
        // Where shortcuts are unsupported, the hint gives the command the user can bind in the
        // desktop's own keyboard settings.
        const std::string hint =
            unavailable ? i18n::translate(
                              "settingsWindow.shortcutWayland",
                              {{"command", shortcut_toggle_command(platform::executable_path())}})
                        : i18n::translate("settingsWindow.shortcutHint");

        label_->set_text(text(i18n::translate("settings.shortcut")));
        const auto& palette = design::palette::palette(globals);
        // The alert has two places. Outside a recording it replaces the hint in the first line;
        // during one the first line keeps the hint and the alert takes over the second line, which
        // is otherwise hidden.
        if (!recording && alert) {
            first_->set_text(text(*alert));
            first_->set_color(palette.error);
        } else {
            first_->set_text(text(hint));
            first_->set_color(hint_style(globals).color);
        }
        second_->setVisible(recording);
        if (recording) {
            second_->set_text(text(alert.value_or(onboarding::shortcut_recording_hint())));
            second_->set_color(alert ? palette.error : hint_style(globals).color);
        }

        BoxContent content;
        content.recording = recording;
        // While recording, the caps follow the keys being held, and `reset` and `change_enabled`
        // keep their defaults because the box then offers only Cancel.
        if (recording) {
            content.caps =
                onboarding::held_modifier_names(held_.control, held_.alt, held_.shift, held_.super);
        } else {
            for (const onboarding::KeyCap& cap : onboarding::shortcut_label(shortcut)) {
                content.caps.push_back(cap.text);
            }
            content.reset = onboarding::offers_shortcut_reset(shortcut);
            // Also false when there is no current shortcut at all, so Change is disabled in that
            // case too.
            content.change_enabled = shortcut && shortcut->supported;
        }
        content.locale = i18n::current_locale();
        // `shown_` is empty at first, so the first call builds the box. Later calls with equal
        // content keep the existing buttons, which would otherwise lose focus or a press in
        // progress.
        if (shown_ != content) {
            build_box(content);
            shown_ = std::move(content);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // An application filter can see the same release more than once as Qt passes it along.
            // The flag is cleared the first time, so repeats do nothing.
            if (bool* flag = held_flag(held_, key->key()); flag != nullptr && *flag) {
                *flag = false;
                refresh();
            }
        }
        // The release is only noted, not consumed here; whether it goes on to its target is left
        // to the base class.
        return RowView::eventFilter(watched, event);
    }

  private:
    void build_box(const BoxContent& content) {
        const auto& globals = window_.context().globals();
        // `takeAt` only detaches the item from the layout, so the widget and the item that wrapped
        // it each have to be deleted.
        while (QLayoutItem* item = box_slot_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        design::ShortcutBox box;
        box.id =
            content.recording ? QStringLiteral("shortcut-recording") : QStringLiteral("shortcut");
        box.prompt =
            text(content.recording ? i18n::translate("settingsWindow.shortcutRecordingLabel")
                                   : i18n::translate("settingsWindow.shortcutLabel"));
        for (const std::string& cap : content.caps) {
            box.parts.push_back(design::KeyPart{text(cap), false});
        }
        shell::shortcut::Recorder* recorder = window_.recorder();
        if (content.recording) {
            box.recording_hint = text(i18n::translate("settingsWindow.shortcutMissingKey"));
            // Has the same id as the Change button below. The two are built in opposite branches,
            // so one box holds only one of them.
            auto* cancel =
                design::compact_button(window_.context(), QStringLiteral("change-shortcut"),
                                       text(i18n::translate("common.cancel")));
            QObject::connect(cancel, &QAbstractButton::clicked, cancel,
                             [recorder] { recorder->cancel_recording(); });
            box.trailing.push_back(cancel);
        } else {
            if (content.reset) {
                auto* reset =
                    design::compact_button(window_.context(), QStringLiteral("reset-shortcut"),
                                           text(i18n::translate("settings.shortcutReset")));
                QObject::connect(reset, &QAbstractButton::clicked, reset,
                                 [recorder] { recorder->reset_shortcut(); });
                box.trailing.push_back(reset);
            }
            auto* change =
                design::compact_button(window_.context(), QStringLiteral("change-shortcut"),
                                       text(i18n::translate("settingsWindow.change")));
            change->setEnabled(content.change_enabled);
            QObject::connect(change, &QAbstractButton::clicked, change, [this, recorder] {
                // Cleared before the recording starts, so that the first caps shown do not include
                // a modifier noted earlier.
                held_ = {};
                recorder->start_recording();
            });
            box.trailing.push_back(change);
        }
        auto* view = new design::ShortcutBoxView(globals, std::move(box));
        box_slot_->addWidget(view);
        // The row may already be on screen when the box is replaced, and an explicit call shows
        // the new view at once.
        view->show();
    }

    SettingsWindow& window_;
    design::TextLabel* label_;
    design::TextLabel* first_;
    QVBoxLayout* box_slot_;
    design::TextLabel* second_;
    Held held_;
    // The content the present box was built from; empty until the first build.
    std::optional<BoxContent> shown_;
    // The observer captures `this`, so the subscription is held as a member and does not outlast
    // the row.
    framework::Subscription presses_;
};

}  // namespace

// The row comes back without a parent and still blank. The caller has to take it over and call
// `refresh()` before it shows anything.
RowView* shortcut_row(SettingsWindow& window) {
    return new ShortcutRow(window);
}

}  // namespace vorlamen::settings
