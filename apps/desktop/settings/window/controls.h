#pragma once

#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "design/menu.h"
#include "design/switch.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "settings/core/menu_keys.h"

namespace vorlamen::settings {

class SettingsWindow;

// The text styles of the pages: hints and failures are Rubik 14 px, weight 400, line 20 px.
[[nodiscard]] design::TextStyle hint_style(const framework::AppGlobals& globals);
[[nodiscard]] design::TextStyle failure_style(const framework::AppGlobals& globals);

// A card of a page: the title in Rubik 12 px, weight 500, in the muted text colour, above a
// rounded, bordered box holding `rows` in order, a 1 px line between two rows. `beside` (may be
// null) sits right of the title.
class SettingsCard final : public QWidget {
    Q_OBJECT

  public:
    SettingsCard(const framework::AppGlobals& globals, const QString& title, QWidget* beside,
                 const std::vector<QWidget*>& rows);

    void set_title(const QString& title);
    // Replaces the rows: the old ones are deleted.
    void set_rows(const std::vector<QWidget*>& rows);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    design::TextLabel* title_;
    // The rows inside the box, which the card draws around them.
    QVBoxLayout* box_rows_;
};

[[nodiscard]] SettingsCard* settings_card(const framework::AppGlobals& globals,
                                          const QString& title, QWidget* beside,
                                          const std::vector<QWidget*>& rows);

// A row of a card: at least 56 px high, the title (the row-label style) with the hint line
// beneath it on the left, `control` on the right. Texts are set again by `set_title` and
// `set_hint`, each only when it changed. The row draws both texts itself, wrapped at the width
// left of the control.
class OptionRow final : public QWidget {
    Q_OBJECT

  public:
    OptionRow(const framework::AppGlobals& globals, const QString& title, const RowHint& hint,
              QWidget* control);

    void set_title(const QString& title);
    void set_hint(const RowHint& hint);
    [[nodiscard]] const RowHint& hint() const noexcept { return hint_value_; }
    [[nodiscard]] QString title() const { return title_.text(); }
    // The hint's style: the hint or the failure style.
    [[nodiscard]] const design::TextStyle& hint_text_style() const noexcept {
        return hint_.style();
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The control at the right, centred in the row's height.
    void place_control();
    // The width the texts wrap at in a row `width` wide.
    [[nodiscard]] int text_width(int width) const;
    [[nodiscard]] int texts_height(int width) const;

    const framework::AppGlobals& globals_;
    QWidget* control_;
    design::WrappedText title_;
    design::WrappedText hint_;
    RowHint hint_value_;
};

[[nodiscard]] OptionRow* option_row(const framework::AppGlobals& globals, const QString& title,
                                    const RowHint& hint, QWidget* control);

// The switch of a row: a `design::SwitchView` named `id` whose click hands the new value to
// `toggle`. `set` shows another value in place, keeping the keyboard focus on it.
class SettingsSwitch final : public design::SwitchView {
    Q_OBJECT

  public:
    SettingsSwitch(const framework::AppGlobals& globals, QString id,
                   std::function<void(bool)> toggle);

    void set(const QString& label, bool checked, bool enabled);
};

[[nodiscard]] SettingsSwitch* settings_switch(SettingsWindow& window, const QString& id,
                                              SwitchSetting setting);

// The control of a menu row: a 36 px button showing the current choice and a chevron, that
// opens and closes the popup menu of `key` (`menu_key_action`). While that menu is open the
// button is filled with the muted background and the window shows the popup of `choices`
// 40 px below it; `set` refreshes label, choices and the popup.
class SettingsMenuButton final : public QWidget {
    Q_OBJECT

  public:
    SettingsMenuButton(SettingsWindow& window, QString button_id, QString menu_id, OpenMenu key);

    void set(const QString& label, std::vector<MenuChoice> choices);
    [[nodiscard]] const OpenMenu& key() const noexcept { return key_; }
    [[nodiscard]] const QString& menu_id() const noexcept { return menu_id_; }
    [[nodiscard]] const QString& label() const noexcept { return label_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    [[nodiscard]] design::TextStyle label_style() const;

    SettingsWindow& window_;
    QString menu_id_;
    OpenMenu key_;
    QString label_;
    int label_width_ = 0;
    std::vector<MenuChoice> choices_;
};

[[nodiscard]] SettingsMenuButton* settings_menu_button(SettingsWindow& window,
                                                       const QString& button_id,
                                                       const QString& menu_id, OpenMenu key);

// The popup of an open menu: the entries of `choices` in a 208 px panel, entry i named
// "<menu id>:<i>", the highlighted entry painted; entering an entry highlights it
// (`highlight_menu_item`) and a click runs its action. Drawn above the window's content.
[[nodiscard]] design::menu::Menu settings_popup_menu(SettingsWindow& window,
                                                     std::optional<std::size_t> highlighted,
                                                     const QString& menu_id,
                                                     const std::vector<MenuChoice>& choices);

// A 40 px tile in the muted background with `icon` centred at 20 px in the text colour.
[[nodiscard]] QWidget* platform_icon_tile(const framework::AppGlobals& globals,
                                          std::string_view icon);

// One muted line, Rubik 14 px, cut with "…" when too long.
[[nodiscard]] QWidget* detail_line(const framework::AppGlobals& globals, const QString& text);

}  // namespace vorlamen::settings
