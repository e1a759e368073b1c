/*
 * Opens the import and export windows, at most one of each, and counts the import runs in
 * progress. The state lives in an OpenWindows value in the context's globals: each change is made
 * to a copy, which takes effect only once it is set back. Both open paths need an unlocked vault
 * and show the app instead when there is none; a window already recorded is brought forward rather
 * than built again.
 */
#include "transfer/open_windows.h"

#include "base/globals/window_globals.h"
#include "session/session.h"
#include "shared/forward/forward.h"
#include "sync/keys/key_ring.h"
#include "transfer/export_window.h"
#include "transfer/import_window.h"
#include "window/standalone_window.h"

namespace vorlamen::transfer {
namespace {

OpenWindows open_windows(framework::AppContext& context) {
    const auto* open = context.globals().find<OpenWindows>();
    return open != nullptr ? *open : OpenWindows{};
}

// Null both when there is no session and when the session has no vault, so callers need a single
// check.
std::shared_ptr<sync::SharedVault> open_vault(framework::AppContext& context) {
    const auto* session = context.globals().find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

// The offered spaces of the open vault; none when they cannot be read.
OfferedSpaces read_offered_spaces(sync::SharedVault& vault) {
    // The guard stays in scope while the store is read.
    auto guard = vault.lock();
    if (!guard) {
        return {};
    }
    auto circles = sync::stored_spaces(guard->store());
    return circles ? offered_spaces(circles->spaces) : OfferedSpaces{};
}

// Opens a new transfer window as a standalone window; locking the vault closes it at once and
// brings nothing back.
void show_standalone(framework::AppContext& context, QWidget& window, QWidget* return_to) {
    auto closes_on_lock =
        context.globals().observe<Session>(&window, [&window](const Session& session) {
            if (!session.vault) {
                window::drop_return_window(window);
                window.close();
            }
        });
    // The window holds its own subscription, so the observer that captures it by reference lasts
    // as long as the window does.
    if (auto* view = qobject_cast<ImportWindow*>(&window)) {
        view->hold(std::move(closes_on_lock));
    } else if (auto* view = qobject_cast<ExportWindow*>(&window)) {
        view->hold(std::move(closes_on_lock));
    }
    window::open_standalone_window(window, window::StandaloneWindowOptions{}, context, return_to);
}

// Returns a window only when this call created it; null covers a locked vault, a window brought
// forward and a run still in progress.
ImportWindow* open_import(framework::AppContext& context, QWidget* return_to) {
    OpenWindows open = open_windows(context);
    auto vault = open_vault(context);
    if (!vault) {
        shell::show_app(context);
        return nullptr;
    }
    if (!open.import_window.isNull()) {
        shell::bring_window_forward(*open.import_window, context);
        return nullptr;
    }
    // Reached with no window recorded but a run still counted: with a count of 1, nothing opens
    // until import_run_ended brings it to 0.
    if (open.imports_running > 0) {
        return nullptr;
    }
    auto* window = new ImportWindow(context, read_offered_spaces(*vault));
    open.import_window = window;
    context.globals().set(open);
    show_standalone(context, *window, return_to);
    return window;
}

}  // namespace

void open_import_window(framework::AppContext& context, QWidget* return_to) {
    (void)open_import(context, return_to);
}

void open_import_window_with_file(framework::AppContext& context, const std::filesystem::path& path,
                                  QWidget* return_to) {
    // The path is read only into a newly created window; an import window already open keeps its
    // current step.
    if (ImportWindow* window = open_import(context, return_to)) {
        window->read_file(path);
    }
}

void open_export_window(framework::AppContext& context, QWidget* return_to) {
    OpenWindows open = open_windows(context);
    if (!open_vault(context)) {
        shell::show_app(context);
        return;
    }
    if (!open.export_window.isNull()) {
        shell::bring_window_forward(*open.export_window, context);
        return;
    }
    auto* window = new ExportWindow(context);
    open.export_window = window;
    context.globals().set(open);
    show_standalone(context, *window, return_to);
}

void import_run_started(framework::AppContext& context) {
    OpenWindows open = open_windows(context);
    ++open.imports_running;
    context.globals().set(open);
}

void import_run_ended(framework::AppContext& context) {
    OpenWindows open = open_windows(context);
    // The count stops at zero: one start followed by two ends gives 1, 0, 0.
    if (open.imports_running > 0) {
        --open.imports_running;
    }
    context.globals().set(open);
}

}  // namespace vorlamen::transfer
