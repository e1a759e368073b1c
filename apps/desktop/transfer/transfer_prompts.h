#pragma once

// The file dialogs of the transfer windows, behind a global so that tests answer them. The
// program's are window-modal `QFileDialog`s; each answers once, later, with a path or nothing
// (cancelled or failed).

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "framework/app_context.h"

namespace vorlamen::transfer {

using PathAnswer = std::function<void(std::optional<std::filesystem::path>)>;

struct TransferPrompts {
    // One existing file, no type filter, starting in the home folder; of several answers the
    // last.
    std::function<void(QWidget& window, PathAnswer answer)> open_file;
    // A new path in `folder`, `name` proposed.
    std::function<void(QWidget& window, const std::filesystem::path& folder,
                       const std::string& name, PathAnswer answer)>
        save_file;
};

// The installed prompts, or the program's own when none was installed.
[[nodiscard]] TransferPrompts transfer_prompts(framework::AppContext& context);

// The folder the save dialog opens in: the XDG download folder when it is a folder, else the home
// folder, else an empty path.
[[nodiscard]] std::filesystem::path export_folder();

}  // namespace vorlamen::transfer
