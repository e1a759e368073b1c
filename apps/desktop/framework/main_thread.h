#pragma once

#include <exception>
#include <functional>
#include <utility>

#include "platform/log.h"

namespace vorlamen::framework {

// True on the thread that created the application object.
[[nodiscard]] bool on_main_thread() noexcept;

// In debug builds, ends the program when called off the main thread: globals, tasks and views
// have no lock. Release builds check nothing (inline, so the hot paths pay no call for it).
#ifdef NDEBUG
inline void check_main_thread() noexcept {}
#else
void check_main_thread() noexcept;
#endif

// Runs a callback of the main thread. Qt cannot unwind through its event loop, so an exception
// escaping `callback` ends the program through the one fatal path.
template <class Callback>
void run_callback(Callback&& callback) noexcept {
    try {
        std::forward<Callback>(callback)();
    } catch (const std::exception& error) {
        platform::fatal("a callback on the main thread failed", error.what());
    } catch (...) {
        platform::fatal("a callback on the main thread failed", "an unknown exception");
    }
}

// Hands `call` to the main thread, from any thread; it runs there from the event loop, in the
// order of the posts. While no `AppContext` exists (before the first, after the last) the call
// is dropped at once, unrun.
void post_to_main(std::move_only_function<void()> call);

}  // namespace vorlamen::framework
