/*
 * Shows the paired browser extensions with an install row below them, and a second card with the
 * switch for submitting after a fill. Everything shown passes through refresh(): it builds the
 * extension card again when the list or the language differs from the last build, then writes the
 * texts into the existing widgets. Rows know their extension by its index in the window's state,
 * so the rows and that list must stay in step. A removal leaves through the row's menu and, when
 * it fails, comes back as `failed_removal` in the state, which the next refresh turns into an
 * error line.
 */
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/i18n/translate.h"
#include "base/store_page/store_page.h"
#include "design/buttons.h"
#include "design/elements/small_elements.h"
#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "platform/log.h"
#include "settings/elements/dates.h"
#include "settings/elements/person_rows.h"
#include "settings/pages/pages.h"
#include "settings/pages/row_controls.h"
#include "settings/window/controls.h"
#include "settings/window/settings_window.h"

namespace vorlamen::settings {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Points at string literals, so copies are cheap and own nothing. Width and height are the drawn
// size of the icon inside its 40 px tile.
struct BrowserLook {
    const char* name;
    std::string_view icon;
    int width;
    int height;
};

BrowserLook browser_look(ExtensionBrowser browser) {
    switch (browser) {
        case ExtensionBrowser::Brave:
            return {"Brave", "browsers/brave.png", 32, 32};
        case ExtensionBrowser::Edge:
            return {"Microsoft Edge", "browsers/edge.png", 32, 32};
        case ExtensionBrowser::Arc:
            return {"Arc", "browsers/arc.svg", 32, 27};
        // Leaves the switch for the return below it, so a browser without a look of its own is
        // shown as Chrome.
        case ExtensionBrowser::Other:
            break;
    }
    return {"Google Chrome", "browsers/chrome.png", 32, 32};
}

QWidget* browser_icon(const BrowserLook& look) {
    auto* tile = new QWidget;
    tile->setFixedSize(40, 40);
    auto* icon = new design::IconView(look.icon, look.width, QColor(),
                                      design::IconView::Look::OwnColors, tile);
    // Centres the icon with whole-number division: the 32 by 27 icon lands at x = 4 and y = 6, the
    // half pixel of 6.5 being dropped.
    icon->setGeometry((40 - look.width) / 2, (40 - look.height) / 2, look.width, look.height);
    return tile;
}

// The constructor makes what stays the same for the row's life, the icon, the name and the ids
// built from the index; set() fills in what can change. The index is never updated, which holds
// because the page makes new rows when the list changes.
class ExtensionRowView final : public QWidget {
  public:
    ExtensionRowView(SettingsWindow& window, const ExtensionRow& row, std::size_t index)
        : window_(window), index_(index) {
        const auto& globals = window.context().globals();
        setObjectName(QStringLiteral("extension:%1").arg(index));
        const BrowserLook look = browser_look(row.browser);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(12);
        layout->addWidget(browser_icon(look));
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        name_ = person_rows::caption_text(globals, QString::fromUtf8(look.name));
        name_->setObjectName(QStringLiteral("extension-name"));
        column->addWidget(name_);
        date_ = new person_rows::OneLine(hint_style(globals), {});
        date_->setObjectName(QStringLiteral("extension-date"));
        column->addWidget(date_);
        layout->addLayout(column, 1);
        more_ = new RowMoreButton(window, QStringLiteral("extension-more:%1").arg(index),
                                  OpenMenu{MenuKind::ExtensionRow, index});
        layout->addWidget(more_, 0, Qt::AlignVCenter);
    }

    void set(const ExtensionRow& row, Instant now) {
        const auto& globals = window_.context().globals();
        // Matched by pairing id and not by index, so the message stays with its extension when
        // rows above it go away.
        const bool failed = window_.state().failed_removal == row.pairing_id;
        if (failed) {
            date_->set_text(text(i18n::translate("settingsWindow.removeExtensionFailed")));
            date_->set_color(design::palette::palette(globals).error);
        } else {
            const Instant paired{row.paired_at.seconds, row.paired_at.nanos};
            date_->set_text(text(i18n::translate("settingsWindow.connectedOn",
                                                 {{"date", format_date(paired, now)}})));
            // Set back on each pass, since an earlier failure may have left the line in the error
            // colour.
            date_->set_color(hint_style(globals).color);
        }
        SettingsWindow* window = &window_;
        // Captures the window and a copy of the index, not the row, so the callback does not
        // depend on this widget still existing when it runs. The window must outlive it.
        auto remove = std::make_shared<std::function<void()>>(
            [window, index = index_] { remove_extension(*window, index); });
        // Handed over again at each refresh, so the menu's label follows the language.
        more_->set(QStringLiteral("extension-menu"),
                   {MenuChoice{i18n::translate("settingsWindow.removeExtension"),
                               std::string("icons/trash.svg"), std::move(remove), true}},
                   36);
    }

