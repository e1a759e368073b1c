#pragma once

// The open command menu over the command window: a backdrop over the whole content, where a left
// press closes the menu and goes no further, and the menu's box (with the app menu beside it
// while a submenu is open). The box carries the key context "CommandMenu" and takes the focus;
// the keys it does not bind go on to the window.

#include <QWidget>

#include <functional>
#include <optional>

#include "command/command_window.h"
#include "command/menus/menu_rows.h"
#include "design/menu.h"
#include "framework/app_context.h"

namespace vorlamen::command {

class CommandMenuLayer final : public QWidget {
    Q_OBJECT

  public:
    struct Handlers {
        MenuRowHandlers rows;
        // A left press outside the box.
        std::function<void()> press_outside;
        // SelectNext (+1) and SelectPrevious (−1), Confirm and Dismiss in the box.
        std::function<void(int step)> move;
        std::function<void()> confirm;
        std::function<void()> dismiss;
    };

    // Covers `parent`, which it follows in size.
    CommandMenuLayer(framework::AppContext& context, const CommandWindow& window, Handlers handlers,
                     QWidget* parent);

    // Brings the layer in line with the record: hidden without an open menu; a menu opened,
    // switched or given a new subject is built anew, a moved highlight only repaints its rows.
    void refresh();

    // The box that takes the keys; null while no menu is open.
    [[nodiscard]] QWidget* box() const noexcept { return box_; }
    // The app menu drawn beside its open submenu; null otherwise.
    [[nodiscard]] design::menu::MenuView* parent_box() const noexcept { return parent_box_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What, besides the highlight, the boxes show.
    struct Shown {
        CommandMenuKind kind;
        std::optional<ItemMenuSubject> item;
        std::optional<SelectionSummary> bulk;
        std::size_t spaces = 0;
        std::optional<ListScope> scope;
        bool operator==(const Shown& other) const;
    };
    void place();

    framework::AppContext& context_;
    const CommandWindow& window_;
    Handlers handlers_;
    // The parent box's rows: as `handlers_.rows`, quiet while the box is hidden.
    MenuRowHandlers parent_rows_;
    design::menu::MenuView* box_ = nullptr;
    design::menu::MenuView* parent_box_ = nullptr;
    std::optional<Shown> shown_;
};

}  // namespace vorlamen::command
