#pragma once

// The pieces both transfer windows draw with: cards, the import's source and count rows, the
// destination picker, the export's format cards, labelled password fields and footer buttons.
// Every text is plain text: names and titles may come from another program's file.

#include <QAbstractButton>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "design/buttons.h"
#include "design/kit/text_input.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "vault/item/item_content.h"

namespace vorlamen::transfer {

// Rubik in `size` px of `weight` with the line height `line`, in `color`.
[[nodiscard]] design::TextStyle rubik(int size, int weight, double line, QColor color);

// A rounded box (radius 16) in the palette's card colour with a 1 px border. Its column is
// `column()`, with the given padding and no gap.
class Card final : public QWidget {
    Q_OBJECT

  public:
    Card(const framework::AppGlobals& globals, int vertical_padding, int horizontal_padding = 0);

    [[nodiscard]] QVBoxLayout& column() const noexcept { return *column_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    QVBoxLayout* column_;
};

// A row that draws a 1 px line in the kit's border colour along its top when `rule` is set.
class RuledRow final : public QWidget {
    Q_OBJECT

  public:
    RuledRow(const framework::AppGlobals& globals, bool rule);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    bool rule_;
};

// One source of the import's list: the name 96 px wide, then the hint taking the rest. Every row
// after the first (`position` 0) is ruled.
[[nodiscard]] QWidget* source_row(const framework::AppGlobals& globals, std::size_t position,
                                  const QString& name, const QString& hint);

// One kind of the preview: the kind's tile, its label and the count in plain digits.
[[nodiscard]] QWidget* count_row(const framework::AppGlobals& globals, vault::ContentKind kind,
                                 const QString& label, std::uint64_t count);

// The passkeys line under the count rows: muted, ruled on top.
[[nodiscard]] QWidget* passkeys_line(const framework::AppGlobals& globals, const QString& text);

// The destination picker: 44 px high, the chosen name and a chevron; its border takes the
// palette's mark colour while the menu is open.
class TargetPicker final : public QAbstractButton {
    Q_OBJECT

  public:
    TargetPicker(const framework::AppGlobals& globals, const QString& label, bool open);

    [[nodiscard]] bool open() const noexcept { return open_; }
    [[nodiscard]] QColor border_color() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    bool open_;
};

// A format of the export: the title (and a badge), the hint below. The chosen card is drawn in
// the palette's colours (the mark as its border), the other in the kit's plain ones.
class FormatCard final : public QAbstractButton {
    Q_OBJECT

  public:
    FormatCard(const framework::AppGlobals& globals, const QString& id, const QString& title,
               const std::optional<QString>& badge, const QString& hint, bool chosen);

    [[nodiscard]] bool chosen() const noexcept { return chosen_; }
    [[nodiscard]] QColor border_color() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    bool chosen_;
};

// The labelled field of `input`, masked (unless its toggle showed it before), with its reveal
// toggle; `message` below it is an error
// when `error` is set, else a hint (left out when empty). The input keeps its object name; the
// message line is named `message_id`. The view becomes the input's parent: before the view is
// dropped, `release_field` hands the input back to `owner` (hidden).
[[nodiscard]] QWidget* password_field(const framework::AppGlobals& globals,
                                      design::kit::TextInput& input, const QString& label,
                                      const std::optional<QString>& message, bool error,
                                      const QString& message_id = QString());
void release_field(design::kit::TextInput& input, QWidget& owner);

// A footer button of its own width; while `active` is clear it takes no clicks and is drawn at
// half opacity.
[[nodiscard]] QAbstractButton* footer_button(framework::AppContext& context, const QString& id,
                                             const QString& label, design::DesignButtonKind kind,
                                             bool active = true);

// Sets `button` active or not, as `footer_button` draws it.
void set_button_active(QAbstractButton& button, bool active);

}  // namespace vorlamen::transfer
