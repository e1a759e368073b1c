/*
 * Routes key presses and actions to registered callbacks on the main thread. A press goes to the
 * observers, then to the interceptors of windows on its widget chain, and then through the keymap,
 * which picks an action from the keystroke and the contexts along that chain. The action is
 * offered to view handlers from the innermost widget outwards, then to app handlers, until one
 * handles it. Callbacks may delete widgets or change registrations, so the walks use guarded
 * pointers and copied lists.
 */
#include "framework/key_dispatcher.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace vorlamen::framework {

// Registrations in order, each with an id its subscription takes back.
template <class Entry>
class Registrations : public detail::Unsubscribe {
  public:
    std::uint64_t add(Entry entry) {
        // Ids are handed out in rising order and not reused after removal, so a late `unsubscribe`
        // cannot hit a newer entry.
        const std::uint64_t id = next_id_++;
        entries_.push_back({id, std::move(entry)});
        return id;
    }
    void unsubscribe(std::uint64_t id) noexcept override {
        std::erase_if(entries_, [id](const auto& item) { return item.first == id; });
    }
    // A copy, so a registration may change the list while the copy is walked.
    [[nodiscard]] std::vector<Entry> snapshot() const {
        std::vector<Entry> out;
        out.reserve(entries_.size());
        for (const auto& item : entries_) {
            out.push_back(item.second);
        }
        return out;
    }

  private:
    std::vector<std::pair<std::uint64_t, Entry>> entries_;
    std::uint64_t next_id_ = 1;
};

struct AppHandlerEntry {
    std::type_index type;
    // Shared because a move-only function cannot be copied into a snapshot; the snapshot's share
    // also keeps the callable alive if its registration is removed while it runs.
    std::shared_ptr<std::move_only_function<Handling(const Action&)>> handler;
};

struct InterceptorEntry {
    QPointer<QWidget> window;
    std::shared_ptr<std::move_only_function<bool(const QKeyEvent&)>> interceptor;
};

class KeyDispatcher::AppHandlers final : public Registrations<AppHandlerEntry> {};
class KeyDispatcher::Interceptors final : public Registrations<InterceptorEntry> {};

// Lists `from` and its ancestors, innermost first, up to and including the first window that is
// not a popup. A popup is passed through to its parent, so a key pressed in a popup opened from a
// dialog can still reach the dialog's handlers. A null `from` gives an empty chain, which leaves
// only the app handlers to ask.
std::vector<QPointer<QWidget>> handler_chain(QWidget* from) {
    std::vector<QPointer<QWidget>> chain;
    QWidget* widget = from;
    while (widget != nullptr) {
        chain.emplace_back(widget);
        if (widget->isWindow()) {
            if (widget->windowType() != Qt::Popup) {
                break;
            }
        }
        widget = widget->parentWidget();
    }
    return chain;
}

KeyDispatcher::KeyDispatcher(const Keymap& keymap)
    : keymap_(keymap),
      app_handlers_(std::make_shared<AppHandlers>()),
      interceptors_(std::make_shared<Interceptors>()),
      keystroke_observers_(std::make_shared<detail::ObserverList<const QKeyEvent&>>()),
      mouse_press_observers_(std::make_shared<detail::ObserverList<const QMouseEvent&>>()) {}

KeyDispatcher::~KeyDispatcher() = default;

Subscription KeyDispatcher::add_keystroke_observer(
    std::move_only_function<void(const QKeyEvent&)> observer) {
    check_main_thread();
    return keystroke_observers_->add(nullptr, std::move(observer));
}

Subscription KeyDispatcher::add_mouse_press_observer(
    std::move_only_function<void(const QMouseEvent&)> observer) {
    check_main_thread();
    return mouse_press_observers_->add(nullptr, std::move(observer));
}

Subscription KeyDispatcher::add_key_interceptor(
    QWidget* window, std::move_only_function<bool(const QKeyEvent&)> interceptor) {
    check_main_thread();
    const std::uint64_t id = interceptors_->add(
        {window, std::make_shared<std::move_only_function<bool(const QKeyEvent&)>>(
                     std::move(interceptor))});
    return Subscription(interceptors_, id);
}