  private:
    SettingsWindow& window_;
    std::size_t index_;
    person_rows::OneLine* name_;
    person_rows::OneLine* date_;
    RowMoreButton* more_;
};

class AutofillPage final : public PageView {
  public:
    explicit AutofillPage(SettingsWindow& window)
        : PageView(SettingsPage::AutoFill), window_(window) {
        const auto& globals = window.context().globals();
        extensions_ = settings_card(globals, {}, nullptr, {});
        submit_ = settings_switch(window, QStringLiteral("submit-after-fill"),
                                  SwitchSetting::SubmitAfterFill);
        submit_row_ = option_row(globals, {}, {}, submit_);
        in_extension_ = settings_card(globals, {}, nullptr, {submit_row_});
        set_cards({extensions_, in_extension_});
        // Must come last: it writes into the cards, the switch and the option row made above. The
        // call reaches this class's own refresh() although it is virtual, because the object is
        // already an AutofillPage here.
        refresh();
    }

    void refresh() override {
        const SettingsWindowState& state = window_.state();
        extensions_->set_title(text(i18n::translate("settingsWindow.extensionsHere")));
        // Built again for other rows, and for another language (the button's label).
        if (install_ == nullptr || state.extensions != shown_ ||
            built_locale_ != i18n::current_locale()) {
            build();
        }
        const Instant now = pages_now(window_.context().globals());
        // Indexing is in range because build() makes one row for each extension in order, and a
        // list that differs from the built one has just been built again.
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            rows_[i]->set(state.extensions[i], now);
        }
        install_label_->set_text(text(i18n::translate("settingsWindow.browserExtension")));
        install_hint_->set_text(text(i18n::translate("settingsWindow.browserExtensionHint")));

        in_extension_->set_title(text(i18n::translate("settingsWindow.inExtension")));
        const QString submit = text(i18n::translate("settingsWindow.submitAfterFill"));
        submit_row_->set_title(submit);
        submit_row_->set_hint(
            switch_hint(state.failed_switch, SwitchSetting::SubmitAfterFill,
                        i18n::translate("settingsWindow.submitAfterFillHint", {{"key", "Alt"}})));
        submit_->set(submit, state.submit_after_fill, true);
    }

  private:
    // Called only from refresh(), which then fills in the lines left empty here.
    void build() {
        const auto& globals = window_.context().globals();
        // These are borrowed pointers: clearing the list deletes no widget, it only stops
        // refresh() from reaching the old rows.
        rows_.clear();
        std::vector<QWidget*> widgets;
        for (std::size_t i = 0; i < window_.state().extensions.size(); ++i) {
            rows_.push_back(new ExtensionRowView(window_, window_.state().extensions[i], i));
            widgets.push_back(rows_.back());
        }
        install_ = new QWidget;
        install_->setObjectName(QStringLiteral("install-row"));
        auto* layout = new QHBoxLayout(install_);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(12);
        layout->addWidget(platform_icon_tile(globals, "icons/puzzle.svg"));
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        install_label_ = person_rows::caption_text(globals, {});
        column->addWidget(install_label_);
        install_hint_ = new person_rows::OneLine(hint_style(globals), {});
        column->addWidget(install_hint_);
        layout->addLayout(column, 1);
        auto* button =
            design::compact_button(window_.context(), QStringLiteral("install-extension"),
                                   text(i18n::translate("settingsWindow.installExtension")));
        // The button is also the context object, so the connection ends with it. A failed opening
        // goes to the log alone and changes nothing on the page.
        QObject::connect(button, &QAbstractButton::clicked, button, [] {
            if (auto opened = shell::store_page::open_extension_store_page(); !opened) {
                platform::log_failure("could not open the Chrome Web Store", opened.error());
            }
        });
        layout->addWidget(button, 0, Qt::AlignVCenter);
        // Added after the extensions, so the install row stays at the bottom, and is the only row
        // when none is paired.
        widgets.push_back(install_);
        extensions_->set_rows(widgets);
        // Records what the rows now show. Without these two lines the next refresh would see a
        // difference again and rebuild each time.
        shown_ = window_.state().extensions;
        built_locale_ = i18n::current_locale();
    }

    SettingsWindow& window_;
    SettingsCard* extensions_;
    // A copy of the list, not a reference: a removal erases from the state's list in place, and
    // the change would otherwise go unnoticed.
    std::vector<ExtensionRow> shown_;
    std::string built_locale_;
    std::vector<ExtensionRowView*> rows_;
    QWidget* install_ = nullptr;
    person_rows::OneLine* install_label_ = nullptr;
    person_rows::OneLine* install_hint_ = nullptr;
    SettingsCard* in_extension_;
    SettingsSwitch* submit_;
    OptionRow* submit_row_;
};

}  // namespace

PageView* autofill_page(SettingsWindow& window) {
    return new AutofillPage(window);
}

}  // namespace vorlamen::settings
