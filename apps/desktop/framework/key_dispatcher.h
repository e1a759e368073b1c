#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/action.h"
#include "framework/keymap.h"
#include "framework/observer_list.h"
#include "framework/subscription.h"

namespace vorlamen::framework {

// A handler's answer. A declined action goes on outwards along the chain.
enum class Handling { Handled, Declined };

// The path of a key press and of a dispatched action.
//
// Per press, at its first delivery to a widget: the keystroke observers run (once, never taking
// the key), then the interceptors of the windows on the chain (any may stop the key), then the
// binding. The chain starts at the receiver (the focus widget, or the window when nothing has
// focus) and walks the parent widgets up to the window; a popup continues into the widget that
// opened it. The deepest matching binding's action goes to the handlers of the widgets on the
// chain, innermost first, then to the app-wide handlers; the first that answers `Handled` takes
// it. When none does, the press goes on to its widget as if it were unbound.
class KeyDispatcher {
  public:
    explicit KeyDispatcher(const Keymap& keymap);
    KeyDispatcher(const KeyDispatcher&) = delete;
    KeyDispatcher& operator=(const KeyDispatcher&) = delete;
    ~KeyDispatcher();

    // Handles actions of type `A` reaching `view`, for as long as `view` lives.
    template <class A>
    void on_action(QWidget* view, std::move_only_function<Handling(const A&)> handler) {
        add_view_handler(view, typeid(A),
                         [handler = std::move(handler)](const Action& action) mutable {
                             return handler(static_cast<const A&>(action));
                         });
    }

    // Handles actions of type `A` that no widget on the chain took, until the subscription goes.
    template <class A>
    [[nodiscard]] Subscription on_app_action(std::move_only_function<Handling(const A&)> handler) {
        return add_app_handler(typeid(A),
                               [handler = std::move(handler)](const Action& action) mutable {
                                   return handler(static_cast<const A&>(action));
                               });
    }

    [[nodiscard]] Subscription add_keystroke_observer(
        std::move_only_function<void(const QKeyEvent&)> observer);
    [[nodiscard]] Subscription add_mouse_press_observer(
        std::move_only_function<void(const QMouseEvent&)> observer);

    // Sees the presses that reach `window` (or a popup opened from it) before the bindings; true
    // stops the key. Lives while `window` lives and the subscription is held or detached.
    [[nodiscard]] Subscription add_key_interceptor(
        QWidget* window, std::move_only_function<bool(const QKeyEvent&)> interceptor);

    // Sends `action` along the chain from `from` (null: app-wide handlers only), as menus and
    // buttons do. True when a handler took it.
    bool dispatch(const Action& action, QWidget* from);

    // Called by the application at the first delivery of a press to a widget. True when the
    // press was taken; false lets it go on to `receiver`.
    bool key_press(QWidget* receiver, QKeyEvent& event);
    void mouse_press(QWidget* receiver, const QMouseEvent& event);

  private:
    using Handler = std::move_only_function<Handling(const Action&)>;
    struct ViewHandler {
        std::type_index type;
        std::shared_ptr<Handler> handler;
    };
    class AppHandlers;
    class Interceptors;

    void add_view_handler(QWidget* view, std::type_index type, Handler handler);
    Subscription add_app_handler(std::type_index type, Handler handler);
    bool deliver(const Action& action, const std::vector<QPointer<QWidget>>& chain);

    const Keymap& keymap_;
    QObject lifetime_;  // disconnects the views' destroyed signals with this dispatcher
    std::unordered_map<const QWidget*, std::vector<ViewHandler>> view_handlers_;
    std::shared_ptr<AppHandlers> app_handlers_;
    std::shared_ptr<Interceptors> interceptors_;
    std::shared_ptr<detail::ObserverList<const QKeyEvent&>> keystroke_observers_;
    std::shared_ptr<detail::ObserverList<const QMouseEvent&>> mouse_press_observers_;
};

// The widgets an action passes, innermost first: `from`, its parents up to its window, and on
// through the widget that opened a popup.
[[nodiscard]] std::vector<QPointer<QWidget>> handler_chain(QWidget* from);

}  // namespace vorlamen::framework
