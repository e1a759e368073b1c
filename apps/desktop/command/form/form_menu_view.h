#pragma once

// The item form's popup on screen: a child layer over the whole form holding the actions list
// (with the kinds list beside it) above the actions button, or the save-in list under the
// save-in control, drawn with the design menu from the form's popup state. The lists hold the
// keyboard under the key context "CommandMenu"; a press beside them closes the popup. Rows are
// refreshed from the state on every render and rebuilt only when their texts change.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "command/form/form_view_port.h"
#include "command/form/model/form_menu.h"

namespace vorlamen::design::menu {
class MenuView;
}

namespace vorlamen::command::form {

class FormMenuView final : public QWidget {
    Q_OBJECT

  public:
    // Covers `parent`, the form's view; `port` outlives this view.
    FormMenuView(FormViewPort& port, QWidget* parent);

    // Brings the lists in line with the form's popup state and places them.
    void refresh();
    // The widget that holds the keyboard while the popup shows.
    [[nodiscard]] QWidget* focus_handle() const noexcept { return handle_; }
    // The list views ("form-actions", "form-kinds", "form-spaces"); hidden when not shown.
    [[nodiscard]] design::menu::MenuView* actions_list() const noexcept { return actions_; }
    [[nodiscard]] design::menu::MenuView* kinds_list() const noexcept { return kinds_; }
    [[nodiscard]] design::menu::MenuView* spaces_list() const noexcept { return spaces_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The form's view resized: the lists follow their controls.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void install_keys();
    void place();
    // Runs `step` on the form after the click's own handler has returned (the step may drop
    // this view), then redraws.
    template <class Step>
    void later(Step step);
    void hovered(FormMenuList list, std::size_t row, bool entered);
    // A list's hover callback, reaching this view while it lives.
    [[nodiscard]] std::shared_ptr<std::function<void(std::size_t, bool)>> hover_callback(
        FormMenuList list);
    // A click on row `row` of the kinds or save-in list: chooses it while `page` is still open.
    [[nodiscard]] std::shared_ptr<std::function<void()>> choice_callback(FormMenuPage page,
                                                                         std::size_t row);

    FormViewPort& port_;
    QWidget* handle_ = nullptr;
    design::menu::MenuView* actions_ = nullptr;
    design::menu::MenuView* kinds_ = nullptr;
    design::menu::MenuView* spaces_ = nullptr;
    // What each list was last built from, to rebuild only on a change of texts.
    std::vector<QString> actions_shown_;
    std::vector<QString> kinds_shown_;
    std::vector<QString> spaces_shown_;
};

}  // namespace vorlamen::command::form
