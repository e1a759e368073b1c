#pragma once

#include <QColor>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "framework/app_globals.h"

namespace vorlamen::design::menu {

enum class MenuTone { Normal, Primary, Danger };

// What an item shows at its right end.
struct MenuAccessory {
    enum class Kind { None, Shortcut, Dot, Text, External, Submenu };
    Kind kind = Kind::None;
    QStringList keys;  // Shortcut: key names, shown as one key cap
    QString text;      // Text: in the monospaced font
};

struct MenuItem {
    QString label;
    std::optional<QString> description;
    std::optional<QString> icon;
    std::optional<QColor> swatch;
    // Run on click; an item without one is drawn inactive.
    std::shared_ptr<std::function<void()>> action;
    MenuTone tone = MenuTone::Normal;
    MenuAccessory accessory;
};

struct Separator {};
struct Heading {
    QString text;
};
// A footer row of (keys text, label) hints.
struct Hints {
    std::vector<std::pair<QString, QString>> hints;
};

using MenuEntry = std::variant<MenuItem, Separator, Heading, Hints>;

// A popup menu built per render. Indices count items only; the row of item i has the objectName
// "<id>:<i>". An item with neither action nor description is never selected and reports no
// hover; `selected` past the last item selects nothing.
struct Menu {
    std::optional<std::size_t> selected;
    std::vector<MenuEntry> entries;
    QString id;
    std::shared_ptr<std::function<void(std::size_t, bool)>> on_hover;
};

// The key names joined with "+": "ctrl" and "k" give "ctrl+k".
[[nodiscard]] QString keystroke_text(const QStringList& keys);

// The widget of a `Menu`: a framed column of rows (child widgets), rebuilt by `set_menu`. Given
// less height than its rows need, it scrolls them, keeping the selected row in view.
class MenuView final : public QWidget {
    Q_OBJECT

  public:
    MenuView(const framework::AppGlobals& globals, Menu menu, QWidget* parent = nullptr);

    void set_menu(Menu menu);
    // Moves the selection, rebuilding only the rows that gain or lose it.
    void set_selected(std::optional<std::size_t> selected);
    [[nodiscard]] const Menu& menu() const noexcept { return menu_; }
    // The height that shows every row without scrolling, at `width`.
    [[nodiscard]] int fitting_height(int width) const;
    // Every row shown: a layout or `adjustSize` gives the menu the height of all its rows, and
    // only a box placed shorter by hand scrolls.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override { return fitting_height(width); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();
    void rebuild_item(std::size_t index);
    void show_selected();

    const framework::AppGlobals& globals_;
    Menu menu_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    // Each item's row widget, by item index.
    std::vector<QWidget*> item_rows_;
};

}  // namespace vorlamen::design::menu
