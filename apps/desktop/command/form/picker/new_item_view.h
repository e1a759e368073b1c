#pragma once

// The new-item picker on screen: the command window's kind-4 child view. A drag header with the
// back button, the title, one row per kind with its icon, label, hint and key cap, and Continue.

#include <QWidget>

#include <array>

#include "command/child_view.h"
#include "command/form/picker/new_item.h"

namespace vorlamen::framework {
class AppContext;
}
namespace vorlamen::design {
class KeycapView;
}

namespace vorlamen::command::form::picker {

class NewItemView final : public QWidget, public ChildView {
    Q_OBJECT

  public:
    NewItemView(framework::AppContext& context, NewItem picker, QWidget* parent = nullptr);
    ~NewItemView() override;

    [[nodiscard]] ChildViewKind kind() const override { return ChildViewKind::NewItem; }
    [[nodiscard]] QWidget* widget() override { return this; }
    // Gives the picker its focus, so the "NewItem" bindings apply.
    void focus() override;

    [[nodiscard]] NewItem& picker() noexcept { return picker_; }
    [[nodiscard]] const NewItem& picker() const noexcept { return picker_; }
    // The row of position `position` ("kind:N").
    [[nodiscard]] QWidget* row(std::size_t position) const { return rows_.at(position); }

    // Brings the highlight in line with `selected`.
    void render();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void install_handlers();

    framework::AppContext& context_;
    NewItem picker_;
    std::array<QWidget*, picker_kinds.size()> rows_{};
    std::array<design::KeycapView*, picker_kinds.size()> keycaps_{};
};

}  // namespace vorlamen::command::form::picker
