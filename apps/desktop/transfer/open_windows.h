#pragma once

// Opening the two transfer windows: one of each at a time, beside the command window, closed at
// once when the vault locks; while an import runs no new import window opens.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <filesystem>

#include "framework/app_context.h"

namespace vorlamen::transfer {

enum class TransferKind : std::uint8_t { Import, Export };

struct OpenWindows {
    QPointer<QWidget> import_window;
    QPointer<QWidget> export_window;
    std::uint64_t imports_running = 0;
};

// Opens the import window, or brings the open one forward unchanged. While locked only the
// application comes forward; while an import runs nothing opens.
void open_import_window(framework::AppContext& context, QWidget* return_to);
// The same, then reads `path` in it (the onboarding's file).
void open_import_window_with_file(framework::AppContext& context, const std::filesystem::path& path,
                                  QWidget* return_to);
void open_export_window(framework::AppContext& context, QWidget* return_to);

// The run's counter; the end never goes below 0.
void import_run_started(framework::AppContext& context);
void import_run_ended(framework::AppContext& context);

}  // namespace vorlamen::transfer
