#pragma once

// The Activity tab of a space's page: the two filters, the log's events grouped by local day
// with one sentence each, "Load more", and the read of the log's pages. Main thread.

#include <QString>
#include <QWidget>

#include <cstddef>
#include <utility>
#include <vector>

#include "framework/app_globals.h"
#include "settings/space/activity_log.h"
#include "settings/space/space_page_state.h"

namespace vorlamen::settings {
class SettingsWindow;
}

namespace vorlamen::settings::space {

// A sentence drawn as plain text, its emphasised parts as format ranges over the joined text
// (never markup: names come from other people and the server), wrapped at the widget's width.
class SentenceView final : public QWidget {
    Q_OBJECT

  public:
    // Sentence `index` of `sentences`.
    SentenceView(const framework::AppGlobals& globals, const PageSentences& sentences,
                 std::size_t index, QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const noexcept { return text_; }
    // The emphasised runs as (start, length) in UTF-16 units of `text`.
    [[nodiscard]] const std::vector<std::pair<int, int>>& emphasised() const noexcept {
        return emphasised_;
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    std::vector<std::pair<int, int>> emphasised_;
    QColor plain_;
    QColor strong_;
};

// The tab's body for the open page (nothing without a loaded page).
[[nodiscard]] QWidget* activity_tab(SettingsWindow& window, SpacePageState& page);

// Shows the open filter menu again after the window refreshed (the window hides a popup that
// no refresh claimed).
void claim_activity_menus(QWidget& content);

// Reads the first page under the current filters, or with `more` the page after the cursor.
// Nothing while the vault is locked, without a page or an account service, or while a read is
// under way.
void load_activity(SettingsWindow& window, bool more);

// Sets the filters, closes the menu and reads the first page again.
void choose_activity_filters(SettingsWindow& window, ActivityFilters filters);

// The sentences of the open page's events, built again only when their inputs changed: each
// distinct item named is read once, under one hold of the vault's lock.
[[nodiscard]] const PageSentences& activity_sentences_of(SettingsWindow& window,
                                                         SpacePageState& page);

}  // namespace vorlamen::settings::space
