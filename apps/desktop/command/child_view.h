#pragma once

#include <QWidget>

#include <cstdint>

namespace vorlamen::command {

// The kinds of views shown in place of the list, in the order they stack. Never renumber.
enum class ChildViewKind : std::uint8_t {
    SecurityList = 0,
    Details = 1,
    ItemHistory = 2,
    MoveToSpace = 3,
    NewItem = 4,
    Generator = 5,
    ItemForm = 6,
};

// One view shown in place of the list. It owns its widget and its subscription to its own
// events: both end when the view is dropped.
class ChildView {
  public:
    virtual ~ChildView() = default;
    [[nodiscard]] virtual ChildViewKind kind() const = 0;
    [[nodiscard]] virtual QWidget* widget() = 0;
    // Gives the keyboard focus to the view's first focus step.
    virtual void focus() = 0;
    // Reads its data again after the vault was unlocked; false when that failed and the view
    // should go.
    [[nodiscard]] virtual bool reload_after_unlock() { return true; }
};

}  // namespace vorlamen::command
