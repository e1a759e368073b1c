#include "transfer/open_windows.h"

#include <QGuiApplication>
#include <QScreen>

#include "locked/session/session.h"
#include "shell/forward/forward.h"
#include "shell/globals/window_globals.h"
#include "sync/keys/key_ring.h"
#include "transfer/export_window.h"
#include "transfer/import_window.h"
#include "window/frameless_window.h"
#include "window/title_bar.h"

namespace vorlamen::transfer {
namespace {

constexpr int window_width = 480;
constexpr int window_height = 420;
constexpr int minimum_width = 400;
constexpr int minimum_height = 240;

OpenWindows open_windows(framework::AppContext& context) {
    const auto* open = context.globals().find<OpenWindows>();
    return open != nullptr ? *open : OpenWindows{};
}

std::shared_ptr<sync::SharedVault> open_vault(framework::AppContext& context) {
    const auto* session = context.globals().find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

// The offered spaces of the open vault; none when they cannot be read.
OfferedSpaces read_offered_spaces(sync::SharedVault& vault) {
    auto guard = vault.lock();
    if (!guard) {
        return {};
    }
    auto circles = sync::stored_spaces(guard->store());
    return circles ? offered_spaces(circles->spaces) : OfferedSpaces{};
}

// Sizes, titles, places and shows a new transfer window, and brings `return_to` back when it
// goes.
void show_standalone(framework::AppContext& context, QWidget& window, QWidget* return_to) {
    window.setAttribute(Qt::WA_DeleteOnClose);
    window::set_window_title(window);
    window.setMinimumSize(minimum_width, minimum_height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.setGeometry(QRect(area.center() - QPoint(window_width / 2, window_height / 2),
                                 QSize(window_width, window_height)));
    } else {
        window.resize(window_width, window_height);
    }
    window::place_on_cursor_monitor(window, window_height);
    shell::add_standalone_window(context, &window);
    QPointer<QWidget> back(return_to);
    QObject::connect(&window, &QObject::destroyed, context.root(), [&context, back] {
        shell::update_standalone(context);
        if (!back.isNull()) {
            shell::bring_window_forward(*back, context);
        }
    });
    // Locking closes the window at once and brings nothing back.
    auto closes_on_lock = context.globals().observe<Session>(
        &window, [&window, back](const Session& session) mutable {
            if (!session.vault) {
                back.clear();
                window.close();
            }
        });
    if (auto* view = qobject_cast<ImportWindow*>(&window)) {
        view->hold(std::move(closes_on_lock));
    } else if (auto* view = qobject_cast<ExportWindow*>(&window)) {
        view->hold(std::move(closes_on_lock));
    }
    window.show();
    window.raise();
    window.activateWindow();
}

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
    if (open.imports_running > 0) {
        --open.imports_running;
    }
    context.globals().set(open);
}

}  // namespace vorlamen::transfer
