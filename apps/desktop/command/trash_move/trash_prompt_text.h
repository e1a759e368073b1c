#pragma once

#include <QString>

#include "command/command_window.h"

namespace vorlamen::command {

// The title and description of a trash confirmation, translated.
struct TrashPromptText {
    QString title;
    QString description;
    friend bool operator==(const TrashPromptText&, const TrashPromptText&) = default;
};

// One item: "Move to the trash?" naming its title; several: "Move N items to the trash?".
[[nodiscard]] TrashPromptText trash_prompt_text(const TrashPrompt& prompt);

}  // namespace vorlamen::command
