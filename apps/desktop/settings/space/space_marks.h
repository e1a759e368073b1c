#pragma once

// Small marks of the space page and the create-space window: the choice mark, the number badge
// and the skeleton of a tab that is loading. Main thread.

#include <QString>
#include <QWidget>

#include <cstddef>
#include <optional>

#include "framework/app_globals.h"

namespace vorlamen::settings::space {

// An 18 px circle with a 1 px border: when selected, the border and an 8 px centred dot in the
// palette's key mark colour; otherwise the theme's border colour and no dot.
class RadioMark final : public QWidget {
    Q_OBJECT

  public:
    RadioMark(const framework::AppGlobals& globals, bool selected, QWidget* parent = nullptr);

    void set_selected(bool selected);
    [[nodiscard]] bool selected() const noexcept { return selected_; }
    // The border's colour and, when selected, the dot's.
    [[nodiscard]] QColor ring_color() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    bool selected_;
};

[[nodiscard]] RadioMark* radio_mark(const framework::AppGlobals& globals, bool selected);

// A 20 px circle with a 1 px border in the theme's border colour around `text` (12 px, weight
// 500, line height 16, the palette's subtle foreground). The text is plain, never rich text.
[[nodiscard]] QWidget* number_badge(const framework::AppGlobals& globals, const QString& text);

// The skeleton of a loading tab: a 16 px title row (the title, or a 96 × 10 px placeholder bar
// without one), then a card of `rows` placeholder rows of `layout` (`loading_rows`).
[[nodiscard]] QWidget* space_loading_block(const framework::AppGlobals& globals,
                                           const std::optional<QString>& title, int layout,
                                           std::size_t rows);

}  // namespace vorlamen::settings::space
