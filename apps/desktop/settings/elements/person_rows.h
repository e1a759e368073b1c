#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include "design/text_style.h"
#include "framework/app_globals.h"

namespace vorlamen::settings::person_rows {

// One line of plain text (never rich text) in `style`, cut with "…" when it does not fit; its
// text and colour are set again in place.
class OneLine final : public QWidget {
    Q_OBJECT

  public:
    OneLine(design::TextStyle style, QString text);

    [[nodiscard]] const QString& text() const noexcept { return text_; }
    void set_text(const QString& text);
    void set_color(const QColor& color);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    design::TextStyle style_;
    QString text_;
};

// A name on one line: Rubik 14 px, weight 500, line height 20 px, in the theme's foreground.
[[nodiscard]] OneLine* caption_text(const framework::AppGlobals& globals, const QString& text);

// A row's second line: Rubik 12 px, weight 400, line height 16 px, in the muted foreground.
[[nodiscard]] OneLine* detail_line(const framework::AppGlobals& globals, const QString& text);

// A 36 px disc on the secondary background with the initials of `text`, or the mail icon.
[[nodiscard]] QWidget* initials_badge(const framework::AppGlobals& globals, const QString& text);
[[nodiscard]] QWidget* mail_badge(const framework::AppGlobals& globals);

// The button at a row's end that opens its menu: `label` and a chevron, drawn active while the
// menu is `open`; a disabled one ignores clicks.
[[nodiscard]] QAbstractButton* row_menu_trigger(const framework::AppGlobals& globals,
                                                const QString& id, const QString& label,
                                                bool enabled, bool open);

// A person row: the avatar, then the title over the second line, then the trailing element.
[[nodiscard]] QWidget* person_line(QWidget* avatar, QWidget* title, QWidget* detail,
                                   QWidget* trailing);

}  // namespace vorlamen::settings::person_rows