void KeyDispatcher::add_view_handler(QWidget* view, std::type_index type, Handler handler) {
    check_main_thread();
    auto [entry, inserted] = view_handlers_.try_emplace(view);
    if (inserted) {
        // Connected once per view, with its first handler. The map is keyed by address, so the
        // entry must go with the view, or a later widget at the same address would inherit its
        // handlers. `lifetime_` as the context object ends the connection when it is destroyed.
        QObject::connect(view, &QObject::destroyed, &lifetime_,
                         [this, view] { view_handlers_.erase(view); });
    }
    entry->second.push_back({type, std::make_shared<Handler>(std::move(handler))});
}

Subscription KeyDispatcher::add_app_handler(std::type_index type, Handler handler) {
    check_main_thread();
    const std::uint64_t id =
        app_handlers_->add({type, std::make_shared<Handler>(std::move(handler))});
    return Subscription(app_handlers_, id);
}

bool KeyDispatcher::deliver(const Action& action, const std::vector<QPointer<QWidget>>& chain) {
    const std::type_index type = action.type();
    auto ask = [&action](const std::shared_ptr<Handler>& handler) {
        // Stays `Declined` unless the handler returns an answer, so a call that yields none lets
        // the search go on.
        Handling answer = Handling::Declined;
        run_callback([&] { answer = (*handler)(action); });
        return answer == Handling::Handled;
    };
    for (const QPointer<QWidget>& widget : chain) {
        if (widget.isNull()) {
            continue;  // went while an earlier handler ran
        }
        const auto found = view_handlers_.find(widget.data());
        if (found == view_handlers_.end()) {
            continue;
        }
        // Matching handlers are copied out before the first call, since a handler may add to this
        // list or delete the view and so erase the list being walked.
        std::vector<std::shared_ptr<Handler>> handlers;
        for (const ViewHandler& entry : found->second) {
            if (entry.type == type) {
                handlers.push_back(entry.handler);
            }
        }
        for (const auto& handler : handlers) {
            if (ask(handler)) {
                return true;
            }
        }
    }
    for (const AppHandlerEntry& entry : app_handlers_->snapshot()) {
        if (entry.type == type && ask(entry.handler)) {
            return true;
        }
    }
    return false;
}

bool KeyDispatcher::dispatch(const Action& action, QWidget* from) {
    check_main_thread();
    return deliver(action, handler_chain(from));
}

bool KeyDispatcher::key_press(QWidget* receiver, QKeyEvent& event) {
    // Observers see each press first, whether or not anything later takes it, and have no way to
    // stop it.
    keystroke_observers_->notify(event);
    const std::vector<QPointer<QWidget>> chain = handler_chain(receiver);

    for (const InterceptorEntry& entry : interceptors_->snapshot()) {
        if (entry.window.isNull()) {
            continue;
        }
        // An interceptor applies only when its window is on the chain. For a press in a popup,
        // that includes the window the popup's parents lead to.
        const bool on_chain = std::any_of(chain.begin(), chain.end(), [&](const auto& widget) {
            return widget.data() == entry.window.data();
        });
        bool stop = false;
        if (on_chain) {
            run_callback([&] { stop = (*entry.interceptor)(event); });
        }
        // The first interceptor to return true ends the press: later interceptors and the keymap
        // do not see it.
        if (stop) {
            event.accept();
            return true;
        }
    }

    const std::optional<Keystroke> keystroke = Keystroke::from_event(event);
    if (!keystroke) {
        return false;
    }
    // Widgets without a context add no name, so contexts count as directly enclosing even with
    // plain widgets between them. The order stays innermost first, as `match_depth` needs.
    std::vector<std::string> names;
    for (const QPointer<QWidget>& widget : chain) {
        if (!widget.isNull()) {
            if (auto context = key_context_of(widget.data())) {
                names.push_back(std::move(*context));
            }
        }
    }
    // These views point into `names`, which must stay unchanged and alive until `resolve` has
    // returned.
    const std::vector<std::string_view> contexts(names.begin(), names.end());
    const Action* bound = keymap_.resolve(*keystroke, contexts);
    if (bound == nullptr) {
        return false;
    }
    const ActionBox action = bound->copy();  // the handlers may outlive a change of the keymap
    // A bound action that every handler declines counts as not taken: the event is not accepted
    // here and the caller gets false.
    if (!deliver(*action, chain)) {
        return false;
    }
    event.accept();
    return true;
}

// Mouse presses are only observed; nothing here can consume one.
void KeyDispatcher::mouse_press(QWidget*, const QMouseEvent& event) {
    mouse_press_observers_->notify(event);
}

}  // namespace vorlamen::framework
